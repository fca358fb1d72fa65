// Page 3, "Drop-Down Lists: ValChecks", as a user meets it: leaving Examples 11 and 12 in
// every way, and pressing "Check Test Value" and "Add Value" after typing into their fields.

#include "tests/examples/PageUser.h"
#include "tests/support/StoredItems.h"

#include "host/text/Text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <tuple>
#include <vector>

namespace ddl::test {
namespace {

// The ways a user leaves a field on page 3.
enum class Leave { ClickElsewhere, Tab, PageButton };

// Serves both as part of the generated test names and as the trace text in loops, so the results
// must stay letters, digits or underscores.
std::string leaveName(Leave leave) {
    switch (leave) {
    case Leave::ClickElsewhere:
        return "ClickElsewhere";
    case Leave::Tab:
        return "Tab";
    case Leave::PageButton:
        return "PageButton";
    }
    return "";
}

// Makes one attempt to leave and reports nothing about its outcome: a refused attempt keeps focus
// where it was, so the caller has to check what happened.
void leaveBy(Form& form, Leave leave) {
    switch (leave) {
    case Leave::ClickElsewhere:
        // Field 13 is on the same page, so this attempt moves focus without changing the page.
        form.clickInto("checkDropDownField13");
        return;
    case Leave::Tab:
        form.tab();
        return;
    case Leave::PageButton:
        // This button leads back to page 2, so here the departure from the field and the change of
        // page succeed or fail together.
        form.click("#BUTTON86");
        return;
    }
}

// After a departure that went ahead, focus is elsewhere; a page button shows page 2.
void expectLeft(PageUser& user, std::string_view field, Leave leave) {
    EXPECT_NE(user.form().focusedField(), &user.field(field));
    // Counts from the last clear of the view, so a caller must clear it after typing and before
    // leaving.
    EXPECT_EQ(user.view.count("refused " + std::string(field)), 0);
    EXPECT_EQ(user.form().shownPage().name(), leave == Leave::PageButton ? "Page2_Uses" : "Page3_ValChecks");
}

// ---- Example 11: fill-in of partial values on departure --------------------------------

struct FillInCase {
    const char* name;
    const char* typed;
    const char* valueAfter;
    std::int64_t selectionAfter; // 0: as it was before leaving
};

// The item must begin with the typed text, not the other way round: "apple pie" is not filled in
// from "Apple". Where several items fit, the first wins, so "c" gives Cantalope, 3. Without a
// match the text stays and the current item ends on the last one, 10. An empty field is left
// without moving the current item.
const std::array kFillInCases = {
    // The first item as the answer: a search that began at the second item missed it.
    FillInCase{"ap", "ap", "Apple", 1},
    FillInCase{"mir", "mir", "Mirugai", 7},
    FillInCase{"mirugai_m", "mirugai m", "Mirugai maki", 8},
    FillInCase{"carrot", "carrot", "Carrot", 4},
    FillInCase{"c", "c", "Cantalope", 3},
    FillInCase{"co", "co", "Cookie", 5},
    FillInCase{"kiwi", "kiwi", "kiwi", 10},
    FillInCase{"apple_pie", "apple pie", "apple pie", 10},
    FillInCase{"empty", "", "", 0},
};

// Each pair of a typed text and a way of leaving is a test of its own with a new page, so the nine
// rows and three ways make 27 tests.
class FillInOnDepart : public ::testing::TestWithParam<std::tuple<FillInCase, Leave>> {
protected:
    PageUser user{ShownPage::ValChecks};
};

TEST_P(FillInOnDepart, LeavingFillsInTheFirstItemThatBeginsWithTheTextAndIsNeverRefused) {
    const auto& [fillIn, leave] = GetParam();
    List& list = user.list("checkDropDownList11");
    user.typeInto("checkDropDownField11", fillIn.typed);
    // Taken after typing and before leaving, so the row for the empty field checks the departure
    // alone and not what clicking or typing may have done to the list.
    const std::int64_t selectionBefore = list.selection();
    user.view.clear();

    leaveBy(user.form(), leave);

    EXPECT_EQ(user.field("checkDropDownField11").value(), fillIn.valueAfter);
    // 0 can stand for "unchanged" in the table because the stored items are numbered from 1.
    EXPECT_EQ(list.selection(), fillIn.selectionAfter == 0 ? selectionBefore : fillIn.selectionAfter);
    EXPECT_EQ(list.items(), storedItems(list.name()));
    expectLeft(user, "checkDropDownField11", leave);
    EXPECT_TRUE(user.boxes().empty());
}

INSTANTIATE_TEST_SUITE_P(Table, FillInOnDepart,
                         ::testing::Combine(::testing::ValuesIn(kFillInCases),
                                            ::testing::Values(Leave::ClickElsewhere, Leave::Tab,
                                                              Leave::PageButton)),
                         [](const auto& row) {
                             // Joins row and way, as in "mir_Tab", which keeps the names unique
                             // across all pairs.
                             return std::string(std::get<0>(row.param).name) + "_" +
                                    leaveName(std::get<1>(row.param));
                         });

// ---- Example 12: validity check on departure -------------------------------------------

struct ValCheckCase {
    const char* name;
    const char* typed;
    std::int64_t picked; // an item chosen from the list after typing; 0: none
    const char* boxText; // nullptr: the departure goes ahead without a box
};

// The whole item has to match, apart from letter case: "Car" is refused although Carrot begins
// with it, and is not completed as it would be in Example 11. An empty field may always be left.
const std::array kValCheckCases = {
    ValCheckCase{"Kiwi", "Kiwi", 0, "Kiwi not on the list"},
    ValCheckCase{"CarIsNotCompleted", "Car", 0, "Car not on the list"},
    ValCheckCase{"CarrotChosenFromTheList", "", 4, nullptr},
    ValCheckCase{"CarrotTypedInOtherLetterCase", "carrot", 0, nullptr},
    ValCheckCase{"Empty", "", 0, nullptr},
};

class ValCheckOnDepart : public ::testing::TestWithParam<std::tuple<ValCheckCase, Leave>> {
protected:
    PageUser user{ShownPage::ValChecks};
};

// Covers both outcomes. The rows without a box text return early after the checks for a departure
// that went ahead; the others go on to the refusal.
TEST_P(ValCheckOnDepart, AValueOffTheListIsRefusedWithTheListOpenAndOneBox) {
    const auto& [check, leave] = GetParam();
    Field& field = user.field("checkDropDownField12");
    user.typeInto("checkDropDownField12", check.typed);
    // The list is opened first because pick() chooses from the open list. The row that uses this
    // types nothing, so its value comes from the pick alone.
    if (check.picked != 0) {
        user.form().dropDown("checkDropDownField12");
        user.form().pick(check.picked);
    }
    // The check may judge the value but not change it, whether it lets the user go or not:
    // "carrot" also stays in small letters.
    const std::string valueBefore = field.value();
    user.view.clear();

    leaveBy(user.form(), leave);

    EXPECT_EQ(field.value(), valueBefore);
    if (!check.boxText) {
        expectLeft(user, "checkDropDownField12", leave);
        EXPECT_TRUE(user.boxes().empty());
        return;
    }
    EXPECT_EQ(user.form().focusedField(), &field);
    // Holds for the page button too: a refused departure from the field also stops the change of
    // page.
    EXPECT_EQ(user.form().shownPage().name(), "Page3_ValChecks");
    const std::string box = "dialog Cannot depart: " + std::string(check.boxText);
    // Comparing all the dialog lines with a list of one proves the text and also that no second
    // box followed.
    EXPECT_EQ(user.view.lines(TraceKind::Dialog), Lines{box});
    EXPECT_EQ(user.view.count("refused checkDropDownField12"), 1);
    // The list drops down before the box is shown.
    const Lines shown = user.view.lines();
    const auto opened = std::find(shown.begin(), shown.end(), "open checkDropDownList12");
    ASSERT_NE(opened, shown.end());
    // A missing box would make the second search return end(), and the comparison would still
    // hold. The check of the dialog lines above is what shows that the box is there.
    EXPECT_LT(opened, std::find(shown.begin(), shown.end(), box));
    EXPECT_TRUE(user.list("checkDropDownList12").isOpen());
}

INSTANTIATE_TEST_SUITE_P(Cases, ValCheckOnDepart,
                         ::testing::Combine(::testing::ValuesIn(kValCheckCases),
                                            ::testing::Values(Leave::ClickElsewhere, Leave::Tab,
                                                              Leave::PageButton)),
                         [](const auto& row) {
                             return std::string(std::get<0>(row.param).name) + "_" +
                                    leaveName(std::get<1>(row.param));
                         });

// Tab comes first and last, with the other two ways between, so a refusal that is remembered
// instead of checked anew would show up as a missing box or a departure that goes ahead.
TEST(ValCheckOnDepartAttempts, EveryAttemptIsCheckedAgainWithOneBoxUntilTheValueIsMended) {
    PageUser user(ShownPage::ValChecks);
    Field& field = user.field("checkDropDownField12");
    user.typeInto("checkDropDownField12", "Kiwi");

    for (Leave leave : {Leave::Tab, Leave::PageButton, Leave::ClickElsewhere, Leave::Tab}) {
        SCOPED_TRACE(leaveName(leave));
        // Cleared in each round, so the demand is one box and one refusal per attempt and not a
        // growing total.
        user.view.clear();
        leaveBy(user.form(), leave);
        EXPECT_EQ(user.form().focusedField(), &field);
        EXPECT_EQ(user.view.lines(TraceKind::Dialog), Lines{"dialog Cannot depart: Kiwi not on the list"});
        EXPECT_EQ(user.view.count("refused checkDropDownField12"), 1);
        EXPECT_EQ(user.form().shownPage().name(), "Page3_ValChecks");
    }

    // Choosing an item mends the value; the next attempt goes ahead without a box.
    if (!user.list("checkDropDownList12").isOpen())
        user.form().dropDown("checkDropDownField12");
    // Item 4 is Carrot. The list must be open for the pick, and the lines before open it if the
    // last refusal did not leave it so.
    user.form().pick(4);
    ASSERT_EQ(field.value(), "Carrot");
    user.view.clear();
    user.form().tab();
    EXPECT_NE(user.form().focusedField(), &field);
    EXPECT_TRUE(user.boxes().empty());
}

// What the refusing method found stands: browsed with Down and refused again, the list keeps
// the item browsed to, and Escape puts back that item, not the one of the first refusal.
TEST(ValCheckOnDepartAttempts, EscapeAfterASecondRefusalKeepsTheItemBrowsedTo) {
    PageUser user(ShownPage::ValChecks);
    Field& field = user.field("checkDropDownField12");
    List& list = user.list("checkDropDownList12");
    user.typeInto("checkDropDownField12", "Kiwi");
    user.form().tab();
    ASSERT_TRUE(list.isOpen());
    // The first refusal leaves item 1 current, which is the base for what follows: two presses of
    // Down lead to 3.
    ASSERT_EQ(list.selection(), 1);
    user.form().key(Key::Down);
    user.form().key(Key::Down);
    user.form().tab();
    EXPECT_EQ(user.form().focusedField(), &field) << "refused again";
    ASSERT_TRUE(list.isOpen());
    EXPECT_EQ(list.selection(), 3);
    user.form().key(Key::Escape);
    EXPECT_FALSE(list.isOpen());
    EXPECT_EQ(list.selection(), 3);
    // Browsing with the arrow keys moves the current item only; the refused text stays in the
    // field for the user to mend.
    EXPECT_EQ(field.value(), "Kiwi");
}

// Two Backspaces take back the two typed characters. The empty value alone decides that the page
// button works, whatever item typing and deleting left current.
TEST(ValCheckOnDepartAttempts, AnEmptiedFieldMayLeaveWhateverTheSelection) {
    PageUser user(ShownPage::ValChecks);
    Field& field = user.field("checkDropDownField12");
    user.typeInto("checkDropDownField12", "Mi");
    user.form().key(Key::Backspace);
    user.form().key(Key::Backspace);
    // Fatal, since the departure below would say nothing about an empty field if some text were
    // left.
    ASSERT_EQ(field.value(), "");
    user.view.clear();
    user.form().click("#BUTTON86");
    EXPECT_EQ(user.form().shownPage().name(), "Page2_Uses");
    EXPECT_TRUE(user.boxes().empty());
}

// ---- Example 13: membership test -------------------------------------------------------

struct MembershipCase {
    const char* name;
    const char* testValue;
    const char* box; // the line of the box shown
    std::int64_t selectionAfter;
};

// The test looks for a whole item: "Mirugai" stops at 7 although item 8 begins with it too, and
// "Mirugai mak" is not found at all. Every "No" leaves the last item, 10, current. For an empty
// test value the box text has two blanks in a row, because nothing stands between them.
const std::array kMembershipCases = {
    MembershipCase{"Carrot", "Carrot", "dialog Yes: Carrot is in the list", 4},
    // Our comparison ignores letter case.
    MembershipCase{"carrot", "carrot", "dialog Yes: carrot is in the list", 4},
    MembershipCase{"Mirugai", "Mirugai", "dialog Yes: Mirugai is in the list", 7},
    MembershipCase{"MirugaiMakIsOnlyABeginning", "Mirugai mak", "dialog No: Mirugai mak is not in the list",
                   10},
    MembershipCase{"FigIsNotOnThisList", "Fig", "dialog No: Fig is not in the list", 10},
    MembershipCase{"Empty", "", "dialog No:  is not in the list", 10},
};

class MembershipTest : public ::testing::TestWithParam<MembershipCase> {
protected:
    PageUser user{ShownPage::ValChecks};
};

// The second press starts with the current item where the first one left it, at 4 for "Carrot". It
// must find 4 again, so the search may not simply go on from the current item.
TEST_P(MembershipTest, OneBoxPerPressSaysWhetherTheTestValueIsAnItem) {
    const MembershipCase& membership = GetParam();
    List& list = user.list("checkDropDownList13");
    user.typeInto("checkTestValue13", membership.testValue);
    // The box quotes the test value, so the field has to hold exactly what was typed before the
    // wording can be judged.
    ASSERT_EQ(user.field("checkTestValue13").value(), membership.testValue);

    for (int press = 1; press <= 2; ++press) {
        SCOPED_TRACE("press " + std::to_string(press));
        user.view.clear();
        user.form().click("#BUTTON54");
        EXPECT_EQ(user.view.lines(TraceKind::Dialog), Lines{membership.box});
        EXPECT_EQ(list.selection(), membership.selectionAfter);
        // The answer comes in the box alone; the list stays closed, unlike in Example 14, where
        // the press drops it down.
        EXPECT_EQ(user.view.count("open checkDropDownList13"), 0);
        EXPECT_EQ(list.items(), storedItems(list.name()));
        EXPECT_EQ(user.field("checkTestValue13").value(), membership.testValue);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, MembershipTest, ::testing::ValuesIn(kMembershipCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(MembershipTestEmptyList, NoItemIsTriedAndTheAnswerIsNo) {
    PageUser user(ShownPage::ValChecks);
    List& list = user.list("checkDropDownList13");
    list.setCount(0);
    user.typeInto("checkTestValue13", "Carrot");
    user.view.clear();
    user.form().click("#BUTTON54");
    EXPECT_EQ(user.view.lines(TraceKind::Dialog), Lines{"dialog No: Carrot is not in the list"});
    // With no items there is no last item to end on, so the selection reads 0 and not 10.
    EXPECT_EQ(list.selection(), 0);
}

// ---- Example 14: ordered insertion -----------------------------------------------------

struct InsertionCase {
    // One row gives the text, the number of presses and the complete list expected after the last
    // press, not after each one.
    const char* name;
    const char* addValue;
    int presses;
    bool emptyListFirst;
    std::vector<std::string> itemsAfter;
    std::int64_t selectionAfter;
};

// The new text goes before the first item that is greater, and so after any equal ones. Banana
// lands between Bagle, 2, and Cantalope, at 3, and a second Banana at 4. Carrot follows the stored
// Carrot at 4 and becomes 5. With nothing greater, Zucchini is put after the eleven stored items
// as number 12.
const std::array kInsertionCases = {
    InsertionCase{"Banana",
                  "Banana",
                  1,
                  false,
                  {"Apple", "Bagle", "Banana", "Cantalope", "Carrot", "Cookie", "Fig", "Maguro", "Mirugai",
                   "Mirugai maki", "Tzatziki", "Unagi"},
                  3},
    InsertionCase{"ZucchiniBecomesTheLast",
                  "Zucchini",
                  1,
                  false,
                  {"Apple", "Bagle", "Cantalope", "Carrot", "Cookie", "Fig", "Maguro", "Mirugai",
                   "Mirugai maki", "Tzatziki", "Unagi", "Zucchini"},
                  12},
    InsertionCase{"EmptyBecomesTheFirst",
                  "",
                  1,
                  false,
                  {"", "Apple", "Bagle", "Cantalope", "Carrot", "Cookie", "Fig", "Maguro", "Mirugai",
                   "Mirugai maki", "Tzatziki", "Unagi"},
                  1},
    InsertionCase{"Aardvark",
                  "Aardvark",
                  1,
                  false,
                  {"Aardvark", "Apple", "Bagle", "Cantalope", "Carrot", "Cookie", "Fig", "Maguro", "Mirugai",
                   "Mirugai maki", "Tzatziki", "Unagi"},
                  1},
    InsertionCase{"CarrotLandsAfterTheEqualItem",
                  "Carrot",
                  1,
                  false,
                  {"Apple", "Bagle", "Cantalope", "Carrot", "Carrot", "Cookie", "Fig", "Maguro", "Mirugai",
                   "Mirugai maki", "Tzatziki", "Unagi"},
                  5},
    InsertionCase{"BananaTwice",
                  "Banana",
                  2,
                  false,
                  {"Apple", "Bagle", "Banana", "Banana", "Cantalope", "Carrot", "Cookie", "Fig", "Maguro",
                   "Mirugai", "Mirugai maki", "Tzatziki", "Unagi"},
                  4},
    InsertionCase{"EmptiedListTakesTheTextAsItsOnlyItem", "Kiwi", 1, true, {"Kiwi"}, 1},
    // Our ordering ignores letter case.
    InsertionCase{"LowerCaseBanana",
                  "banana",
                  1,
                  false,
                  {"Apple", "Bagle", "banana", "Cantalope", "Carrot", "Cookie", "Fig", "Maguro", "Mirugai",
                   "Mirugai maki", "Tzatziki", "Unagi"},
                  3},
};

// Passes if no item is less than the one before it, so equal neighbours such as two Carrots are in
// order. It needs compareText and its disregard of letter case: in plain byte order "banana" would
// come after every capital letter and the list would count as unsorted.
bool ascending(const std::vector<std::string>& items) {
    return std::is_sorted(items.begin(), items.end(),
                          [](const std::string& a, const std::string& b) { return compareText(a, b) < 0; });
}

class OrderedInsertion : public ::testing::TestWithParam<InsertionCase> {
protected:
    PageUser user{ShownPage::ValChecks};
};

TEST_P(OrderedInsertion, EachPressPutsTheAddValueAtItsPlaceInAscendingOrder) {
    const InsertionCase& insertion = GetParam();
    List& list = user.list("checkDropDownList14");
    // The expected lists are written out in full, so they hold only if the list starts with the
    // stored items.
    ASSERT_EQ(list.items(), storedItems(list.name()));
    if (insertion.emptyListFirst)
        list.setCount(0);
    user.typeInto("checkAddValue14", insertion.addValue);

    for (int press = 1; press <= insertion.presses; ++press) {
        SCOPED_TRACE("press " + std::to_string(press));
        // Read anew for each press, so every press has to add exactly one item, also when the same
        // text is already there.
        const std::int64_t countBefore = list.count();
        user.view.clear();
        user.form().click("#BUTTON62");
        EXPECT_EQ(list.count(), countBefore + 1);
        // Checked after every press, while the full list of expected items is compared only once
        // at the end.
        EXPECT_TRUE(ascending(list.items().toVector()));
        // The list drops down; on a later press it is open already.
        if (press == 1) {
            EXPECT_EQ(user.view.count("open checkDropDownList14"), 1);
        }
        EXPECT_TRUE(list.isOpen());
        EXPECT_TRUE(user.boxes().empty());
    }
    EXPECT_EQ(list.items(), insertion.itemsAfter);
    EXPECT_EQ(list.selection(), insertion.selectionAfter);
    // The new item is the current one: the list's value is the text just added, also when an equal
    // item stands before it.
    EXPECT_EQ(list.value(), insertion.addValue);
    // The text stays in its field, which is what lets a second press add it again without typing.
    EXPECT_EQ(user.field("checkAddValue14").value(), insertion.addValue);
}

INSTANTIATE_TEST_SUITE_P(Cases, OrderedInsertion, ::testing::ValuesIn(kInsertionCases),
                         [](const auto& row) { return std::string(row.param.name); });

// Regression: the position is a SmallInt, so on a list longer than 32,767 items it would wrap
// round. The press is refused with a host error before the list is touched.
TEST(OrderedInsertionSmallIntPointer, AListLongerThanASmallIntReachesIsLeftAsItWas) {
    PageUser user(ShownPage::ValChecks);
    List& list = user.list("checkDropDownList14");
    list.setItems(numberedItems(40000));
    // A copy of the items taken before the press, so that all 40,000 can be compared afterwards.
    const std::vector<std::string> before = list.items().toVector();
    // The place of this text would be 20001, right after "Item 20000" and well within a SmallInt.
    // The press must be refused all the same, because the length of the list decides and not where
    // the text belongs.
    user.typeInto("checkAddValue14", "Item 20000a");
    user.view.clear();

    user.form().click("#BUTTON62");

    ASSERT_EQ(user.boxes().size(), 1u);
    EXPECT_EQ(user.boxes()[0].name, "Error");
    // Asks for the type's name in the message, so that some other host error does not pass for the
    // expected one.
    EXPECT_NE(user.boxes()[0].detail.find("SmallInt"), std::string::npos) << user.boxes()[0].detail;
    EXPECT_EQ(list.items(), before);
}

// Tests both sides of the limit in one run: 32,767 items still take another, and the resulting
// 32,768 do not.
TEST(OrderedInsertionSmallIntPointer, TheLongestListASmallIntReachesStillTakesOneMoreItem) {
    PageUser user(ShownPage::ValChecks);
    List& list = user.list("checkDropDownList14");
    list.setItems(numberedItems(32767));
    // Sorts after "Item 32767", so it goes to the very end, the highest place possible on this
    // list: 32768, one beyond what a SmallInt holds.
    user.typeInto("checkAddValue14", "Item 99999");

    user.form().click("#BUTTON62");
    ASSERT_TRUE(user.boxes().empty());
    EXPECT_EQ(list.count(), 32768);
    EXPECT_EQ(list.selection(), 32768);
    EXPECT_EQ(list.value(), "Item 99999");

    // Now one item too long: the next press is refused and changes nothing.
    const std::vector<std::string> before = list.items().toVector();
    user.form().click("#BUTTON62");
    // The view has not been cleared since the first press, which was shown to give no box, so this
    // single box belongs to the second press.
    ASSERT_EQ(user.boxes().size(), 1u);
    EXPECT_EQ(user.boxes()[0].name, "Error");
    EXPECT_EQ(list.items(), before);
}

} // namespace
} // namespace ddl::test
