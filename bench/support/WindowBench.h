#pragma once

// What the window benchmarks share: counting the paints a widget receives, so that a run is
// timed until the window has drawn, and a main that makes the application first.

#include <QObject>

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

// Makes the application, then runs the benchmarks with their baselines compared; 1 when there
// is no display to draw on.
int runWindowBenchmarks(int argc, char** argv);

} // namespace ddl::bench
