// The mouse as the host takes it: buttons pressed when the mouse comes up over them, presses,
// drags and double presses in the focused field's text, and the field's side of the
// clipboard.

#include "tests/host/form/FormFixture.h"

#include <array>
#include <functional>
#include <vector>

namespace ddl::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// These tests play mouse, key and clipboard input to a form and check the caret, the selection,
// the focus and the held button that result. Each pointer event names an object and a gap counted
// in characters, and an empty name means off the page. In a field that already has focus, a press
// sets caret and anchor, moves shift the caret alone and the release ends the drag. A button is
// held from the press and acts only on a release over it. Pasted text goes through the same
// keyChar path as typed text.
PointerAt over(const std::string& object, std::int64_t character = 0) {
    return PointerAt{object, character};
}

TEST_F(FormTest, ADoublePressSelectsTheWordAtTheGap) {
    struct Row {
        const char* text;
        std::int64_t gap; // in characters
        const char* selected;
    };
    const std::array rows{
        Row{"Mirugai maki", 2, "Mirugai"},
        Row{"Mirugai maki", 7, "Mirugai"}, // the end of a word, before a blank: that word
        Row{"Mirugai maki", 8, "maki"},
        Row{"Mirugai maki", 12, "maki"}, // the end of the text
        Row{"a  b", 2, "  "},            // between blanks: the blanks
        Row{"East, 12.22", 8, "12.22"},  // a number with its point
        Row{"450 West", 3, "450"},       // the end of a number, before a blank: that number
        Row{"don't stop", 1, "don't"},
        Row{"caf\xC3\xA9 au lait", 4, "caf\xC3\xA9"}, // é is one character, and part of the word
        Row{"x.", 2, "."},
        Row{"", 0, ""},
    };
    form.clickInto("labeledValue");
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.text) + " at " + std::to_string(row.gap));
        labeled->setValue(row.text);
        form.mouseDown(over("#EDITREGION5", row.gap));
        form.mouseUp(over("#EDITREGION5", row.gap));
        form.mouseDown(over("#EDITREGION5", row.gap), Clicks::Double);
        form.mouseUp(over("#EDITREGION5", row.gap));
        EXPECT_EQ(form.selectedText(), row.selected);
        EXPECT_EQ(labeled->caret(), std::max(labeled->caret(), labeled->selectionAnchor()))
            << "the caret goes to the word's end";
    }
}

// The steps run on one field and each starts from the state the last one left, so their order
// matters. The anchor stays at 3 from the first press until the plain press at the end moves it to
// 0.
TEST_F(FormTest, PressesAndDragsInTheFocusedFieldPlaceTheCaretAndSelect) {
    form.clickInto("fruitField");
    type("Cantalope");
    struct Step {
        const char* why;
        enum { Down, Move, Up } what;
        std::int64_t gap;
        Extend extend;
        std::int64_t caret;
        std::int64_t anchor;
    };
    // The text has 9 characters, so gap 9 is its end. Extend is passed on only for presses; in the
    // other rows it has no effect.
    const std::array steps{
        Step{"a press places the caret", Step::Down, 3, Extend::No, 3, 3},
        Step{"a drag selects from the press", Step::Move, 6, Extend::No, 6, 3},
        Step{"and back past it", Step::Move, 1, Extend::No, 1, 3},
        Step{"coming up keeps the selection", Step::Up, 1, Extend::No, 1, 3},
        Step{"a move after it selects nothing more", Step::Move, 8, Extend::No, 1, 3},
        Step{"Shift+press extends from the anchor", Step::Down, 9, Extend::Yes, 9, 3},
        Step{"and drags on from there", Step::Move, 5, Extend::No, 5, 3},
        Step{"a plain press starts anew", Step::Down, 0, Extend::No, 0, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.why);
        const PointerAt at = over("fruitField", step.gap);
        if (step.what == Step::Down)
            form.mouseDown(at, Clicks::Single, step.extend);
        else if (step.what == Step::Move)
            form.mouseMove(at);
        else
            form.mouseUp(at);
        EXPECT_EQ(fruit->caret(), step.caret);
        EXPECT_EQ(fruit->selectionAnchor(), step.anchor);
    }
    EXPECT_EQ(fruit->value(), "Cantalope") << "choosing text changes none";
    // Typing the text had already selected item 3, and the presses must not disturb that.
    EXPECT_EQ(fruitList().selection(), 3) << "nor the list's selection";
}

TEST_F(FormTest, APressThatBringsFocusLeavesTheCaretAfterTheText) {
    colour->setValue("Green");
    // Focus has to be in another field first, or the press below would be an ordinary one and
    // leave the caret at 3 with the anchor at 1.
    form.clickInto("fruitField");
    form.mouseDown(over("colourField", 1));
    form.mouseMove(over("colourField", 3));
    form.mouseUp(over("colourField", 3));
    EXPECT_EQ(form.focusedField(), colour);
    EXPECT_EQ(colour->caret(), 5);
    EXPECT_EQ(colour->selectionAnchor(), 5) << "the press that brought focus starts no drag";
}

TEST_F(FormTest, AButtonIsPressedOnlyWhenLetGoOverIt) {
    int presses = 0;
    form.onPushButton("pressButton", [&](Form&, Event&) { ++presses; });
    Button& button = form.button("pressButton");
    // Focus is put in a field so that the checks after the clicks can tell whether a button takes
    // it.
    form.clickInto("colourField");

    form.mouseDown(over("#TEXT6")); // its label
    EXPECT_EQ(form.buttonDown(), &button);
    // Leaving the button does not end the press: the button is only raised, and coming back over
    // it before the release pushes it in again.
    form.mouseMove(over("Panel1"));
    EXPECT_EQ(form.buttonDown(), nullptr) << "off the button it is drawn raised";
    form.mouseMove(over("pressButton"));
    EXPECT_EQ(form.buttonDown(), &button) << "and pressed in again over it";
    form.mouseMove(over(""));
    form.mouseUp(over("")); // off the page
    EXPECT_EQ(presses, 0);
    EXPECT_EQ(form.buttonDown(), nullptr);

    form.mouseDown(over("pressButton"));
    // Press and release may hit different objects as long as both belong to the button. Here the
    // release falls on its label and still counts.
    form.mouseUp(over("#TEXT6"));
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(form.focusedField(), colour) << "a click on a button leaves focus where it was";

    // Space holds a focused button down until it comes up; focus moving away lets it go.
    form.tab();
    form.tab();
    // The key checks below mean something only if the button has focus, so the test stops here if
    // the two tabs did not reach it.
    ASSERT_EQ(form.focusedObject(), &button);
    form.keyDown(Key::Space);
    EXPECT_EQ(form.buttonDown(), &button);
    EXPECT_EQ(presses, 1);
    form.keyUp(Key::Space);
    EXPECT_EQ(presses, 2);
    form.keyDown(Key::Space);
    form.backTab();
    form.keyUp(Key::Space);
    EXPECT_EQ(presses, 2) << "Space let go after focus left presses nothing";
    EXPECT_EQ(form.buttonDown(), nullptr);
    form.tab();
    // The view losing the keyboard lets a held button go: its Space comes up elsewhere.
    form.keyDown(Key::Space);
    // Losing the keyboard releases the button but leaves the form's focus on it, unlike the back
    // tab above, which moves the focus away.
    form.keyboardLost();
    EXPECT_EQ(form.buttonDown(), nullptr);
    form.keyUp(Key::Space);
    EXPECT_EQ(presses, 2) << "Space held when the keyboard went elsewhere presses nothing";
    EXPECT_EQ(form.focusedObject(), &button);
    // Enter presses the button and takes the count from 2 to 3; Left adds nothing and raises no
    // error.
    form.key(Key::Enter);
    form.key(Key::Left); // a button has no text to move in
    EXPECT_EQ(presses, 3);
}

// Regression: Space held on a button pressed it when the key's repeats began (the window took
// the first repeat for the key let go), and the repeats then typed blanks into the field the
// press had moved focus to. A held key's repeats go only where its press went, and never press
// or hold a button.
TEST_F(FormTest, AHeldKeyRepeatsOnlyIntoWhatItWentDownOn) {
    int presses = 0;
    // The button's method moves focus to a field, as Example 1's press opens its field's list.
    form.onPushButton("pressButton", [&](Form& f, Event&) {
        ++presses;
        f.clickInto("colourField");
    });
    // fruitField's method moves focus on after its first key.
    form.onKeyChar("fruitField", [](Form& f, KeyEvent& eventInfo) {
        eventInfo.doDefault();
        f.clickInto("colourField");
    });
    Button& button = form.button("pressButton");
    auto repeat = [&](Key key, int times) {
        for (int n = 0; n < times; ++n)
            form.keyDown(key, Repeat::Yes);
    };
    auto repeatChar = [&](const char* character, int times) {
        for (int n = 0; n < times; ++n)
            form.typeChar(character, Repeat::Yes);
    };
    struct Row {
        const char* what;
        const char* focusFirst; // a field, or "" for the button
        std::function<void()> keys;
        int presses;
        const char* fruit;
        const char* colour;
        const UIObject* focusAfter;
    };
    const std::vector<Row> rows{
        {"Space held on the button, then let go", "",
         [&] {
             form.keyDown(Key::Space);
             repeat(Key::Space, 5);
             EXPECT_EQ(form.buttonDown(), &button);
             form.keyUp(Key::Space);
         },
         1, "", "", colour},
        {"Space let go at its repeats' onset, then repeating", "",
         [&] {
             form.keyDown(Key::Space);
             form.keyUp(Key::Space);
             repeat(Key::Space, 5);
             form.keyUp(Key::Space);
         },
         1, "", "", colour},
        {"Space repeating on the button after it was let go", "",
         [&] {
             form.keyDown(Key::Space);
             form.keyUp(Key::Space);
             form.clickInto("labeledValue");
             form.tab();
             repeat(Key::Space, 3);
             EXPECT_EQ(form.buttonDown(), nullptr) << "a repeat holds no button";
             form.keyUp(Key::Space);
         },
         1, "", "", &button},
        {"Enter held on the button", "",
         [&] {
             form.keyDown(Key::Enter);
             repeat(Key::Enter, 4);
         },
         1, "", "", colour},
        {"a letter held in a field", "colourField",
         [&] {
             form.typeChar("x");
             repeatChar("x", 3);
         },
         0, "", "xxxx", colour},
        {"Space held in a field", "colourField",
         [&] {
             form.typeChar("x");
             form.keyDown(Key::Space);
             repeat(Key::Space, 2);
         },
         0, "", "x   ", colour},
        {"a letter whose method moved focus on", "fruitField",
         [&] {
             form.typeChar("a");
             repeatChar("a", 3);
             repeat(Key::Backspace, 2);
         },
         0, "a", "", colour},
        {"Tab held goes on round the focus order", "fruitField",
         [&] {
             form.keyDown(Key::Tab);
             repeat(Key::Tab, 2);
         },
         0, "", "", &button},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        presses = 0;
        fruit->setValue("");
        colour->setValue("");
        if (*row.focusFirst) {
            form.clickInto(row.focusFirst);
        } else {
            form.clickInto("labeledValue");
            form.tab();
            ASSERT_EQ(form.focusedObject(), &button);
        }
        row.keys();
        EXPECT_EQ(presses, row.presses);
        EXPECT_EQ(fruit->value(), row.fruit);
        EXPECT_EQ(colour->value(), row.colour);
        EXPECT_EQ(form.focusedObject(), row.focusAfter);
    }

    // Down held in the open list walks it, item after item.
    form.clickInto("fruitField");
    form.key(Key::AltDown);
    ASSERT_EQ(form.openList(), &fruitList());
    form.keyDown(Key::Down);
    repeat(Key::Down, 2);
    EXPECT_EQ(fruitList().selection(), 4);
}

TEST_F(FormTest, ThePointerReachesOnlyTheShownPage) {
    EXPECT_EQ(errorOf([&] { form.mouseDown(over("farField")); }),
              "mouseDown: farField is not on the shown page");
    EXPECT_THAT(errorOf([&] { form.mouseDown(over("nothing")); }),
                HasSubstr("no object is named \"nothing\""));
    form.clickInto("fruitField");
    type("Apple");
    // Five characters have the gaps 0 to 5, so 6 is the first one refused. The failed press leaves
    // the caret at 5, where typing put it.
    EXPECT_EQ(errorOf([&] { form.mouseDown(over("fruitField", 6)); }),
              "mouseDown: fruitField holds 5 characters; 6 is out of range");
    EXPECT_EQ(fruit->caret(), 5);
}

TEST_F(FormTest, CutCopyAndPasteAreTheFocusedFieldsSideOfTheClipboard) {
    EXPECT_EQ(form.selectedText(), "") << "no field has focus";
    // Without focus, reading or cutting gives an empty text, but a paste is an error because its
    // text would have nowhere to go.
    EXPECT_EQ(form.cut(), "");
    EXPECT_EQ(errorOf([&] { form.paste("x"); }), "paste: no field has focus");

    int keyChars = 0;
    form.onKeyChar("fruitField", [&](Form&, KeyEvent&) { ++keyChars; });
    form.clickInto("fruitField");
    form.paste("Cook\tie\nMaguro");
    EXPECT_EQ(fruit->value(), "Cookie") << "a tab is left out, a line break ends the paste";
    EXPECT_EQ(keyChars, 6) << "one keyChar a character";
    EXPECT_EQ(fruitList().selection(), 5) << "the list follows as it does for typing";

    form.key(Key::Home);
    form.key(Key::ShiftRight);
    form.key(Key::ShiftRight);
    form.key(Key::ShiftRight);
    EXPECT_EQ(form.selectedText(), "Coo");
    // The cut leaves the caret at the start, which is why the later paste of "Ma" lands before
    // "kie".
    EXPECT_EQ(form.cut(), "Coo");
    EXPECT_EQ(fruit->value(), "kie");
    EXPECT_EQ(keyChars, 6) << "a cut is no typing";

    // The whole text is checked before the first character is entered; otherwise the valid "Ma" in
    // front of the broken byte would reach the field.
    EXPECT_EQ(errorOf([&] { form.paste("Ma\xC3"); }), "paste: the text is not valid UTF-8");
    EXPECT_EQ(fruit->value(), "kie") << "nothing of a bad paste is typed";
    form.paste("Ma\r\n");
    EXPECT_EQ(fruit->value(), "Makie");
}

TEST_F(FormTest, APasteThatMovesFocusGoesOnInTheFieldThatHasIt) {
    // A keyChar method that sends focus on after the first character, as a user's Tab would.
    form.onKeyChar("fruitField", [](Form& f, KeyEvent& eventInfo) {
        // Running the default first enters the A in fruitField before focus moves. The paste then
        // sends each further character to whichever field has focus, so B and C go to colourField,
        // which has no such method to move it on.
        eventInfo.doDefault();
        f.moveFocus(&f.field("colourField"));
    });
    form.clickInto("fruitField");
    form.paste("ABC");
    EXPECT_EQ(fruit->value(), "A");
    EXPECT_EQ(colour->value(), "BC");
    EXPECT_THAT(view.lines(TraceKind::Focus), ElementsAre("focus fruitField", "focus colourField"));
}

// A paste that arrives while a method runs (a window's Ctrl+V during a long press) waits for
// it, then types its own copy of the text: the caller's is gone by then.
TEST_F(FormTest, APasteThatWaitsForAMethodTypesAfterItFromItsOwnCopy) {
    std::vector<std::string> seen;
    form.onKeyChar("fruitField", [&](Form&, KeyEvent& eventInfo) { seen.push_back(eventInfo.vChar()); });
    form.onPushButton("pressButton", [&](Form& f, Event&) {
        f.paste(std::string("Fig\tu\nlater"));
        seen.push_back("end of the press");
    });
    form.clickInto("fruitField");
    form.click("pressButton");
    EXPECT_EQ(fruit->value(), "Figu");
    EXPECT_THAT(seen, ElementsAre("end of the press", "F", "i", "g", "u"));
}

} // namespace
} // namespace ddl::test
