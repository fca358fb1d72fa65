// The account's tree: frames for what is under way (an action, an event, its method, a default
// handling, an operation), entries beneath the innermost one, and each action's totals.

#include "host/form/internal/ActionRecorder.h"

#include "host/data/DataServices.h"
#include "host/text/HostError.h"

#include <algorithm>

namespace ddl {

ActionRecorder::ActionRecorder(ActionLog& log, DataServices& data) : m_log(log), m_data(data) {
    m_frames.reserve(64);
}

ActionRecorder::~ActionRecorder() {
    if (!m_actions.empty() && m_data.observer() == this)
        m_data.setObserver(m_actions.front().previousObserver);
}

std::uint64_t ActionRecorder::add(LogEntry& entry, bool always) {
    if (entry.kind != EntryKind::Operation)
        entry.hasText = !entry.text.empty();
    const Frame* top = m_frames.empty() ? nullptr : &m_frames.back();
    entry.parent = top ? top->sequence : LogEntry::none;
    entry.depth = top ? static_cast<std::uint16_t>(top->depth + 1) : 0;
    // Beneath an entry that was not kept nothing is kept either, so every kept entry's parent
    // is there to be found.
    const bool parentKept = !top || top->sequence != LogEntry::none;
    const bool keep = parentKept && (always || m_keptInAction < m_log.limits().entriesPerAction);
    const std::uint64_t sequence = m_log.record(entry, keep);
    if (sequence != LogEntry::none)
        ++m_keptInAction;
    else
        ++m_notKept;
    return sequence;
}

LogEntry& ActionRecorder::draft(EntryKind kind) {
    // One entry reused: a fresh one would be cleared whole for every operation.
    m_draft.kind = kind;
    m_draft.methodRan = false;
    m_draft.name = {};
    m_draft.object = {};
    m_draft.text = {};
    m_draft.hasText = false;
    m_draft.detail = {};
    m_draft.number.reset();
    m_draft.source = {};
    m_draft.totals = {};
    return m_draft;
}

ActionRecorder::Scope ActionRecorder::push(FrameKind kind, std::uint64_t sequence, std::uint16_t depth) {
    m_frames.push_back({kind, sequence, depth});
    return Scope(this);
}

void ActionRecorder::end() {
    // An action's End entry stands beneath it, so it is added before its frame goes.
    if (m_frames.back().kind == FrameKind::ActionFrame)
        endAction();
    m_frames.pop_back();
}

// ---- Actions ---------------------------------------------------------------------------

ActionRecorder::Scope ActionRecorder::action(std::string_view name, std::string_view object,
                                             std::string_view text, std::optional<std::int64_t> number) {
    // Switching the log off or on takes effect here, so that no action is recorded in part.
    // An action inside one under way (input a box or an observer let through) is recorded
    // inside it.
    if (m_actions.empty() && !m_log.enabled())
        return {};
    OpenAction open{name,
                    std::string(object),
                    std::chrono::steady_clock::now(),
                    m_log.pausedTime(),
                    m_data.rowsRead(),
                    m_itemsWritten,
                    m_notKept,
                    m_data.observer()};
    const bool outermost = m_actions.empty();
    if (outermost) {
        m_keptInAction = 0;
        m_data.setObserver(this);
        m_lastProgress = open.start;
        m_untilLook = std::min(m_untilLook, operationsBetweenLooks);
    }
    m_actions.push_back(std::move(open));

    LogEntry& entry = draft(EntryKind::Action);
    entry.name = name;
    entry.object = object;
    entry.text = text;
    entry.number = number;
    const std::uint64_t sequence = add(entry, true);
    if (outermost)
        m_log.setOpenAction(sequence);
    return push(FrameKind::ActionFrame, sequence,
                m_frames.empty() ? 0 : static_cast<std::uint16_t>(m_frames.back().depth + 1));
}

void ActionRecorder::endAction() {
    OpenAction open = std::move(m_actions.back());
    m_actions.pop_back();
    const bool outermost = m_actions.empty();
    if (outermost)
        m_data.setObserver(open.previousObserver);

    LogEntry& entry = draft(EntryKind::End);
    entry.name = open.name;
    entry.object = open.object;
    entry.totals = totalsSince(open);
    if (outermost)
        clearStop();
    try {
        add(entry, true);
    } catch (...) {
        // The end of an action runs in a destructor, also while an error leaves it: an observer
        // that fails on the End entry must not take the program with it.
    }
    if (outermost)
        m_log.setOpenAction(LogEntry::none);
}

ActionTotals ActionRecorder::totalsSince(const OpenAction& open) const {
    ActionTotals totals;
    totals.rowsRead = m_data.rowsRead() - open.rowsAtStart;
    totals.itemsWritten = m_itemsWritten - open.itemsAtStart;
    totals.elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now() - open.start - (m_log.pausedTime() - open.pausedAtStart));
    totals.notKept = m_notKept - open.notKeptAtStart;
    return totals;
}

// ---- Progress and stopping -------------------------------------------------------------

void ActionRecorder::lookUp() {
    m_untilLook = m_log.hasObservers() ? operationsBetweenLooks : operationsBetweenLooksUnobserved;
    if (!m_stopRequested && m_log.hasObservers() && !m_actions.empty()) {
        const auto now = std::chrono::steady_clock::now();
        if (now - m_lastProgress >= m_log.progressInterval()) {
            m_lastProgress = now;
            const OpenAction& open = m_actions.front();
            m_log.tellProgress({open.name, open.object, totalsSince(open)});
        }
    }
    // Before the operation runs, so that it fails as a whole, as any refused operation does.
    if (m_stopRequested) {
        m_untilLook = 0;
        throw HostError(m_stopOperation, std::string(stoppedByTheUser));
    }
}

bool ActionRecorder::requestStop(std::string operation) {
    const bool methodRuns = std::any_of(m_frames.begin(), m_frames.end(), [](const Frame& frame) {
        return frame.kind == FrameKind::MethodFrame;
    });
    if (!methodRuns)
        return false;
    if (!m_stopRequested)
        m_stopOperation = std::move(operation);
    m_stopRequested = true;
    m_untilLook = 0;
    return true;
}

void ActionRecorder::clearStop() {
    m_stopRequested = false;
    m_stopOperation.clear();
}

// ---- Events and default handling -------------------------------------------------------

ActionRecorder::Scope ActionRecorder::event(std::string_view name, std::string_view object,
                                            std::string_view text, bool methodRuns) {
    if (m_frames.empty())
        return {};
    LogEntry& entry = draft(EntryKind::Event);
    entry.name = name;
    entry.object = object;
    entry.text = text;
    entry.methodRan = methodRuns;
    const std::uint64_t sequence = add(entry);
    return push(FrameKind::EventFrame, sequence, static_cast<std::uint16_t>(m_frames.back().depth + 1));
}

ActionRecorder::Scope ActionRecorder::method() {
    if (m_frames.empty())
        return {};
    // The method's operations stand beneath its event.
    const Frame event = m_frames.back();
    return push(FrameKind::MethodFrame, event.sequence, event.depth);
}

ActionRecorder::Scope ActionRecorder::defaultRuns(std::string_view when, std::string_view object,
                                                  std::string_view eventName) {
    if (m_frames.empty())
        return {};
    LogEntry& entry = draft(EntryKind::Default);
    entry.name = when;
    entry.object = object;
    entry.text = eventName;
    const std::uint64_t sequence = add(entry);
    return push(FrameKind::DefaultFrame, sequence, static_cast<std::uint16_t>(m_frames.back().depth + 1));
}

void ActionRecorder::defaultDisabled(std::string_view object, std::string_view eventName) {
    if (m_frames.empty())
        return;
    LogEntry& entry = draft(EntryKind::Default);
    entry.name = "disabled";
    entry.object = object;
    entry.text = eventName;
    add(entry);
}

// ---- Operations and notes --------------------------------------------------------------

ActionRecorder::Scope ActionRecorder::operation(std::string_view name, std::string_view object,
                                                std::optional<std::string_view> text,
                                                std::optional<std::int64_t> number, const CallSite& where,
                                                std::string_view detail) {
    const std::uint16_t depth = static_cast<std::uint16_t>(m_frames.back().depth + 1);
    LogEntry& entry = draft(EntryKind::Operation);
    entry.name = name;
    entry.object = object;
    entry.text = text.value_or(std::string_view());
    entry.hasText = text.has_value();
    entry.detail = detail;
    entry.number = number;
    entry.source = {where.fileName(), where.line()};
    const std::uint64_t sequence = add(entry);
    return push(FrameKind::OperationFrame, sequence, depth);
}

void ActionRecorder::dataOperation(DataOperation operation, std::string_view table, std::string_view detail,
                                   std::int64_t number, const CallSite& where) {
    if (!takesOperation())
        return;
    // No frame: the data services say when an operation begins, not when it ends, and none of
    // them causes entries of its own.
    LogEntry& entry = draft(EntryKind::Operation);
    entry.name = dataOperationName(operation);
    entry.object = table;
    entry.text = detail;
    entry.hasText = !detail.empty();
    if (operation == DataOperation::ScanStep)
        entry.number = number;
    entry.source = {where.fileName(), where.line()};
    add(entry);
}

void ActionRecorder::note(EntryKind kind, std::string_view object, std::string_view text,
                          std::string_view detail) {
    if (m_frames.empty())
        return;
    LogEntry& entry = draft(kind);
    entry.object = object;
    entry.text = text;
    entry.detail = detail;
    add(entry);
}

} // namespace ddl
