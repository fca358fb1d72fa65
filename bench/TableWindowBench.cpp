// The table window over the generated Load1 of 1,000 and 1,000,000 records, each figure beside a
// bare QTableView over a bare sqlite3 model in the same run. The bare model is what a program
// without the data services would write with keyset paging: it counts the rows with count(*)
// and reads 128 of them at a time in the order shown, from the nearest page it has read (or the
// first row or the last), counting off the rows between in the order's index and then reading
// the page's records by key, keeping 64 such pages, as the window does.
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

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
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

// The columns of an order, and SQL for them as a row value.
struct Order {
    std::vector<std::string> columns; // quoted
    std::string list(const char* after = "") const {
        std::string text;
        for (const std::string& column : columns) {
            if (!text.empty())
                text += ", ";
            text += column;
            text += after;
        }
        return text;
    }
    std::string by(bool descending) const { return list(descending ? " DESC" : ""); }
    std::string rowValue() const { return parenthesized(list()); }
    std::string parameters() const {
        std::string text;
        for (std::size_t i = 1; i <= columns.size(); ++i) {
            if (!text.empty())
                text += ", ";
            text += "?";
            text += std::to_string(i);
        }
        return parenthesized(text);
    }
    // A row value of more than one column stands in parentheses.
    std::string parenthesized(std::string text) const {
        if (columns.size() > 1) {
            text.insert(text.begin(), '(');
            text.push_back(')');
        }
        return text;
    }
};

// One row's values of the order's columns, kept to start a later read from.
class OrderValues {
public:
    OrderValues() = default;
    OrderValues(sqlite3_stmt* row, int first, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i)
            m_values.push_back(sqlite3_value_dup(sqlite3_column_value(row, first + static_cast<int>(i))));
    }
    OrderValues(OrderValues&& other) noexcept : m_values(std::move(other.m_values)) { other.m_values.clear(); }
    OrderValues& operator=(OrderValues&& other) noexcept {
        std::swap(m_values, other.m_values);
        return *this;
    }
    ~OrderValues() {
        for (sqlite3_value* value : m_values)
            sqlite3_value_free(value);
    }
    void bind(sqlite3_stmt* statement) const {
        for (std::size_t i = 0; i < m_values.size(); ++i)
            sqlite3_bind_value(statement, static_cast<int>(i + 1), m_values[i]);
    }

private:
    std::vector<sqlite3_value*> m_values;
};

// What a program without the data services would write with keyset paging: it counts the rows
// with count(*) and reads 128 of them at a time in the order shown, keeping 64 such pages. A
// page is read from the nearest place it knows (the first or last row of a page it read
// before, the first row of all or the last), counting off only the rows between in the
// order's index (which holds the keys), and then reads the page's records whole by key.
class BareModel : public QAbstractTableModel {
public:
    BareModel(const std::filesystem::path& file, Order order) : m_order(std::move(order)) {
        if (sqlite3_open_v2(file.c_str(), &m_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot open " + file.string());
        sqlite3_stmt* count = nullptr;
        sqlite3_prepare_v2(m_db, "SELECT count(*) FROM record_data", -1, &count, nullptr);
        sqlite3_step(count);
        m_rows = sqlite3_column_int(count, 0);
        sqlite3_finalize(count);
        const std::size_t n = m_order.columns.size();
        const std::string limit = " LIMIT ?" + std::to_string(n + 1) + " OFFSET ?" + std::to_string(n + 2);
        const auto page = [&](const std::string& where, bool descending) {
            return "SELECT \"Key\", \"Field 1\", \"Field 2\", " + m_order.list() +
                   " FROM record_data WHERE \"Key|key\" IN (SELECT \"Key|key\" FROM record_data" + where +
                   " ORDER BY " + m_order.by(descending) + limit + ") ORDER BY " + m_order.by(descending);
        };
        m_after = prepare(page(" WHERE " + m_order.rowValue() + " > " + m_order.parameters(), false));
        m_before = prepare(page(" WHERE " + m_order.rowValue() + " < " + m_order.parameters(), true));
        // The same without a place to start from: from the first row, and from the last.
        m_first = prepare(page(" WHERE ?1 IS NULL" + std::string(n > 1 ? " AND ?2 IS NULL" : ""), false));
        m_last = prepare(page(" WHERE ?1 IS NULL" + std::string(n > 1 ? " AND ?2 IS NULL" : ""), true));
    }
    ~BareModel() override {
        for (sqlite3_stmt* statement : {m_after, m_before, m_first, m_last})
            sqlite3_finalize(statement);
        sqlite3_close(m_db);
    }

    int rowCount(const QModelIndex& = QModelIndex()) const override { return m_rows; }
    int columnCount(const QModelIndex& = QModelIndex()) const override { return 3; }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole)
            return {};
        const int number = index.row() / pageRows;
        auto page = m_pages.find(number);
        if (page == m_pages.end()) {
            if (m_pages.size() >= 64)
                m_pages.clear();
            page = m_pages.emplace(number, read(number)).first;
        }
        const auto at = static_cast<std::size_t>(index.row() % pageRows);
        return at < page->second.size() ? page->second[at][static_cast<std::size_t>(index.column())]
                                        : QVariant();
    }

private:
    static constexpr int pageRows = 128;
    using Rows = std::vector<std::array<QString, 3>>;
    struct Landmarks {
        OrderValues first; // the page's first row
        OrderValues last;  // and its last
    };

    sqlite3_stmt* prepare(const std::string& sql) const {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(m_db));
        return statement;
    }

    // Page `number`, from the nearest place known.
    Rows read(int number) const {
        const int begin = number * pageRows;
        const int end = std::min(m_rows, begin + pageRows);
        // Rows to count off from each place, and the statement and start to read with.
        int skip = begin;
        sqlite3_stmt* statement = m_first;
        const OrderValues* from = nullptr;
        if (m_rows - end < skip) {
            skip = m_rows - end;
            statement = m_last;
        }
        // The nearest pages read before, on either side.
        const auto after = m_landmarks.upper_bound(number);
        if (after != m_landmarks.end() && after->first * pageRows - end < skip) {
            skip = after->first * pageRows - end;
            statement = m_before;
            from = &after->second.first;
        }
        if (const auto notBefore = m_landmarks.lower_bound(number); notBefore != m_landmarks.begin()) {
            const auto before = std::prev(notBefore);
            const int lastRead = std::min(m_rows, (before->first + 1) * pageRows);
            if (begin - lastRead < skip) {
                skip = begin - lastRead;
                statement = m_after;
                from = &before->second.last;
            }
        }
        const auto n = static_cast<int>(m_order.columns.size());
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        if (from)
            from->bind(statement);
        sqlite3_bind_int(statement, n + 1, end - begin);
        sqlite3_bind_int(statement, n + 2, skip);
        Rows rows;
        OrderValues firstRead;
        OrderValues lastRead;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            rows.push_back({QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))),
                            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 1))),
                            QString::number(sqlite3_column_int64(statement, 2) / 100.0, 'f', 2)});
            if (rows.size() == 1)
                firstRead = OrderValues(statement, 3, m_order.columns.size());
            lastRead = OrderValues(statement, 3, m_order.columns.size());
        }
        if (rows.empty())
            return rows;
        // Read backwards, the rows came last first.
        const bool backwards = statement == m_before || statement == m_last;
        if (backwards) {
            std::reverse(rows.begin(), rows.end());
            std::swap(firstRead, lastRead);
        }
        m_landmarks.insert_or_assign(number, Landmarks{std::move(firstRead), std::move(lastRead)});
        return rows;
    }

    Order m_order;
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_after = nullptr;
    sqlite3_stmt* m_before = nullptr;
    sqlite3_stmt* m_first = nullptr;
    sqlite3_stmt* m_last = nullptr;
    int m_rows = 0;
    mutable std::map<int, Rows> m_pages;
    mutable std::map<int, Landmarks> m_landmarks;
};

const Order keyOrder{{"\"Key|key\""}};
const Order field2Order{{"\"Field 2\"", "\"Key|key\""}};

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
        BareModel model(file, keyOrder);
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
    BareModel model(file, state.range(1) == 1 ? field2Order : keyOrder);
    QTableView view;
    likeTheWindow(view);
    view.setModel(&model);
    view.show();
    timeJumps(state, view);
    // The pages read from wherever the model started must hold the rows a count from the first
    // row finds, or the figure times other work.
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* check = nullptr;
    sqlite3_prepare_v2(db,
                       ("SELECT \"Key\" FROM record_data ORDER BY " +
                        (state.range(1) == 1 ? field2Order : keyOrder).by(false) + " LIMIT 1 OFFSET ?1")
                           .c_str(),
                       -1, &check, nullptr);
    for (const int row : {0, 127, 128, 4'999, 500'000, 777'777, model.rowCount() - 1}) {
        sqlite3_reset(check);
        sqlite3_bind_int(check, 1, row);
        const bool found = sqlite3_step(check) == SQLITE_ROW;
        const QString expected =
            found ? QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(check, 0))) : QString();
        if (model.data(model.index(row, 0), Qt::DisplayRole).toString() != expected) {
            state.SkipWithError(("the bare model's row " + std::to_string(row) + " is not the table's").c_str());
            break;
        }
    }
    sqlite3_finalize(check);
    sqlite3_close(db);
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
