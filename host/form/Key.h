#pragma once

namespace ddl {

// The keys a user presses that are not typed characters. Up, Down, Enter and Escape work the
// open list; Tab and BackTab move focus; the others edit the focused field. The Shift keys
// move the caret and keep the anchor, so the text between them is selected; SelectAll selects
// the whole text.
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
};

} // namespace ddl
