/*
 * Drives a widget and turns Qt's event loop by hand, so that a benchmark can time a change up to
 * its paint. The caller notes the counter's `paints`, makes the change, then passes the noted
 * value to waitForPaint, which turns the loop until eventFilter has counted another.
 */
#include "bench/support/WindowBench.h"

#include "bench/support/Comparison.h"
#include "host/text/HostError.h"
#include "ui/view/Application.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QWidget>

#include <cstdio>

namespace ddl::bench {

PaintCounter::PaintCounter(QObject* watched) {
    watched->installEventFilter(this);
}

bool PaintCounter::eventFilter(QObject*, QEvent* event) {
    paints += event->type() == QEvent::Paint;
    // False lets the event go on to the widget, which still draws.
    return false;
}

void waitForPaint(const int& paints, int before) {
    // The wait has no limit, so a paint must be due; the 5 ms bounds one round only.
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

void settle() {
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

int runWindowBenchmarks(int argc, char** argv) {
    try {
        ensureApplication();
    } catch (const HostError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return runBenchmarks(argc, argv);
}

} // namespace ddl::bench
