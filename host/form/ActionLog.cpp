// The log's buffers: entries and their texts kept in storage allocated once, the oldest whole
// actions dropped from the front when either fills up; and its observers.

#include "host/form/ActionLog.h"

#include "host/text/NameTable.h"
#include "host/text/TemporaryChange.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace ddl {

namespace {

constexpr NameTable<EntryKind, 10> entryKindNames{{{
    {EntryKind::Action, "action"},
    {EntryKind::Event, "event"},
    {EntryKind::Operation, "op"},
    {EntryKind::Default, "default"},
    {EntryKind::Refused, "refused"},
    {EntryKind::Box, "box"},
    {EntryKind::Posted, "post"},
    {EntryKind::Created, "create"},
    {EntryKind::Deleted, "delete"},
    {EntryKind::End, "end"},
}}};
static_assert(entryKindNames.complete(EntryKind::End));

} // namespace

std::string_view entryKindName(EntryKind kind) {
    return entryKindNames.name(kind, "?");
}

// ---- The clock -------------------------------------------------------------------------

ActionLog::ClockPause::ClockPause(ActionLog& log) : m_log(log) {
    // Pauses may nest or overlap, and only the first of them notes the time. With one pause from
    // 10 to 20 ms and another inside it from 12 to 15, the count goes 1, 2, 1, 0 and the total
    // grows once, by 10 ms.
    if (m_log.m_pauses++ == 0)
        m_log.m_pausedSince = std::chrono::steady_clock::now();
}

ActionLog::ClockPause::~ClockPause() {
    if (--m_log.m_pauses == 0)
        m_log.m_pausedTotal += std::chrono::steady_clock::now() - m_log.m_pausedSince;
}

// Includes the pause still running, so a reading taken in the middle of one is right without
// waiting for its end.
std::chrono::nanoseconds ActionLog::pausedTime() const {
    if (m_pauses == 0)
        return m_pausedTotal;
    return m_pausedTotal + (std::chrono::steady_clock::now() - m_pausedSince);
}

// ---- The rings -------------------------------------------------------------------------

// One kept entry: 72 bytes, its texts in the text ring. Names and source files are the
// program's own static texts, so only pointers are kept.
struct ActionLog::Stored {
    struct OperationPart {
        const char* file;
        std::int64_t number;
        std::int64_t sinceAction; // nanoseconds, with HasTime
    };
    struct TotalsPart {
        std::int64_t rowsRead;
        std::int64_t itemsWritten;
        std::int64_t nanoseconds;
        std::int64_t notKept;
    };
    // The entry's kind tells which member is in use; record() and entryAt() must choose by the
    // same test, End or not.
    union Payload {
        OperationPart operation; // every kind but End (number: an action's, an operation's)
        TotalsPart totals;       // End
    };

    enum Flag : std::uint8_t { MethodRan = 1, HasText = 2, HasNumber = 4, HasTime = 8 };

    // Not necessarily ended by a zero byte, so it is read only together with nameSize. The fields
    // run from the widest to the narrowest: on a 64-bit build they take 67 bytes, padded to 72,
    // and a wider field can break the assertion in setLimits().
    const char* name;
    // A position that counts on across rounds of the ring rather than an offset: masking it gives
    // the place in the buffer, and the difference of two positions tells how far apart their texts
    // lie.
    std::uint64_t textAt; // object, text and detail, one after the other
    Payload payload;
    std::uint32_t line;
    std::uint32_t parentDistance; // 0: no parent
    std::uint16_t objectSize;
    std::uint16_t textSize;
    std::uint16_t detailSize;
    std::uint16_t depth;
    std::uint8_t nameSize;
    EntryKind kind;
    std::uint8_t flags;
};

namespace {

// The longest text kept whole; what fits a 16-bit size with room to spare.
constexpr std::size_t longestText = 4096;

// At most `limit` bytes of `text`, not splitting a UTF-8 character.
std::string_view cut(std::string_view text, std::size_t limit) {
    if (text.size() <= limit)
        return text;
    // text[end] is the first byte left out, and exists because the text is longer than the limit.
    // While it is a continuation byte the cut would split a character, so it moves back. With a
    // limit of 4, "abc" followed by a two-byte character is cut to "abc".
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

} // namespace

ActionLog::ActionLog() : ActionLog(Limits{}) {}

ActionLog::ActionLog(Limits limits) {
    setLimits(limits);
}

ActionLog::~ActionLog() = default;

// Sets up both rings afresh and lets go of whatever was kept, an action under way included. Views
// taken from earlier entries point into the freed buffer afterwards. Sequence numbers go on from
// where they were, so an old number doesn't come to mean a new entry.
void ActionLog::setLimits(Limits limits) {
    static_assert(sizeof(Stored) <= 72, "an entry is meant to take 72 bytes of the ring");
    // Sizes are powers of two so that a mask can stand for the remainder: 1000 entries become
    // 1024, with mask 1023. Zero is left as it is and means that no entry is kept.
    if (limits.entries > 0)
        limits.entries = std::bit_ceil(limits.entries);
    limits.textBytes = std::bit_ceil(std::max<std::size_t>(limits.textBytes, 1));
    m_limits = limits;
    m_entryMask = limits.entries > 0 ? limits.entries - 1 : 0;
    m_textMask = limits.textBytes - 1;
    // Zeroed, so that the pages are the program's before the first action writes to them.
    m_ring = std::make_unique<Stored[]>(m_limits.entries);
    m_text = std::make_unique<char[]>(m_limits.textBytes);
    m_first = m_next;
    m_textNext = 0;
    m_oldestText = 0;
}

// Doesn't check the number: the slot of a dropped entry may already hold a later one, so callers
// pass only numbers from m_first up to, but not including, m_next.
const ActionLog::Stored& ActionLog::stored(std::uint64_t sequence) const {
    return m_ring[static_cast<std::size_t>(sequence & m_entryMask)];
}

// Frees the oldest run of entries, up to the next outermost action. False means nothing could be
// freed: the log is empty, or its oldest entry is the open action, which must stay whole while it
// runs.
bool ActionLog::dropOldestAction() {
    if (m_first == m_next || m_first == m_openAction)
        return false;
    const auto startsAction = [this](std::uint64_t sequence) {
        const Stored& entry = stored(sequence);
        return entry.kind == EntryKind::Action && entry.depth == 0;
    };
    // Steps at least once, since the oldest entry is usually itself the start of an action. With
    // outermost actions at 5 and 8, m_first goes from 5 past 6 and 7 and stops at 8.
    do
        ++m_first;
    while (m_first < m_next && m_first != m_openAction && !startsAction(m_first));
    // Text space is freed by moving this mark alone; the bytes stay until later texts overwrite
    // them.
    m_oldestText = m_first == m_next ? m_textNext : stored(m_first).textAt;
    return true;
}

void ActionLog::clear() {
    // An action under way keeps its entries, so that those still to come have their beginning. If
    // it isn't among the kept entries, everything goes.
    m_first = m_openAction != LogEntry::none && contains(m_openAction) ? m_openAction : m_next;
    m_oldestText = m_first == m_next ? m_textNext : stored(m_first).textAt;
}

// Stores the entry if asked to and if room can be made, then tells the observers either way.
// Returns the entry's sequence number, or LogEntry::none when it wasn't stored.
std::uint64_t ActionLog::record(const LogEntry& entry, bool keep) {
    std::uint64_t sequence = LogEntry::none;
    if (keep && m_limits.entries > 0) {
        // With a quarter of the ring as the most for each text, the three together take at most
        // three quarters of it.
        const std::size_t limit = std::min(longestText, m_limits.textBytes / 4);
        const std::string_view object = cut(entry.object, limit);
        const std::string_view text = cut(entry.text, limit);
        const std::string_view detail = cut(entry.detail, limit);
        const std::size_t bytes = object.size() + text.size() + detail.size();
        // The texts lie together: when they would run past the end of the ring, they start
        // again at its beginning.
        const std::size_t ringSize = m_limits.textBytes;
        // In a ring of 1024 bytes, with the next position at 1000, 40 bytes would run past the
        // end: the position moves on by 24 to 1024, which is offset 0. The bytes skipped count as
        // used until the entries before them are dropped.
        std::uint64_t at = m_textNext;
        if ((at & m_textMask) + bytes > ringSize)
            at += ringSize - (at & m_textMask);
        bool room = true;
        while (room && m_next - m_first >= m_limits.entries)
            room = dropOldestAction();
        // With nothing kept, all of the ring is free.
        if (m_first == m_next)
            m_oldestText = at;
        // Measures from the oldest kept text to the end of the new ones. With a ring of 1024, the
        // oldest at 500 and 200 bytes to go at 1400, the span is 1100, so the oldest action must
        // go first.
        while (room && at + bytes - m_oldestText > ringSize)
            room = dropOldestAction();
        // Without room, the open action holds the space: the entry is left out, and neither m_next
        // nor m_textNext moves.
        if (room) {
            char* into = m_text.get() + (at & m_textMask);
            for (std::string_view part : {object, text, detail}) {
                if (!part.empty())
                    std::memcpy(into, part.data(), part.size());
                into += part.size();
            }
            Stored& slot = m_ring[static_cast<std::size_t>(m_next & m_entryMask)];
            // Only the pointer is kept, so the name's characters must outlive the entry; the same
            // holds for the source file's name below.
            slot.name = entry.name.data();
            slot.nameSize = static_cast<std::uint8_t>(std::min<std::size_t>(entry.name.size(), UINT8_MAX));
            slot.textAt = at;
            slot.objectSize = static_cast<std::uint16_t>(object.size());
            slot.textSize = static_cast<std::uint16_t>(text.size());
            slot.detailSize = static_cast<std::uint16_t>(detail.size());
            // The parent is kept as a distance back, which fits 32 bits: entry 120 with parent 117
            // stores 3. A distance too large for that is stored as 0, and the entry then reads as
            // having no parent.
            const std::uint64_t distance = entry.parent == LogEntry::none ? 0 : m_next - entry.parent;
            slot.parentDistance = distance <= UINT32_MAX ? static_cast<std::uint32_t>(distance) : 0;
            slot.depth = entry.depth;
            slot.kind = entry.kind;
            slot.flags = static_cast<std::uint8_t>(
                (entry.methodRan ? Stored::MethodRan : 0) | (entry.hasText ? Stored::HasText : 0) |
                (entry.number ? Stored::HasNumber : 0) | (entry.sinceAction ? Stored::HasTime : 0));
            if (entry.kind == EntryKind::End) {
                slot.payload.totals = {entry.totals.rowsRead, entry.totals.itemsWritten,
                                       static_cast<std::int64_t>(entry.totals.elapsed.count()),
                                       entry.totals.notKept};
                slot.line = 0;
            } else {
                slot.payload.operation = {
                    entry.source.file, entry.number.value_or(0),
                    entry.sinceAction ? static_cast<std::int64_t>(entry.sinceAction->count()) : 0};
                slot.line = entry.source.line;
            }
            // Counted from `at`, so that bytes skipped at the end of the ring are passed over as
            // well.
            m_textNext = at + bytes;
            sequence = m_next++;
        }
    }
    // Comes after storing, so that an observer can already find the entry in the log by its
    // number.
    if (m_observerCount > 0)
        tell(entry, sequence);
    return sequence;
}

// ---- Observers -------------------------------------------------------------------------

void ActionLog::addObserver(Observer& observer, Hearing hearing) {
    // Adding an observer a second time changes nothing, not even what it hears; to change that,
    // remove it first.
    if (observes(observer))
        return;
    m_observers.push_back({&observer, hearing});
    ++m_observerCount;
    if (hearing == Hearing::EveryEntry)
        ++m_everyEntryCount;
}

void ActionLog::removeObserver(Observer& observer) {
    const auto found = std::find_if(m_observers.begin(), m_observers.end(), [&](const Listening& listening) {
        return listening.observer == &observer;
    });
    if (found == m_observers.end())
        return;
    // Both counts fall at once, even when the list entry has to wait, so they count live observers
    // and not the gaps. The hearing is read before the erasure, which would leave `found` invalid.
    --m_observerCount;
    if (found->hearing == Hearing::EveryEntry)
        --m_everyEntryCount;
    // While observers are being told, the list stays as it is, so that none is skipped.
    if (m_telling > 0)
        found->observer = nullptr;
    else
        m_observers.erase(found);
}

bool ActionLog::observes(const Observer& observer) const {
    return std::any_of(m_observers.begin(), m_observers.end(),
                       [&](const Listening& listening) { return listening.observer == &observer; });
}

void ActionLog::tell(const LogEntry& entry, std::uint64_t sequence) {
    // An observer of actions hears the outermost action's own entry and its End (which stands
    // just beneath it).
    const bool actionEdge = (entry.kind == EntryKind::Action && entry.depth == 0) ||
                            (entry.kind == EntryKind::End && entry.depth == 1);
    // Spares copying the entry and walking the list when nobody would hear it.
    if (!actionEdge && m_everyEntryCount == 0)
        return;
    // The observers see the texts whole, even those kept cut short.
    LogEntry told = entry;
    // LogEntry::none here tells the observer that the entry can't be looked up later.
    told.sequence = sequence;
    {
        // Counts the calls to observers under way; the last to end closes the gaps that removals
        // left.
        const TemporaryChange telling(m_telling, m_telling + 1);
        // By index: an observer added meanwhile is told too, from the next entry on.
        const std::size_t count = m_observers.size();
        for (std::size_t i = 0; i < count; ++i) {
            // A copy, because the call may add an observer, and the list may then move in memory.
            // An observer removed by an earlier call in this round shows as null and is passed
            // over.
            const Listening listening = m_observers[i];
            if (listening.observer && (actionEdge || listening.hearing == Hearing::EveryEntry))
                listening.observer->entryRecorded(*this, told);
        }
    }
    // Outside the block, so that this call no longer counts itself. An observer may record an
    // entry of its own, which leads back here; that inner call must not erase while the outer loop
    // still goes by index.
    if (m_telling == 0)
        std::erase_if(m_observers, [](const Listening& listening) { return !listening.observer; });
}

// Progress goes to every observer, whatever its hearing, and isn't kept in the log. Removals
// during the calls are handled as in tell().
void ActionLog::tellProgress(const ActionProgress& progress) {
    {
        const TemporaryChange telling(m_telling, m_telling + 1);
        const std::size_t count = m_observers.size();
        for (std::size_t i = 0; i < count; ++i)
            if (Observer* observer = m_observers[i].observer)
                observer->actionProgress(*this, progress);
    }
    if (m_telling == 0)
        std::erase_if(m_observers, [](const Listening& listening) { return !listening.observer; });
}

// Puts an entry together again from its slot, without checking that it is still kept. Its texts
// are views into the ring: they hold only until later entries overwrite those bytes or setLimits()
// replaces the buffer, so whoever needs them longer must copy them.
LogEntry ActionLog::entryAt(std::uint64_t sequence) const {
    const Stored& slot = stored(sequence);
    LogEntry entry;
    entry.sequence = sequence;
    entry.parent = slot.parentDistance == 0 ? LogEntry::none : sequence - slot.parentDistance;
    entry.kind = slot.kind;
    entry.depth = slot.depth;
    entry.methodRan = (slot.flags & Stored::MethodRan) != 0;
    entry.hasText = (slot.flags & Stored::HasText) != 0;
    entry.name = std::string_view(slot.name, slot.nameSize);
    // One position serves all three texts, as record() lays them end to end without a break.
    const char* texts = m_text.get() + (slot.textAt & m_textMask);
    entry.object = std::string_view(texts, slot.objectSize);
    entry.text = std::string_view(texts + slot.objectSize, slot.textSize);
    entry.detail = std::string_view(texts + slot.objectSize + slot.textSize, slot.detailSize);
    if (slot.kind == EntryKind::End) {
        const Stored::TotalsPart& totals = slot.payload.totals;
        entry.totals = {totals.rowsRead, totals.itemsWritten, std::chrono::nanoseconds(totals.nanoseconds),
                        totals.notKept};
        // An End has no place for a time of its own; the flag says only that it had one, and the
        // elapsed total is given for it.
        if (slot.flags & Stored::HasTime)
            entry.sinceAction = entry.totals.elapsed;
    } else {
        if (slot.flags & Stored::HasTime)
            entry.sinceAction = std::chrono::nanoseconds(slot.payload.operation.sinceAction);
        // The flag tells a number that is 0 from none at all, as both are stored as 0.
        if (slot.flags & Stored::HasNumber)
            entry.number = slot.payload.operation.number;
        entry.source = {slot.payload.operation.file, slot.line};
    }
    return entry;
}

std::optional<LogEntry> ActionLog::find(std::uint64_t sequence) const {
    if (!contains(sequence))
        return std::nullopt;
    return entryAt(sequence);
}

// Oldest first. The entries are copies but their texts are still views into the ring, so the list
// should be used up before more is recorded.
std::vector<LogEntry> ActionLog::entries() const {
    std::vector<LogEntry> kept;
    kept.reserve(static_cast<std::size_t>(m_next - m_first));
    for (std::uint64_t sequence = m_first; sequence < m_next; ++sequence)
        kept.push_back(entryAt(sequence));
    return kept;
}

} // namespace ddl
