#pragma once

// The host's account of what happens. For every user action (the form's opening, a press, a
// click into a field, Tab, a typed character, a key, a drop-down, a pick, a move to a page) the
// host records a tree: the action; each event raised and whether a method ran for it; the host operations
// each method called, in order, with the line of the method's source that called them; when the default
// handling ran; refusals, boxes, posted actions carried out, objects created and deleted; and, closing the
// action, its totals: records read from tables, items written to lists, the time taken.
//
// The log keeps the newest entries in two rings allocated once (the entries, and their texts),
// dropping the oldest whole actions as new ones come, and tells its observers of the entries as
// they are recorded, from inside the operation: an observer of every entry can follow the work
// step by step (and wait between steps); one of actions alone hears each action begin and end,
// and how far a long one has come, at no cost per operation.
//
// Sections: entries; the log.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace ddl {

// ---- Entries ---------------------------------------------------------------------------

enum class EntryKind : std::uint8_t {
    // A user action, the root of its tree. name: "open", "press", "focus", "tab", "backtab",
    // "type", "key", "dropdown", "pick", "page"; object: the button, field, list or page it went
    // to ("" for none); text: the typed character or the key's name; number: the item picked.
    Action,
    // An event raised. name: the event ("pushButton", "keyChar", …); object: the object whose
    // method would run; text: a keyChar's character; methodRan: whether a method ran for it.
    Event,
    // A host operation that a method called. name: the operation (see README, "The account");
    // object: the list, field, page or form it works on, or a cursor's table; text, detail and
    // number: what it was given; source: the line of the method that called it. Recorded before
    // the operation runs; what the operation itself causes (a box, an object created, the events
    // of a page move) is recorded beneath it.
    Operation,
    // The event's default handling. name: "doDefault" (the method ran it there), "after" (after
    // the method, or with no method), "disabled" (not at all); object and text: the event's
    // object and name.
    Default,
    Refused, // object: the field that kept focus
    Box,     // an information box, also a host error's box titled "Error". text: title; detail: text
    Posted,  // a posted action carried out after its method. object: the field; text: the action
    Created, // object: the new object's name
    Deleted, // object: the name the object had
    // Closes its action (its parent). name, object: the action's; totals.
    End,
};

// "action", "event", "op", "default", "refused", "box", "post", "create", "delete", "end".
std::string_view entryKindName(EntryKind kind);

struct SourcePlace {
    // From the top of the source tree: "examples/loading/LoadingExamples.cpp"; nullptr for an
    // entry that is not an operation. The program's own static text, kept as it is.
    const char* file = nullptr;
    std::uint32_t line = 0;
};

struct ActionTotals {
    std::int64_t rowsRead = 0;     // records the data services read out of tables
    std::int64_t itemsWritten = 0; // list items given a text (list.value, a data source)
    // The host's own time: the wait in an information box, and whatever an observer spent
    // inside an ActionLog::ClockPause, are left out.
    std::chrono::nanoseconds elapsed{0};
    // The action's entries past ActionLog::Limits::entriesPerAction: told to the observer, not
    // kept.
    std::int64_t notKept = 0;
};

// How far the user action under way has come: told to the observers every
// ActionLog::progressInterval() while it runs (at a method's operation, so never in the middle of
// one).
struct ActionProgress {
    std::string_view name;   // the action's, as its entry has it
    std::string_view object; // the action's object
    ActionTotals sofar;      // its totals so far
};

// One entry, as the log hands it out: the texts are views into the log's text buffer, valid
// until the entry is dropped (ActionLog::contains says whether it still is); an entry handed
// to an observer is valid for that call.
struct LogEntry {
    static constexpr std::uint64_t none = UINT64_MAX;

    // From 0, one per kept entry, in the order of recording; `none` for an entry not kept.
    std::uint64_t sequence = none;
    // The entry this one stands beneath; `none` for an action.
    std::uint64_t parent = none;
    EntryKind kind = EntryKind::Action;
    std::uint16_t depth = 0; // 0 for an action
    bool methodRan = false;  // Event
    std::string_view name;
    std::string_view object;
    std::string_view text;
    // Whether the entry has a text at all: an operation given an empty text has one (message
    // "" clears the status line), an operation that takes none has not.
    bool hasText = false;
    std::string_view detail;
    std::optional<std::int64_t> number;
    SourcePlace source;  // Operation
    ActionTotals totals; // End
};

// ---- The log ---------------------------------------------------------------------------

class ActionLog {
public:
    // Both sizes are rounded up to a power of two.
    struct Limits {
        // Entries kept at once; when full, the oldest whole actions give way.
        std::size_t entries = 32'768;
        // Bytes for the texts of the kept entries; a text is kept cut at 4,096 bytes.
        std::size_t textBytes = std::size_t{2} << 20;
        // Entries kept of one action (besides its End): a press that writes a million items is
        // told to the observer in full, but kept only up to here, with its totals exact.
        std::size_t entriesPerAction = 4'096;
    };

    // Told of the entries as they are recorded, kept or not, from inside the host's work: for an
    // operation, before it runs, with the form showing what the operations before it did. The
    // observer may read the form and draw it, and may wait there (a nested event loop: input it
    // delivers to the form waits, as all input during an operation does, until the action
    // ends); it must not change the form itself, but may ask the method under way to stop
    // (Form::requestStop). It may pause the action's clock while it waits, and clear the log.
    class Observer {
    public:
        virtual ~Observer() = default;
        virtual void entryRecorded(ActionLog& log, const LogEntry& entry) = 0;
        // Every progressInterval() while a user action runs, at the next operation of a method.
        virtual void actionProgress(ActionLog& log, const ActionProgress& progress) {
            (void)log;
            (void)progress;
        }
    };
    enum class Hearing : std::uint8_t {
        // Every entry: then every operation of a method is told, which costs a call each.
        EveryEntry,
        // A user action's own entry and its End alone (not those of an action that runs inside
        // one under way), besides the progress: no operation costs more for it.
        Actions,
    };

    // Leaves the time until it ends out of the running action's time: an observer that waits
    // (slow motion, a step) holds one while it waits.
    class ClockPause {
    public:
        explicit ClockPause(ActionLog& log);
        ~ClockPause();
        ClockPause(const ClockPause&) = delete;
        ClockPause& operator=(const ClockPause&) = delete;

    private:
        ActionLog& m_log;
    };

    ActionLog();
    explicit ActionLog(Limits limits);
    ~ActionLog();
    ActionLog(const ActionLog&) = delete;
    ActionLog& operator=(const ActionLog&) = delete;

    // On by default. A change takes effect at the next action.
    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }

    const Limits& limits() const { return m_limits; }
    // Forgets what is kept and allocates the buffers anew; sequence numbers go on.
    void setLimits(Limits limits);

    // Observers are told in the order they were added. One may be added or removed at any
    // time, also from inside a call to an observer: one removed then is told nothing more.
    void addObserver(Observer& observer, Hearing hearing = Hearing::EveryEntry);
    void removeObserver(Observer& observer);
    bool observes(const Observer& observer) const;
    bool hasObservers() const { return m_observerCount > 0; }
    // Whether an observer hears every entry.
    bool toldEveryEntry() const { return m_everyEntryCount > 0; }

    // How often the observers hear of an action's progress while it runs; 100 ms unless set.
    std::chrono::nanoseconds progressInterval() const { return m_progressInterval; }
    void setProgressInterval(std::chrono::nanoseconds interval) { m_progressInterval = interval; }

    // The kept entries are those numbered firstSequence() to nextSequence() - 1, oldest first;
    // an action's entries follow it, each after its parent.
    std::uint64_t firstSequence() const { return m_first; }
    std::uint64_t nextSequence() const { return m_next; }
    bool contains(std::uint64_t sequence) const { return sequence >= m_first && sequence < m_next; }
    // The entry of that number; an empty optional when it is no longer (or never was) kept.
    std::optional<LogEntry> find(std::uint64_t sequence) const;
    // Every kept entry, oldest first.
    std::vector<LogEntry> entries() const;
    // Forgets the kept entries, but those of an action still under way; sequence numbers go on.
    void clear();

private:
    friend class ActionRecorder;
    struct Stored;

    // Keeps the entry (its texts copied) when `keep` and there is room, then tells the observers.
    // Returns its sequence number, or LogEntry::none when it was not kept.
    std::uint64_t record(const LogEntry& entry, bool keep);
    void tell(const LogEntry& entry, std::uint64_t sequence);
    void tellProgress(const ActionProgress& progress);
    // The action whose entries must stay (LogEntry::none: none under way).
    void setOpenAction(std::uint64_t sequence) { m_openAction = sequence; }
    std::chrono::nanoseconds pausedTime() const;

    const Stored& stored(std::uint64_t sequence) const;
    LogEntry entryAt(std::uint64_t sequence) const;
    bool dropOldestAction();

    Limits m_limits;
    bool m_enabled = true;
    struct Listening {
        Observer* observer; // nullptr once removed while the observers were being told
        Hearing hearing;
    };
    std::vector<Listening> m_observers;
    int m_observerCount = 0;
    int m_everyEntryCount = 0;
    // Calls to observers under way: removals meanwhile leave a gap, closed when they end.
    int m_telling = 0;
    std::chrono::nanoseconds m_progressInterval = std::chrono::milliseconds(100);

    // Both rings are allocated (and touched) once. Entry n sits at n % limits.entries; an
    // entry's texts sit together in the text ring from their position, taken modulo its size.
    // The sizes are powers of two, so that the modulo is a mask.
    std::unique_ptr<Stored[]> m_ring;
    std::unique_ptr<char[]> m_text;
    std::uint64_t m_entryMask = 0;
    std::uint64_t m_textMask = 0;
    std::uint64_t m_first = 0;
    std::uint64_t m_next = 0;
    std::uint64_t m_textNext = 0;
    // Where the oldest kept entry's texts begin (m_textNext when none is kept).
    std::uint64_t m_oldestText = 0;
    std::uint64_t m_openAction = LogEntry::none;

    int m_pauses = 0;
    std::chrono::steady_clock::time_point m_pausedSince;
    std::chrono::nanoseconds m_pausedTotal{0};
};

} // namespace ddl
