// The window, each figure beside a bare Qt baseline in the same run:
// - start-up to the first drawn frame once Qt exists (a plain widget's first frame), and from
//   nothing, in a new process, QApplication included (a new process showing a plain widget);
// - opening a list of 1,000 to 1,000,000 items until the popup has drawn: opening it again (a
//   kept QListView over a QStringListModel of the same texts shown again) and the first time
//   in a window (a new QListView);
// - a key typed into a drop-down field of 100,000 and 1,000,000 items, until the window has
//   drawn: with its list open (a QLineEdit completing inline through a QCompleter, with an
//   8-row QListView below it that follows the text), and with it closed (an editable QComboBox
//   with the same items, its list closed).
//
// Sections: helpers; start-up; start-up from nothing; opening a list; a key into a field; main.

#include "app/Session.h"
#include "bench/support/BenchSupport.h"
#include "bench/support/Comparison.h"
#include "bench/support/WindowBench.h"
#include "host/form/Form.h"
#include "host/form/Object.h"
#include "ui/view/FormWidget.h"
#include "ui/view/ListPopup.h"
#include "ui/view/PagePainter.h"
#include "ui/window/Window.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QStringListModel>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace {

using ddl::bench::PaintCounter;
using ddl::bench::waitForPaint;

using ddl::bench::benchDirectory;
using ddl::bench::generatedItems;

// ---- Helpers ---------------------------------------------------------------------------

QStringList toQStrings(const std::vector<std::string>& items) {
    QStringList texts;
    texts.reserve(static_cast<qsizetype>(items.size()));
    for (const std::string& item : items)
        texts.push_back(QString::fromStdString(item));
    return texts;
}

using ddl::bench::clickAt;
using ddl::bench::settle;

void pressEscape(QWidget& widget) {
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &escape);
}

// ---- Start-up --------------------------------------------------------------------------

// From nothing to the first frame on the screen: the session (design, data services, the
// form's open method, which finds Load1 in place after the first round) and the window.
void BM_StartUpToFirstFrame(benchmark::State& state) {
    for (auto _ : state) {
        ddl::Session session(benchDirectory());
        session.open();
        ddl::FormWidget widget(session.form());
        widget.show();
        while (widget.framesDrawn() == 0)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        benchmark::DoNotOptimize(widget.framesDrawn());
    }
}
BENCHMARK(BM_StartUpToFirstFrame)->Unit(benchmark::kMillisecond);

class BareWidget : public QWidget {
public:
    int frames = 0;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        ++frames;
    }
};

// Baseline: a plain widget of the same size shown until its first frame.
void BM_BareWidgetFirstFrame(benchmark::State& state) {
    for (auto _ : state) {
        BareWidget widget;
        widget.setFixedSize(758, 442 + ddl::view::statusLineHeight);
        widget.show();
        while (widget.frames == 0)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}
BENCHMARK(BM_BareWidgetFirstFrame)->Unit(benchmark::kMillisecond);

// ---- Start-up from nothing --------------------------------------------------------------
// A new process of this program, started as the window is (the session, then QApplication and
// the window through runWindow, then the form's opening), reports its first drawn frame through
// a pipe; the time runs from just before the process is spawned. The baseline is a new process
// of this program that makes a QApplication and shows a plain widget of the same size.

constexpr std::string_view startUpChild = "--start-up-child";
constexpr int reportDescriptor = 3;

void reportFirstFrame() {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(reportDescriptor, &byte, 1);
    ::close(reportDescriptor);
}

int runStartUpChild(std::string_view what, const char* dataDirectory) {
    static char name[] = "dropdownlist";
    static char* qtArgv[] = {name, nullptr};
    // Settings of its own, so that every start is a first one (the panes off), whatever the
    // user's own runs of the program left.
    const std::string settings = (std::filesystem::path(dataDirectory) / "settings").string();
    ::setenv("XDG_CONFIG_HOME", settings.c_str(), 1);
    if (what == "form") {
        ddl::Session session(dataDirectory);
        return ddl::runWindow(session.form(), 1, qtArgv, [&session] {
            session.open();
            // Polled whenever the event loop is idle, so the report follows the first frame.
            auto* poll = new QTimer(QCoreApplication::instance());
            QObject::connect(poll, &QTimer::timeout, [poll] {
                for (QWidget* window : QApplication::topLevelWidgets()) {
                    const auto* view = window->findChild<ddl::FormWidget*>();
                    if (view && view->framesDrawn() > 0) {
                        poll->stop();
                        reportFirstFrame();
                        QCoreApplication::quit();
                        return;
                    }
                }
            });
            poll->start(0);
        });
    }
    int qtArgc = 1;
    QApplication application(qtArgc, qtArgv);
    BareWidget widget;
    widget.setFixedSize(758, 442 + ddl::view::statusLineHeight);
    widget.show();
    while (widget.frames == 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    reportFirstFrame();
    return 0;
}

// Seconds from spawning a child of `what` to its first frame; throws when it reports none.
double startUntilFirstFrame(const char* what) {
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0)
        throw std::runtime_error("no pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], reportDescriptor);
    const std::string directory = (benchDirectory() / "start-up").string();
    std::string self = "/proc/self/exe";
    std::string flag(startUpChild);
    std::string kind = what;
    std::string data = directory;
    char* argv[] = {self.data(), flag.data(), kind.data(), data.data(), nullptr};
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    const int spawned = posix_spawn(&child, "/proc/self/exe", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    char byte = 0;
    const bool reported = spawned == 0 && ::read(pipeEnds[0], &byte, 1) == 1;
    const auto end = std::chrono::steady_clock::now();
    ::close(pipeEnds[0]);
    int status = 0;
    if (spawned == 0)
        ::waitpid(child, &status, 0);
    if (!reported)
        throw std::runtime_error(std::string("the ") + what + " child drew no frame");
    return std::chrono::duration<double>(end - start).count();
}

void startFromNothing(benchmark::State& state, const char* what) {
    try {
        // The first start of the form creates Load1; every timed one finds it in place.
        startUntilFirstFrame(what);
        for (auto _ : state)
            state.SetIterationTime(startUntilFirstFrame(what));
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
    }
}

void BM_StartUpFromNothing(benchmark::State& state) {
    startFromNothing(state, "form");
}
BENCHMARK(BM_StartUpFromNothing)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_BareStartUpFromNothing(benchmark::State& state) {
    startFromNothing(state, "bare");
}
BENCHMARK(BM_BareStartUpFromNothing)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- Opening a list --------------------------------------------------------------------
// A click on the arrow of a field whose list holds 1,000 to 1,000,000 items, until the popup
// has drawn. Reopening: the list was open before in the same window and closed again (Escape,
// outside the timing), beside a kept QListView hidden and shown again. The first open: a new
// window each round (made outside the timing), beside a new QListView made and shown.

constexpr std::array<std::int64_t, 4> listSizes{1'000, 10'000, 100'000, 1'000'000};

void withListSizes(benchmark::internal::Benchmark* bench) {
    for (const std::int64_t items : listSizes)
        bench->Arg(items);
    bench->Unit(benchmark::kMillisecond);
}

// The session whose loadDropDownList3 holds `items` (0: the stored three items of
// loadDropDownList2), the middle one selected.
struct OpeningForm {
    explicit OpeningForm(std::int64_t items)
        : session(benchDirectory()),
          list([&]() -> ddl::List& {
              session.open();
              return session.form().list(items > 0 ? "loadDropDownList3" : "loadDropDownList2");
          }()) {
        if (items > 0) {
            list.setItems(generatedItems(items));
            list.setSelection(items / 2);
        }
    }
    QPoint arrow() const { return ddl::view::pixelRect(list.pageRect()).center(); }

    ddl::Session session;
    ddl::List& list;
};

// One click on the arrow of `form`'s list in `widget`, until the popup has drawn; false when
// the list did not open.
bool openOnce(ddl::FormWidget& widget, const OpeningForm& form) {
    PaintCounter counter(widget.listPopup().viewport());
    clickAt(widget, form.arrow());
    waitForPaint(counter.paints, 0);
    return widget.listPopup().isVisible();
}

void reopenThroughTheForm(benchmark::State& state, std::int64_t items) {
    OpeningForm form(items);
    ddl::FormWidget widget(form.session.form());
    widget.show();
    // The first open is timed on its own below.
    openOnce(widget, form);
    pressEscape(widget);
    QCoreApplication::processEvents();
    for (auto _ : state) {
        if (!openOnce(widget, form))
            state.SkipWithError("the list did not open");
        state.PauseTiming();
        pressEscape(widget);
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["items"] = double(form.list.count());
}

void BM_ReopenList(benchmark::State& state) {
    reopenThroughTheForm(state, state.range(0));
}
BENCHMARK(BM_ReopenList)->Apply(withListSizes);

void BM_ReopenList3(benchmark::State& state) {
    reopenThroughTheForm(state, 0);
}
BENCHMARK(BM_ReopenList3)->Unit(benchmark::kMillisecond);

void BM_FirstOpenList(benchmark::State& state) {
    OpeningForm form(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto widget = std::make_unique<ddl::FormWidget>(form.session.form());
        widget->show();
        settle();
        state.ResumeTiming();
        if (!openOnce(*widget, form))
            state.SkipWithError("the list did not open");
        state.PauseTiming();
        pressEscape(*widget);
        widget.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["items"] = double(form.list.count());
}
BENCHMARK(BM_FirstOpenList)->Apply(withListSizes);

// The baselines: a bare QListView over a QStringListModel of the same texts, the middle row
// made current, shown until it has drawn. The model is built outside the timing.
struct BareListWindow {
    explicit BareListWindow(std::int64_t items) : model(toQStrings(generatedItems(items))), middle(items / 2 - 1) {
        window.setFixedSize(758, 464);
        window.show();
    }
    // Shows `view` with the middle row current, until it has drawn.
    void showMiddle(QListView& view) {
        PaintCounter counter(view.viewport());
        const QModelIndex current = model.index(middle);
        view.setCurrentIndex(current);
        view.scrollTo(current);
        view.show();
        waitForPaint(counter.paints, 0);
    }

    QStringListModel model;
    int middle;
    QWidget window;
};

// A new view each time, as the first open makes one.
void BM_BareListView_New(benchmark::State& state) {
    BareListWindow bare(state.range(0));
    for (auto _ : state) {
        QListView view(&bare.window);
        view.setUniformItemSizes(true);
        view.setModel(&bare.model);
        view.setGeometry(14, 134, 140, 150);
        bare.showMiddle(view);
    }
    state.counters["items"] = double(state.range(0));
}
BENCHMARK(BM_BareListView_New)->Apply(withListSizes);

// One view kept, hidden (outside the timing) and shown again, as a reopened list is.
void BM_BareListView_Kept(benchmark::State& state) {
    BareListWindow bare(state.range(0));
    QListView view(&bare.window);
    view.setUniformItemSizes(true);
    view.setModel(&bare.model);
    view.setGeometry(14, 134, 140, 150);
    bare.showMiddle(view);
    for (auto _ : state) {
        state.PauseTiming();
        view.hide();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        bare.showMiddle(view);
    }
    state.counters["items"] = double(state.range(0));
}
BENCHMARK(BM_BareListView_Kept)->Apply(withListSizes);

// ---- A key into a field ----------------------------------------------------------------
// "Item 00000" to "Item 99999" (six digits for a million). Each timed key is the last digit of
// an item's text: the field (or the combo box's search) holds "Item 5000" with item "Item 50000"
// current, and "7" moves the current item to "Item 50007"; the next round does the same at
// "Item 3000", so that every key moves the selection and scrolls the open list. The time runs
// from the key until every widget the key changed has drawn.

std::vector<std::string> numberedItems(std::int64_t count) {
    return ddl::bench::numberedItems(static_cast<int>(count), "Item",
                                     static_cast<int>(std::to_string(count - 1).size()));
}

struct TimedKey {
    std::string before;       // the text before the key
    std::int64_t current = 0; // the item current before it, from 1
    std::int64_t after = 0;   // the item current after it
};

TimedKey timedKey(std::int64_t count, std::int64_t round) {
    const int width = static_cast<int>(std::to_string(count - 1).size());
    const int digit = round % 2 == 0 ? 5 : 3;
    std::int64_t first = digit;
    for (int i = 1; i < width; ++i)
        first *= 10;
    return {"Item " + std::to_string(digit) + std::string(static_cast<std::size_t>(width - 2), '0'),
            first + 1, first + 8};
}
constexpr char typedDigit = '7';

// Where Qt delivers a key the user types: to the widget that grabs the keyboard, else to the
// open popup's focus widget (a combo box's open list), else to the focus widget.
QWidget* keyReceiver() {
    if (QWidget* grabber = QWidget::keyboardGrabber())
        return grabber;
    if (QWidget* popup = QApplication::activePopupWidget())
        return popup->focusWidget() ? popup->focusWidget() : popup;
    return QApplication::focusWidget();
}

void typeKey(char character) {
    QWidget* receiver = keyReceiver();
    if (!receiver)
        throw std::runtime_error("no widget has the keyboard focus");
    const QString text(QChar::fromLatin1(character));
    QKeyEvent press(QEvent::KeyPress, Qt::Key_0 + (character - '0'), Qt::NoModifier, text);
    QCoreApplication::sendEvent(receiver, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_0 + (character - '0'), Qt::NoModifier, text);
    QCoreApplication::sendEvent(receiver, &release);
}

// Runs the event loop until `done`, for at most 2000 ms.
template <class Done> bool processUntil(Done&& done) {
    return ddl::bench::processUntil(std::forward<Done>(done), 2000);
}

// Rows a model tells its views to lay out again: every row of a reset, and the rows marked
// changed. A model that reports only what changed marks a row or two per key.
class ModelChanges : public QObject {
public:
    explicit ModelChanges(QAbstractItemModel* model) : m_model(model) {
        connect(model, &QAbstractItemModel::modelReset, this, [this] {
            ++resets;
            rows += m_model->rowCount();
        });
        connect(model, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex& top, const QModelIndex& bottom) {
                    rows += bottom.row() - top.row() + 1;
                });
    }
    double resets = 0;
    double rows = 0;

private:
    QAbstractItemModel* m_model;
};

enum class ListState { Open, Closed };

// The field loadDropDownField3 of page 1, which has no keyChar method, focused, its list
// holding the items; the key goes to the window as Qt delivers it.
void keyIntoTheForm(benchmark::State& state, ListState list) {
    const std::int64_t count = state.range(0);
    try {
        ddl::Session session(benchDirectory());
        session.open();
        ddl::Form& form = session.form();
        ddl::Field& field = form.field("loadDropDownField3");
        ddl::List& items = form.list("loadDropDownList3");
        items.setItems(numberedItems(count));
        ddl::FormWidget widget(form);
        widget.show();
        widget.activateWindow();
        widget.setFocus();
        form.clickInto("loadDropDownField3");
        if (list == ListState::Open)
            form.key(ddl::Key::AltDown);
        widget.syncNow();
        settle();
        if ((list == ListState::Open) != widget.listPopup().isVisible())
            throw std::runtime_error("the list is not as the benchmark needs it");
        PaintCounter popupPaints(widget.listPopup().viewport());
        ModelChanges changes(widget.listPopup().model());
        double resets = 0;
        double rows = 0;
        std::int64_t round = 0;
        for (auto _ : state) {
            const TimedKey key = timedKey(count, round++);
            field.setValue(key.before);
            items.setSelection(key.current);
            widget.syncNow();
            const int shown = widget.framesDrawn();
            if (!processUntil([&] { return widget.framesDrawn() != shown; }))
                throw std::runtime_error("the window did not draw the text before the key");
            const int frames = widget.framesDrawn();
            const int popup = popupPaints.paints;
            changes.resets = changes.rows = 0;

            const auto start = std::chrono::steady_clock::now();
            typeKey(typedDigit);
            const bool drawn = processUntil([&] {
                return widget.framesDrawn() != frames &&
                       (list == ListState::Closed || popupPaints.paints != popup);
            });
            state.SetIterationTime(
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());

            if (!drawn || items.selection() != key.after || field.value() != key.before + typedDigit)
                throw std::runtime_error("the key did not move the selection as typed: " + field.value() +
                                         ", item " + std::to_string(items.selection()));
            resets += changes.resets;
            rows += changes.rows;
        }
        state.counters["items"] = double(count);
        state.counters["resets per key"] = benchmark::Counter(resets, benchmark::Counter::kAvgIterations);
        state.counters["rows changed per key"] = benchmark::Counter(rows, benchmark::Counter::kAvgIterations);
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
    }
}

// Baseline: an editable QComboBox of the field's size with the same items, its list closed:
// the key goes into the edit line, which completes inline from the items.
void BM_KeyIntoClosedList_ComboBox(benchmark::State& state) {
    const std::int64_t count = state.range(0);
    try {
        QStringListModel model(toQStrings(numberedItems(count)));
        QWidget window;
        window.setFixedSize(758, 464);
        QComboBox combo(&window);
        combo.setEditable(true);
        combo.setGeometry(14, 134, 140, 28);
        combo.setModel(&model);
        window.show();
        window.activateWindow();
        combo.setFocus();
        settle();
        PaintCounter editPaints(combo.lineEdit());
        std::int64_t round = 0;
        for (auto _ : state) {
            const TimedKey key = timedKey(count, round++);
            const QString before = QString::fromStdString(key.before);
            const int shownEdit = editPaints.paints;
            combo.lineEdit()->setText(before);
            processUntil([&] { return editPaints.paints != shownEdit; });
            const int editFrames = editPaints.paints;

            const auto start = std::chrono::steady_clock::now();
            typeKey(typedDigit);
            const bool drawn = processUntil([&] { return editPaints.paints != editFrames; });
            state.SetIterationTime(
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());

            if (!drawn || combo.lineEdit()->text() != before + QChar::fromLatin1(typedDigit))
                throw std::runtime_error("the combo box did not follow the key");
        }
        state.counters["items"] = double(count);
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
    }
}

// Baseline: what a user's own field with a list that follows it comes to in plain Qt: a
// QLineEdit of the field's size that completes inline from the items through a QCompleter
// (told the items are sorted, so it searches them by halves), and below it an 8-row QListView
// over the same items whose current row follows the text at each edit (the first item at or
// after it, found by halves).
void BM_KeyIntoOpenList_LineEditCompleterList(benchmark::State& state) {
    const std::int64_t count = state.range(0);
    try {
        QStringListModel model(toQStrings(numberedItems(count)));
        QWidget window;
        window.setFixedSize(758, 464);
        QLineEdit edit(&window);
        edit.setGeometry(14, 134, 140, 28);
        QCompleter completer(&model);
        completer.setCompletionMode(QCompleter::InlineCompletion);
        completer.setModelSorting(QCompleter::CaseSensitivelySortedModel);
        edit.setCompleter(&completer);
        QListView view(&window);
        view.setUniformItemSizes(true);
        view.setModel(&model);
        view.setFocusPolicy(Qt::NoFocus);
        const int rowHeight = view.sizeHintForRow(0);
        view.setGeometry(14, 162, 140, 8 * rowHeight + 2 * view.frameWidth());
        const auto follow = [&view, &completer](int row) {
            const QModelIndex index = view.model()->index(row, 0);
            view.setCurrentIndex(index);
            view.scrollTo(index);
        };
        // The first item at or after the text, found by halves in the sorted items.
        const QStringList texts = model.stringList();
        QObject::connect(&edit, &QLineEdit::textEdited, &view, [&](const QString& text) {
            const auto found = std::lower_bound(texts.cbegin(), texts.cend(), text);
            if (found != texts.cend())
                follow(static_cast<int>(found - texts.cbegin()));
        });
        window.show();
        window.activateWindow();
        edit.setFocus();
        settle();
        PaintCounter viewPaints(view.viewport());
        PaintCounter editPaints(&edit);
        std::int64_t round = 0;
        for (auto _ : state) {
            const TimedKey key = timedKey(count, round++);
            const QString before = QString::fromStdString(key.before);
            const int shownView = viewPaints.paints;
            const int shownEdit = editPaints.paints;
            edit.setText(before);
            follow(static_cast<int>(key.current - 1));
            processUntil([&] { return viewPaints.paints != shownView && editPaints.paints != shownEdit; });
            const int viewFrames = viewPaints.paints;
            const int editFrames = editPaints.paints;

            const auto start = std::chrono::steady_clock::now();
            typeKey(typedDigit);
            const bool drawn =
                processUntil([&] { return viewPaints.paints != viewFrames && editPaints.paints != editFrames; });
            state.SetIterationTime(
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());

            if (!drawn || view.currentIndex().row() + 1 != key.after ||
                edit.text() != before + QChar::fromLatin1(typedDigit))
                throw std::runtime_error("the line edit and its list did not follow the key: " +
                                         edit.text().toStdString());
        }
        state.counters["items"] = double(count);
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
    }
}
BENCHMARK(BM_KeyIntoOpenList_LineEditCompleterList)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_KeyIntoOpenList_Form(benchmark::State& state) {
    keyIntoTheForm(state, ListState::Open);
}
void BM_KeyIntoClosedList_Form(benchmark::State& state) {
    keyIntoTheForm(state, ListState::Closed);
}
BENCHMARK(BM_KeyIntoOpenList_Form)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeyIntoClosedList_ComboBox)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeyIntoClosedList_Form)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

const bool compared = ddl::bench::compareWithBaselines({
    {"BM_StartUpToFirstFrame", "BM_BareWidgetFirstFrame"},
    {"BM_StartUpFromNothing", "BM_BareStartUpFromNothing"},
    {"BM_ReopenList", "BM_BareListView_Kept"},
    {"BM_FirstOpenList", "BM_BareListView_New"},
    {"BM_KeyIntoOpenList_Form", "BM_KeyIntoOpenList_LineEditCompleterList"},
    {"BM_KeyIntoClosedList_Form", "BM_KeyIntoClosedList_ComboBox"},
});

} // namespace

// ---- Main ------------------------------------------------------------------------------

int main(int argc, char** argv) {
    if (argc >= 4 && argv[1] == startUpChild)
        return runStartUpChild(argv[2], argv[3]);
    return ddl::bench::runWindowBenchmarks(argc, argv);
}
