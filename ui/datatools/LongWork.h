#pragma once

// Long work in the window: a user action (a press, a key) whose methods run long shows the busy
// cursor past busyDelay (200 ms), and past progressDelay (1 s) a progress bar in the status bar
// with the items written to lists so far, and while a scan runs the record it is on of its
// records (its end, known to the host). Meanwhile the window is drawn again from the object tree every time
// the account tells of the action's progress (every 100 ms), and the rest of what the application has to do
// (drawing, timers) runs, but no user input reaches the form or the window: the host runs one
// method at a time. Escape, pressed anywhere in the program meanwhile, asks the host to stop the
// method (Form::requestStop): it ends with the error "stopped by the user".
//
// How input is kept out: only while the window catches up (inside an operation of the method),
// an event filter on the application sees every event before its receiver. An Escape press is
// the stop and goes no further. A shortcut is refused, so that no menu command starts. Keys and
// clicks on the form's view go on to it, and the host queues them until the action ends, as it
// queues all input during an operation; those meant for anything else (a menu, a pane) are
// dropped. Closing the window stops the method, as Escape does, and closes it once the action
// has ended. Outside those moments nothing is filtered, so the pacing's waits hear their keys.

#include "host/form/ActionLog.h"

#include <QObject>

#include <chrono>
#include <cstdint>

class QProgressBar;

namespace ddl {

class Form;
class FormWidget;

class LongWork : public QObject, private ActionLog::Observer {
    Q_OBJECT
public:
    LongWork(Form& form, FormWidget& view, QProgressBar& bar, QObject* parent = nullptr);
    ~LongWork() override;
    LongWork(const LongWork&) = delete;
    LongWork& operator=(const LongWork&) = delete;

    std::chrono::milliseconds busyDelay() const { return m_busyDelay; }
    void setBusyDelay(std::chrono::milliseconds delay) { m_busyDelay = delay; }
    std::chrono::milliseconds progressDelay() const { return m_progressDelay; }
    void setProgressDelay(std::chrono::milliseconds delay) { m_progressDelay = delay; }

    // Off (while the methods are paced, or for a measurement), actions run as they would
    // without it.
    bool active() const { return m_active; }
    void setActive(bool active);

    // Whether the busy cursor is shown now, for the action under way.
    bool busy() const { return m_busy; }
    // Whether the user asked the action under way, or the last one, to stop.
    bool stopAsked() const { return m_stopAsked; }

signals:
    // The window has caught up with a long action: `items` written so far; `expected`, the
    // records of the scan under way (0 when none runs).
    void caughtUp(std::int64_t items, std::int64_t expected);
    void actionEnded();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void entryRecorded(ActionLog& log, const LogEntry& entry) override;
    void actionProgress(ActionLog& log, const ActionProgress& progress) override;
    void catchUp();
    void end();

    Form& m_form;
    FormWidget& m_view;
    QProgressBar& m_bar;
    std::chrono::milliseconds m_busyDelay{200};
    std::chrono::milliseconds m_progressDelay{1000};
    bool m_active = false;
    bool m_busy = false;
    bool m_catchingUp = false;
    bool m_stopAsked = false;
    bool m_stopPending = false;
    bool m_closeWhenEnded = false;
};

} // namespace ddl
