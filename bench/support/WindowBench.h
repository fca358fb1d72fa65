#pragma once

// What the window benchmarks share: counting the paints a widget receives, so that a run is
// timed until the window has drawn, and a main that makes the application first.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QPoint>

class QWidget;

namespace ddl::bench {

// Counts the paint events an object receives.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QObject* watched);
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override;
};

// Runs the event loop until `paints` (a counter's) has moved past `before`.
void waitForPaint(const int& paints, int before);

// Runs the event loop until `done`, for at most `limitMs`; false when time ran out.
template <class Done> bool processUntil(Done&& done, int limitMs) {
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    return true;
}

// A left click at `point` of `widget`: its press and release, sent at once.
void clickAt(QWidget& widget, QPoint point);

// Lets the event loop run a few rounds, so that what a change posted has been carried out.
void settle();

// Makes the application, then runs the benchmarks with their baselines compared; 1 when there
// is no display to draw on.
int runWindowBenchmarks(int argc, char** argv);

} // namespace ddl::bench
