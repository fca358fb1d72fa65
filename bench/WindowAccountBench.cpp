// What the host's account costs in the window, at normal speed, beside the same work with the
// account off in the same run:
//   - Example 1's button clicked on a 100,000-record Load1 (some 300,000 operations of its
//     method), until the window has drawn the filled list;
//   - one key typed into Example 10's field over a 100,000-item list, until drawn.
// Each runs in the program's window (the form, the menus and the hidden panes) with the account
// off (the baseline), on with every pane hidden (as the program starts), and on with the event
// log shown and brought up to date after the action. "ratio" is the time over the time with the
// account off. Run with --benchmark_enable_random_interleaving=true, as the runs share one heap.
//
// Besides, the event log narrowed over a full account (eight presses of Example 1, each kept to
// its first 4,096 entries, as many as the account's buffers hold: "entries"): to a search
// ("East", which some of the value writes hold) and to the data reads alone, each beside a
// plain loop over the same entries that finds those holding the text in their own texts.
//
// Sections: the window; the press; the key; narrowing the log; main.

#include "app/Session.h"
#include "bench/support/BenchSupport.h"
#include "bench/support/Comparison.h"
#include "bench/support/WindowBench.h"
#include "host/data/DataServices.h"
#include "host/form/ActionLog.h"
#include "host/form/Form.h"
#include "host/form/Object.h"
#include "ui/datatools/CostMeter.h"
#include "ui/panes/EventLogModel.h"
#include "ui/panes/EventLogPane.h"
#include "ui/view/FormWidget.h"
#include "ui/view/PagePainter.h"
#include "ui/window/MainWindow.h"

#include <QApplication>
#include <QDockWidget>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTimer>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

using ddl::bench::benchDirectory;
using ddl::bench::createNumberedLoad1;
using ddl::bench::numberedItems;

constexpr int recordCount = 100'000;
constexpr int itemCount = 100'000;

// ---- The window ------------------------------------------------------------------------

enum class Variant { AccountOff, AccountOn, EventLogShown, MeterOff };

// The form on a Load1 of 100,000 records, Example 10's list holding 100,000 items, in the
// program's window. A box that comes up (a failed method) is closed and kept as an error, so
// that no run waits for a user.
struct WindowForm {
    WindowForm() : session(benchDirectory() / "window-account") {
        createNumberedLoad1(session.data(), recordCount);
        session.open();
        form().list("useDropDownList10").setItems(numberedItems(itemCount));
        window = std::make_unique<ddl::MainWindow>(form());
        // The event log floats beside the window when shown, so that the page keeps all of its
        // room on the screen (800 by 600 on the offscreen platform) and every run draws the same.
        window->eventLogDock().setFloating(true);
        window->show();
        window->activateWindow();
        boxes.setInterval(5);
        QObject::connect(&boxes, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                lastError = box->text().toStdString();
                box->done(QMessageBox::Ok);
            }
        });
        boxes.start();
    }
    ddl::Form& form() { return session.form(); }
    ddl::FormWidget& view() { return window->formWidget(); }

    ddl::Session session;
    std::unique_ptr<ddl::MainWindow> window;
    QTimer boxes;
    std::string lastError;
};

WindowForm& windowForm() {
    static WindowForm form;
    return form;
}

// Runs the event loop until `done`, for at most 5000 ms.
template <class Done> bool processUntil(Done&& done) {
    return ddl::bench::processUntil(std::forward<Done>(done), 5000);
}

using ddl::bench::settle;

void setVariant(WindowForm& bench, Variant variant) {
    ddl::ActionLog& log = bench.form().actionLog();
    log.setEnabled(variant != Variant::AccountOff);
    log.clear();
    bench.window->eventLogDock().setVisible(variant == Variant::EventLogShown);
    bench.window->costMeter().setActive(variant != Variant::MeterOff);
    settle();
    if (log.toldEveryEntry())
        throw std::runtime_error("at normal speed the window must not observe every entry of the account");
}

// After the action: the window has drawn, and a shown event log has read the new entries.
void untilDrawn(WindowForm& bench, Variant variant, int framesBefore) {
    if (!processUntil([&] { return bench.view().framesDrawn() != framesBefore; }))
        throw std::runtime_error("the window did not draw");
    if (variant == Variant::EventLogShown)
        bench.window->eventLog().refresh();
}

using ddl::bench::clickAt;

QPoint centreOf(WindowForm& bench, const char* name) {
    return ddl::view::pixelRect(bench.form().object(name).pageRect()).center();
}

// ---- The press -------------------------------------------------------------------------

void pressExample1(benchmark::State& state, Variant variant) {
    try {
        WindowForm& bench = windowForm();
        ddl::Form& form = bench.form();
        form.page("Page1_Loading").moveTo();
        setVariant(bench, variant);
        const QPoint button = centreOf(bench, "#BUTTON5");
        for (auto _ : state) {
            const int frames = bench.view().framesDrawn();
            const auto start = std::chrono::steady_clock::now();
            clickAt(bench.view(), button);
            untilDrawn(bench, variant, frames);
            state.SetIterationTime(
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        if (!bench.lastError.empty())
            state.SkipWithError(bench.lastError.c_str());
        else if (form.list("loadDropDownList1").count() != recordCount)
            state.SkipWithError("the press did not write one item per record");
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
    }
}

// ---- The key ---------------------------------------------------------------------------

// Example 10: the key goes in (doDefault), the selection follows the text to the last item, and
// the method completes the field to it.
void keyIntoExample10(benchmark::State& state, Variant variant) {
    try {
        WindowForm& bench = windowForm();
        ddl::Form& form = bench.form();
        form.page("Page2_Uses").moveTo();
        form.clickInto("useDropDownField10");
        ddl::Field& field = form.field("useDropDownField10");
        ddl::List& list = form.list("useDropDownList10");
        setVariant(bench, variant);
        bench.view().setFocus();
        for (auto _ : state) {
            field.setValue("Item 09999");
            list.setSelection(1);
            bench.view().syncNow();
            settle();
            const int frames = bench.view().framesDrawn();
            const auto start = std::chrono::steady_clock::now();
            QKeyEvent press(QEvent::KeyPress, Qt::Key_9, Qt::NoModifier, QStringLiteral("9"));
            QCoreApplication::sendEvent(&bench.view(), &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_9, Qt::NoModifier, QStringLiteral("9"));
            QCoreApplication::sendEvent(&bench.view(), &release);
            untilDrawn(bench, variant, frames);
            state.SetIterationTime(
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        if (!bench.lastError.empty())
            state.SkipWithError(bench.lastError.c_str());
        else if (list.selection() != itemCount || field.value() != "Item 099999")
            state.SkipWithError("the key did not complete the field to the last item");
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
    }
}

// ---- Narrowing the log -----------------------------------------------------------------

enum class Narrowed { PlainSearch, Search, DataReads };

// Fills the account with eight presses of Example 1, with the event log shown and up to date.
void fillAccount(WindowForm& bench) {
    ddl::Form& form = bench.form();
    form.page("Page1_Loading").moveTo();
    setVariant(bench, Variant::EventLogShown);
    const QPoint button = centreOf(bench, "#BUTTON5");
    for (int press = 0; press < 8; ++press) {
        const int frames = bench.view().framesDrawn();
        clickAt(bench.view(), button);
        untilDrawn(bench, Variant::EventLogShown, frames);
    }
    settle();
}

void narrowEventLog(benchmark::State& state, Narrowed how) {
    try {
        WindowForm& bench = windowForm();
        fillAccount(bench);
        ddl::EventLogPane& log = bench.window->eventLog();
        const ddl::ActionLog& account = bench.form().actionLog();
        std::int64_t found = 0;
        for (auto _ : state) {
            const auto start = std::chrono::steady_clock::now();
            if (how == Narrowed::PlainSearch) {
                found = 0;
                for (const ddl::LogEntry& entry : account.entries())
                    for (std::string_view text : {entry.name, entry.object, entry.text, entry.detail})
                        if (text.find("East") != std::string_view::npos) {
                            ++found;
                            break;
                        }
            } else if (how == Narrowed::Search) {
                log.setSearch(QStringLiteral("East"));
                found = log.view().model()->rowCount();
            } else {
                log.setKinds(ddl::EventLogModel::DataReads);
                found = log.view().model()->rowCount();
            }
            state.SetIterationTime(
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            benchmark::DoNotOptimize(found);
            log.setSearch(QString());
            log.setKinds(ddl::EventLogModel::AllKinds);
        }
        state.counters["entries"] = static_cast<double>(account.nextSequence() - account.firstSequence());
        if (!bench.lastError.empty())
            state.SkipWithError(bench.lastError.c_str());
        else if (found == 0)
            state.SkipWithError("nothing was found");
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
    }
}

const bool registered = [] {
    struct Case {
        const char* name;
        void (*run)(benchmark::State&, Variant);
    };
    const Case cases[] = {{"window, press Example 1, 100000 records", pressExample1},
                          {"window, key into Example 10, 100000 items", keyIntoExample10}};
    for (const Case& each : cases) {
        const std::string off = std::string(each.name) + "/account off";
        const std::string on = std::string(each.name) + "/account on, panes hidden";
        const std::string shown = std::string(each.name) + "/account on, event log shown";
        const std::string meterOff = std::string(each.name) + "/account on, panes hidden, cost meter off";
        ddl::bench::compareWithBaselines(
            {{on.c_str(), off.c_str()}, {shown.c_str(), off.c_str()}, {meterOff.c_str(), off.c_str()}});
        for (const auto& [name, variant] :
             {std::pair{off, Variant::AccountOff}, std::pair{on, Variant::AccountOn},
              std::pair{shown, Variant::EventLogShown}, std::pair{meterOff, Variant::MeterOff}})
            benchmark::RegisterBenchmark(name.c_str(), each.run, variant)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
    }
    const std::string plain = "event log, full account/a plain loop finding \"East\"";
    const std::string search = "event log, full account/narrowed to \"East\"";
    const std::string reads = "event log, full account/narrowed to the data reads";
    ddl::bench::compareWithBaselines({{search.c_str(), plain.c_str()}, {reads.c_str(), plain.c_str()}});
    for (const auto& [name, how] :
         {std::pair{plain, Narrowed::PlainSearch}, std::pair{search, Narrowed::Search},
          std::pair{reads, Narrowed::DataReads}})
        benchmark::RegisterBenchmark(name.c_str(), narrowEventLog, how)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    return true;
}();

} // namespace

// ---- Main ------------------------------------------------------------------------------

int main(int argc, char** argv) {
    return ddl::bench::runWindowBenchmarks(argc, argv);
}
