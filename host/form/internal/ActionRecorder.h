#pragma once

// The host's side of the account (ActionLog.h): where each entry stands in its action's tree,
// which calls count as a method's operations, and each action's totals. Only the host's form
// files include this header.
//
// An operation is recorded when a method called it: while a method runs and no operation or
// default handling of the host's own is under way. The host's own work (the default handling, a
// data source reading its table, a list key) uses the same operations without being recorded.

#include "host/data/DataActivity.h"
#include "host/form/ActionLog.h"
#include "host/text/CallSite.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ddl {

class DataServices;

class ActionRecorder final : public DataObserver {
public:
    ActionRecorder(ActionLog& log, DataServices& data);
    ~ActionRecorder() override;
    ActionRecorder(const ActionRecorder&) = delete;
    ActionRecorder& operator=(const ActionRecorder&) = delete;

    // Ends what it began, innermost first: the entry's place as the parent of what follows, and
    // for an action its End entry with the totals. An empty scope ends nothing.
    class Scope {
    public:
        Scope() = default;
        ~Scope() {
            if (m_recorder)
                m_recorder->end();
        }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        friend class ActionRecorder;
        explicit Scope(ActionRecorder* recorder) : m_recorder(recorder) {}
        ActionRecorder* m_recorder = nullptr;
    };

    // A user action begins (when the log is on); the form's data services report to the recorder
    // until it ends.
    Scope action(std::string_view name, std::string_view object, std::string_view text = {},
                 std::optional<std::int64_t> number = std::nullopt);
    // Within an action: an event is raised; its method runs; its default handling runs, or does
    // not run at all.
    Scope event(std::string_view name, std::string_view object, std::string_view text, bool methodRuns);
    Scope method();
    Scope defaultRuns(std::string_view when, std::string_view object, std::string_view eventName);
    void defaultDisabled(std::string_view object, std::string_view eventName);

    // True when an operation called now is a method's.
    bool recordsOperations() const {
        return !m_frames.empty() && m_frames.back().kind == FrameKind::MethodFrame;
    }
    // True when an operation called now is a method's and its entry would be kept or told; one
    // that would be neither (past the per-action limit, with no observer of every entry) is
    // only counted here, which keeps a long method cheap. Then `operation` records it.
    //
    // Every so many of a method's operations the recorder looks up: it tells the observers how
    // far the action has come when it is time, and a stop that was asked for fails the
    // operation (a HostError, before it runs).
    bool takesOperation() {
        if (!recordsOperations())
            return false;
        if (--m_untilLook <= 0) [[unlikely]]
            lookUp();
        if (wantsEntry())
            return true;
        ++m_notKept;
        return false;
    }

    // The user asks the method under way to stop: its next operation fails with the HostError
    // "`operation`: stopped by the user", and so does every later one of the methods running
    // now. False when no method of an action the log records is under way.
    bool requestStop(std::string operation);
    // Form::checkIn: looks up now, as an operation would.
    void checkIn() {
        if (recordsOperations())
            lookUp();
    }
    bool stopRequested() const { return m_stopRequested; }
    // The methods that were running have all ended: the stop is over.
    void clearStop();
    static constexpr std::string_view stoppedByTheUser = "stopped by the user";
    // A method's operation; what it causes stands beneath it until the scope ends.
    Scope operation(std::string_view name, std::string_view object, std::optional<std::string_view> text,
                    std::optional<std::int64_t> number, const CallSite& where, std::string_view detail = {});

    // Refused, Box, Posted, Created, Deleted: beneath whatever is under way.
    void note(EntryKind kind, std::string_view object, std::string_view text = {},
              std::string_view detail = {});
    void itemsWritten(std::int64_t count) { m_itemsWritten += count; }

    ActionLog& log() const { return m_log; }

    // The data services' operations, recorded as the method's when a method called them.
    void dataOperation(DataOperation operation, std::string_view table, std::string_view detail,
                       std::int64_t number, const CallSite& where) override;

private:
    enum class FrameKind : std::uint8_t {
        ActionFrame,
        EventFrame,
        MethodFrame,
        DefaultFrame,
        OperationFrame
    };
    struct Frame {
        FrameKind kind;
        std::uint64_t sequence; // of its entry (a method's: its event's); none when not kept
        std::uint16_t depth;
    };
    struct OpenAction {
        std::string_view name;
        std::string object;
        std::chrono::steady_clock::time_point start;
        std::chrono::nanoseconds pausedAtStart{0};
        std::int64_t rowsAtStart = 0;
        std::int64_t itemsAtStart = 0;
        std::int64_t notKeptAtStart = 0;
        DataObserver* previousObserver = nullptr;
    };

    // Adds the entry beneath the innermost frame; returns its sequence number (none when not
    // kept). `always`: the action's own entries, which the per-action limit does not apply to.
    std::uint64_t add(LogEntry& entry, bool always = false);
    // False when an entry beneath the innermost frame would be neither kept nor told: then an
    // operation is only counted, which keeps a long method cheap past the per-action limit.
    bool wantsEntry() const {
        return m_log.toldEveryEntry() || ((m_frames.empty() || m_frames.back().sequence != LogEntry::none) &&
                                          m_keptInAction < m_log.limits().entriesPerAction);
    }
    // Tells the observers of the action's progress when it is time; fails the operation when a
    // stop was asked for.
    void lookUp();
    ActionTotals totalsSince(const OpenAction& open) const;
    // The entry to fill in, cleared but for the fields every entry sets.
    LogEntry& draft(EntryKind kind);
    Scope push(FrameKind kind, std::uint64_t sequence, std::uint16_t depth);
    void end();
    void endAction();

    ActionLog& m_log;
    DataServices& m_data;
    std::vector<Frame> m_frames;
    LogEntry m_draft;
    std::vector<OpenAction> m_actions;
    std::int64_t m_itemsWritten = 0;
    // Of the outermost action under way.
    std::size_t m_keptInAction = 0;
    std::int64_t m_notKept = 0;

    // A method's operations until the next look up: few while someone may want to hear of the
    // progress, many otherwise, none once a stop is asked for.
    static constexpr int operationsBetweenLooks = 256;
    static constexpr int operationsBetweenLooksUnobserved = 4096;
    int m_untilLook = operationsBetweenLooksUnobserved;
    std::chrono::steady_clock::time_point m_lastProgress;
    bool m_stopRequested = false;
    std::string m_stopOperation;
};

} // namespace ddl
