// Typing into fields: the default handling of a character and of the editing keys, the list's
// selection following the text, and inline completion by a keyChar method.

#include "tests/host/form/FormFixture.h"

#include "host/text/Text.h"
#include "host/text/TextPositions.h"

#include <array>

namespace ddl::test {
namespace {

using ::testing::ElementsAre;

// Completes the field's text to the current item when the item after it does not begin with
// the text too, the way an inline-completing keyChar method does.
void completeUniquely(Form&, KeyEvent& eventInfo) {
    eventInfo.doDefault();
    Field& self = eventInfo.self<Field>();
    List& list = self.dropDownList();
    if (self.value().empty() || !textStartsWith(list.value(), self.value()))
        return;
    const std::int64_t current = list.selection();
    const bool nextAlsoMatches =
        current < list.count() &&
        textStartsWith(list.items()[static_cast<std::size_t>(current)], self.value());
    if (!nextAlsoMatches) {
        self.setValue(list.value());
        self.postAction(FieldAction::DataRefresh);
    }
}

struct FieldState {
    std::string value;
    std::int64_t caret;
    std::int64_t anchor;
    std::int64_t selection;
};

FieldState stateOf(const Field& field) {
    return {field.value(), field.caret(), field.selectionAnchor(),
            field.list() ? field.list()->selection() : -1};
}

void expectState(const Field& field, const FieldState& expected, const char* why = "") {
    SCOPED_TRACE(why);
    const FieldState actual = stateOf(field);
    EXPECT_EQ(actual.value, expected.value);
    EXPECT_EQ(actual.caret, expected.caret);
    EXPECT_EQ(actual.anchor, expected.anchor);
    EXPECT_EQ(actual.selection, expected.selection);
}

TEST_F(FormTest, TypedTextMovesTheSelectionToTheFirstItemItBegins) {
    form.clickInto("fruitField");
    fruitList().setSelection(2);
    struct Row {
        char key;
        const char* text;
        std::int64_t selection;
    };
    // Letter case is ignored; a text that begins no item leaves the selection where it was.
    const std::array<Row, 6> rows{{
        {'m', "m", 6},
        {'I', "mI", 7},
        {'r', "mIr", 7},
        {'x', "mIrx", 7},
        {'\b', "mIr", 7},
        {'\b', "mI", 7},
    }};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        if (row.key == '\b')
            form.key(Key::Backspace);
        else
            form.typeChar(std::string(1, row.key));
        EXPECT_EQ(fruit->value(), row.text);
        EXPECT_EQ(fruitList().selection(), row.selection);
    }
    form.key(Key::Backspace);
    form.key(Key::Backspace);
    EXPECT_EQ(fruit->value(), "");
    EXPECT_EQ(fruitList().selection(), 6) << "an empty text leaves the selection where it was";
    EXPECT_EQ(view.lines(TraceKind::Event), std::vector<std::string>{})
        << "without methods no event is reported";
}

TEST_F(FormTest, EditingKeysWorkOnCharacters) {
    form.clickInto("labeledValue");
    for (const char* character : {"c", "a", "f", "\xC3\xA9"}) // "café"
        form.typeChar(character);
    expectState(*labeled, {"caf\xC3\xA9", 4, 4, -1});
    form.key(Key::Left);
    expectState(*labeled, {"caf\xC3\xA9", 3, 3, -1});
    form.key(Key::Delete);
    expectState(*labeled, {"caf", 3, 3, -1});
    form.key(Key::Delete);
    expectState(*labeled, {"caf", 3, 3, -1}, "Delete at the end removes nothing");
    form.key(Key::Home);
    form.typeChar("\xC3\xA0"); // "à"
    expectState(*labeled, {"\xC3\xA0"
                           "caf",
                           1, 1, -1});
    form.key(Key::Right);
    form.key(Key::Backspace);
    expectState(*labeled, {"\xC3\xA0"
                           "af",
                           1, 1, -1});
    form.key(Key::Home);
    form.key(Key::Backspace);
    expectState(*labeled,
                {"\xC3\xA0"
                 "af",
                 0, 0, -1},
                "Backspace at the start removes nothing");
    form.key(Key::End);
    expectState(*labeled, {"\xC3\xA0"
                           "af",
                           3, 3, -1});

    // Typed text replaces the selected text.
    labeled->setCaret(1, 3);
    form.typeChar("!");
    expectState(*labeled, {"\xC3\xA0!", 2, 2, -1});
}

// The caret keys and Delete step over what the user sees as one character: a letter with a
// combining accent, a flag of two regional indicators. Backspace takes back only the last code
// point, so that an accent typed after its letter can be corrected alone. Caret and anchor are
// counted in code points, as size and substr count.
TEST_F(FormTest, CaretKeysAndDeleteStepOverWholeCharacters) {
    const std::string accented = "e\xCC\x81";                    // "e" and U+0301
    const std::string flag = "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA"; // U+1F1E9 U+1F1EA
    const std::string text = "a" + accented + flag + "z";        // 6 code points, 4 characters
    struct Row {
        const char* why;
        std::int64_t start; // caret and anchor before the keys
        std::vector<Key> keys;
        std::string value;
        std::int64_t caret;
        std::int64_t anchor;
    };
    const std::array<Row, 11> rows{{
        {"Left over z", 6, {Key::Left}, text, 5, 5},
        {"Left over the flag", 5, {Key::Left}, text, 3, 3},
        {"Left over the accented e", 3, {Key::Left}, text, 1, 1},
        {"Right over the accented e", 1, {Key::Right}, text, 3, 3},
        {"Right from inside the accented e goes to its end", 2, {Key::Right}, text, 3, 3},
        {"Left from inside the accented e goes to its start", 2, {Key::Left}, text, 1, 1},
        {"ShiftRight over the flag", 3, {Key::ShiftRight}, text, 5, 3},
        {"ShiftLeft twice from the end", 6, {Key::ShiftLeft, Key::ShiftLeft}, text, 3, 6},
        {"Delete removes the accented e whole", 1, {Key::Delete}, "a" + flag + "z", 1, 1},
        {"Delete removes the flag whole", 3, {Key::Delete}, "a" + accented + "z", 3, 3},
        {"Backspace after the accented e takes back its accent",
         3,
         {Key::Backspace},
         "ae" + flag + "z",
         2,
         2},
    }};
    form.clickInto("labeledValue");
    for (const Row& row : rows) {
        labeled->setValue(text);
        labeled->setCaret(row.start, row.start);
        for (const Key key : row.keys)
            form.key(key);
        expectState(*labeled, {row.value, row.caret, row.anchor, -1}, row.why);
    }

    // Each typed key is one code point: the accent typed after its letter joins it.
    labeled->setValue("");
    const auto keys = typedCharacters("x" + accented);
    ASSERT_TRUE(keys);
    for (const std::string& key : *keys)
        form.typeChar(key);
    expectState(*labeled, {"x" + accented, 3, 3, -1}, "typed");
    form.key(Key::Left);
    expectState(*labeled, {"x" + accented, 1, 1, -1}, "one step back over the accented e");
    EXPECT_EQ(view.lines(TraceKind::Dialog), std::vector<std::string>{});
}

// The selection runs from the anchor to the caret in characters, whichever side the caret is
// on; the text and the list's selection stay as they were.
TEST_F(FormTest, ShiftKeysAndSelectAllSelectCharacters) {
    struct Row {
        const char* why;
        const char* text;
        std::int64_t start; // caret and anchor before the keys
        std::vector<Key> keys;
        std::int64_t caret;
        std::int64_t anchor;
    };
    const std::string cafe = "caf\xC3\xA9";                // "café": 4 characters, 5 bytes
    const std::string wide = "a\xF0\x9F\x98\x80\xC3\xA9z"; // "a", U+1F600, "é", "z"
    const std::array<Row, 17> rows{{
        {"ShiftLeft twice from the end", "cafe", 4, {Key::ShiftLeft, Key::ShiftLeft}, 2, 4},
        {"ShiftLeft over an accented character", cafe.c_str(), 4, {Key::ShiftLeft}, 3, 4},
        {"ShiftLeft over a four-byte character", wide.c_str(), 2, {Key::ShiftLeft, Key::ShiftLeft}, 0, 2},
        {"ShiftRight over characters",
         cafe.c_str(),
         1,
         {Key::ShiftRight, Key::ShiftRight, Key::ShiftRight},
         4,
         1},
        {"ShiftRight over a four-byte character", wide.c_str(), 1, {Key::ShiftRight, Key::ShiftRight}, 3, 1},
        {"ShiftLeft stops at the start", cafe.c_str(), 1, {Key::ShiftLeft, Key::ShiftLeft}, 0, 1},
        {"ShiftRight stops at the end", cafe.c_str(), 3, {Key::ShiftRight, Key::ShiftRight}, 4, 3},
        {"ShiftHome", cafe.c_str(), 3, {Key::ShiftHome}, 0, 3},
        {"ShiftEnd", cafe.c_str(), 1, {Key::ShiftEnd}, 4, 1},
        {"back across the anchor", cafe.c_str(), 2, {Key::ShiftLeft, Key::ShiftRight, Key::ShiftRight}, 3, 2},
        {"ShiftHome then ShiftEnd", cafe.c_str(), 2, {Key::ShiftHome, Key::ShiftEnd}, 4, 2},
        {"ShiftRight back to the anchor selects nothing",
         cafe.c_str(),
         2,
         {Key::ShiftLeft, Key::ShiftRight},
         2,
         2},
        {"SelectAll", cafe.c_str(), 2, {Key::SelectAll}, 4, 0},
        {"SelectAll in an empty field", "", 0, {Key::SelectAll}, 0, 0},
        {"ShiftLeft after SelectAll keeps the anchor",
         wide.c_str(),
         1,
         {Key::SelectAll, Key::ShiftLeft},
         3,
         0},
        {"Left still collapses to the selection's start", cafe.c_str(), 1, {Key::ShiftEnd, Key::Left}, 1, 1},
        {"Right still collapses to the selection's end", cafe.c_str(), 3, {Key::ShiftHome, Key::Right}, 3, 3},
    }};
    form.onKeyChar("fruitField", [](Form&, KeyEvent&) { ADD_FAILURE() << "no key here raises keyChar"; });
    form.clickInto("fruitField");
    for (const Row& row : rows) {
        fruit->setValue(row.text);
        fruit->setCaret(row.start, row.start);
        fruitList().setSelection(2);
        for (const Key key : row.keys)
            form.key(key);
        expectState(*fruit, {row.text, row.caret, row.anchor, 2}, row.why);
    }
    EXPECT_EQ(view.lines(TraceKind::Dialog), std::vector<std::string>{});
}

// Ctrl goes by words and Shift keeps the anchor, for every move; a word removed is an edit, so
// the list's selection follows what is left, and a move is not.
TEST_F(FormTest, CtrlChordsMoveAndDeleteByWordsAndTheListFollowsTheText) {
    constexpr Modifiers ctrl = Modifiers::Ctrl;
    struct Row {
        const char* why;
        Key key;
        FieldState after;
    };
    const std::array rows{
        Row{"Ctrl+Left to the last word's start", Key(KeyCode::Left, ctrl), {"Mirugai maki", 8, 8, 1}},
        Row{"Ctrl+Shift+Left selects the word before", Key(KeyCode::Left, ctrl | Modifiers::Shift),
            {"Mirugai maki", 0, 8, 1}},
        Row{"Ctrl+Right drops the selection and goes on a word", Key(KeyCode::Right, ctrl),
            {"Mirugai maki", 8, 8, 1}},
        Row{"Ctrl+Delete removes the word after: the list follows", Key(KeyCode::Delete, ctrl),
            {"Mirugai ", 8, 8, 8}},
        Row{"Backspace takes the blank", Key::Backspace, {"Mirugai", 7, 7, 7}},
        Row{"Ctrl+Backspace removes the word before", Key(KeyCode::Backspace, ctrl), {"", 0, 0, 7}},
    };
    form.onKeyChar("fruitField", [](Form&, KeyEvent&) { ADD_FAILURE() << "no key here raises keyChar"; });
    form.clickInto("fruitField");
    fruit->setValue("Mirugai maki");
    fruitList().setSelection(1);
    for (const Row& row : rows) {
        form.key(row.key);
        expectState(*fruit, row.after, row.why);
    }
}

// A selection made with the keys is replaced by a typed character and removed by Backspace or
// Delete, with the anchor on either side of the caret.
TEST_F(FormTest, TypingAndDeletingReplaceASelectionMadeWithTheKeys) {
    struct Row {
        const char* why;
        std::int64_t start;
        std::vector<Key> keys;
        const char* typed; // nullptr: the last key is the edit
        const char* value;
        std::int64_t caret;
    };
    const std::array<Row, 8> rows{{
        {"anchor after the caret, typed", 4, {Key::ShiftLeft, Key::ShiftLeft}, "x", "cax", 3},
        {"anchor before the caret, typed",
         1,
         {Key::ShiftRight, Key::ShiftRight},
         "\xC3\xBC",
         "c\xC3\xBC\xC3\xA9",
         2},
        {"anchor after the caret, Backspace", 4, {Key::ShiftHome, Key::Backspace}, nullptr, "", 0},
        {"anchor before the caret, Backspace", 1, {Key::ShiftEnd, Key::Backspace}, nullptr, "c", 1},
        {"anchor after the caret, Delete",
         3,
         {Key::ShiftLeft, Key::ShiftLeft, Key::Delete},
         nullptr,
         "c\xC3\xA9",
         1},
        {"anchor before the caret, Delete",
         2,
         {Key::ShiftRight, Key::ShiftRight, Key::Delete},
         nullptr,
         "ca",
         2},
        {"SelectAll, typed", 2, {Key::SelectAll}, "T", "T", 1},
        {"SelectAll, Delete", 2, {Key::SelectAll, Key::Delete}, nullptr, "", 0},
    }};
    form.clickInto("labeledValue");
    for (const Row& row : rows) {
        labeled->setValue("caf\xC3\xA9");
        labeled->setCaret(row.start, row.start);
        for (const Key key : row.keys)
            form.key(key);
        if (row.typed)
            form.typeChar(row.typed);
        expectState(*labeled, {row.value, row.caret, row.caret, -1}, row.why);
    }

    // In a drop-down field the list follows the text that is left.
    form.clickInto("fruitField");
    type("Mirugai");
    form.key(Key::ShiftLeft);
    form.key(Key::ShiftHome);
    form.typeChar("u");
    expectState(*fruit, {"u", 1, 1, 10});
}

TEST_F(FormTest, TypingNeedsAFocusedFieldAndOneCharacter) {
    EXPECT_EQ(errorOf([&] { form.typeChar("a"); }), "type: no field has focus");
    for (const Key key :
         {Key::Backspace, Key::ShiftLeft, Key::ShiftRight, Key::ShiftHome, Key::ShiftEnd, Key::SelectAll})
        EXPECT_EQ(errorOf([&] { form.key(key); }), "key: no field has focus");
    form.clickInto("fruitField");
    EXPECT_EQ(errorOf([&] { form.typeChar("ab"); }), "type: \"ab\" is not one character that can be typed");
    EXPECT_EQ(errorOf([&] { form.typeChar(""); }), "type: \"\" is not one character that can be typed");
    // What cannot be typed is shown as \xNN, so the message stays one line of valid text.
    EXPECT_EQ(errorOf([&] { form.typeChar("\n"); }),
              "type: \"\\x0A\" is not one character that can be typed");
    EXPECT_EQ(errorOf([&] { form.typeChar("\xC3"); }),
              "type: \"\\xC3\" is not one character that can be typed");
    EXPECT_EQ(fruit->value(), "");
}

// Regression: surrogates, overlong forms and numbers beyond U+10FFFF passed as one character
// and put broken UTF-8 into the field, where every comparison and the window met it.
TEST_F(FormTest, TypedBytesThatAreNoWellFormedCharacterAreRefused) {
    struct Row {
        const char* bytes;
        bool typeable;
    };
    constexpr std::array rows{
        Row{"\xED\xA0\x80", false},     // U+D800, a UTF-16 surrogate
        Row{"\xED\xBF\xBF", false},     // U+DFFF
        Row{"\xE0\x80\xAF", false},     // "/" in three bytes
        Row{"\xC0\xAF", false},         // "/" in two bytes
        Row{"\xF0\x80\x80\xAF", false}, // "/" in four bytes
        Row{"\xF4\x90\x80\x80", false}, // U+110000, beyond Unicode
        Row{"\xF5\x80\x80\x80", false}, // a lead byte no character has
        Row{"\xE2\x82", false},         // cut short
        Row{"\xE0\xA0\x80", true},      // U+0800, the first three-byte character
        Row{"\xED\x9F\xBF", true},      // U+D7FF, just below the surrogates
        Row{"\xEE\x80\x80", true},      // U+E000, just above them
        Row{"\xF0\x90\x80\x80", true},  // U+10000
        Row{"\xF4\x8F\xBF\xBF", true},  // U+10FFFF, the last character
    };
    form.clickInto("colourField");
    std::string expected;
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::PrintToString(std::string(row.bytes)));
        const std::string error = errorOf([&] { form.typeChar(row.bytes); });
        if (row.typeable) {
            EXPECT_EQ(error, "");
            expected += row.bytes;
        } else {
            EXPECT_NE(error.find("is not one character that can be typed"), std::string::npos) << error;
        }
        EXPECT_EQ(colour->value(), expected);
    }
}

TEST_F(FormTest, InlineCompletionSelectsTheAddedRest) {
    form.onKeyChar("fruitField", completeUniquely);
    form.clickInto("fruitField");
    type("mirugai");
    expectState(*fruit, {"mirugai", 7, 7, 7}, "two items begin with it: no completion");

    type(" ");
    // Completed at the blank; the typed part stays, "maki" is selected.
    expectState(*fruit, {"Mirugai maki", 8, 12, 8});
    EXPECT_EQ(view.count("post fruitField DataRefresh"), 1);

    type("m");
    expectState(*fruit, {"Mirugai maki", 9, 12, 8}, "the key replaced the selected rest and completed again");

    form.key(Key::Backspace);
    expectState(*fruit, {"Mirugai m", 9, 9, 8}, "Backspace removes the completed rest");
    form.key(Key::Backspace);
    expectState(*fruit, {"Mirugai ", 8, 8, 8});
}

TEST_F(FormTest, CompletionToAnotherTextPutsTheCaretAtTheEnd) {
    form.onKeyChar("fruitField", [](Form&, KeyEvent& eventInfo) {
        eventInfo.doDefault();
        eventInfo.self<Field>().setValue("Tzatziki");
    });
    form.clickInto("fruitField");
    type("c");
    expectState(*fruit, {"Tzatziki", 8, 8, 3});

    // Outside a keyChar method, a new value never keeps a selection.
    fruit->setValue("Tzatziki and more");
    expectState(*fruit, {"Tzatziki and more", 17, 17, 3});

    // Only the field whose keyChar method runs completes inline.
    form.onKeyChar("fruitField", [](Form& f, KeyEvent& eventInfo) {
        eventInfo.disableDefault();
        f.field("colourField").setValue("Red");
        f.field("colourField").setValue("Red and blue");
    });
    type("x");
    expectState(*colour, {"Red and blue", 12, 12, 1});
}

// A keyChar method that sets a value before its key has gone in picks that value rather than
// completing what was typed: the caret goes to the end and nothing is selected, whether the
// field was empty or the value begins with the text it showed (regression: "Mirugai maki"
// picked after "Mirugai" left " maki" selected). A default that runs after the method then
// types its key at that end.
TEST_F(FormTest, APickWhoseKeyWasNotEnteredLeavesTheCaretAtTheEnd) {
    enum class Default { Disabled, AfterTheMethod };
    struct Row {
        const char* what;
        const char* shown;
        const char* picked;
        Default key;
        FieldState after;
    };
    const std::array rows{
        Row{"empty field", "", "Cantalope", Default::Disabled, {"Cantalope", 9, 9, 3}},
        Row{"an item beginning with the text shown", "Mirugai", "Mirugai maki", Default::Disabled,
            {"Mirugai maki", 12, 12, 8}},
        Row{"the key typed after the method", "Mirugai", "Mirugai maki", Default::AfterTheMethod,
            {"Mirugai makiM", 13, 13, 8}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        form.onKeyChar("fruitField", [&row](Form&, KeyEvent& eventInfo) {
            if (row.key == Default::Disabled)
                eventInfo.disableDefault();
            eventInfo.self<Field>().setValue(row.picked);
        });
        form.clickInto("fruitField");
        fruit->setValue(row.shown);
        fruitList().setSelection(row.after.selection); // the picked item, as a pick leaves it
        type("M");
        expectState(*fruit, row.after);
        form.clickInto("colourField");
    }
}

TEST_F(FormTest, KeyCharSeesTheTypedCharacter) {
    std::vector<std::string> seen;
    form.onKeyChar("colourField", [&](Form&, KeyEvent& eventInfo) {
        seen.push_back(eventInfo.vChar());
        eventInfo.disableDefault();
    });
    form.clickInto("colourField");
    form.typeChar("G");
    form.typeChar("\xC3\xA9");
    EXPECT_THAT(seen, ElementsAre("G", "\xC3\xA9"));
    EXPECT_EQ(colour->value(), "") << "a disabled default enters nothing";
    EXPECT_THAT(view.lines(TraceKind::Event),
                ElementsAre("event colourField.keyChar", "event colourField.keyChar"));
    form.key(Key::Left);
    form.key(Key::Home);
    EXPECT_EQ(view.count("event colourField.keyChar"), 2) << "editing keys raise no keyChar";
}

} // namespace
} // namespace ddl::test
