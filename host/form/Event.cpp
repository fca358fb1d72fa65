#include "host/form/Event.h"

namespace ddl {

std::string_view eventName(EventKind kind) {
    switch (kind) {
    case EventKind::Open:
        return "open";
    case EventKind::PushButton:
        return "pushButton";
    case EventKind::KeyChar:
        return "keyChar";
    case EventKind::Arrive:
        return "arrive";
    case EventKind::Depart:
        return "depart";
    case EventKind::CanDepart:
        return "canDepart";
    }
    return "";
}

Event::Event(EventKind kind, UIObject& self, std::function<void()> defaultHandling)
    : m_kind(kind), m_self(self), m_default(std::move(defaultHandling)) {}

void Event::doDefault() {
    // An explicit request runs the default even after disableDefault: the method asked for it
    // by name, at this point. It never runs twice.
    if (m_ran)
        return;
    m_ran = true;
    if (m_default)
        m_default();
}

void Event::disableDefault() {
    m_disabled = true;
}

void Event::finish() {
    if (!m_disabled)
        doDefault();
}

} // namespace ddl
