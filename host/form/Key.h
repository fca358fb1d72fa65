#pragma once

#include <string_view>

namespace ddl {

// The keys a user presses that are not typed characters. Tab and BackTab move focus. An open
// list takes Up, Down, PageUp, PageDown, Home, End, CtrlHome, CtrlEnd (which move its current
// item), Enter (which chooses it), and Escape, AltUp and F4 (which close it and put back the
// item that was current when it opened). AltDown and F4 open the focused field's list. The
// others edit the focused field: the Shift keys move the caret and keep the anchor, so the text
// between them is selected; SelectAll selects the whole text. Space and Enter press a focused
// button, Space when it is let go.
enum class Key {
    Backspace,
    Delete,
    Left,
    Right,
    Home,
    End,
    Up,
    Down,
    Enter,
    Escape,
    AltDown,
    Tab,
    BackTab,
    ShiftLeft,
    ShiftRight,
    ShiftHome,
    ShiftEnd,
    SelectAll,
    AltUp,
    F4,
    PageUp,
    PageDown,
    CtrlHome,
    CtrlEnd,
    Space,
};

// The key's name as the account and the script driver write it: "Backspace", "AltDown", "Tab".
std::string_view keyName(Key key);

} // namespace ddl
