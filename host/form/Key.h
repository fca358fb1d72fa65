#pragma once

// A key that is not a typed character: a key code and the modifiers held with it (Shift, Ctrl,
// Alt). What a key does depends on where it goes (the form routes it):
// - Tab moves focus on, Shift+Tab (BackTab) back.
// - An open list takes Up, Down, PageUp, PageDown, Home and End (Ctrl alike: they move its
//   current item), Enter (which chooses it), and Escape, Alt+Up and F4 (which close it and put
//   back the item that was current when it opened).
// - A focused field: Alt+Down and F4 open its list. The moves (Left, Right, Home, End) take
//   Shift to extend the selection from its anchor, and Ctrl to go by words (Left, Right) or to
//   the ends (Home, End); Backspace and Delete take Ctrl to remove a word; SelectAll selects the
//   whole text; Space types a blank.
// - A focused button: Enter presses it, and Space when Space is let go.
// The old names of chords (ShiftLeft, AltDown, CtrlHome, BackTab …) name the same keys.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace ddl {

enum class KeyCode : std::uint8_t {
    Backspace,
    Delete,
    Left,
    Right,
    Home,
    End,
    Up,
    Down,
    PageUp,
    PageDown,
    Enter,
    Escape,
    Tab,
    Space,
    F4,
    SelectAll,
};
inline constexpr std::size_t keyCodeCount = static_cast<std::size_t>(KeyCode::SelectAll) + 1;

enum class Modifiers : std::uint8_t { None = 0, Shift = 1, Ctrl = 2, Alt = 4 };
constexpr Modifiers operator|(Modifiers a, Modifiers b) {
    return static_cast<Modifiers>(static_cast<std::uint8_t>(a) | static_cast<std::uint8_t>(b));
}
constexpr bool any(Modifiers held, Modifiers wanted) {
    return (static_cast<std::uint8_t>(held) & static_cast<std::uint8_t>(wanted)) != 0;
}

class Key {
public:
    constexpr Key(KeyCode code, Modifiers modifiers = Modifiers::None) : m_code(code), m_modifiers(modifiers) {}

    constexpr KeyCode code() const { return m_code; }
    constexpr Modifiers modifiers() const { return m_modifiers; }
    constexpr bool shift() const { return any(m_modifiers, Modifiers::Shift); }
    constexpr bool ctrl() const { return any(m_modifiers, Modifiers::Ctrl); }
    constexpr bool alt() const { return any(m_modifiers, Modifiers::Alt); }
    constexpr bool operator==(const Key&) const = default;

    // The host's keys by their names (a chord is written Key(KeyCode::Left, Modifiers::Ctrl)).
    static const Key Backspace, Delete, Left, Right, Home, End, Up, Down, Enter, Escape, AltDown, Tab,
        BackTab, ShiftLeft, ShiftRight, ShiftHome, ShiftEnd, SelectAll, AltUp, F4, PageUp, PageDown, CtrlHome,
        CtrlEnd, Space;

private:
    KeyCode m_code;
    Modifiers m_modifiers;
};

inline constexpr Key Key::Backspace{KeyCode::Backspace};
inline constexpr Key Key::Delete{KeyCode::Delete};
inline constexpr Key Key::Left{KeyCode::Left};
inline constexpr Key Key::Right{KeyCode::Right};
inline constexpr Key Key::Home{KeyCode::Home};
inline constexpr Key Key::End{KeyCode::End};
inline constexpr Key Key::Up{KeyCode::Up};
inline constexpr Key Key::Down{KeyCode::Down};
inline constexpr Key Key::Enter{KeyCode::Enter};
inline constexpr Key Key::Escape{KeyCode::Escape};
inline constexpr Key Key::AltDown{KeyCode::Down, Modifiers::Alt};
inline constexpr Key Key::Tab{KeyCode::Tab};
inline constexpr Key Key::BackTab{KeyCode::Tab, Modifiers::Shift};
inline constexpr Key Key::ShiftLeft{KeyCode::Left, Modifiers::Shift};
inline constexpr Key Key::ShiftRight{KeyCode::Right, Modifiers::Shift};
inline constexpr Key Key::ShiftHome{KeyCode::Home, Modifiers::Shift};
inline constexpr Key Key::ShiftEnd{KeyCode::End, Modifiers::Shift};
inline constexpr Key Key::SelectAll{KeyCode::SelectAll};
inline constexpr Key Key::AltUp{KeyCode::Up, Modifiers::Alt};
inline constexpr Key Key::F4{KeyCode::F4};
inline constexpr Key Key::PageUp{KeyCode::PageUp};
inline constexpr Key Key::PageDown{KeyCode::PageDown};
inline constexpr Key Key::CtrlHome{KeyCode::Home, Modifiers::Ctrl};
inline constexpr Key Key::CtrlEnd{KeyCode::End, Modifiers::Ctrl};
inline constexpr Key Key::Space{KeyCode::Space};

// ---- Names -----------------------------------------------------------------------------
//
// Every key code has a name ("Left", "Tab"); a chord is the modifiers' names and the key's,
// joined by "+" ("Ctrl+Shift+Left"). A few chords keep a name of their own ("ShiftLeft",
// "AltDown", "CtrlHome", "BackTab"), which the account writes for them.

struct NamedKey {
    std::string_view name;
    Key key;
};
// The key codes' names in the order of KeyCode, then the chords with names of their own.
std::span<const NamedKey> namedKeys();
// "Ctrl", "Alt", "Shift", in the order a chord's name writes them.
std::span<const std::string_view> modifierNames();

// The key's name as the account and the script driver write it: "Backspace", "AltDown",
// "Ctrl+Left". The text lives as long as the program.
std::string_view keyName(Key key);
// The key a name gives, case ignored: a key's or a chord's own name, or modifiers and a name
// joined by "+" ("Ctrl+Left", "shift+end", "Ctrl+ShiftLeft"); nullopt for anything else (an
// unknown name, a modifier given twice or alone).
std::optional<Key> keyNamed(std::string_view name);

} // namespace ddl
