#pragma once

// Event records handed to the form's methods, and the default handling behind them.
//
// A method may run the default handling now (doDefault), suppress it (disableDefault), or do
// neither, and then the host runs it after the method.

#include "host/text/CallSite.h"

#include <functional>
#include <string>
#include <string_view>

namespace ddl {

class Form;
class FormCore;
class FormPass;
class UIObject;

enum class EventKind { Open, PushButton, KeyChar, Arrive, Depart, CanDepart };
// "open", "pushButton", "keyChar", "arrive", "depart", "canDepart"
std::string_view eventName(EventKind kind);

enum class ErrorCode { None, CanNotDepart };

class Event {
public:
    Event(EventKind kind, UIObject& self, std::function<void()> defaultHandling = {});
    virtual ~Event() = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    EventKind kind() const { return m_kind; }
    // The object whose method runs (`self`).
    UIObject& self() const { return m_self; }
    template <class T> T& self() const { return static_cast<T&>(m_self); }

    // Runs the default handling now, once. Like every operation a method calls, it takes the
    // caller's line last, for the host's account of what the method did.
    void doDefault(CallSite where = CallSite::current());
    // No default handling for this event.
    void disableDefault(CallSite where = CallSite::current());
    // Called by the host after the method: runs the default unless it ran or was disabled.
    void finish();
    // Whether the default handling has run (at doDefault, or after the method).
    bool defaultRan() const { return m_ran; }

    // open: true on a pre-filter pass, false when the form itself opens.
    bool isPreFilter() const { return m_preFilter; }
    void setPreFilter(bool preFilter) { m_preFilter = preFilter; }

protected:
    // The form that raised the event, for the account; nullptr for an event raised by hand.
    FormCore* core() const { return m_core; }

public:
    // The form that raises the event says so, for the account.
    void raisedBy(FormCore* core, FormPass);

private:
    enum class DefaultTime { AtDoDefault, AfterMethod };
    void runDefault(DefaultTime when);

    EventKind m_kind;
    UIObject& m_self;
    std::function<void()> m_default;
    bool m_ran = false;
    bool m_disabled = false;
    bool m_preFilter = false;
    FormCore* m_core = nullptr;
};

// keyChar: one typed character.
class KeyEvent : public Event {
public:
    KeyEvent(UIObject& self, std::string character, std::function<void()> defaultHandling)
        : Event(EventKind::KeyChar, self, std::move(defaultHandling)), m_char(std::move(character)) {}
    // The typed character as a one-character text, as the user typed it.
    const std::string& vChar() const { return m_char; }

private:
    std::string m_char;
};

// arrive, depart, canDepart.
class MoveEvent : public Event {
public:
    using Event::Event;
    void setErrorCode(ErrorCode code, CallSite where = CallSite::current());
    ErrorCode errorCode() const { return m_error; }

private:
    ErrorCode m_error = ErrorCode::None;
};

// The form's methods. Each receives the form (to reach other objects by name) and its event.
using Method = std::function<void(Form&, Event&)>;
using KeyMethod = std::function<void(Form&, KeyEvent&)>;
using MoveMethod = std::function<void(Form&, MoveEvent&)>;

} // namespace ddl
