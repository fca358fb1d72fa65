// Drop-down lists: count, selection and value at every edge, as the examples walk them.

#include "tests/host/form/FormFixture.h"

#include <array>
#include <malloc.h>

namespace ddl::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The same two calls append or replace depending only on where the selection stands: one past the
// last item, setValue adds an item; on an existing item, it overwrites that item.
TEST_F(FormTest, WalkingPastTheLastItemAppends) {
    List& list = fruitList();
    list.setCount(0);
    // 0 is the selection of an empty list, where no item is current, and its value then reads as
    // empty text instead of failing.
    EXPECT_EQ(list.selection(), 0);
    EXPECT_EQ(list.value(), "");
    for (const char* item : {"1: West, 874", "2: East, 12", "3: North, 5"}) {
        // The count is read afresh on each pass because the setValue below raises it: the passes
        // select 1, 2 and 3, each time the slot just past the end.
        list.setSelection(list.count() + 1);
        EXPECT_EQ(list.value(), "") << "one past the last has no text yet";
        list.setValue(item);
    }
    EXPECT_THAT(list.items(), ElementsAre("1: West, 874", "2: East, 12", "3: North, 5"));
    EXPECT_EQ(list.selection(), 3) << "the walk leaves the selection on the last item visited";

    // Item 2 exists by now, so the count stays 3 and both neighbours keep their text.
    list.setSelection(2);
    list.setValue("two");
    EXPECT_THAT(list.items(), ElementsAre("1: West, 874", "two", "3: North, 5"))
        << "a current item is replaced";
}

// Regression guard: an item rewritten longer goes to the end of the list's storage and leaves
// its old bytes behind; those are given back, so a method that grows one item 2,000 times holds
// a few times the item, not the sum of every text it ever had (2 MB here).
TEST_F(FormTest, AnItemRewrittenLongerAgainAndAgainKeepsTheListsMemoryBounded) {
    List& list = fruitList();
    form.onPushButton("pressButton", [](Form& self, Event&) {
        List& own = self.list("fruitList");
        std::string text;
        for (int n = 0; n < 2000; ++n) {
            // One byte longer on each pass, so no new text fits where the last one stood. The
            // texts add up to 1 + 2 + ... + 2000 = 2,001,000 bytes, the 2 MB that must not pile
            // up.
            text += "x";
            // The second item has a neighbour on each side, and both are compared with their
            // original texts afterwards, so giving back old bytes must not disturb items stored
            // around them.
            own.setSelection(2);
            own.setValue(text);
        }
    });
    // The heap in use: chunks handed out and blocks mapped for large allocations.
    auto heap = [] {
        const struct mallinfo2 info = mallinfo2();
        // Both figures are needed: glibc may serve a large request with a mapping of its own,
        // which is counted in hblkhd and not in uordblks.
        return info.uordblks + info.hblkhd;
    };
    // Read after the method is registered, so that the memory of the registration is not counted
    // as the list's growth.
    const std::size_t before = heap();
    form.click("pressButton");
    const std::size_t after = heap();
    EXPECT_EQ(list.items()[1], std::string(2000, 'x'));
    EXPECT_EQ(list.items()[0], foods[0]) << "the other items kept";
    EXPECT_EQ(list.items()[2], foods[2]);
    // The bound of 32,768 bytes is about sixteen times the final item, yet far below the 2 MB sum.
    // Adding to `before` keeps the unsigned comparison right even if the heap shrank; the
    // subtraction in the message is evaluated only on failure, when `after` is the larger.
    EXPECT_LT(after, before + 32 * 1024) << "heap grown by " << (after - before) << " bytes";
}

TEST_F(FormTest, CountEdges) {
    struct Row {
        const char* name;
        std::int64_t selectionBefore;
        std::int64_t newCount;
        std::int64_t countAfter;
        std::int64_t selectionAfter;
        // nullptr means there is no last item to compare, as when the list ends up empty; "" is a
        // real expectation, an item without text.
        const char* lastItem;
    };
    // All rows start from the ten foods. In the last one the selection is 9 and only 5 items
    // remain, so it is brought down to 5, the new last item; in the rows that keep item 4, the
    // selection does not move.
    const std::array<Row, 6> rows{{
        {"zero empties the list", 4, 0, 0, 0, nullptr},
        {"count + 1 adds an empty last item", 4, 11, 11, 4, ""},
        {"a larger count adds empty items", 4, 13, 13, 4, ""},
        {"the same count changes nothing", 4, 10, 10, 4, "Unagi"},
        {"a smaller count drops the tail", 4, 6, 6, 4, "Maguro"},
        {"dropping the current item clamps the selection", 9, 5, 5, 5, "Cookie"},
    }};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        List& list = fruitList();
        // Refilled for every row, since the row before may have cut the list short or lengthened
        // it.
        list.setItems(foods);
        list.setSelection(row.selectionBefore);
        list.setCount(row.newCount);
        EXPECT_EQ(list.count(), row.countAfter);
        EXPECT_EQ(list.selection(), row.selectionAfter);
        if (row.lastItem) {
            EXPECT_EQ(list.items().back(), row.lastItem);
        }
        if (row.newCount > 0) {
            EXPECT_EQ(list.items().front(), "Apple") << "the head stays";
        }
    }
}

TEST_F(FormTest, AListThatGainsItemsFromEmptyHasSelectionOne) {
    List& list = fruitList();
    list.setCount(0);
    // Growing from 0 to 1 must also move the selection from 0 to 1, because 0 stands for "no
    // current item" only while the list is empty.
    list.setCount(1);
    EXPECT_EQ(list.selection(), 1);
    EXPECT_EQ(list.value(), "");

    list.setItems({});
    EXPECT_EQ(list.selection(), 0);
    // The selection is 0 here, so there is no item to replace.
    list.setValue("first");
    EXPECT_EQ(list.selection(), 1) << "setting the value of an empty list appends its first item";
    EXPECT_THAT(list.items(), ElementsAre("first"));

    list.setItems({"a", "b"});
    EXPECT_EQ(list.selection(), 1);
}

// With n items the selection may be 1 to n + 1, and 0 only when n is 0. For the ten items here, 11
// is accepted and 12 is the first number too large.
TEST_F(FormTest, OutOfRangeIsAnErrorNamingTheListAndTheNumber) {
    List& list = fruitList();
    // A selection other than 1 lets the check after the loop tell a list left alone from one that
    // was reset.
    list.setSelection(3);
    struct Row {
        std::function<void()> change;
        const char* expected;
    };
    const std::array<Row, 5> rows{{
        {[&] { list.setSelection(0); }, "list.selection: fruitList has 10 items; 0 is out of range"},
        {[&] { list.setSelection(12); }, "list.selection: fruitList has 10 items; 12 is out of range"},
        {[&] { list.setSelection(-1); }, "list.selection: fruitList has 10 items; -1 is out of range"},
        {[&] { list.setCount(-1); }, "list.count: fruitList: a count of -1 is below 0"},
        {[&] { list.setCount(-100); }, "list.count: fruitList: a count of -100 is below 0"},
    }};
    for (const Row& row : rows)
        EXPECT_EQ(errorOf(row.change), row.expected);
    EXPECT_EQ(list.selection(), 3) << "a refused change leaves the list as it was";
    EXPECT_EQ(list.count(), 10);

    list.setSelection(11);
    EXPECT_EQ(list.selection(), 11) << "one past the last is allowed";
    list.setCount(0);
    list.setSelection(0);
    EXPECT_EQ(list.selection(), 0) << "an empty list takes back the 0 it gives";
    // On an empty list one past the last is 1, so 2 is already too far.
    EXPECT_EQ(errorOf([&] { list.setSelection(2); }),
              "list.selection: fruitList has 0 items; 2 is out of range");
}

TEST_F(FormTest, ErrorsInAMethodAreShownAndTheFormGoesOn) {
    form.onPushButton("pressButton", [](Form& f, Event&) {
        // The error leaves the method at this call, so the message after it is not run and the
        // status line stays empty.
        f.list("fruitList").setSelection(99);
        f.message("not reached");
    });
    form.click("pressButton");
    EXPECT_EQ(
        view.lines(TraceKind::Dialog),
        std::vector<std::string>{"dialog Error: list.selection: fruitList has 10 items; 99 is out of range"});
    EXPECT_EQ(view.boxKinds, std::vector<BoxKind>{BoxKind::Error});
    EXPECT_EQ(form.status(), "");

    // A second press that runs to its end shows that the failed method did not leave the form
    // unable to run others.
    form.onPushButton("pressButton", [](Form& f, Event&) { f.message("pressed"); });
    form.click("pressButton");
    EXPECT_EQ(form.status(), "pressed");
}

TEST_F(FormTest, ChoosingFromTheOpenList) {
    form.dropDown("fruitField");
    EXPECT_EQ(form.focusedField(), fruit) << "the arrow's click moves focus to the field first";
    ASSERT_EQ(form.openList(), &fruitList());
    EXPECT_TRUE(fruitList().isOpen());

    form.pick(4);
    EXPECT_EQ(fruit->value(), "Carrot");
    EXPECT_EQ(fruitList().selection(), 4);
    EXPECT_EQ(form.openList(), nullptr);
    // "Carrot" has six characters, so a caret of 6 stands after the chosen text.
    EXPECT_EQ(fruit->caret(), 6);

    // The list opens on item 4, the one just picked. Down twice and Up once lead 4, 5, 6, 5, and
    // Enter takes item 5, "Cookie".
    form.key(Key::AltDown);
    form.key(Key::Down);
    form.key(Key::Down);
    form.key(Key::Up);
    form.key(Key::Enter);
    EXPECT_EQ(fruit->value(), "Cookie");
    EXPECT_EQ(form.openList(), nullptr);

    form.key(Key::AltDown);
    // Twenty presses are more than the ten items, so the walk must run into the end and stay there
    // instead of wrapping round.
    for (int i = 0; i < 20; ++i)
        form.key(Key::Down);
    EXPECT_EQ(fruitList().selection(), 10) << "Down stops at the last item";
    for (int i = 0; i < 20; ++i)
        form.key(Key::Up);
    EXPECT_EQ(fruitList().selection(), 1) << "Up stops at the first";
    form.key(Key::Escape);
    EXPECT_EQ(form.openList(), nullptr);
    EXPECT_EQ(fruit->value(), "Cookie") << "Escape chooses nothing";
    EXPECT_EQ(fruitList().selection(), 5) << "and puts back the item current when the list opened";

    EXPECT_EQ(errorOf([&] { form.pick(1); }), "pick: no list is open");
    form.dropDown("colourField");
    // A pick must name an existing item, 1 to 3 here. Unlike setSelection, it does not accept one
    // past the last.
    EXPECT_EQ(errorOf([&] { form.pick(4); }), "pick: colourList has 3 items; 4 is out of range");
    EXPECT_EQ(errorOf([&] { form.pick(0); }), "pick: colourList has 3 items; 0 is out of range");
    EXPECT_EQ(form.openList(), &colour->dropDownList()) << "a bad pick leaves the list open";
}

// A chord goes where its key goes: the open list takes its keys with Ctrl as without, Shift on
// Home and End selects in the field, and the desktop's chords on F4 and Space are nobody's.
TEST_F(FormTest, ChordsGoWhereTheirKeyGoes) {
    constexpr Modifiers ctrlShift = Modifiers::Ctrl | Modifiers::Shift;
    struct Row {
        const char* why;
        Key key;
        // What takesKey answers before the key is sent; false means the form leaves the key to
        // others, and sending it anyway must change nothing.
        bool takes;
        std::int64_t selection; // the open list's current item after the key; 0: closed
        // Caret and anchor are gaps between characters: 6 and 6 is the end of "Carrot" with
        // nothing selected, while caret 0 with anchor 6 selects the whole word.
        std::int64_t caret;
        std::int64_t anchor;
    };
    // The list opens on "Carrot" (item 4), the field holding it with the caret at the end.
    const std::array rows{
        Row{"Ctrl+Down browses as Down", Key(KeyCode::Down, Modifiers::Ctrl), true, 5, 6, 6},
        Row{"Shift+PageUp browses as PageUp", Key(KeyCode::PageUp, Modifiers::Shift), true, 1, 6, 6},
        Row{"Ctrl+End goes to the last item", Key::CtrlEnd, true, 10, 6, 6},
        Row{"Ctrl+Shift+Home goes to the first", Key(KeyCode::Home, ctrlShift), true, 1, 6, 6},
        Row{"Shift+Home selects the field's text", Key::ShiftHome, true, 4, 0, 6},
        Row{"Ctrl+Left moves the field's caret by a word", Key(KeyCode::Left, Modifiers::Ctrl), true, 4, 0, 0},
        Row{"Alt+Up closes and puts back", Key::AltUp, true, 0, 6, 6},
        Row{"Shift+Escape closes as Escape", Key(KeyCode::Escape, Modifiers::Shift), true, 0, 6, 6},
        Row{"Ctrl+Enter chooses as Enter", Key(KeyCode::Enter, Modifiers::Ctrl), true, 0, 6, 6},
        Row{"Alt+F4 is the desktop's", Key(KeyCode::F4, Modifiers::Alt), false, 4, 6, 6},
        Row{"Ctrl+Space is the window's", Key(KeyCode::Space, Modifiers::Ctrl), false, 4, 6, 6},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        form.dropDown("fruitField");
        // Picking puts "Carrot" in the field with the caret at its end and closes the list; the
        // second dropDown then opens it on item 4, so every row has the same start.
        form.pick(4);
        form.dropDown("fruitField");
        ASSERT_EQ(form.openList(), &fruitList());
        // Asked before the key is sent, because the key may close the list and so change the
        // answer.
        EXPECT_EQ(form.takesKey(row.key), row.takes);
        form.key(row.key);
        EXPECT_EQ(form.openList() ? fruitList().selection() : 0, row.selection);
        // This holds for every row: browsing moves only the list's selection, and Ctrl+Enter
        // chooses the item the field already holds.
        EXPECT_EQ(fruit->value(), "Carrot");
        EXPECT_EQ(fruit->caret(), row.caret);
        EXPECT_EQ(fruit->selectionAnchor(), row.anchor);
        // Closes the list for the rows whose key left it open, before the next row sets up its own
        // start.
        form.key(Key::Escape);
    }
    // On a button, Enter presses with any modifiers; Alt+Space is not a press.
    int presses = 0;
    form.onPushButton("pressButton", [&](Form&, Event&) { ++presses; });
    // Without a focused object, tabbing starts from the beginning of the focus order, and the
    // fourth tab reaches the button.
    form.moveFocus(nullptr);
    form.tab();
    form.tab();
    form.tab();
    form.tab();
    ASSERT_EQ(form.focusedObject(), &form.button("pressButton"));
    EXPECT_FALSE(form.takesKey(Key(KeyCode::Space, Modifiers::Alt)));
    EXPECT_FALSE(form.takesKey(Key::Left));
    form.key(Key(KeyCode::Enter, Modifiers::Shift));
    form.key(Key(KeyCode::Space, Modifiers::Alt));
    // Two keys were sent and only Shift+Enter counted.
    EXPECT_EQ(presses, 1);
}

// A method that opens another field's list while a move of focus is under way (here, while the
// focused field refuses to be left) opens it without moving focus again.
TEST_F(FormTest, AListOpenedDuringAMoveOfFocusLeavesFocusAlone) {
    // The refusal and the opening happen in the same method, so the list is asked for while the
    // form is still deciding whether focus may leave fruitField.
    form.onCanDepart("fruitField", [](Form& f, MoveEvent& eventInfo) {
        eventInfo.setErrorCode(ErrorCode::CanNotDepart);
        f.field("colourField").action(FieldAction::EditDropDownList);
    });
    form.clickInto("fruitField");
    form.onPushButton("pressButton",
                      [](Form& f, Event&) { f.field("colourField").action(FieldAction::EditDropDownList); });
    // The press asks for colourField's list, which first tries to move focus there; that attempt
    // runs the method above, which asks for the same list again.
    form.click("pressButton");
    EXPECT_EQ(form.focusedField(), fruit);
    EXPECT_EQ(form.openList(), &colour->dropDownList())
        << "a refusal keeps focus, the list opens all the same";
    // Exactly one refusal: had the inner request tried to move focus too, fruitField would have
    // been asked again from within its own method.
    EXPECT_EQ(view.count("refused fruitField"), 1);
    form.key(Key::Down);
    EXPECT_EQ(colour->dropDownList().selection(), 2) << "keys go to the open list";
}

TEST_F(FormTest, OneListIsOpenAtATime) {
    fruit->action(FieldAction::EditDropDownList);
    EXPECT_EQ(form.focusedField(), fruit) << "a list opened for another field takes focus there";
    colour->action(FieldAction::EditDropDownList);
    EXPECT_EQ(form.focusedField(), colour);
    EXPECT_FALSE(fruitList().isOpen());
    EXPECT_TRUE(colour->dropDownList().isOpen());
    // Opening colourList closes fruitList without being told to, and the trace holds no other
    // opening or closing.
    EXPECT_THAT(view.lines(TraceKind::Open), ElementsAre("open fruitList", "open colourList"));
    EXPECT_THAT(view.lines(TraceKind::Close), ElementsAre("close fruitList"));
    EXPECT_THAT(errorOf([&] { labeled->action(FieldAction::EditDropDownList); }),
                HasSubstr("labeledValue has no drop-down list"));

    // Leaving the page closes a list that is dropped down on it.
    ASSERT_TRUE(page2->moveTo());
    EXPECT_EQ(form.openList(), nullptr);
}

} // namespace
} // namespace ddl::test
