/*
 * Translates between keys and their written names in both directions, from two constant tables.
 * The first keyCodeCount rows of keyTable double as an array indexed by KeyCode, with the named
 * chords behind them, and a compile-time check holds that split. keyName reads from a set of texts
 * composed once on its first call, while keyNamed peels modifiers off the front of a name and
 * looks up the rest in the whole table. Both sides use modifierTable, so a composed name reads
 * back as the same key.
 */
#include "host/form/Key.h"

#include "host/text/Text.h"

#include <array>

namespace ddl {

namespace {

// The 9 counts the chord rows. A new chord must raise it, because Key has no default constructor
// that could fill a spare row.
constexpr std::array<NamedKey, keyCodeCount + 9> keyTable{{
    {"Backspace", Key::Backspace},
    {"Delete", Key::Delete},
    {"Left", Key::Left},
    {"Right", Key::Right},
    {"Home", Key::Home},
    {"End", Key::End},
    {"Up", Key::Up},
    {"Down", Key::Down},
    {"PageUp", Key::PageUp},
    {"PageDown", Key::PageDown},
    {"Enter", Key::Enter},
    {"Escape", Key::Escape},
    {"Tab", Key::Tab},
    {"Space", Key::Space},
    {"F4", Key::F4},
    {"SelectAll", Key::SelectAll},
    // Chords with names of their own.
    {"BackTab", Key::BackTab},
    {"AltDown", Key::AltDown},
    {"AltUp", Key::AltUp},
    {"ShiftLeft", Key::ShiftLeft},
    {"ShiftRight", Key::ShiftRight},
    {"ShiftHome", Key::ShiftHome},
    {"ShiftEnd", Key::ShiftEnd},
    {"CtrlHome", Key::CtrlHome},
    {"CtrlEnd", Key::CtrlEnd},
}};

// The first rows name each key code once, in the order of KeyCode, bare; the rest are chords.
constexpr bool codesInOrder() {
    for (std::size_t i = 0; i < keyCodeCount; ++i)
        if (static_cast<std::size_t>(keyTable[i].key.code()) != i || keyTable[i].key.modifiers() != Modifiers::None)
            return false;
    for (std::size_t i = keyCodeCount; i < keyTable.size(); ++i)
        if (keyTable[i].key.modifiers() == Modifiers::None)
            return false;
    return true;
}
static_assert(codesInOrder(), "the key table names every KeyCode once, in order, before the chords");

struct ModifierName {
    std::string_view name;
    Modifiers modifier;
};
// This order decides how a chord is written: Shift and Ctrl held with Left give "Ctrl+Shift+Left".
// Reading accepts the modifiers in any order.
constexpr std::array<ModifierName, 3> modifierTable{{
    {"Ctrl", Modifiers::Ctrl},
    {"Alt", Modifiers::Alt},
    {"Shift", Modifiers::Shift},
}};
// The same names, as modifierNames hands them out.
constexpr auto modifierNameList = [] {
    std::array<std::string_view, modifierTable.size()> names{};
    for (std::size_t i = 0; i < modifierTable.size(); ++i)
        names[i] = modifierTable[i].name;
    return names;
}();

std::optional<Key> oneName(std::string_view name) {
    for (const NamedKey& entry : keyTable)
        if (equalsIgnoringAsciiCase(entry.name, name))
            return entry.key;
    return std::nullopt;
}

} // namespace

std::span<const NamedKey> namedKeys() {
    return keyTable;
}

std::span<const std::string_view> modifierNames() {
    return modifierNameList;
}

namespace {

// The flags are 1, 2 and 4, so a set's own value, 0 to 7, serves as its index.
constexpr std::size_t modifierSets = 8; // every set of Shift, Ctrl and Alt

std::string composedName(Key key) {
    // A chord with a name of its own is written by it.
    for (std::size_t i = keyCodeCount; i < keyTable.size(); ++i)
        if (keyTable[i].key == key)
            return std::string(keyTable[i].name);
    std::string name;
    for (const ModifierName& modifier : modifierTable)
        if (any(key.modifiers(), modifier.modifier))
            name.append(modifier.name).append("+");
    return name.append(keyTable[static_cast<std::size_t>(key.code())].name);
}

} // namespace

std::string_view keyName(Key key) {
    // Every key's name, made once: the account keeps a view of it.
    static const std::array<std::string, keyCodeCount * modifierSets> names = [] {
        // Left has code 2 and Ctrl the value 2, so "Ctrl+Left" lands at 2 * 8 + 2 = 18. The views
        // handed out point into these strings, which must not change afterwards.
        std::array<std::string, keyCodeCount * modifierSets> made;
        for (std::size_t code = 0; code < keyCodeCount; ++code)
            for (std::size_t set = 0; set < modifierSets; ++set)
                made[code * modifierSets + set] =
                    composedName(Key(static_cast<KeyCode>(code), static_cast<Modifiers>(set)));
        return made;
    }();
    const auto code = static_cast<std::size_t>(key.code());
    const auto set = static_cast<std::size_t>(key.modifiers());
    // An enum can be cast from a number outside its list; such a key gets an empty name instead of
    // a read past the array.
    return code < keyCodeCount && set < modifierSets ? std::string_view(names[code * modifierSets + set])
                                                     : std::string_view();
}

std::optional<Key> keyNamed(std::string_view name) {
    Modifiers held = Modifiers::None;
    std::size_t plus = 0;
    // Each pass consumes one modifier. "Ctrl+ShiftLeft" leaves "ShiftLeft" with Ctrl held, and the
    // table row then adds its own Shift.
    while ((plus = name.find('+')) != std::string_view::npos) {
        const std::string_view part = name.substr(0, plus);
        const ModifierName* found = nullptr;
        for (const ModifierName& modifier : modifierTable)
            if (equalsIgnoringAsciiCase(modifier.name, part))
                found = &modifier;
        if (!found || any(held, found->modifier))
            return std::nullopt;
        held = held | found->modifier;
        name.remove_prefix(plus + 1);
    }
    const std::optional<Key> key = oneName(name);
    // The row's modifiers count as given too, so "Shift+ShiftLeft" is refused.
    if (!key || any(held, key->modifiers()))
        return std::nullopt;
    return Key(key->code(), held | key->modifiers());
}

} // namespace ddl
