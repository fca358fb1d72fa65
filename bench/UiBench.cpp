// The window: start-up to the first drawn frame, and opening a 100,000-item list until the
// popup has drawn, each beside a bare Qt baseline in the same run (a plain widget's first
// frame; a plain QListView over a QStringListModel of the same texts).
//
// Sections: helpers; start-up; opening a list; main.

#include "app/Session.h"
#include "bench/support/BenchSupport.h"
#include "host/form/Form.h"
#include "host/form/Object.h"
#include "host/text/HostError.h"
#include "ui/Application.h"
#include "ui/FormWidget.h"
#include "ui/ListPopup.h"
#include "ui/PagePainter.h"

#include <QApplication>
#include <QKeyEvent>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QStringListModel>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using ddl::bench::benchDirectory;

// ---- Helpers ---------------------------------------------------------------------------

constexpr int listItems = 100'000;

std::vector<std::string> generatedItems() {
    std::vector<std::string> items;
    items.reserve(listItems);
    for (int n = 1; n <= listItems; ++n)
        items.push_back("item " + std::to_string(n));
    return items;
}

// Counts the paint events an object receives.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QObject* watched) { watched->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

void waitForPaint(const int& paints, int before) {
    while (paints == before)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void clickAt(QWidget& widget, QPoint point) {
    QMouseEvent press(QEvent::MouseButtonPress, point, widget.mapToGlobal(point), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, point, widget.mapToGlobal(point), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &release);
}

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

// ---- Opening a list --------------------------------------------------------------------

// A click on the arrow of a field whose list holds `items`, until the popup has drawn; the
// list is closed again (Escape) outside the timing.
void openThroughTheForm(benchmark::State& state, bool large) {
    ddl::Session session(benchDirectory());
    session.open();
    ddl::List& list = session.form().list(large ? "loadDropDownList3" : "loadDropDownList2");
    if (large) {
        list.setItems(generatedItems());
        list.setSelection(listItems / 2);
    }
    ddl::FormWidget widget(session.form());
    widget.show();
    PaintCounter counter(widget.listPopup().viewport());
    const QPoint arrow = ddl::view::pixelRect(list.pageRect()).center();
    for (auto _ : state) {
        const int before = counter.paints;
        clickAt(widget, arrow);
        waitForPaint(counter.paints, before);
        state.PauseTiming();
        if (!widget.listPopup().isVisible())
            state.SkipWithError("the list did not open");
        pressEscape(widget);
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["items"] = double(list.count());
}

void BM_OpenList100k(benchmark::State& state) {
    openThroughTheForm(state, true);
}
BENCHMARK(BM_OpenList100k)->Unit(benchmark::kMillisecond);

void BM_OpenList3(benchmark::State& state) {
    openThroughTheForm(state, false);
}
BENCHMARK(BM_OpenList3)->Unit(benchmark::kMillisecond);

// Baseline: a bare QListView over a QStringListModel of the same 100,000 texts, the middle
// row made current, shown until it has drawn. The model is built outside the timing.
void BM_BareListView100k(benchmark::State& state) {
    QStringList texts;
    for (const std::string& item : generatedItems())
        texts.push_back(QString::fromStdString(item));
    QStringListModel model(texts);
    QWidget window;
    window.setFixedSize(758, 464);
    window.show();
    for (auto _ : state) {
        QListView view(&window);
        view.setUniformItemSizes(true);
        view.setModel(&model);
        PaintCounter counter(view.viewport());
        view.setGeometry(14, 134, 140, 150);
        const QModelIndex middle = model.index(listItems / 2 - 1);
        view.setCurrentIndex(middle);
        view.scrollTo(middle);
        view.show();
        waitForPaint(counter.paints, 0);
    }
}
BENCHMARK(BM_BareListView100k)->Unit(benchmark::kMillisecond);

} // namespace

// ---- Main ------------------------------------------------------------------------------

int main(int argc, char** argv) {
    try {
        ddl::ensureApplication();
    } catch (const ddl::HostError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
