/*
 * Carries one form event through its method and settles whether the default handling behind it
 * runs. doDefault and finish both reach the handler through runDefault, where m_ran limits it to
 * one run. Once raisedBy has supplied a core, operations and outcomes also go to its recorder;
 * without one the event works the same, unrecorded.
 */
#include "host/form/Event.h"

#include "host/form/Object.h"
#include "host/form/internal/FormCore.h"
#include "host/text/NameTable.h"

namespace ddl {

namespace {

constexpr NameTable<EventKind, 6> eventNames{{{
    {EventKind::Open, "open"},
    {EventKind::PushButton, "pushButton"},
    {EventKind::KeyChar, "keyChar"},
    {EventKind::Arrive, "arrive"},
    {EventKind::Depart, "depart"},
    {EventKind::CanDepart, "canDepart"},
}}};
static_assert(eventNames.complete(EventKind::CanDepart));

} // namespace

std::string_view eventName(EventKind kind) {
    return eventNames.name(kind);
}

Event::Event(EventKind kind, UIObject& self, std::function<void()> defaultHandling)
    : m_kind(kind), m_self(self), m_default(std::move(defaultHandling)) {}

void Event::raisedBy(FormCore* core, FormPass) {
    m_core = core;
}

namespace {

// The account's entry for an operation of the event that a method called; none otherwise.
ActionRecorder::Scope recorded(FormCore* core, const Event& event, std::string_view operation,
                               std::optional<std::string_view> text, const CallSite& where) {
    if (!core || !core->recorder().takesOperation())
        return {};
    return core->recorder().operation(operation, event.self().name(), text, std::nullopt, where);
}

} // namespace

void Event::doDefault(CallSite where) {
    // Held until return, so the default handling runs inside the recorded operation.
    const ActionRecorder::Scope operation = recorded(m_core, *this, "doDefault", {}, where);
    runDefault(DefaultTime::AtDoDefault);
}

void Event::runDefault(DefaultTime when) {
    // An explicit request runs the default even after disableDefault: the method asked for it
    // by name, at this point. It never runs twice.
    if (m_ran)
        return;
    // Set before the handler is called: a doDefault made from within it returns at once, and a
    // handler that throws is not run again by finish.
    m_ran = true;
    const ActionRecorder::Scope running =
        m_core ? m_core->recorder().defaultRuns(when == DefaultTime::AtDoDefault ? "doDefault" : "after",
                                                m_self.name(), eventName(m_kind))
               : ActionRecorder::Scope();
    if (m_default)
        m_default();
}

void Event::disableDefault(CallSite where) {
    const ActionRecorder::Scope operation = recorded(m_core, *this, "disableDefault", {}, where);
    m_disabled = true;
}

// After disableDefault and then doDefault, m_disabled and m_ran are both true: the default has
// run, so nothing is recorded as disabled.
void Event::finish() {
    if (!m_disabled) {
        runDefault(DefaultTime::AfterMethod);
        return;
    }
    if (!m_ran && m_core)
        m_core->recorder().defaultDisabled(m_self.name(), eventName(m_kind));
}

void MoveEvent::setErrorCode(ErrorCode code, CallSite where) {
    const ActionRecorder::Scope operation = recorded(
        core(), *this, "setErrorCode", code == ErrorCode::CanNotDepart ? "CanNotDepart" : "None", where);
    // Only stored, for errorCode to return; a later call overwrites it, and None takes back a
    // refusal.
    m_error = code;
}

} // namespace ddl
