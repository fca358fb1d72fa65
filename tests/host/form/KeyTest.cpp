// The host's key names: every key and chord named in one table, written and read back, and
// chords of modifiers and a key read from their parts.

#include "host/form/Key.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>

namespace ddl {
namespace {

TEST(KeyTest, EveryNamedKeyReadsBackAsItselfAndIsWrittenByItsName) {
    std::set<std::string> seen;
    for (const NamedKey& entry : namedKeys()) {
        SCOPED_TRACE(std::string(entry.name));
        EXPECT_TRUE(seen.insert(std::string(entry.name)).second) << "named once";
        EXPECT_EQ(keyNamed(entry.name), entry.key);
        EXPECT_EQ(keyName(entry.key), entry.name);
    }
    // The names the account has always written for these chords.
    EXPECT_EQ(keyName(Key(KeyCode::Down, Modifiers::Alt)), "AltDown");
    EXPECT_EQ(keyName(Key(KeyCode::Tab, Modifiers::Shift)), "BackTab");
    EXPECT_EQ(keyName(Key(KeyCode::Home, Modifiers::Ctrl)), "CtrlHome");
}

TEST(KeyTest, ChordsAreModifiersAndAKeyJoinedByPlus) {
    constexpr Modifiers ctrlShift = Modifiers::Ctrl | Modifiers::Shift;
    struct Row {
        std::string_view name;
        std::optional<Key> key;
        std::string_view written; // keyName's form; "" where it is `name`
    };
    const std::array rows{
        Row{"Ctrl+Left", Key(KeyCode::Left, Modifiers::Ctrl), ""},
        Row{"Ctrl+Shift+Left", Key(KeyCode::Left, ctrlShift), ""},
        Row{"Shift+Ctrl+Left", Key(KeyCode::Left, ctrlShift), "Ctrl+Shift+Left"},
        Row{"ctrl+delete", Key(KeyCode::Delete, Modifiers::Ctrl), "Ctrl+Delete"},
        Row{"Shift+End", Key::ShiftEnd, "ShiftEnd"},
        Row{"Alt+Down", Key::AltDown, "AltDown"},
        Row{"Ctrl+ShiftLeft", Key(KeyCode::Left, ctrlShift), "Ctrl+Shift+Left"},
        Row{"Ctrl+Alt+Shift+F4", Key(KeyCode::F4, Modifiers::Ctrl | Modifiers::Alt | Modifiers::Shift), ""},
        Row{"ctrlhome", Key::CtrlHome, "CtrlHome"},
        Row{"Ctrl+Ctrl+Left", std::nullopt, ""},
        Row{"Shift+ShiftLeft", std::nullopt, ""},
        Row{"Ctrl+", std::nullopt, ""},
        Row{"+Left", std::nullopt, ""},
        Row{"Ctrl", std::nullopt, ""},
        Row{"Hyper+Left", std::nullopt, ""},
        Row{"Ctrl Left", std::nullopt, ""},
        Row{"", std::nullopt, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.name));
        EXPECT_EQ(keyNamed(row.name), row.key);
        if (row.key) {
            EXPECT_EQ(keyName(*row.key), row.written.empty() ? row.name : row.written);
        }
    }
}

} // namespace
} // namespace ddl
