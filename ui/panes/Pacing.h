#pragma once

// Slow motion and stepping: the window's observer of the host's account (ActionLog.h). The
// methods stay as they are; the pacing is the host's, between one operation and the next.
//
// At Normal speed the window is not the account's observer at all, so the account costs what it
// costs without a window. At Slow, each operation that a method calls waits about 150 ms, the
// window drawn from the object tree before it, so that a list is seen emptying and filling item
// by item and every status message can be read. At Step, each operation waits for step() (F10,
// the Step button); continueToEnd() lets the action run to its end without waiting. Input other
// than these waits, as the host queues all input that comes while an operation runs. The time
// spent waiting is left out of the action's time.
//
// A Lua method is paced by its lines as well (LineObserver): at Slow each line waits as each
// operation does; at Step the method stops before each line (its operations then wait no more,
// the lines being its steps); at a breakpoint it stops whatever the speed, and F10 then steps on
// by lines until F5 (continueToEnd) lets it go. With no breakpoint set and at Normal speed the
// line hook is off.

#include "host/form/ActionLog.h"
#include "script/LuaMethods.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

class QEventLoop;

namespace ddl {

class Form;
class FormWidget;

enum class Speed { Normal, Slow, Step };

// Where the window stops and switches to Step: when an event's method runs for an object
// ("Stop when keyChar of useDropDownField9 runs"), or at every call of an operation by a method
// ("Stop at selection", the account's name of the operation).
struct Breakpoint {
    enum class Kind { Event, Operation };
    Kind kind = Kind::Event;
    std::string name;   // the event ("keyChar") or the operation ("selection")
    std::string object; // the event's object; none for an operation
    QString text() const;
    bool operator==(const Breakpoint&) const = default;
};

// The operation whose turn it is: about to run, at Slow or Step.
struct PacedOperation {
    std::uint64_t sequence = LogEntry::none; // in the account; none when it was not kept
    QString text;                            // "loadDropDownList1.count = 0"
    QString file;                            // "examples/loading/LoadingExamples.cpp"
    int line = 0;
};

class Pacing : public QObject, private ActionLog::Observer, public LineObserver {
    Q_OBJECT
public:
    Pacing(Form& form, FormWidget& view, QObject* parent = nullptr);
    ~Pacing() override;

    Speed speed() const { return m_speed; }
    void setSpeed(Speed speed);
    // How long an operation waits at Slow.
    std::chrono::milliseconds slowDelay() const { return m_slowDelay; }
    void setSlowDelay(std::chrono::milliseconds delay) { m_slowDelay = delay; }

    // An operation waits for step() or continueToEnd().
    bool waitingForStep() const { return m_waitingForStep; }
    // Whether an operation waits now, at Slow or Step (a method is under way beneath the wait).
    bool waiting() const { return m_loop != nullptr; }
    // How many operations have waited, at Slow and at Step.
    int waits() const { return m_waits; }
    // The operation reached last; its sequence is none once its action has ended.
    const PacedOperation& current() const { return m_current; }

    // The breakpoints of a Lua file ("examples/lua/Example9.lua"), lines from 1.
    void setBreakpoints(const QString& file, const std::set<int>& lines);

    // LineObserver.
    bool linesWanted() const override;
    bool stopsAt(const char* file, int line) override;
    void stopped(const LineStop& stop) override;

    // Breakpoints: while there are any, the pacing hears every entry of the account. At one,
    // the speed becomes Step (speedChanged) and the action waits: an operation before it runs,
    // an event at its method's first operation.
    const std::vector<Breakpoint>& breakpoints() const { return m_breakpoints; }
    // False when it is set already.
    bool addBreakpoint(const Breakpoint& breakpoint);
    void removeBreakpoint(const Breakpoint& breakpoint);
    void clearBreakpoints();

public slots:
    void step();
    void continueToEnd();
    // Waits no more, from now on: the window is closing. The method under way runs to its end
    // at full speed, so that the program can end cleanly.
    void finish();

signals:
    // An operation of a method is about to run, at Slow or Step, and the window shows what the
    // operations before it did.
    void operationReached(const ddl::PacedOperation& operation);
    void waitingForStepChanged(bool waiting);
    // A Lua method stands before a line (Slow, Step, a breakpoint), its locals with it.
    void lineReached(const ddl::LineStop& stop);
    // The action whose operations were paced has ended.
    void actionEnded();
    // The speed changed of its own accord: a breakpoint was reached.
    void speedChanged(ddl::Speed speed);
    void breakpointReached(const ddl::Breakpoint& breakpoint);

private:
    void entryRecorded(ActionLog& log, const LogEntry& entry) override;
    void wait(ActionLog& log, bool forStep);
    void release();
    void updateObserver();

    Form& m_form;
    FormWidget& m_view;
    Speed m_speed = Speed::Normal;
    std::chrono::milliseconds m_slowDelay{150};
    bool m_finished = false;
    // Continue: the rest of this action runs without waiting.
    bool m_continuing = false;
    bool m_waitingForStep = false;
    int m_waits = 0;
    QEventLoop* m_loop = nullptr;
    // Set when this object ends the wait, so that a wait ended by anything else (the
    // application quitting) is known.
    bool m_released = false;
    PacedOperation m_current;
    std::map<std::string, std::set<int>, std::less<>> m_lineBreakpoints;
    // After a breakpoint: stepping by lines until F5 or the action's end.
    bool m_lineStepping = false;
    bool m_breakpointHit = false;
    std::vector<Breakpoint> m_breakpoints;
};

// "loadDropDownList1.count = 0", "executeQBEString "QUERY⏎⏎Load1.DB | …"": an operation as the
// window writes it, on one line.
QString describeOperation(const LogEntry& entry);

} // namespace ddl
