// The field's text editor on its own: a text with its caret and anchor, a key, and what the
// key leaves. Offsets are bytes; "|" in a row marks the caret and "[" the anchor when they
// differ, so that each row reads as the field would show it.

#include "host/form/FieldEditor.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>

namespace ddl {
namespace {

// Checks what a field's text editor does with keys, typed text, word selection and inline
// completion. editorFor turns a marked string into an editor, the test acts on it, and marked
// writes the result back in the same notation, so one string comparison covers text, caret and
// anchor together. The two helpers must therefore agree on the marks. Table rows each get an
// editor of their own, so their order does not matter.
constexpr Modifiers ctrlShift = Modifiers::Ctrl | Modifiers::Shift;

// An editor holding `marked` without its marks, the caret at "|" and the anchor at "[" (at the
// caret when there is none).
FieldEditor editorFor(std::string_view marked) {
    std::string text;
    std::size_t caret = 0;
    // Left empty rather than 0 when there is no "[", because 0 is a real anchor: "[abc|" has its
    // anchor at 0 and its caret at 3, while "ab|c" has both at 2.
    std::optional<std::size_t> anchor;
    for (const char c : marked) {
        // Marks are not copied, so the size of the text so far is the mark's offset in the
        // unmarked text: "a[bc|" gives "abc", anchor 1, caret 3. A row's text therefore cannot
        // itself contain either mark.
        if (c == '|')
            caret = text.size();
        else if (c == '[')
            anchor = text.size();
        else
            text += c;
    }
    FieldEditor editor;
    editor.setText(text);
    // The text goes in before the selection, since select stops offsets at the end of the text the
    // editor holds. The caret is the first argument, the anchor the second.
    editor.select(caret, anchor.value_or(caret));
    return editor;
}

// The editor's text with its marks, as the rows write it.
std::string marked(const FieldEditor& editor) {
    std::string out = editor.text();
    const std::size_t caret = editor.caret();
    const std::size_t anchor = editor.anchor();
    // The mark with the larger offset is inserted first, because an insertion shifts everything
    // after it. With "abc", caret 1 and anchor 3, this gives "abc[" and then "a|bc["; caret first
    // would put the anchor one byte too early. An anchor before the caret is inserted last for the
    // same reason.
    if (anchor != caret && anchor > caret)
        out.insert(anchor, "[");
    out.insert(caret, "|");
    if (anchor != caret && anchor < caret)
        out.insert(anchor, "[");
    return out;
}

TEST(FieldEditorTest, KeysMoveTheCaretExtendTheSelectionAndEdit) {
    using Change = FieldEditor::Change;
    struct Row {
        const char* why;
        std::string_view before;
        Key key;
        std::string_view after;
        Change change;
    };
    // The array takes its size from the rows, so a new case needs only a new line. A selection
    // changes what some keys do: plain Left goes to its start, but Ctrl+Left still counts from the
    // caret, and Ctrl+Delete on "g[re|en" removes just "re". Without one, Ctrl+Delete on "gr|een
    // tea" removes "een " with its blank. Backspace and Delete differ on e followed by U+0301: the
    // first takes the accent alone, the second takes both code points.
    const std::array rows{
        Row{"Left steps back", "ab|c", Key::Left, "a|bc", Change::Moved},
        Row{"Left collapses a selection to its start", "a[bc|", Key::Left, "a|bc", Change::Moved},
        Row{"Right collapses it to its end", "a|bc[", Key::Right, "abc|", Change::Moved},
        Row{"Shift+Left extends from the anchor", "ab|c", Key::ShiftLeft, "a|b[c", Change::Moved},
        Row{"Shift+Right may cross the anchor", "a|b[c", Key::ShiftRight, "ab|c", Change::Moved},
        Row{"Home and End go to the ends", "ab|c", Key::Home, "|abc", Change::Moved},
        Row{"Shift+End selects to the end", "a|bc", Key::ShiftEnd, "a[bc|", Change::Moved},
        Row{"Ctrl+Home is Home", "ab|c", Key::CtrlHome, "|abc", Change::Moved},
        Row{"Ctrl+Shift+Home selects to the start", "ab|c", Key(KeyCode::Home, ctrlShift), "|ab[c",
            Change::Moved},
        Row{"SelectAll selects the whole text", "a|bc", Key::SelectAll, "[abc|", Change::Moved},
        Row{"Ctrl+Right goes to the next word's start", "gr|een tea", Key(KeyCode::Right, Modifiers::Ctrl),
            "green |tea", Change::Moved},
        Row{"Ctrl+Right in the last word goes to the end", "green t|ea", Key(KeyCode::Right, Modifiers::Ctrl),
            "green tea|", Change::Moved},
        Row{"Ctrl+Left goes to the word's start", "green te|a", Key(KeyCode::Left, Modifiers::Ctrl),
            "green |tea", Change::Moved},
        Row{"Ctrl+Left from a word's start goes to the one before", "green |tea",
            Key(KeyCode::Left, Modifiers::Ctrl), "|green tea", Change::Moved},
        Row{"Ctrl+Left moves from the caret, dropping the selection", "green [tea|",
            Key(KeyCode::Left, Modifiers::Ctrl), "green |tea", Change::Moved},
        Row{"Ctrl+Shift+Left selects a word back", "green tea|", Key(KeyCode::Left, ctrlShift), "green |tea[",
            Change::Moved},
        Row{"Ctrl+Shift+Right selects on by words", "|green tea", Key(KeyCode::Right, ctrlShift),
            "[green |tea", Change::Moved},
        Row{"Backspace removes one code point: the accent alone", "e\u0301|", Key::Backspace, "e|",
            Change::Edited},
        Row{"Delete removes a whole accented character", "|e\u0301x", Key::Delete, "|x", Change::Edited},
        Row{"Backspace removes the selection", "a[bc|", Key::Backspace, "a|", Change::Edited},
        Row{"Delete removes the selection", "a|bc[", Key::Delete, "a|", Change::Edited},
        Row{"Backspace at the start changes nothing", "|abc", Key::Backspace, "|abc", Change::None},
        Row{"Delete at the end changes nothing", "abc|", Key::Delete, "abc|", Change::None},
        Row{"Ctrl+Backspace removes back to the word's start", "green te|a",
            Key(KeyCode::Backspace, Modifiers::Ctrl), "green |a", Change::Edited},
        Row{"Ctrl+Backspace after blanks takes the word before too", "green |tea",
            Key(KeyCode::Backspace, Modifiers::Ctrl), "|tea", Change::Edited},
        Row{"Ctrl+Delete removes up to the next word", "gr|een tea", Key(KeyCode::Delete, Modifiers::Ctrl),
            "gr|tea", Change::Edited},
        Row{"Ctrl+Delete removes a selection only", "g[re|en", Key(KeyCode::Delete, Modifiers::Ctrl), "g|en",
            Change::Edited},
        Row{"Ctrl+Backspace at the start changes nothing", "|tea", Key(KeyCode::Backspace, Modifiers::Ctrl),
            "|tea", Change::None},
        Row{"a list key changes nothing here", "a|b", Key::Down, "a|b", Change::None},
        Row{"Space is typed, not edited here", "a|b", Key::Space, "a|b", Change::None},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        FieldEditor editor = editorFor(row.before);
        // The result and the text are checked separately, so a key that reports None must also
        // leave text, caret and anchor as they were.
        EXPECT_EQ(editor.key(row.key), row.change);
        EXPECT_EQ(marked(editor), row.after);
    }
}

TEST(FieldEditorTest, TypedTextReplacesTheSelectionAndAWordIsSelectedWhole) {
    FieldEditor editor = editorFor("a[bc|d");
    // These two bytes are one character in UTF-8. They replace "bc" at offsets 1 to 3, and the
    // caret ends after both bytes, at 3.
    editor.insert("\xC3\xA9");
    EXPECT_EQ(marked(editor), "a\xC3\xA9|d");
    editor = editorFor("green tea");
    // Offset 7 lies inside "tea", which spans 6 to 9, so the anchor lands at 6 and the caret at 9.
    editor.selectWord(7);
    EXPECT_EQ(marked(editor), "green [tea|");
    editor.select(99, 99);
    EXPECT_EQ(marked(editor), "green tea|") << "offsets past the end stop there";
}

TEST(FieldEditorTest, InlineCompletionKeepsTheTypedPartAndSelectsTheRest) {
    struct Row {
        const char* why;
        std::string_view held;
        std::string_view set;
        bool completes;
        std::string_view after;
    };
    const std::array rows{
        Row{"a value that begins with the text", "Ap", "Apple", true, "Ap|ple["},
        Row{"case is ignored as the list ignores it", "ap", "Apple", true, "Ap|ple["},
        Row{"another text puts the caret at the end", "Ki", "Apple", false, "Apple|"},
        Row{"an empty field has nothing typed to keep", "", "Apple", false, "Apple|"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        FieldEditor editor;
        // The first text stands for what the user typed, the second for the value a method then
        // sets. On completion the caret stays after the typed length and the anchor goes to the
        // end: "ap" then "Apple" gives caret 2 and anchor 5, with the capital of the new value.
        editor.setText(std::string(row.held));
        editor.clearCompletion();
        editor.setText(std::string(row.set));
        EXPECT_EQ(editor.completeInline(), row.completes);
        EXPECT_EQ(marked(editor), row.after);
    }
    // Any change after the method's setText drops the mark.
    FieldEditor editor;
    editor.setText("Ap");
    editor.setText("Apple");
    // Left leaves the text as "Apple", so moving the caret is enough to rule out completion.
    editor.key(Key::Left);
    EXPECT_FALSE(editor.completeInline());
}

} // namespace
} // namespace ddl
