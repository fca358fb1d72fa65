#pragma once

// Replay: a script of the driver's language played in the window, line by line, at a speed
// (Normal, Slow, Step), each key and click shown on the page as it comes (the key's name
// beside the focused field, the clicked object outlined), and the panes following as if the
// user did it. The first line that cannot run stops the replay, which says which line and why.
// At Normal speed the lines run in slices of a few milliseconds with the event loop turning in
// between, so that the window keeps painting and Escape (stop()) is heard; the last line of
// each slice is the one shown.

#include "ui/panes/Pacing.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ddl {

class FormWidget;

class Replay : public QObject {
    Q_OBJECT
public:
    // Runs one line of a script against the form (as the driver does); the error's text when
    // it cannot run.
    using RunLine = std::function<std::optional<std::string>(std::string_view line)>;

    Replay(FormWidget& view, RunLine run, QObject* parent = nullptr);

    bool canRun() const { return static_cast<bool>(m_run); }
    // Told of every line that ran, with the account's next sequence number when it began: a
    // plain call rather than a signal, as it comes at every line.
    using Played = std::function<void(const std::string& line, std::uint64_t mark)>;
    void setPlayed(Played played) { m_onPlayed = std::move(played); }
    // Plays `lines` (the first numbered 1) from the first line on, or only the first `upTo`
    // actions of them (blank lines and comments not counted). False when it cannot begin (no
    // runner, or a replay under way).
    bool start(std::vector<std::string> lines, Speed speed, std::optional<int> upTo = std::nullopt);
    bool running() const { return m_running; }
    Speed speed() const { return m_speed; }
    // The actions to play and those played so far.
    int total() const { return m_total; }
    int played() const { return m_played; }
    bool waitingForStep() const { return m_waitingForStep; }
    // How long each line waits after it at Slow.
    void setSlowDelay(std::chrono::milliseconds delay) { m_slowDelay = delay; }
    // Where the last replay stopped and why ("" and 0 when it ran to its end or was stopped).
    const QString& failure() const { return m_failure; }
    int failedLine() const { return m_failedLine; }

    // The cue for a line before it runs: the objects to outline and the label beside them.
    struct Cue {
        std::vector<std::string> objects;
        QString label;
    };
    Cue cueFor(std::string_view line) const;

public slots:
    // Stops after the line under way (Escape).
    void stop();
    // At Step: runs the next line.
    void step();

signals:
    // A line is about to run (at Step: waits for step()).
    void lineReached(int number, const QString& line);
    void progress(int played, int total);

    void waitingForStepChanged(bool waiting);
    // The replay is over: it ran to its end, was stopped, or failed at `failedLine()`.
    void finished();

private:
    void advance();
    // Runs the line at m_next and moves on; false when it failed.
    bool runNext();
    void finish();
    // The next line that is an action, from m_next on (blank lines and comments skipped).
    void skipToAction();

    FormWidget& m_view;
    RunLine m_run;
    Played m_onPlayed;
    std::vector<std::string> m_lines;
    std::vector<bool> m_isAction;
    std::size_t m_next = 0;
    std::size_t m_end = 0;
    Speed m_speed = Speed::Normal;
    bool m_running = false;
    bool m_waitingForStep = false;
    bool m_scheduled = false;
    int m_total = 0;
    int m_played = 0;
    std::chrono::milliseconds m_slowDelay{600};
    QString m_failure;
    int m_failedLine = 0;
};

// Whether a line of a script is an action to run (not blank, not a comment).
bool isScriptAction(std::string_view line);

} // namespace ddl
