// Focus: which objects take it, how it moves, refused departures, and pages.

#include "tests/host/form/FormFixture.h"

namespace ddl::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Refuses to be left while the field holds "stay".
void refuseWhileStay(Form&, MoveEvent& eventInfo) {
    // Setting the error code is how a canDepart method refuses. For any other value the code stays
    // as it was and the departure goes ahead.
    if (eventInfo.self<Field>().value() == "stay")
        eventInfo.setErrorCode(ErrorCode::CanNotDepart);
}

// The page has four stops, so the fifth Tab wraps round to the first. The panel, the texts, the
// lists and the edit region are passed over, and the fields inside the panel are visited as if
// they stood directly on the page.
TEST_F(FormTest, TabVisitsTheFieldsAndButtonsOfTheShownPageInDesignOrder) {
    std::vector<std::string> visited;
    for (int i = 0; i < 5; ++i) {
        form.tab();
        visited.push_back(form.focusedObject()->name());
    }
    EXPECT_THAT(visited,
                ElementsAre("fruitField", "colourField", "labeledValue", "pressButton", "fruitField"));
    visited.clear();
    // Focus is on fruitField at this point, so the first step back wraps to the button. Four steps
    // make a full round and end on fruitField again, which the two focus checks below rely on.
    for (int i = 0; i < 4; ++i) {
        form.backTab();
        visited.push_back(form.focusedObject()->name());
    }
    EXPECT_THAT(visited, ElementsAre("pressButton", "labeledValue", "colourField", "fruitField"));
    EXPECT_TRUE(fruit->hasFocus());
    EXPECT_FALSE(colour->hasFocus());
}

// Tab can reach a button, but a click presses it and leaves focus in the field. The two errors
// show that clickInto and click each refuse an object of the other's type.
TEST_F(FormTest, ButtonsTakeNoFocus) {
    form.clickInto("colourField");
    bool pressed = false;
    form.onPushButton("pressButton", [&](Form&, Event&) { pressed = true; });
    form.click("pressButton");
    EXPECT_TRUE(pressed);
    EXPECT_EQ(form.focusedField(), colour);
    EXPECT_THAT(errorOf([&] { form.clickInto("pressButton"); }), HasSubstr("is a Button, not a Field"));
    EXPECT_THAT(errorOf([&] { form.click("farField"); }), HasSubstr("is a Field, not a Button"));
}

// These objects exist, but on Page2, so the complaint is about the page and not about an unknown
// name. Each text starts with the call that was refused, and no field gains focus from it.
TEST_F(FormTest, InputReachesOnlyTheShownPage) {
    EXPECT_EQ(errorOf([&] { form.clickInto("farField"); }), "clickInto: farField is not on the shown page");
    EXPECT_EQ(errorOf([&] { form.click("#BUTTON9"); }), "click: #BUTTON9 is not on the shown page");
    EXPECT_EQ(errorOf([&] { form.dropDown("farField"); }), "dropDown: farField is not on the shown page");
    EXPECT_EQ(form.focusedField(), nullptr);
}

TEST_F(FormTest, AMoveRunsCanDepartThenDepartThenArrive) {
    // Both fields get methods for all three events, so a stray event would show in the trace.
    // colourField is never left, so its canDepart and depart must not appear.
    for (const char* name : {"fruitField", "colourField"}) {
        form.onCanDepart(name, [](Form&, MoveEvent&) {});
        form.onDepart(name, [](Form&, MoveEvent&) {});
        form.onArrive(name, [](Form&, MoveEvent&) {});
    }
    form.clickInto("fruitField");
    form.clickInto("fruitField");
    form.clickInto("colourField");
    EXPECT_THAT(view.lines(TraceKind::Event),
                ElementsAre("event fruitField.arrive", "event fruitField.canDepart",
                            "event fruitField.depart", "event colourField.arrive"))
        << "clicking into the focused field does nothing";
    EXPECT_THAT(view.lines(TraceKind::Focus), ElementsAre("focus fruitField", "focus colourField"));
}

// The value is set from within depart, while the field is being left, and must survive the move.
// Tab also has to close the list that dropDown opened, since a list stays open only while its
// field is in use.
TEST_F(FormTest, DepartMaySetTheValueAndTheLeftFieldsListCloses) {
    form.onDepart("fruitField", [](Form&, MoveEvent& eventInfo) {
        EXPECT_TRUE(eventInfo.self<Field>().hasFocus()) << "focus is still there while depart runs";
        eventInfo.self<Field>().setValue("Mirugai");
    });
    form.dropDown("fruitField");
    ASSERT_TRUE(fruitList().isOpen());
    form.tab();
    EXPECT_EQ(fruit->value(), "Mirugai");
    EXPECT_FALSE(fruitList().isOpen());
    EXPECT_EQ(form.focusedField(), colour);
}

TEST_F(FormTest, ARefusedDepartureKeepsFocusAndThePage) {
    // The refusal depends on the value at the moment of leaving, so the same method first blocks
    // every way out and later lets the move through.
    form.onCanDepart("fruitField", refuseWhileStay);
    bool departed = false;
    form.onDepart("fruitField", [&](Form&, MoveEvent&) { departed = true; });
    form.clickInto("fruitField");
    type("stay");

    form.clickInto("colourField");
    form.tab();
    form.dropDown("colourField");
    EXPECT_FALSE(page2->moveTo());
    EXPECT_EQ(form.focusedField(), fruit);
    EXPECT_EQ(&form.shownPage(), page1);
    EXPECT_TRUE(page1->visible());
    EXPECT_FALSE(departed) << "depart runs only when the departure goes ahead";
    EXPECT_EQ(form.openList(), nullptr) << "a refused move opens no other list";
    // Four ways of leaving were tried: a click, Tab, the arrow of another field and a change of
    // page. Each asks canDepart once and is refused once.
    EXPECT_EQ(view.count("refused fruitField"), 4);
    EXPECT_EQ(view.lines(TraceKind::Page), std::vector<std::string>{});

    // Backspace turns "stay" into "sta", which the method no longer refuses, so the page change
    // that failed above now succeeds.
    form.key(Key::Backspace);
    EXPECT_TRUE(page2->moveTo());
    EXPECT_TRUE(departed);
    EXPECT_EQ(&form.shownPage(), page2);
    EXPECT_FALSE(page1->visible());
    EXPECT_TRUE(page2->visible());
    EXPECT_EQ(form.focusedField(), nullptr) << "a page is shown with no field focused";
    // The trace line for losing focus altogether is "focus" with no name after it.
    EXPECT_EQ(view.lines(TraceKind::Focus).back(), "focus");
    EXPECT_THAT(view.lines(TraceKind::Page), ElementsAre("page Page2"));
    // With nothing focused, Tab goes to the first stop of the shown page, here the field and not
    // the button after it.
    form.tab();
    EXPECT_EQ(form.focusedField(), farField);
}

TEST_F(FormTest, AnArrivalThatRunsItsDefaultFirstFindsFocusThere) {
    bool focusedDuringArrive = false;
    form.onArrive("colourField", [&](Form&, MoveEvent& eventInfo) {
        // Running the default now gives the field focus while the method is still going. Without
        // this call hasFocus() would be false here, and the list would be asked to open before the
        // arrival is complete.
        eventInfo.doDefault();
        focusedDuringArrive = eventInfo.self<Field>().hasFocus();
        eventInfo.self<Field>().action(FieldAction::EditDropDownList);
    });
    form.clickInto("fruitField");
    form.tab();
    EXPECT_TRUE(focusedDuringArrive);
    EXPECT_EQ(form.focusedField(), colour);
    EXPECT_EQ(form.openList(), &colour->dropDownList());

    // The list stays open until focus leaves; each arrival opens it again.
    form.typeChar("B");
    EXPECT_EQ(form.openList(), &colour->dropDownList());
    form.backTab();
    EXPECT_EQ(form.openList(), nullptr);
    form.dropDown("colourField");
    // Tab caused the first opening and the arrival brought about by dropDown the second. The
    // arrow's own request adds none, or the count would be 3.
    EXPECT_EQ(view.count("open colourList"), 2) << "the arrow finds the list already open";
}

TEST_F(FormTest, AnArrivalWithoutDefaultLeavesNoFieldFocused) {
    form.onArrive("colourField", [](Form&, MoveEvent& eventInfo) {
        EXPECT_FALSE(eventInfo.self<Field>().hasFocus()) << "the default arrival follows the method";
        eventInfo.disableDefault();
    });
    form.clickInto("fruitField");
    // fruitField has already been left when colourField suppresses its arrival, and focus does not
    // go back to it. The result is a form with no focused field.
    form.clickInto("colourField");
    EXPECT_EQ(form.focusedField(), nullptr);
}

} // namespace
} // namespace ddl::test
