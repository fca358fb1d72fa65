/*
 * Plays a list of script lines through the runner given at construction and outlines on the page
 * what each action goes to. start() marks the actions and enters advance(), which at Normal speed
 * runs a slice of them and schedules itself again, at Slow runs one and schedules itself after the
 * delay, and at Step leaves the line to step(). A replay ends in finish(), which drops the lines
 * and sends the last signals. The event loop turns between these calls, so the position and the
 * state of waiting are kept in members.
 */
#include "ui/panes/Replay.h"

#include "host/form/ActionLog.h"
#include "host/form/Form.h"
#include "ui/view/FormWidget.h"

#include <QElapsedTimer>
#include <QTimer>

namespace ddl {

namespace {

// A carriage return is dropped at the end only, so that a line from a file with CRLF endings reads
// like any other.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

QString fromView(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// At Normal speed, how long the lines run before the event loop turns.
constexpr std::chrono::milliseconds sliceTime{15};

} // namespace

bool isScriptAction(std::string_view line) {
    line = trimmed(line);
    return !line.empty() && !line.starts_with("//");
}

Replay::Replay(FormWidget& view, RunLine run, QObject* parent)
    : QObject(parent), m_view(view), m_run(std::move(run)) {}

// The key target is read from the form at the time of the call: at Slow and Step that is before
// the line runs, at Normal after the slice. An unknown command gives an empty cue, not an error.
Replay::Cue Replay::cueFor(std::string_view line) const {
    line = trimmed(line);
    const std::size_t blank = line.find_first_of(" \t");
    const std::string_view command = line.substr(0, blank);
    const std::string_view rest = blank == std::string_view::npos ? std::string_view() : line.substr(blank + 1);
    const std::string_view firstWord = trimmed(rest).substr(0, trimmed(rest).find_first_of(" \t"));
    const Form& form = m_view.form();
    // Keys go to the open list when it takes them, else to the focused field or button.
    std::vector<std::string> keyTarget;
    if (const List* open = form.openList())
        keyTarget.push_back(open->name());
    else if (const UIObject* focused = form.focusedObject())
        keyTarget.push_back(focused->name());
    if (command == "key" || command == "keydown" || command == "keyup")
        return {keyTarget, fromView(trimmed(rest))};
    if (command == "type")
        return {keyTarget, QLatin1Char('"') + fromView(rest) + QLatin1Char('"')};
    if (command == "tab")
        return {keyTarget, QStringLiteral("Tab")};
    if (command == "backtab")
        return {keyTarget, QStringLiteral("Shift+Tab")};
    if (command == "copy" || command == "cut" || command == "paste")
        return {keyTarget, command == "copy" ? QStringLiteral("Ctrl+C")
                                             : command == "cut" ? QStringLiteral("Ctrl+X") : QStringLiteral("Ctrl+V")};
    if (command == "pick") {
        if (const List* open = form.openList())
            return {{open->name()}, QObject::tr("item %1").arg(fromView(trimmed(rest)))};
        return {};
    }
    if (command == "set") {
        const std::size_t dot = firstWord.find('.');
        if (dot == std::string_view::npos)
            return {};
        // For "set total.value 12" the first word has 11 characters, so the value starts at 12 in
        // rest and the label reads "value = 12". Without a value, min() keeps substr() from
        // starting past the end, where it would throw.
        const std::string_view value = rest.substr(std::min(rest.size(), firstWord.size() + 1));
        return {{std::string(firstWord.substr(0, dot))},
                fromView(firstWord.substr(dot + 1)) + QStringLiteral(" = ") + fromView(value)};
    }
    for (std::string_view pointer : {"press", "focus", "dropdown", "click", "shiftclick", "doubleclick", "drag",
                                     "mousedown", "mousemove", "mouseup"})
        if (command == pointer && !firstWord.empty())
            return {{std::string(firstWord)}, fromView(command)};
    return {};
}

bool Replay::start(std::vector<std::string> lines, Speed speed, std::optional<int> upTo) {
    if (!m_run || m_running)
        return false;
    m_lines = std::move(lines);
    m_next = 0;
    m_speed = speed;
    m_failure.clear();
    m_failedLine = 0;
    m_played = 0;
    m_total = 0;
    m_end = m_lines.size();
    // Which lines are actions, read once: the replay skips the others as it goes.
    m_isAction.assign(m_lines.size(), false);
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        if (!isScriptAction(m_lines[i]))
            continue;
        m_isAction[i] = true;
        // With upTo 2 and actions at indexes 0, 2 and 3, the one at 3 finds m_total at 2 and
        // becomes m_end, so it is not played.
        if (upTo && m_total == *upTo) {
            m_end = i;
            break;
        }
        ++m_total;
    }
    m_running = true;
    emit progress(0, m_total);
    // The first slice or line runs inside this call, so finished() can be emitted before start()
    // returns.
    advance();
    return true;
}

void Replay::skipToAction() {
    while (m_next < m_end && !m_isAction[m_next])
        ++m_next;
}

bool Replay::runNext() {
    const std::string& line = m_lines[m_next];
    const int number = static_cast<int>(m_next) + 1;
    ++m_next;
    // Taken before the line runs, so that the account's entries from this number on are those the
    // line made.
    const std::uint64_t mark = m_view.form().actionLog().nextSequence();
    const std::optional<std::string> error = m_run(line);
    if (error) {
        m_failure = fromView(*error);
        m_failedLine = number;
        return false;
    }
    // Reached only by a line that ran: a failing one is neither counted nor told to m_onPlayed.
    ++m_played;
    if (m_onPlayed)
        m_onPlayed(line, mark);
    return true;
}

void Replay::advance() {
    // While this is false and no step is awaited, stop() leaves finish() to the caller of the
    // line: the running line is read from m_lines, which finish() clears.
    m_scheduled = false;
    if (!m_running)
        return;
    if (m_speed == Speed::Normal) {
        // As many lines as a slice holds, each shown as it comes; then the event loop turns.
        QElapsedTimer slice;
        slice.start();
        // Only the last line of a slice can be seen: the page is drawn between slices, whole.
        std::size_t lastShown = m_end;
        m_view.setBurst(true);
        int sinceLook = 0;
        do {
            skipToAction();
            if (m_next >= m_end)
                return finish();
            lastShown = m_next;
            if (!runNext())
                return finish();
            // The clock is read every few lines: a line takes about a microsecond.
        } while (m_running && (++sinceLook % 16 != 0 || std::chrono::milliseconds(slice.elapsed()) < sliceTime));
        m_view.setBurst(false);
        if (lastShown < m_end) {
            const Cue cue = cueFor(m_lines[lastShown]);
            m_view.outline(cue.objects, cue.label);
        }
        emit progress(m_played, m_total);
        if (!m_running)
            return finish();
        m_scheduled = true;
        QTimer::singleShot(0, this, &Replay::advance);
        return;
    }
    skipToAction();
    if (m_next >= m_end)
        return finish();
    const Cue cue = cueFor(m_lines[m_next]);
    m_view.outline(cue.objects, cue.label);
    emit lineReached(static_cast<int>(m_next) + 1, fromView(m_lines[m_next]));
    if (m_speed == Speed::Step) {
        // No timer is set here: only step() or stop() takes the replay on.
        m_waitingForStep = true;
        emit waitingForStepChanged(true);
        return;
    }
    if (!runNext() || !m_running)
        return finish();
    emit progress(m_played, m_total);
    m_scheduled = true;
    QTimer::singleShot(m_slowDelay, this, &Replay::advance);
}

void Replay::step() {
    if (!m_running || !m_waitingForStep)
        return;
    // Cleared before the line runs, so that another step() arriving during it does nothing.
    m_waitingForStep = false;
    emit waitingForStepChanged(false);
    if (!runNext())
        return finish();
    emit progress(m_played, m_total);
    if (!m_running)
        return finish();
    advance();
}

void Replay::stop() {
    if (!m_running)
        return;
    m_running = false;
    // Stopped while waiting between lines: over now; while a line runs, when it ends.
    if (m_waitingForStep || m_scheduled) {
        if (m_waitingForStep) {
            m_waitingForStep = false;
            emit waitingForStepChanged(false);
        }
        finish();
    }
}

void Replay::finish() {
    m_view.setBurst(false);
    // stop() has already cleared m_running when it gets here, so the lines still held tell that a
    // replay was under way. A second call finds neither and emits nothing.
    const bool wasRunning = m_running || !m_lines.empty();
    m_running = false;
    // Emptied before the signals, so that a slot of finished() finds the replay over and can start
    // another.
    m_lines.clear();
    if (wasRunning) {
        emit progress(m_played, m_total);
        emit finished();
    }
}

} // namespace ddl
