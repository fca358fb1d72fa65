/*
 * Maps key values to fixed spellings through one switch, with no state.
 */
#include "host/form/Key.h"

namespace ddl {

// The views point at string literals, so they stay valid for the whole run. There is no default
// label, which lets a compiler warn when a new enumerator has no case.
std::string_view keyName(Key key) {
    switch (key) {
    case Key::Backspace:
        return "Backspace";
    case Key::Delete:
        return "Delete";
    case Key::Left:
        return "Left";
    case Key::Right:
        return "Right";
    case Key::Home:
        return "Home";
    case Key::End:
        return "End";
    case Key::Up:
        return "Up";
    case Key::Down:
        return "Down";
    case Key::Enter:
        return "Enter";
    case Key::Escape:
        return "Escape";
    case Key::AltDown:
        return "AltDown";
    case Key::Tab:
        return "Tab";
    case Key::BackTab:
        return "BackTab";
    case Key::ShiftLeft:
        return "ShiftLeft";
    case Key::ShiftRight:
        return "ShiftRight";
    case Key::ShiftHome:
        return "ShiftHome";
    case Key::ShiftEnd:
        return "ShiftEnd";
    case Key::SelectAll:
        return "SelectAll";
    case Key::AltUp:
        return "AltUp";
    case Key::F4:
        return "F4";
    case Key::PageUp:
        return "PageUp";
    case Key::PageDown:
        return "PageDown";
    case Key::CtrlHome:
        return "CtrlHome";
    case Key::CtrlEnd:
        return "CtrlEnd";
    case Key::Space:
        return "Space";
    }
    // Every enumerator returns above, so only a value cast from outside the enumeration gets the
    // empty name.
    return "";
}

} // namespace ddl
