// The table window over the generated Load1 of 1,000 and 1,000,000 records, each figure beside a
// bare QTableView over a bare sqlite3 model in the same run. The bare model is what a program
// without the data services would write: it counts the rows with count(*) and reads 128 of them
// at a time with LIMIT and OFFSET in the order shown (the offset counted in the order's index,
// the page's records then read by key), keeping 64 such pages, as the window does.
// - opening: from nothing (the table file not yet open, its count not known) until the view has
//   drawn its first rows;
// - jumping: the scroll bar moved to one place after another of 1,000 spread over the table, until
//   the view has drawn the rows there; in key order and in Field_2_Index's order.
//
// Sections: the bare model; helpers; opening; jumping; main.

#include "bench/support/BenchSupport.h"
#include "bench/support/Comparison.h"
#include "bench/support/WindowBench.h"
#include "data/SampleTables.h"
#include "host/data/DataServices.h"
#include "host/data/PrivateDirectory.h"
#include "ui/datatools/TableWindow.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using ddl::bench::PaintCounter;
using ddl::bench::waitForPaint;

using ddl::bench::benchDirectory;

std::filesystem::path tableDirectory(std::int64_t records) {
    const std::filesystem::path& data = benchDirectory();
    ddl::ensureSampleTable(data, records);
    return ddl::sampleDirectory(data, records);
}

// ---- The bare model ----------------------------------------------------------------------

class BareModel : public QAbstractTableModel {
public:
    // `order`: the ORDER BY of the rows shown.
    BareModel(const std::filesystem::path& file, std::string order) : m_order(std::move(order)) {
        if (sqlite3_open_v2(file.c_str(), &m_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot open " + file.string());
        sqlite3_stmt* count = nullptr;
        sqlite3_prepare_v2(m_db, "SELECT count(*) FROM record_data", -1, &count, nullptr);
        sqlite3_step(count);
        m_rows = sqlite3_column_int(count, 0);
        sqlite3_finalize(count);
        // The page's keys are counted off in the order's own index, which holds them, and only
        // its 128 records are read whole: an OFFSET over the whole rows would read every record
        // it skips from the table.
        sqlite3_prepare_v2(m_db,
                           ("SELECT \"Key\", \"Field 1\", \"Field 2\" FROM record_data WHERE \"Key|key\" IN "
                            "(SELECT \"Key|key\" FROM record_data ORDER BY " +
                            m_order + " LIMIT 128 OFFSET ?1) ORDER BY " + m_order)
                               .c_str(),
                           -1, &m_page, nullptr);
    }
    ~BareModel() override {
        sqlite3_finalize(m_page);
        sqlite3_close(m_db);
    }

    int rowCount(const QModelIndex& = QModelIndex()) const override { return m_rows; }
    int columnCount(const QModelIndex& = QModelIndex()) const override { return 3; }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole)
            return {};
        const int number = index.row() / 128;
        auto page = m_pages.find(number);
        if (page == m_pages.end()) {
            if (m_pages.size() >= 64)
                m_pages.clear();
            std::vector<std::array<QString, 3>> rows;
            sqlite3_reset(m_page);
            sqlite3_bind_int(m_page, 1, number * 128);
            while (sqlite3_step(m_page) == SQLITE_ROW)
                rows.push_back(
                    {QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(m_page, 0))),
                     QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(m_page, 1))),
                     QString::number(sqlite3_column_int64(m_page, 2) / 100.0, 'f', 2)});
            page = m_pages.emplace(number, std::move(rows)).first;
        }
        const auto at = static_cast<std::size_t>(index.row() % 128);
        return at < page->second.size() ? page->second[at][static_cast<std::size_t>(index.column())]
                                        : QVariant();
    }

private:
    std::string m_order;
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_page = nullptr;
    int m_rows = 0;
    mutable std::map<int, std::vector<std::array<QString, 3>>> m_pages;
};

// ---- Helpers -----------------------------------------------------------------------------

// The view as the window shows it: rows of one height, none measured on its own.
void likeTheWindow(QTableView& view) {
    view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view.verticalHeader()->setDefaultSectionSize(view.fontMetrics().height() + 6);
    view.resize(520, 420);
}

// 1,000 places spread over the scroll bar's range, in an order that jumps back and forth, so
// that a jump seldom lands on rows a page kept from an earlier one holds. None is where the
// one before it was (the first is not the top, where the view starts): a move to where the bar
// already is draws nothing, and the wait for its paint would never end.
std::vector<int> jumps(const QScrollBar& bar) {
    std::vector<int> places;
    for (int i = 1; i <= 1'000; ++i)
        places.push_back(
            static_cast<int>(static_cast<std::int64_t>(bar.maximum()) * ((i * 389) % 1'000) / 999));
    return places;
}

// ---- Opening -----------------------------------------------------------------------------

void BM_OpenTableWindow(benchmark::State& state) {
    const std::filesystem::path directory = tableDirectory(state.range(0));
    ddl::PrivateDirectory privateDirectory;
    for (auto _ : state) {
        ddl::DataServices data(directory, privateDirectory.path());
        ddl::TableWindow window(data);
        PaintCounter painted(window.view().viewport());
        window.show();
        waitForPaint(painted.paints, 0);
        if (window.view().model()->rowCount() != state.range(0)) {
            state.SkipWithError("the window did not show the table");
            break;
        }
    }
}
BENCHMARK(BM_OpenTableWindow)->Arg(1'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

void BM_OpenTableView_Bare(benchmark::State& state) {
    const std::filesystem::path file = tableDirectory(state.range(0)) / "Load1.DB";
    for (auto _ : state) {
        BareModel model(file, "\"Key|key\"");
        QTableView view;
        likeTheWindow(view);
        view.setModel(&model);
        PaintCounter painted(view.viewport());
        view.show();
        waitForPaint(painted.paints, 0);
    }
}
BENCHMARK(BM_OpenTableView_Bare)->Arg(1'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// ---- Jumping -----------------------------------------------------------------------------
// Argument 1: 0 key order, 1 Field_2_Index's order.

// Each run moves the scroll bar to the next of the jumps' places and waits until the view has
// drawn the rows there.
void timeJumps(benchmark::State& state, QTableView& view) {
    PaintCounter painted(view.viewport());
    QCoreApplication::processEvents();
    const std::vector<int> places = jumps(*view.verticalScrollBar());
    std::size_t next = 0;
    for (auto _ : state) {
        const int before = painted.paints;
        view.verticalScrollBar()->setValue(places[next++ % places.size()]);
        waitForPaint(painted.paints, before);
    }
}

void BM_JumpInTableWindow(benchmark::State& state) {
    const std::filesystem::path directory = tableDirectory(state.range(0));
    ddl::PrivateDirectory privateDirectory;
    ddl::DataServices data(directory, privateDirectory.path());
    ddl::TableWindow window(data);
    window.show();
    if (state.range(1) == 1) {
        QComboBox& order = window.orderChoice();
        order.setCurrentIndex(order.findText(QStringLiteral("Field_2_Index (Field 2)")));
        emit order.activated(order.currentIndex());
    }
    QTableView& view = window.view();
    timeJumps(state, view);
}
BENCHMARK(BM_JumpInTableWindow)->Args({1'000'000, 0})->Args({1'000'000, 1})->Unit(benchmark::kMillisecond);

void BM_JumpInTableView_Bare(benchmark::State& state) {
    const std::filesystem::path file = tableDirectory(state.range(0)) / "Load1.DB";
    BareModel model(file, state.range(1) == 1 ? "\"Field 2\", \"Key|key\"" : "\"Key|key\"");
    QTableView view;
    likeTheWindow(view);
    view.setModel(&model);
    view.show();
    timeJumps(state, view);
}
BENCHMARK(BM_JumpInTableView_Bare)->Args({1'000'000, 0})->Args({1'000'000, 1})->Unit(benchmark::kMillisecond);

const bool compared = ddl::bench::compareWithBaselines({
    {"BM_OpenTableWindow", "BM_OpenTableView_Bare"},
    {"BM_JumpInTableWindow", "BM_JumpInTableView_Bare"},
});

} // namespace

// ---- Main --------------------------------------------------------------------------------

int main(int argc, char** argv) {
    return ddl::bench::runWindowBenchmarks(argc, argv);
}
