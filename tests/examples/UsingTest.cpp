// Page 2, "Drop-Down Lists: Using", as a user meets it: arrivals in Example 7, typing into
// Examples 8 to 10, what each field, list and the status line show after every key.

#include "tests/examples/PageUser.h"
#include "tests/support/StoredItems.h"

#include "host/text/Text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

namespace ddl::test {
namespace {

// ---- Example 7: drop-down on arrival ---------------------------------------------------

enum class Arrival { Click, Tab, BackTab };

// Each way of arriving runs as its own test with its own PageUser, so no open list or focus
// carries over from one way to the next. arrive() both starts the move and clears the view, which
// is what lets the test count the events of the arrival alone.
class DropDownOnArrival : public ::testing::TestWithParam<Arrival> {
protected:
    // Brings focus to useDropDownField7 the chosen way, starting from another field.
    void arrive() {
        Form& form = user.form();
        Field& target = user.field("useDropDownField7");
        switch (GetParam()) {
        case Arrival::Click:
            form.clickInto("useDropDownField10");
            // Clearing between the two clicks drops what the click into field 10 wrote down, so
            // the view afterwards holds only the effects of arriving in field 7.
            user.view.clear();
            form.clickInto("useDropDownField7");
            return;
        case Arrival::Tab:
        case Arrival::BackTab:
            // The field next to it in the tab order is the host's; walk there one key at a time.
            form.clickInto(GetParam() == Arrival::Tab ? "useDropDownField10" : "useDropDownField8");
            // The walk is bounded, so a tab order that does not reach field 7 within eight keys
            // ends in a failure instead of an endless loop.
            for (int step = 0; step < 8; ++step) {
                // Cleared before every key, not once before the loop: when the walk stops, the
                // view holds just the key that brought focus to field 7, however many fields were
                // passed on the way.
                user.view.clear();
                GetParam() == Arrival::Tab ? form.tab() : form.backTab();
                if (form.focusedField() == &target)
                    return;
            }
            // FAIL() returns from arrive() only, not from the test that called it. The ASSERT_EQ
            // on the focused field right after the call is what ends the test.
            FAIL() << "focus never came to useDropDownField7";
        }
    }

    PageUser user{ShownPage::Using};
};

// The list is still open from the round before when arrive() starts again, and arrive() first
// clicks into another field. Rounds 2 and 3 therefore also need the list to have closed in
// between, or no new "open" line would be written.
TEST_P(DropDownOnArrival, EveryArrivalOpensTheListAfterTheArrivalAndChangesNothingElse) {
    List& list = user.list("useDropDownList7");
    Field& field = user.field("useDropDownField7");
    // Selection and status are taken once, before the first arrival. All three rounds are compared
    // with that state, so a small change in each round could not go unnoticed.
    const std::int64_t selectionBefore = list.selection();
    const std::string statusBefore = user.form().status();

    for (int arrival = 1; arrival <= 3; ++arrival) {
        SCOPED_TRACE("arrival " + std::to_string(arrival));
        arrive();
        ASSERT_EQ(user.form().focusedField(), &field);
        EXPECT_TRUE(list.isOpen());
        EXPECT_EQ(user.form().openList(), &list);
        // Exactly one is a fair demand because arrive() clears the view just before the key or
        // click that moves focus.
        EXPECT_EQ(user.view.count("open useDropDownList7"), 1);
        EXPECT_EQ(field.value(), "");
        EXPECT_EQ(list.items(), storedItems(list.name()));
        EXPECT_EQ(list.selection(), selectionBefore);
        EXPECT_EQ(user.form().status(), statusBefore);
        EXPECT_TRUE(user.boxes().empty());
    }
}

// The lambda supplies the last part of each test's name. GoogleTest accepts only letters, digits
// and underscores there, so the names are spelled out as plain words.
INSTANTIATE_TEST_SUITE_P(Ways, DropDownOnArrival,
                         ::testing::Values(Arrival::Click, Arrival::Tab, Arrival::BackTab),
                         [](const auto& row) {
                             switch (row.param) {
                             case Arrival::Click:
                                 return "Click";
                             case Arrival::Tab:
                                 return "Tab";
                             case Arrival::BackTab:
                                 return "ShiftTab";
                             }
                             // The enum's three values return above; this line gives the path
                             // after the switch a value of the same type, const char*, from which
                             // the lambda's return type is deduced.
                             return "";
                         });

// Follows one list through open, closed and open again with explicit checks after each click,
// where the arrival test above sees the closing only indirectly.
TEST(DropDownOnArrivalLeaving, LeavingTheFieldClosesTheListAndTheNextArrivalOpensItAgain) {
    PageUser user(ShownPage::Using);
    List& list = user.list("useDropDownList7");
    user.form().clickInto("useDropDownField7");
    ASSERT_TRUE(list.isOpen());
    user.form().clickInto("useDropDownField8");
    EXPECT_FALSE(list.isOpen());
    user.form().clickInto("useDropDownField7");
    EXPECT_TRUE(list.isOpen());
}

// ---- Example 8: disable type-in --------------------------------------------------------

TEST(DisableTypeIn, NoTypedCharacterEverEntersTheField) {
    PageUser user(ShownPage::Using);
    Field& field = user.field("useDropDownField8");
    List& list = user.list("useDropDownList8");
    const std::int64_t selectionBefore = list.selection();
    user.form().clickInto("useDropDownField8");

    // Each string is typed key by key and checked once at its end. The samples cover small and
    // capital letters, a whole item's text, a digit, punctuation and a lone blank.
    for (const char* typed : {"a", "Apple", "C", "x 1!", " "}) {
        SCOPED_TRACE(typed);
        user.typeKeys(typed);
        EXPECT_EQ(field.value(), "");
        EXPECT_EQ(list.selection(), selectionBefore);
        EXPECT_EQ(list.items(), storedItems(list.name()));
    }
    // The view is not cleared in this test, so the zero covers all twelve characters typed in the
    // loop.
    EXPECT_EQ(user.view.count("post useDropDownField8 DataRefresh"), 0);
}

// Blocking the keyboard must not block the list: pick(4) sets "Carrot", and the five keys of
// "Apple" afterwards neither replace nor extend it.
TEST(DisableTypeIn, ChoosingFromTheListStillSetsTheValueAndTypingThenLeavesIt) {
    PageUser user(ShownPage::Using);
    Field& field = user.field("useDropDownField8");
    user.form().clickInto("useDropDownField8");
    user.form().dropDown("useDropDownField8");
    user.form().pick(4);
    EXPECT_EQ(field.value(), "Carrot");
    EXPECT_EQ(user.list("useDropDownList8").selection(), 4);

    user.typeKeys("Apple");
    EXPECT_EQ(field.value(), "Carrot");
}

// ---- Example 9: browser picks ----------------------------------------------------------

struct PickStep {
    const char* key;
    const char* value; // the field's value afterwards
    // Item numbers count from 1; 0 is what an emptied list reports.
    std::int64_t selection;
    bool picked; // a pick posts one DataRefresh
};

// One row of the table. The test applies the members in the order empty the list, type the setup
// keys, move the current item, type the steps.
struct PickCase {
    const char* name;
    std::vector<PickStep> setupKeys;               // typed first, checked like the steps
    std::optional<std::int64_t> currentItemBefore; // set after the setup, keeping the value
    bool emptyList;
    std::vector<PickStep> steps;
};

// The search goes on from the item shown and wraps round: C gives 3, 4, 5 and then 3 again. A key
// without a match keeps the value; the current item stays at 4 while "Carrot" is shown, but ends
// on 10 when the field is empty. With "Carrot" shown and item 7 current, the two disagree, so C
// starts from the top and gives 3, not 5.
const std::array kPickCases = {
    PickCase{"CThreeTimesThenAFourthWraps",
             {},
             {},
             false,
             {{"C", "Cantalope", 3, true},
              {"C", "Carrot", 4, true},
              {"C", "Cookie", 5, true},
              {"C", "Cantalope", 3, true}}},
    PickCase{"MFourTimes",
             {},
             {},
             false,
             {{"M", "Maguro", 6, true},
              {"M", "Mirugai", 7, true},
              {"M", "Mirugai maki", 8, true},
              {"M", "Maguro", 6, true}}},
    PickCase{
        "TTwicePicksTzatzikiAgain", {}, {}, false, {{"T", "Tzatziki", 9, true}, {"T", "Tzatziki", 9, true}}},
    PickCase{"UOnUnagiPicksItAgain", {{"U", "Unagi", 10, true}}, {}, false, {{"U", "Unagi", 10, true}}},
    PickCase{"XWhileCarrotShownKeepsCarrotAndItem4",
             {{"C", "Cantalope", 3, true}, {"C", "Carrot", 4, true}},
             {},
             false,
             {{"X", "Carrot", 4, false}}},
    PickCase{"XOnAnEmptyFieldEndsOnTheLastItem", {}, {}, false, {{"X", "", 10, false}}},
    PickCase{"ValueNotTheCurrentItemSearchesFromTheTop",
             {{"C", "Cantalope", 3, true}, {"C", "Carrot", 4, true}},
             7,
             false,
             {{"C", "Cantalope", 3, true}}},
    PickCase{"LowerCaseKeysPickLikeCapitals",
             {},
             {},
             false,
             {{"c", "Cantalope", 3, true},
              {"c", "Carrot", 4, true},
              {"m", "Maguro", 6, true},
              {"u", "Unagi", 10, true}}},
    PickCase{"EmptyListTriesNothing", {}, {}, true, {{"C", "", 0, false}, {"X", "", 0, false}}},
};

class BrowserPicks : public ::testing::TestWithParam<PickCase> {
protected:
    // Types one key and checks everything it may touch. The view is cleared first, so the counts
    // below belong to this key alone.
    void typeAndCheck(const PickStep& step) {
        // Both loops of the test call this helper, so a failing line by itself would not tell
        // which key was at fault.
        SCOPED_TRACE(std::string("key ") + step.key);
        user.view.clear();
        user.form().typeChar(step.key);
        const Field& field = user.field("useDropDownField9");
        EXPECT_EQ(field.value(), step.value);
        // Every pick, also of an item that begins with the one shown ("Mirugai maki" after
        // "Mirugai"), leaves the caret at the end with nothing selected.
        EXPECT_EQ(field.caret(), size(field.value()));
        EXPECT_EQ(field.selectionAnchor(), field.caret());
        EXPECT_EQ(user.list("useDropDownList9").selection(), step.selection);
        // Picking the item already shown still counts as a pick: the second T leaves "Tzatziki" in
        // place and must post one DataRefresh again, while an X that finds nothing posts none.
        EXPECT_EQ(user.view.count("post useDropDownField9 DataRefresh"), step.picked ? 1 : 0);
        EXPECT_FALSE(user.form().redrawsHeld());
        EXPECT_TRUE(user.boxes().empty());
        // Unlike Example 10, this example writes nothing to the status line.
        EXPECT_EQ(user.form().status(), "");
    }

    PageUser user{ShownPage::Using};
};

// Setup keys go through the same checks as the steps, so a row that fails while being prepared
// says so instead of misleading in its last step.
TEST_P(BrowserPicks, EachKeyPicksTheNextItemThatBeginsWithIt) {
    const PickCase& pickCase = GetParam();
    List& list = user.list("useDropDownList9");
    if (pickCase.emptyList)
        list.setCount(0);
    user.form().clickInto("useDropDownField9");
    for (const PickStep& step : pickCase.setupKeys)
        typeAndCheck(step);
    // Moves the current item without touching the field. That is how a row gets a value, such as
    // "Carrot", that differs from the text of the current item, 7.
    if (pickCase.currentItemBefore)
        list.setSelection(*pickCase.currentItemBefore);
    for (const PickStep& step : pickCase.steps)
        typeAndCheck(step);
    // The search should only read the list and move its current item, so the items are compared in
    // full after the last key.
    EXPECT_EQ(list.items(), pickCase.emptyList ? std::vector<std::string>{} : storedItems(list.name()));
}

INSTANTIATE_TEST_SUITE_P(WorkedCases, BrowserPicks, ::testing::ValuesIn(kPickCases),
                         [](const auto& row) { return std::string(row.param.name); });

// C and M find an item and X does not, so the release is checked on both outcomes of the search.
TEST(BrowserPicksHold, RedrawsAreHeldDuringTheWalkAndReleasedOnceAfterEveryKey) {
    PageUser user(ShownPage::Using);
    user.form().clickInto("useDropDownField9");
    for (const char* key : {"C", "X", "M"}) {
        SCOPED_TRACE(key);
        user.view.clear();
        user.form().typeChar(key);
        EXPECT_FALSE(user.form().redrawsHeld());
        // At least one redraw shows that the screen was brought up to date; the exact number is
        // left open.
        EXPECT_GE(user.view.count("redraw"), 1);
    }
}

// Uses a list long enough to make the search fail with a host error after a key, then checks that
// the form is not left with its redraws held, and that the next key works as usual.
TEST(BrowserPicksHold, AHostErrorInTheMiddleStillReleasesTheHold) {
    PageUser user(ShownPage::Using);
    Field& field = user.field("useDropDownField9");
    List& list = user.list("useDropDownList9");
    // The start of the search is a SmallInt: a current item beyond 32,767 cannot be held.
    list.setItems(numberedItems(40000));
    list.setSelection(35000);
    // The field must show the current item's own text. If they differed, the search would start
    // from the top, as in the row ValueNotTheCurrentItemSearchesFromTheTop, and 35000 would not be
    // needed as a starting point.
    field.setValue(list.value());
    user.form().clickInto("useDropDownField9");
    user.view.clear();

    // Every item begins with "I", so the key has plenty to match; an unchanged value afterwards
    // therefore comes from the error and not from a search without a match.
    user.form().typeChar("I");

    // Fatal because the next line reads the first box, which must exist.
    ASSERT_EQ(user.boxes().size(), 1u);
    EXPECT_EQ(user.boxes()[0].name, "Error");
    EXPECT_FALSE(user.form().redrawsHeld());
    EXPECT_EQ(field.value(), "Item 35000");

    // The form goes on: after a pick from a short list the hold is held and released again.
    list.setItems(storedItems(list.name()));
    user.view.clear();
    // The field still shows "Item 35000", which is no item of the restored list, and C finds the
    // first item that begins with it.
    user.form().typeChar("C");
    EXPECT_EQ(field.value(), "Cantalope");
    EXPECT_FALSE(user.form().redrawsHeld());
}

// ---- Example 10: auto-unique completion ------------------------------------------------

constexpr const char* kBackspace = "<Backspace>";

// What one key must leave behind. A key that completes the text posts one DataRefresh, and a key
// that only extends or shortens it posts none.
struct CompletionStep {
    const char* key; // a character, or kBackspace
    const char* value;
    const char* status;     // nullptr: the current item's number and text, whatever the host chose
    std::int64_t selection; // 0: not checked (the host's choice)
    int refreshes;
};

struct CompletionCase {
    const char* name;
    std::vector<CompletionStep> steps;
};

// Text is completed once a single item begins with it. "ma" fits only Maguro and is completed,
// while "mi" up to "mirugai" fit items 7 and 8 and stay as typed, with the status naming the first
// of them. A completed value takes the item's own capitals, which is why Backspace after "ma"
// leaves "Ma". Typing "g" after "ma" replaces the selected "guro", giving "Mag", which is
// completed again.
const std::array kCompletionCases = {
    CompletionCase{"m", {{"m", "m", "6:Maguro", 6, 0}}},
    CompletionCase{"mi", {{"m", "m", "6:Maguro", 6, 0}, {"i", "mi", "7:Mirugai", 7, 0}}},
    CompletionCase{"mirugai",
                   {{"m", "m", "6:Maguro", 6, 0},
                    {"i", "mi", "7:Mirugai", 7, 0},
                    {"r", "mir", "7:Mirugai", 7, 0},
                    {"u", "miru", "7:Mirugai", 7, 0},
                    {"g", "mirug", "7:Mirugai", 7, 0},
                    {"a", "miruga", "7:Mirugai", 7, 0},
                    {"i", "mirugai", "7:Mirugai", 7, 0}}},
    // The blank already completes; the "m" then replaces the selected "maki" and completes again.
    CompletionCase{"mirugai_m",
                   {{"m", "m", "6:Maguro", 6, 0},
                    {"i", "mi", "7:Mirugai", 7, 0},
                    {"r", "mir", "7:Mirugai", 7, 0},
                    {"u", "miru", "7:Mirugai", 7, 0},
                    {"g", "mirug", "7:Mirugai", 7, 0},
                    {"a", "miruga", "7:Mirugai", 7, 0},
                    {"i", "mirugai", "7:Mirugai", 7, 0},
                    {" ", "Mirugai maki", "8:Mirugai maki", 8, 1},
                    {"m", "Mirugai maki", "8:Mirugai maki", 8, 1}}},
    CompletionCase{"ma", {{"m", "m", "6:Maguro", 6, 0}, {"a", "Maguro", "6:Maguro", 6, 1}}},
    CompletionCase{"c_then_ca", {{"c", "c", "3:Cantalope", 3, 0}, {"a", "ca", "3:Cantalope", 3, 0}}},
    CompletionCase{"can",
                   {{"c", "c", "3:Cantalope", 3, 0},
                    {"a", "ca", "3:Cantalope", 3, 0},
                    {"n", "Cantalope", "3:Cantalope", 3, 1}}},
    CompletionCase{"co", {{"c", "c", "3:Cantalope", 3, 0}, {"o", "Cookie", "5:Cookie", 5, 1}}},
    CompletionCase{"t", {{"t", "Tzatziki", "9:Tzatziki", 9, 1}}},
    CompletionCase{"u_the_last_item", {{"u", "Unagi", "10:Unagi", 10, 1}}},
    CompletionCase{"CapitalsToo", {{"C", "C", "3:Cantalope", 3, 0}, {"O", "Cookie", "5:Cookie", 5, 1}}},
    CompletionCase{"x_matches_nothing", {{"x", "x", nullptr, 0, 0}}},
    CompletionCase{
        "BlankChangesNothing",
        {{"m", "m", "6:Maguro", 6, 0}, {kBackspace, "", "6:Maguro", 0, 0}, {" ", " ", "6:Maguro", 0, 0}}},
    CompletionCase{"BackspaceRemovesTheCompletedRest",
                   {{"m", "m", "6:Maguro", 6, 0},
                    {"a", "Maguro", "6:Maguro", 6, 1},
                    {kBackspace, "Ma", "6:Maguro", 0, 0}}},
    CompletionCase{"BackspaceAfterTheLastItem",
                   {{"t", "Tzatziki", "9:Tzatziki", 9, 1}, {kBackspace, "T", "9:Tzatziki", 0, 0}}},
    CompletionCase{
        "TypingOnAfterACompletion",
        {{"m", "m", "6:Maguro", 6, 0}, {"a", "Maguro", "6:Maguro", 6, 1}, {"g", "Maguro", "6:Maguro", 6, 1}}},
};

class AutoUnique : public ::testing::TestWithParam<CompletionCase> {
protected:
    PageUser user{ShownPage::Using};
};

// The steps of a row build on each other in one field, while the view is cleared before each key
// so that refreshes are counted per key.
TEST_P(AutoUnique, TypedKeyByKeyFromAnEmptyField) {
    Field& field = user.field("useDropDownField10");
    List& list = user.list("useDropDownList10");
    user.form().clickInto("useDropDownField10");
    for (const CompletionStep& step : GetParam().steps) {
        SCOPED_TRACE(std::string("key '") + step.key + "'");
        user.view.clear();
        // The marker is compared by content as a std::string; comparing the two const char
        // pointers would compare addresses.
        if (std::string(step.key) == kBackspace)
            user.form().key(Key::Backspace);
        else
            user.form().typeChar(step.key);

        EXPECT_EQ(field.value(), step.value);
        // Built after the key from the list itself, in the status line's form "6:Maguro". It
        // serves the rows where the text matches nothing and the current item is left to the host.
        const std::string currentItem = String(list.selection()) + ":" + list.value();
        EXPECT_EQ(user.form().status(), step.status ? std::string(step.status) : currentItem);
        if (step.selection != 0) {
            EXPECT_EQ(list.selection(), step.selection); // back on the current item
        }
        EXPECT_EQ(user.view.count("post useDropDownField10 DataRefresh"), step.refreshes);
        EXPECT_TRUE(user.boxes().empty());
    }
    EXPECT_EQ(list.items(), storedItems(list.name()));
}

INSTANTIATE_TEST_SUITE_P(WorkedTable, AutoUnique, ::testing::ValuesIn(kCompletionCases),
                         [](const auto& row) { return std::string(row.param.name); });

// Checks the selection directly, where the table shows only its effect on the next key.
TEST(AutoUniqueCaret, ACompletionSelectsTheAddedRestSoTheNextKeyReplacesIt) {
    PageUser user(ShownPage::Using);
    Field& field = user.field("useDropDownField10");
    user.typeInto("useDropDownField10", "ma");
    ASSERT_EQ(field.value(), "Maguro");
    // The caret stays after the typed "ma", with "guro" selected.
    EXPECT_EQ(std::min(field.caret(), field.selectionAnchor()), 2);
    // 6 is the length of "Maguro", so the selection reaches the end of the value. Taking the
    // smaller and the larger of caret and anchor leaves open which end of the selection the caret
    // is on.
    EXPECT_EQ(std::max(field.caret(), field.selectionAnchor()), 6);
}

} // namespace
} // namespace ddl::test
