#include "ui/panes/Pacing.h"

#include "host/form/Form.h"
#include "host/text/Text.h"
#include "ui/view/FormWidget.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>

namespace ddl {

namespace {

QString fromView(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A text on one line: line breaks shown as the return sign, long texts cut with an ellipsis.
QString oneLine(std::string_view text) {
    QString shown = fromView(text);
    shown.replace(QLatin1Char('\n'), QChar(0x23CE));
    constexpr qsizetype longest = 120;
    if (shown.size() > longest)
        shown = shown.left(longest) + QChar(0x2026);
    return shown;
}

} // namespace

QString describeOperation(const LogEntry& entry) {
    const QString name = fromView(entry.name);
    const QString object = fromView(entry.object);
    // The list properties read as the assignments a method writes.
    if (name == QLatin1String("count") || name == QLatin1String("selection") ||
        name == QLatin1String("value") || name == QLatin1String("dataSource") ||
        name == QLatin1String("fieldName")) {
        QString value = entry.number ? QString::number(*entry.number)
                                     : QLatin1Char('"') + oneLine(entry.text) + QLatin1Char('"');
        return object + QLatin1Char('.') + name + QLatin1String(" = ") + value;
    }
    QString text = name + QLatin1Char(' ') + object;
    if (entry.hasText)
        text += QLatin1String(" \"") + oneLine(entry.text) + QLatin1Char('"');
    if (!entry.detail.empty())
        text += QLatin1String(" \"") + oneLine(entry.detail) + QLatin1Char('"');
    if (entry.number)
        text += QLatin1Char(' ') + QString::number(*entry.number);
    return text;
}

Pacing::Pacing(Form& form, FormWidget& view, QObject* parent) : QObject(parent), m_form(form), m_view(view) {}

Pacing::~Pacing() {
    m_finished = true;
    release();
    updateObserver();
}

void Pacing::setSpeed(Speed speed) {
    if (speed == m_speed)
        return;
    m_speed = speed;
    // A wait under way ends at once when the speed it waited for is left; from Slow to Step the
    // next operation waits for its step.
    if (m_loop && (speed != Speed::Step || !m_waitingForStep))
        release();
    updateObserver();
}

QString Breakpoint::text() const {
    if (kind == Kind::Event)
        return QObject::tr("Stop when %1 of %2 runs").arg(fromView(name), fromView(object));
    return QObject::tr("Stop at %1").arg(fromView(name));
}

bool Pacing::addBreakpoint(const Breakpoint& breakpoint) {
    if (std::find(m_breakpoints.begin(), m_breakpoints.end(), breakpoint) != m_breakpoints.end())
        return false;
    m_breakpoints.push_back(breakpoint);
    updateObserver();
    return true;
}

void Pacing::removeBreakpoint(const Breakpoint& breakpoint) {
    std::erase(m_breakpoints, breakpoint);
    updateObserver();
}

void Pacing::clearBreakpoints() {
    m_breakpoints.clear();
    updateObserver();
}

void Pacing::updateObserver() {
    ActionLog& log = m_form.actionLog();
    log.removeObserver(*this);
    // At Normal speed every operation runs untold, as it does without a window; with a
    // breakpoint on an event or an operation every entry is heard, and with Lua breakpoints
    // alone only the actions' ends, which end a step by lines.
    if (!m_finished && (m_speed != Speed::Normal || !m_breakpoints.empty()))
        log.addObserver(*this);
    else if (!m_finished && !m_lineBreakpoints.empty())
        log.addObserver(*this, ActionLog::Hearing::Actions);
}

void Pacing::setBreakpoints(const QString& file, const std::set<int>& lines) {
    if (lines.empty())
        m_lineBreakpoints.erase(file.toStdString());
    else
        m_lineBreakpoints[file.toStdString()] = lines;
    if (!m_loop)
        updateObserver();
}

bool Pacing::linesWanted() const {
    if (m_finished)
        return false;
    return !m_lineBreakpoints.empty() || m_lineStepping || (m_speed != Speed::Normal && !m_continuing);
}

bool Pacing::stopsAt(const char* file, int line) {
    // Something that runs while a wait is under way is not paced again.
    if (m_finished || m_loop)
        return false;
    const auto found = m_lineBreakpoints.find(std::string_view(file));
    m_breakpointHit = found != m_lineBreakpoints.end() && found->second.contains(line);
    if (m_breakpointHit || m_lineStepping)
        return true;
    return !m_continuing && m_speed != Speed::Normal;
}

void Pacing::stopped(const LineStop& stop) {
    if (m_breakpointHit) {
        m_lineStepping = true;
        m_continuing = false;
    }
    m_current = {LogEntry::none, QStringLiteral("line %1").arg(stop.line), QString::fromUtf8(stop.file), stop.line};
    m_view.objectChanged(nullptr);
    m_view.syncNow();
    emit lineReached(stop);
    wait(m_form.actionLog(), m_speed == Speed::Step || m_lineStepping);
}

void Pacing::step() {
    if (m_waitingForStep)
        release();
}

void Pacing::continueToEnd() {
    if (!m_loop)
        return;
    m_continuing = true;
    m_lineStepping = false;
    release();
}

void Pacing::finish() {
    m_finished = true;
    release();
    updateObserver();
}

void Pacing::release() {
    if (!m_loop)
        return;
    m_released = true;
    m_loop->quit();
}

void Pacing::entryRecorded(ActionLog& log, const LogEntry& entry) {
    // The outermost action's end stands just beneath it.
    if (entry.kind == EntryKind::End && entry.depth == 1) {
        m_continuing = false;
        m_lineStepping = false;
        m_current = {};
        emit actionEnded();
        return;
    }
    if (m_speed != Speed::Step && !m_finished && !m_loop && !m_breakpoints.empty()) {
        const auto reached = std::find_if(m_breakpoints.begin(), m_breakpoints.end(), [&](const Breakpoint& each) {
            if (each.kind == Breakpoint::Kind::Event)
                return entry.kind == EntryKind::Event && entry.methodRan && entry.name == each.name &&
                       equalsIgnoringAsciiCase(entry.object, each.object);
            return entry.kind == EntryKind::Operation && entry.name == each.name;
        });
        if (reached != m_breakpoints.end()) {
            const Breakpoint hit = *reached;
            m_speed = Speed::Step;
            m_continuing = false;
            emit speedChanged(m_speed);
            emit breakpointReached(hit);
        }
    }
    if (entry.kind != EntryKind::Operation || m_finished || m_continuing || m_speed == Speed::Normal)
        return;
    // Something that runs while a wait is under way (no input does: the host queues it) is not
    // paced again.
    if (m_loop)
        return;
    m_current = {entry.sequence, describeOperation(entry),
                 entry.source.file ? QString::fromUtf8(entry.source.file) : QString(),
                 static_cast<int>(entry.source.line)};
    // A Lua method's steps are its lines: its operations are shown, not waited at, at Step.
    const bool luaLine = m_current.file.endsWith(QStringLiteral(".lua"));
    if (luaLine && (m_speed == Speed::Step || m_lineStepping)) {
        emit operationReached(m_current);
        return;
    }
    // The window shows what the operations so far did (the host itself draws only when the
    // action ends); while the method holds redraws, the last frame stays. The host reports an
    // object changed once for all its changes until the action ends, so the whole page is drawn
    // again: a field changed twice shows its second value too.
    m_view.objectChanged(nullptr);
    m_view.syncNow();
    emit operationReached(m_current);
    wait(log, m_speed == Speed::Step);
}

void Pacing::wait(ActionLog& log, bool forStep) {
    const ActionLog::ClockPause pause(log);
    ++m_waits;
    QEventLoop loop;
    QTimer timer;
    if (!forStep) {
        timer.setSingleShot(true);
        connect(&timer, &QTimer::timeout, &loop, [this] { release(); });
        timer.start(m_slowDelay);
    }
    m_loop = &loop;
    m_released = false;
    m_waitingForStep = forStep;
    if (forStep)
        emit waitingForStepChanged(true);
    loop.exec();
    m_loop = nullptr;
    const bool endedElsewhere = !m_released;
    if (m_waitingForStep) {
        m_waitingForStep = false;
        emit waitingForStepChanged(false);
    }
    // The application is quitting (its loops all end): waiting is over for good, and the method
    // runs to its end.
    if (endedElsewhere)
        finish();
}

} // namespace ddl
