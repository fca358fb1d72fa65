// The log's buffers: entries and their texts kept in storage allocated once, the oldest whole
// actions dropped from the front when either fills up.

#include "host/form/ActionLog.h"

#include <algorithm>
#include <cstring>

namespace ddl {

std::string_view entryKindName(EntryKind kind) {
    switch (kind) {
    case EntryKind::Action:
        return "action";
    case EntryKind::Event:
        return "event";
    case EntryKind::Operation:
        return "op";
    case EntryKind::Default:
        return "default";
    case EntryKind::Refused:
        return "refused";
    case EntryKind::Box:
        return "box";
    case EntryKind::Posted:
        return "post";
    case EntryKind::Created:
        return "create";
    case EntryKind::Deleted:
        return "delete";
    case EntryKind::End:
        return "end";
    }
    return "?";
}

// ---- The clock -------------------------------------------------------------------------

ActionLog::ClockPause::ClockPause(ActionLog& log) : m_log(log) {
    if (m_log.m_pauses++ == 0)
        m_log.m_pausedSince = std::chrono::steady_clock::now();
}

ActionLog::ClockPause::~ClockPause() {
    if (--m_log.m_pauses == 0)
        m_log.m_pausedTotal += std::chrono::steady_clock::now() - m_log.m_pausedSince;
}

std::chrono::nanoseconds ActionLog::pausedTime() const {
    if (m_pauses == 0)
        return m_pausedTotal;
    return m_pausedTotal + (std::chrono::steady_clock::now() - m_pausedSince);
}

// ---- Buffers ---------------------------------------------------------------------------

ActionLog::ActionLog() : ActionLog(Limits{}) {}

ActionLog::ActionLog(Limits limits) {
    setLimits(limits);
}

ActionLog::~ActionLog() = default;

void ActionLog::setLimits(Limits limits) {
    m_firstSequence = nextSequence();
    m_limits = limits;
    std::vector<LogEntry> entries;
    entries.reserve(m_limits.entries);
    m_entries = std::move(entries);
    // Not zeroed: the pages are touched only as texts are written.
    m_text = std::make_unique_for_overwrite<char[]>(m_limits.textBytes);
    m_textUsed = 0;
}

const LogEntry* ActionLog::find(std::uint64_t sequence) const {
    if (sequence < m_firstSequence || sequence - m_firstSequence >= m_entries.size())
        return nullptr;
    return &m_entries[static_cast<std::size_t>(sequence - m_firstSequence)];
}

void ActionLog::clear() {
    std::size_t keepFrom = m_entries.size();
    if (m_openAction != LogEntry::none && m_openAction >= m_firstSequence)
        keepFrom = std::min<std::size_t>(keepFrom, static_cast<std::size_t>(m_openAction - m_firstSequence));
    dropFront(keepFrom);
}

namespace {

// Where an entry's texts begin in the text buffer, or nullptr when it has none there.
const char* firstText(const LogEntry& entry) {
    for (std::string_view text : {entry.object, entry.text, entry.detail})
        if (!text.empty())
            return text.data();
    return nullptr;
}

// At most `limit` bytes of `text`, not splitting a UTF-8 character.
std::string_view cut(std::string_view text, std::size_t limit) {
    if (text.size() <= limit)
        return text;
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

} // namespace

void ActionLog::dropFront(std::size_t count) {
    if (count == 0)
        return;
    // The text of the first entry kept marks how much of the text buffer goes.
    std::size_t shift = m_textUsed;
    for (std::size_t i = count; i < m_entries.size(); ++i) {
        if (const char* text = firstText(m_entries[i])) {
            shift = static_cast<std::size_t>(text - m_text.get());
            break;
        }
    }
    std::memmove(m_text.get(), m_text.get() + shift, m_textUsed - shift);
    m_textUsed -= shift;
    m_entries.erase(m_entries.begin(), m_entries.begin() + static_cast<std::ptrdiff_t>(count));
    m_firstSequence += count;
    for (LogEntry& entry : m_entries)
        for (std::string_view* text : {&entry.object, &entry.text, &entry.detail})
            if (!text->empty())
                *text = std::string_view(text->data() - shift, text->size());
}

bool ActionLog::makeRoom(std::size_t textBytes) {
    const auto fits = [&] {
        return m_entries.size() < m_limits.entries && m_textUsed + textBytes <= m_limits.textBytes;
    };
    if (fits())
        return true;
    // Whole actions go, oldest first, until half of each buffer is free, so that the next
    // drop is far off; the action under way stays.
    const std::size_t openAt = m_openAction != LogEntry::none && m_openAction >= m_firstSequence
                                   ? static_cast<std::size_t>(m_openAction - m_firstSequence)
                                   : m_entries.size();
    std::size_t cutAt = 0;
    for (std::size_t i = 1; i <= openAt; ++i) {
        if (i < openAt && !(m_entries[i].kind == EntryKind::Action && m_entries[i].depth == 0))
            continue;
        cutAt = i;
        const char* text = i < m_entries.size() ? firstText(m_entries[i]) : nullptr;
        std::size_t textFrom = m_textUsed;
        for (std::size_t j = i; !text && j < m_entries.size(); ++j)
            text = firstText(m_entries[j]);
        if (text)
            textFrom = static_cast<std::size_t>(text - m_text.get());
        if (m_entries.size() - i <= m_limits.entries / 2 && m_textUsed - textFrom <= m_limits.textBytes / 2)
            break;
    }
    dropFront(cutAt);
    return fits();
}

std::string_view ActionLog::keepText(std::string_view text) {
    if (text.empty())
        return {};
    char* at = m_text.get() + m_textUsed;
    std::memcpy(at, text.data(), text.size());
    m_textUsed += text.size();
    return {at, text.size()};
}

std::uint64_t ActionLog::record(LogEntry entry, bool keep) {
    if (keep) {
        const std::size_t limit = m_limits.textBytes / 16;
        const std::string_view object = cut(entry.object, limit);
        const std::string_view text = cut(entry.text, limit);
        const std::string_view detail = cut(entry.detail, limit);
        if (makeRoom(object.size() + text.size() + detail.size())) {
            LogEntry kept = entry;
            kept.sequence = nextSequence();
            kept.object = keepText(object);
            kept.text = keepText(text);
            kept.detail = keepText(detail);
            m_entries.push_back(kept);
            // The observer sees the texts whole, even when they are kept cut short.
            entry.sequence = kept.sequence;
        }
    }
    if (m_observer)
        m_observer->entryRecorded(*this, entry);
    return entry.sequence;
}

} // namespace ddl
