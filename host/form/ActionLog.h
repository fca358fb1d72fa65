#pragma once

// The host's account of what happens. For every user action (the form's opening, a press, a
// click into a field, Tab, a typed character, a key, a drop-down, a pick) the host records a
// tree: the action; each event raised and whether a method ran for it; the host operations each
// method called, in order, with the line of the method's source that called them; when the
// default handling ran; refusals, boxes, posted actions carried out, objects created and
// deleted; and, closing the action, its totals: records read from tables, items written to
// lists, the time taken.
//
// The log keeps the newest entries in buffers allocated once, and tells an observer of every
// entry as it is recorded, from inside the operation, so that a view can follow the work step by
// step (and wait between steps).
//
// Sections: entries; the log.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace ddl {

// ---- Entries ---------------------------------------------------------------------------

enum class EntryKind : std::uint8_t {
    // A user action, the root of its tree. name: "open", "press", "focus", "tab", "backtab",
    // "type", "key", "dropdown", "pick"; object: the button, field or list it went to ("" for
    // none); text: the typed character or the key's name; number: the item picked.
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
    std::string_view file; // from the top of the source tree: "examples/loading/LoadingExamples.cpp"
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

// One entry. The texts stay valid as long as the log keeps the entry; an entry handed to an
// observer but not kept is valid for that call only.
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
    struct Limits {
        // Entries kept at once; when full, the oldest whole actions give way.
        std::size_t entries = 32'768;
        // Bytes for the texts of the kept entries; a text longer than a sixteenth of them is
        // kept cut short.
        std::size_t textBytes = std::size_t{2} << 20;
        // Entries kept of one action (besides its End): a press that writes a million items is
        // told to the observer in full, but kept only up to here, with its totals exact.
        std::size_t entriesPerAction = 10'000;
    };

    // Told of every entry as it is recorded, kept or not, from inside the host's work: for an
    // operation, before it runs, with the form showing what the operations before it did. The
    // observer may read the form and draw it, and may wait there (a nested event loop: input it
    // delivers to the form waits, as all input during an operation does, until the action
    // ends); it must not change the form itself.
    class Observer {
    public:
        virtual ~Observer() = default;
        virtual void entryRecorded(const ActionLog& log, const LogEntry& entry) = 0;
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
    // Forgets what is kept and allocates the buffers anew.
    void setLimits(Limits limits);

    Observer* observer() const { return m_observer; }
    void setObserver(Observer* observer) { m_observer = observer; }

    // The kept entries, oldest first; an action's entries follow it, each beneath its parent.
    std::span<const LogEntry> entries() const { return m_entries; }
    // The entry of that sequence number, or nullptr when it is no longer (or never was) kept.
    const LogEntry* find(std::uint64_t sequence) const;
    // The sequence number the next kept entry will have.
    std::uint64_t nextSequence() const { return m_firstSequence + m_entries.size(); }
    // Forgets the kept entries, but those of an action still under way; sequence numbers go on.
    void clear();

private:
    friend class ActionRecorder;

    // Keeps the entry (its texts copied) when `keep` and there is room, then tells the observer.
    // Returns its sequence number, or LogEntry::none when it was not kept.
    std::uint64_t record(LogEntry entry, bool keep);
    // The action whose entries must stay (LogEntry::none: none under way).
    void setOpenAction(std::uint64_t sequence) { m_openAction = sequence; }
    std::chrono::nanoseconds pausedTime() const;

    bool makeRoom(std::size_t textBytes);
    void dropFront(std::size_t count);
    std::string_view keepText(std::string_view text);

    Limits m_limits;
    bool m_enabled = true;
    Observer* m_observer = nullptr;

    // Allocated once: neither ever grows past its capacity, so the views into the text buffer
    // stay where they are until the front is dropped (and then are moved with it).
    std::vector<LogEntry> m_entries;
    std::unique_ptr<char[]> m_text;
    std::size_t m_textUsed = 0;
    std::uint64_t m_firstSequence = 0;
    std::uint64_t m_openAction = LogEntry::none;

    int m_pauses = 0;
    std::chrono::steady_clock::time_point m_pausedSince;
    std::chrono::nanoseconds m_pausedTotal{0};
};

} // namespace ddl
