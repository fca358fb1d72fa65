// The learner's tools, each beside the plain way to the same result in the same run:
//   - a key typed into a field of the form's view while its input is recorded (the window's
//     record of every action and a recording to a file), beside the same key unrecorded;
//   - 10,000 actions of a script replayed in the program's window at Normal speed (the page
//     shown as they come, the event loop turning between slices), until the lines have run and
//     until the window has drawn their result too, beside the same lines run through the
//     script driver without a window;
//   - Run to here after 1,000 recorded actions on the ten records: the window and the form
//     made anew and the 1,000 actions replayed, beside a fresh session that opens the form and
//     runs the same lines through the driver.
// "ratio" is the time over the baseline's.
//
// Sections: the key; the replay; the rewind; main.

#include "app/ScriptDriver.h"
#include "app/Session.h"
#include "bench/support/BenchSupport.h"
#include "bench/support/Comparison.h"
#include "bench/support/WindowBench.h"
#include "host/form/ActionLog.h"
#include "host/form/Form.h"
#include "host/form/ScriptRecorder.h"
#include "ui/panes/Replay.h"
#include "ui/view/FormWidget.h"
#include "ui/window/MainWindow.h"
#include "ui/window/WindowRun.h"

#include <QKeyEvent>

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using ddl::bench::benchDirectory;

// ---- The key ---------------------------------------------------------------------------

void keyIntoField(benchmark::State& state, bool recorded) {
    try {
        ddl::Session session(benchDirectory() / (recorded ? "key-recorded" : "key-plain"));
        session.open();
        ddl::Form& form = session.form();
        ddl::FormWidget view(form);
        view.show();
        std::vector<std::string> history;
        std::ofstream file(benchDirectory() / (recorded ? "key-recorded.script" : "key-plain.script"));
        // As the window records: every action kept, one character a line, and a recording to
        // a file that joins what is typed in a row.
        ddl::ScriptRecorder everyAction([&](const std::string& line) { history.push_back(line); },
                                        ddl::ScriptRecorder::Typing::Apart,
                                        [&form] { return form.actionLog().nextSequence(); });
        ddl::ScriptRecorder toFile([&](const std::string& line) { file << line << '\n' << std::flush; });
        if (recorded) {
            view.addRecorder(everyAction);
            view.addRecorder(toFile);
        }
        form.clickInto("loadDropDownField1");
        ddl::bench::settle();
        int typed = 0;
        std::size_t reached = 0;
        for (auto _ : state) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
            QCoreApplication::sendEvent(&view, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
            QCoreApplication::sendEvent(&view, &release);
            // A field holds what a user types; it is emptied now and then, out of the timing.
            if (++typed == 200) {
                state.PauseTiming();
                reached += form.field("loadDropDownField1").value().size();
                form.field("loadDropDownField1").setValue("");
                typed = 0;
                state.ResumeTiming();
            }
        }
        everyAction.flush();
        view.removeRecorder(everyAction);
        view.removeRecorder(toFile);
        reached += form.field("loadDropDownField1").value().size();
        if (reached != static_cast<std::size_t>(state.iterations()))
            state.SkipWithError("a key did not reach the field");
        if (recorded && history.empty())
            state.SkipWithError("nothing was recorded");
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
    }
}

// ---- The replay ------------------------------------------------------------------------

// 10,000 actions into a field of page 1 (no method of its own): a character, then Backspace.
std::vector<std::string> actionLines(int count) {
    std::vector<std::string> lines{"focus loadDropDownField1"};
    while (static_cast<int>(lines.size()) < count)
        lines.push_back(lines.size() % 2 ? "type x" : "key Backspace");
    return lines;
}

void replayThroughDriver(benchmark::State& state) {
    try {
        ddl::Session session(benchDirectory() / "replay-driver");
        std::ostream nowhere(nullptr);
        ddl::ScriptDriver driver(session, nowhere, {});
        session.open();
        const std::vector<std::string> lines = actionLines(10'000);
        for (auto _ : state) {
            for (const std::string& line : lines)
                if (driver.runOne(line)) {
                    state.SkipWithError("a line could not run");
                    return;
                }
        }
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
    }
}

void replayInWindow(benchmark::State& state, bool untilDrawn) {
    try {
        ddl::Session session(benchDirectory() / "replay-window");
        std::ostream nowhere(nullptr);
        ddl::ScriptDriver::Options options;
        options.asView = false;
        ddl::ScriptDriver driver(session, nowhere, std::move(options));
        ddl::MainWindow window(session.form());
        window.setScriptRunner([&driver](std::string_view line) { return driver.runOne(line); });
        window.show();
        session.open();
        ddl::bench::settle();
        const std::vector<std::string> lines = actionLines(10'000);
        for (auto _ : state) {
            const int frames = window.formWidget().framesDrawn();
            const auto start = std::chrono::steady_clock::now();
            window.replayLines(lines, ddl::Speed::Normal);
            // Until the lines have run (the window drawing between its slices), or until the
            // window has drawn what they did as well.
            if (!ddl::bench::processUntil(
                    [&] {
                        return !window.replay().running() && (!untilDrawn || window.formWidget().framesDrawn() != frames);
                    },
                    60'000))
                throw std::runtime_error("the replay did not end");
            state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            if (window.replay().failedLine() != 0 || window.replay().played() != 10'000)
                throw std::runtime_error("the replay stopped before its end");
        }
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
    }
}

// ---- The rewind ------------------------------------------------------------------------

void rewindThroughDriver(benchmark::State& state) {
    try {
        const std::vector<std::string> lines = actionLines(1'000);
        for (auto _ : state) {
            ddl::Session session(benchDirectory() / "rewind-driver");
            std::ostream nowhere(nullptr);
            ddl::ScriptDriver driver(session, nowhere, {});
            session.open();
            for (const std::string& line : lines)
                if (driver.runOne(line))
                    throw std::runtime_error("a line could not run");
        }
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
    }
}

// A session and its driver, started as the program starts them, again for each rewind.
struct Run {
    explicit Run(std::filesystem::path where) : directory(std::move(where)) { make(); }
    void make() {
        lines.reset();
        session.reset();
        session = std::make_unique<ddl::Session>(directory);
        ddl::ScriptDriver::Options options;
        options.asView = false;
        lines = std::make_unique<ddl::ScriptDriver>(*session, nowhere, std::move(options));
    }
    ddl::FormStart start() {
        ddl::FormStart made;
        made.form = &session->form();
        made.samples = session.get();
        made.runLine = [this](std::string_view line) { return lines->runOne(line); };
        made.open = [this] { session->open(); };
        return made;
    }
    std::filesystem::path directory;
    std::unique_ptr<ddl::Session> session;
    std::ostream nowhere{nullptr};
    std::unique_ptr<ddl::ScriptDriver> lines;
};

void rewindInWindow(benchmark::State& state) {
    try {
        Run run(benchDirectory() / "rewind-window");
        ddl::WindowRun windows(run.start(), [&run](bool) {
            run.make();
            return run.start();
        });
        windows.show();
        // The 1,000 actions, played once, are the window's record of what was done.
        windows.window().replayLines(actionLines(1'000), ddl::Speed::Normal);
        if (!ddl::bench::processUntil([&] { return !windows.window().replay().running(); }, 60'000))
            throw std::runtime_error("the first replay did not end");
        for (auto _ : state) {
            const int rewinds = windows.rewinds();
            ddl::Form& form = windows.window().formWidget().form();
            const auto start = std::chrono::steady_clock::now();
            windows.window().runToHere(form.actionLog().nextSequence());
            if (!ddl::bench::processUntil(
                    [&] { return windows.rewinds() != rewinds && !windows.window().replay().running(); }, 60'000))
                throw std::runtime_error("the rewind did not end");
            state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            if (windows.window().replay().played() != 1'000)
                throw std::runtime_error("the rewind did not replay the 1,000 actions");
        }
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
    }
}

const bool registered = [] {
    ddl::bench::compareWithBaselines({{"key into a field/recorded", "key into a field/not recorded"},
                                      {"replay 10000 actions/window, Normal", "replay 10000 actions/script driver"},
                                      {"replay 10000 actions/window, Normal, and drawn", "replay 10000 actions/script driver"},
                                      {"run to here, 1000 actions/window", "run to here, 1000 actions/script driver"}});
    benchmark::RegisterBenchmark("key into a field/not recorded", keyIntoField, false)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("key into a field/recorded", keyIntoField, true)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("replay 10000 actions/script driver", replayThroughDriver)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("replay 10000 actions/window, Normal", replayInWindow, false)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("replay 10000 actions/window, Normal, and drawn", replayInWindow, true)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("run to here, 1000 actions/script driver", rewindThroughDriver)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("run to here, 1000 actions/window", rewindInWindow)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    return true;
}();

} // namespace

// ---- Main ------------------------------------------------------------------------------

int main(int argc, char** argv) {
    return ddl::bench::runWindowBenchmarks(argc, argv);
}
