// The built tree of the stored design, object by object: a slip in a position, a text, a style
// or the stacking order fails here before anyone has to spot it on screen.

#include "form/DropDownListForm.h"
#include "host/data/DataServices.h"
#include "host/form/Form.h"
#include "host/text/HostError.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace ddl {
namespace {

// Builds the form afresh for each test and compares the finished tree with literals. SetUp stops
// after building and does not open the form, so the tests see its stored state. kObjects is the
// shared table: one test looks up each row in the form, a second walks the form with collect and
// compares it with the rows, so a missing object and an extra one both fail, and a third derives
// the expected fill from a row's kind and style. The remaining tests use literals of their own for
// list items, odd positions, button texts and name lookup, so a design change may need an edit in
// several places.
class StoredDesignTest : public ::testing::Test {
protected:
    // The order of these three members matters. Members are constructed from top to bottom, so the
    // directory exists before m_data takes its paths and m_data before m_form takes it; they are
    // destroyed in reverse, so the directory goes last.
    test::TempDir m_dir;
    DataServices m_data{m_dir.path() / "work", m_dir.path() / "priv"};
    Form m_form{"DropDownList", m_data};

    // GoogleTest makes a new fixture object for each test, so buildDropDownList always starts from
    // an empty m_form and no test sees changes made by another.
    void SetUp() override { buildDropDownList(m_form); }
};

// One expected object. The tests match objects by name, so a name may stand in the table only
// once.
struct ObjectRow {
    std::string_view name;
    ObjectKind kind;
    // Name of the direct parent, not of the page: a list names its field, a button's text names
    // its button, and a page names the form itself.
    std::string_view in;
    // Position is relative to the parent's corner. loadDropDownList1 has 1770, 15 inside a field
    // at 210, 420 inside a panel at 495, 1170, which puts it at 2475, 1605 on the page.
    int x, y, w, h;
    std::string_view text; // Text only
    // Rows of other kinds carry an empty text and StyleRole::None as fillers, which no test
    // compares with the object.
    StyleRole style;       // Text only
};

// Every object of the three pages in containment and stacking order.
constexpr std::array kObjects = std::to_array<ObjectRow>({
    {"Page1_Loading", ObjectKind::Page, "DropDownList", 0, 0, 11370, 6630, "", StyleRole::None},
    {"Page2_Uses", ObjectKind::Page, "DropDownList", 0, 0, 11370, 6630, "", StyleRole::None},
    {"Page3_ValChecks", ObjectKind::Page, "DropDownList", 0, 0, 11370, 6630, "", StyleRole::None},
    {"#TEXT3", ObjectKind::Text, "Page1_Loading", 420, 60, 10305, 780, "Drop-Down Lists: Loading",
     StyleRole::Title},
    {"Example1", ObjectKind::Box, "Page1_Loading", 495, 1170, 4905, 945, "", StyleRole::None},
    {"#TEXT8", ObjectKind::Text, "Example1", 105, 15, 1410, 360, "Example 1", StyleRole::Heading},
    {"loadDropDownField1", ObjectKind::Field, "Example1", 210, 420, 2100, 420, "", StyleRole::None},
    {"loadDropDownList1", ObjectKind::List, "loadDropDownField1", 1770, 15, 255, 330, "", StyleRole::None},
    {"#BUTTON5", ObjectKind::Button, "Example1", 2535, 405, 2250, 345, "", StyleRole::None},
    {"#TEXT6", ObjectKind::Text, "#BUTTON5", 457, 52, 1335, 240, "Load from table", StyleRole::Label},
    {"Example2", ObjectKind::Box, "Page1_Loading", 495, 2752, 4905, 945, "", StyleRole::None},
    {"#TEXT11", ObjectKind::Text, "Example2", 105, 22, 1410, 360, "Example 2", StyleRole::Heading},
    {"loadDropDownField2", ObjectKind::Field, "Example2", 210, 420, 2100, 420, "", StyleRole::None},
    {"loadDropDownList2", ObjectKind::List, "loadDropDownField2", 1770, 15, 255, 330, "", StyleRole::None},
    {"#BUTTON14", ObjectKind::Button, "Example2", 2535, 405, 2250, 345, "", StyleRole::None},
    {"#TEXT15", ObjectKind::Text, "#BUTTON14", 142, 52, 1965, 240, "Load unique from table",
     StyleRole::Label},
    {"Example3", ObjectKind::Box, "Page1_Loading", 495, 4319, 4905, 945, "", StyleRole::None},
    {"loadDropDownField3", ObjectKind::Field, "Example3", 210, 420, 2100, 420, "", StyleRole::None},
    {"loadDropDownList3", ObjectKind::List, "loadDropDownField3", 1770, 15, 255, 330, "", StyleRole::None},
    {"#BUTTON20", ObjectKind::Button, "Example3", 2535, 405, 2250, 345, "", StyleRole::None},
    {"#TEXT21", ObjectKind::Text, "#BUTTON20", 112, 52, 2025, 240, "Load using DataSource", StyleRole::Label},
    {"#TEXT17", ObjectKind::Text, "Example3", 105, 30, 1410, 360, "Example 3", StyleRole::Heading},
    {"Example4", ObjectKind::Box, "Page1_Loading", 5505, 1170, 5310, 945, "", StyleRole::None},
    {"loadDropDownField4", ObjectKind::Field, "Example4", 210, 420, 2100, 420, "", StyleRole::None},
    {"loadDropDownList4", ObjectKind::List, "loadDropDownField4", 1770, 15, 255, 330, "", StyleRole::None},
    {"#BUTTON25", ObjectKind::Button, "Example4", 2820, 120, 2250, 645, "", StyleRole::None},
    {"#TEXT26", ObjectKind::Text, "#BUTTON25", 37, 82, 2145, 480, "Load using DataSource on a query Answer",
     StyleRole::Label},
    {"#TEXT27", ObjectKind::Text, "Example4", 120, 15, 1410, 360, "Example 4", StyleRole::Heading},
    {"Example5", ObjectKind::Box, "Page1_Loading", 5505, 2744, 5310, 945, "", StyleRole::None},
    {"loadDropDownField5", ObjectKind::Field, "Example5", 210, 428, 2100, 420, "", StyleRole::None},
    {"loadDropDownList5", ObjectKind::List, "loadDropDownField5", 1770, 15, 255, 330, "", StyleRole::None},
    {"#BUTTON31", ObjectKind::Button, "Example5", 2820, 60, 2250, 810, "", StyleRole::None},
    {"#TEXT32", ObjectKind::Text, "#BUTTON31", 52, 45, 2145, 720,
     "Load using DataSource on a filtered query Answer", StyleRole::Label},
    {"#TEXT33", ObjectKind::Text, "Example5", 120, 30, 1410, 360, "Example 5", StyleRole::Heading},
    {"Example6", ObjectKind::Box, "Page1_Loading", 5520, 4319, 5310, 945, "", StyleRole::None},
    {"loadDropDownField6", ObjectKind::Field, "Example6", 210, 420, 2100, 420, "", StyleRole::None},
    {"loadDropDownList6", ObjectKind::List, "loadDropDownField6", 1770, 15, 255, 330, "", StyleRole::None},
    {"LoadDropDownFromDataModel", ObjectKind::Button, "Example6", 2400, 60, 2670, 810, "", StyleRole::None},
    {"#TEXT106", ObjectKind::Text, "LoadDropDownFromDataModel", 142, 45, 2385, 720,
     "Load using DataSource on a filtered TCursor attached to the Data Model", StyleRole::Label},
    {"#TEXT39", ObjectKind::Text, "Example6", 105, 30, 1410, 360, "Example 6", StyleRole::Heading},
    {"#BUTTON94", ObjectKind::Button, "Page1_Loading", 4740, 5700, 1410, 495, "", StyleRole::None},
    {"#TEXT95", ObjectKind::Text, "#BUTTON94", 420, 127, 570, 240, "Page 2", StyleRole::PageLabel},
    {"#TEXT41", ObjectKind::Text, "Page2_Uses", 510, 465, 10305, 780, "Drop-Down Lists: Using",
     StyleRole::Title},
    {"Example10", ObjectKind::Box, "Page2_Uses", 5805, 3345, 4860, 945, "", StyleRole::None},
    {"#TEXT43", ObjectKind::Text, "Example10", 60, 60, 1575, 360, "Example 10", StyleRole::Heading},
    {"#TEXT66", ObjectKind::Text, "Example10", 3420, 495, 1290, 270, "Auto-unique", StyleRole::Caption},
    {"#TEXT103", ObjectKind::Text, "Example10", 1950, 90, 1800, 240, "code is on keyChar()", StyleRole::Note},
    {"useDropDownField10", ObjectKind::Field, "Example10", 180, 435, 2100, 420, "", StyleRole::None},
    {"useDropDownList10", ObjectKind::List, "useDropDownField10", 1770, 15, 255, 330, "", StyleRole::None},
    {"Example7", ObjectKind::Box, "Page2_Uses", 630, 1920, 5025, 945, "", StyleRole::None},
    {"#TEXT68", ObjectKind::Text, "Example7", 75, 75, 1410, 360, "Example 7", StyleRole::Heading},
    {"useDropDownField7", ObjectKind::Field, "Example7", 210, 465, 2100, 420, "", StyleRole::None},
    {"useDropDownList7", ObjectKind::List, "useDropDownField7", 1770, 15, 255, 330, "", StyleRole::None},
    {"#TEXT96", ObjectKind::Text, "Example7", 1995, 120, 1545, 240, "code is on arrive()", StyleRole::Note},
    {"#TEXT102", ObjectKind::Text, "Example7", 2760, 495, 2190, 345, "Drop-down on arrival",
     StyleRole::Caption},
    {"Example8", ObjectKind::Box, "Page2_Uses", 630, 3330, 5025, 945, "", StyleRole::None},
    {"#TEXT73", ObjectKind::Text, "Example8", 75, 15, 1410, 360, "Example 8", StyleRole::Heading},
    {"useDropDownField8", ObjectKind::Field, "Example8", 210, 420, 2100, 420, "", StyleRole::None},
    {"useDropDownList8", ObjectKind::List, "useDropDownField8", 1770, 15, 255, 330, "", StyleRole::None},
    {"#TEXT76", ObjectKind::Text, "Example8", 3060, 510, 1890, 315, "Disable type-in", StyleRole::Caption},
    {"#TEXT71", ObjectKind::Text, "Example8", 1980, 90, 1800, 240, "code is on keyChar()", StyleRole::Note},
    {"Example9", ObjectKind::Box, "Page2_Uses", 5805, 1935, 4860, 945, "", StyleRole::None},
    {"#TEXT78", ObjectKind::Text, "Example9", 75, 75, 1410, 360, "Example 9", StyleRole::Heading},
    {"#TEXT81", ObjectKind::Text, "Example9", 3075, 540, 1665, 285, "Browser picks", StyleRole::Caption},
    {"#TEXT101", ObjectKind::Text, "Example9", 1950, 135, 1800, 240, "code is on keyChar()", StyleRole::Note},
    {"useDropDownField9", ObjectKind::Field, "Example9", 180, 465, 2100, 420, "", StyleRole::None},
    {"useDropDownList9", ObjectKind::List, "useDropDownField9", 1770, 15, 255, 330, "", StyleRole::None},
    {"#BUTTON38", ObjectKind::Button, "Page2_Uses", 6270, 4665, 1410, 495, "", StyleRole::None},
    {"#TEXT107", ObjectKind::Text, "#BUTTON38", 420, 127, 570, 240, "Page 3", StyleRole::PageLabel},
    {"#BUTTON99", ObjectKind::Button, "Page2_Uses", 3855, 4695, 1410, 495, "", StyleRole::None},
    {"#TEXT100", ObjectKind::Text, "#BUTTON99", 420, 127, 570, 240, "Page 1", StyleRole::PageLabel},
    {"#TEXT47", ObjectKind::Text, "Page3_ValChecks", 480, 525, 10305, 780, "Drop-Down Lists: ValChecks",
     StyleRole::Title},
    {"Example13", ObjectKind::Box, "Page3_ValChecks", 5715, 2070, 5310, 945, "", StyleRole::None},
    {"#TEXT48", ObjectKind::Text, "Example13", 30, 45, 1725, 360, " Example 13 ", StyleRole::Heading},
    {"checkDropDownField13", ObjectKind::Field, "Example13", 165, 435, 2100, 420, "", StyleRole::None},
    {"checkDropDownList13", ObjectKind::List, "checkDropDownField13", 1770, 15, 255, 330, "",
     StyleRole::None},
    {"checkTestValue13", ObjectKind::Field, "Example13", 2460, 60, 2700, 430, "", StyleRole::None},
    {"#EDITREGION52", ObjectKind::EditRegion, "checkTestValue13", 1230, 95, 1365, 240, "", StyleRole::None},
    {"#TEXT53", ObjectKind::Text, "checkTestValue13", 105, 95, 1050, 240, "Test Value :", StyleRole::Label},
    {"#BUTTON54", ObjectKind::Button, "Example13", 2693, 540, 2235, 300, "", StyleRole::None},
    {"#TEXT55", ObjectKind::Text, "#BUTTON54", 345, 30, 1545, 240, "Check Test Value", StyleRole::Label},
    {"Example14", ObjectKind::Box, "Page3_ValChecks", 5715, 3540, 5310, 945, "", StyleRole::None},
    {"#TEXT56", ObjectKind::Text, "Example14", 30, 45, 1725, 360, " Example 14 ", StyleRole::Heading},
    {"checkDropDownField14", ObjectKind::Field, "Example14", 165, 435, 2100, 420, "", StyleRole::None},
    {"checkDropDownList14", ObjectKind::List, "checkDropDownField14", 1770, 15, 255, 330, "",
     StyleRole::None},
    {"checkAddValue14", ObjectKind::Field, "Example14", 2460, 75, 2700, 430, "", StyleRole::None},
    {"#EDITREGION60", ObjectKind::EditRegion, "checkAddValue14", 1230, 95, 1365, 240, "", StyleRole::None},
    {"#TEXT61", ObjectKind::Text, "checkAddValue14", 105, 95, 1020, 240, "Add Value :", StyleRole::Label},
    {"#BUTTON62", ObjectKind::Button, "Example14", 2693, 555, 2235, 300, "", StyleRole::None},
    {"#TEXT63", ObjectKind::Text, "#BUTTON62", 667, 30, 900, 240, "Add Value", StyleRole::Label},
    {"Example11", ObjectKind::Box, "Page3_ValChecks", 345, 2055, 5175, 945, "", StyleRole::None},
    {"#TEXT97", ObjectKind::Text, "Example11", 75, 75, 1950, 360, " Example 11", StyleRole::Heading},
    {"checkDropDownField11", ObjectKind::Field, "Example11", 210, 450, 2100, 420, "", StyleRole::None},
    {"checkDropDownList11", ObjectKind::List, "checkDropDownField11", 1770, 15, 255, 330, "",
     StyleRole::None},
    {"#TEXT109", ObjectKind::Text, "Example11", 3750, 75, 1290, 825, "Fill-in partial values on departure",
     StyleRole::Caption},
    {"#TEXT110", ObjectKind::Text, "Example11", 1920, 135, 1620, 240, "code is on depart()", StyleRole::Note},
    {"Example12", ObjectKind::Box, "Page3_ValChecks", 375, 3525, 5175, 945, "", StyleRole::None},
    {"#TEXT88", ObjectKind::Text, "Example12", 75, 75, 1725, 360, " Example 12 ", StyleRole::Heading},
    {"checkDropDownField12", ObjectKind::Field, "Example12", 255, 435, 2100, 420, "", StyleRole::None},
    {"checkDropDownList12", ObjectKind::List, "checkDropDownField12", 1770, 15, 255, 330, "",
     StyleRole::None},
    {"#TEXT91", ObjectKind::Text, "Example12", 3780, 330, 1290, 510, "ValCheck on departure",
     StyleRole::Caption},
    {"#TEXT105", ObjectKind::Text, "Example12", 1800, 150, 1965, 240, "code is on canDepart()",
     StyleRole::Note},
    {"#BUTTON86", ObjectKind::Button, "Page3_ValChecks", 4860, 5040, 1410, 495, "", StyleRole::None},
    {"#TEXT93", ObjectKind::Text, "#BUTTON86", 420, 127, 570, 240, "Page 2", StyleRole::PageLabel},
});

// Appends the descendants depth first, each object directly before its own children. The starting
// object is not added, so a caller that wants it must put it in first. The pointers are borrowed
// from the tree and hold only while the form lives and keeps its objects.
void collect(const UIObject& object, std::vector<const UIObject*>& out) {
    for (const auto& child : object.children()) {
        out.push_back(child.get());
        collect(*child, out);
    }
}

// Goes from the table to the form: each row must be found and must agree. An object that has no
// row goes unnoticed here; the stacking order test catches that.
TEST_F(StoredDesignTest, EveryObjectStandsWhereTheDesignPutsIt) {
    // The form has no row of its own, so its rectangle is checked apart. It is the same as that of
    // the three pages.
    EXPECT_EQ(m_form.rect(), (Rect{0, 0, 11370, 6630}));
    for (const ObjectRow& row : kObjects) {
        SCOPED_TRACE(std::string(row.name));
        const UIObject& object = m_form.object(row.name);
        // Not redundant after the lookup: names are found without regard to case, so only this
        // comparison pins the exact spelling.
        EXPECT_EQ(object.name(), row.name);
        // This has to be an ASSERT, because the cast to Text below relies on the kind being right.
        // It ends the test at the first wrong kind, leaving later rows unchecked. Comparing the
        // names of the kinds makes a failure print words.
        ASSERT_EQ(kindName(object.kind()), kindName(row.kind));
        // Also fatal, since the next line reads through the pointer.
        ASSERT_NE(object.parent(), nullptr);
        EXPECT_EQ(object.parent()->name(), row.in);
        EXPECT_EQ(object.rect(), (Rect{row.x, row.y, row.w, row.h}));
        EXPECT_TRUE(object.visible());
        if (row.kind == ObjectKind::Text) {
            // static_cast does no check at run time. It is valid because the row says Text and the
            // ASSERT above has shown that the object's kind agrees.
            const auto& text = static_cast<const Text&>(object);
            EXPECT_EQ(text.text(), row.text);
            EXPECT_EQ(styleRoleName(text.style()), styleRoleName(row.style));
        }
    }
}

TEST_F(StoredDesignTest, SiblingsStandInTheirStackingOrderAndNothingElseIsThere) {
    // Each object's children must be exactly the rows placed in it, in the rows' order: a later
    // sibling is drawn over an earlier one, so a swap shows on screen.
    std::vector<const UIObject*> tree{&m_form};
    // The form was put in first because collect leaves out its starting object. The pages, whose
    // rows name the form as parent, are therefore compared as well.
    collect(m_form, tree);
    // The one extra is the form. The count also catches a row whose parent name is misspelled:
    // such a row would land in no expected list, so the comparisons below could not miss it.
    EXPECT_EQ(tree.size(), kObjects.size() + 1);
    // Leaves are visited too. For them both lists are empty, so a child added to a text or a list
    // fails.
    for (const UIObject* parent : tree) {
        SCOPED_TRACE(parent->name());
        std::vector<std::string> children;
        for (const auto& child : parent->children())
            children.push_back(child->name());
        std::vector<std::string> expected;
        // Filtering keeps the table's order while skipping the deeper rows in between. For
        // Example3 it gives loadDropDownField3, #BUTTON20, #TEXT17, although the field's list and
        // the button's text stand among them. Moving a row past a sibling therefore changes the
        // expected stacking.
        for (const ObjectRow& row : kObjects) {
            // Parents are matched by exact name, so this works only while no two objects of the
            // form share one. Unlike the form's own lookup, the comparison regards case.
            if (row.in == parent->name())
                expected.emplace_back(row.name);
        }
        EXPECT_EQ(children, expected);
    }
}

// The table has no column for fills. The expected fill follows from the kind and, for texts, the
// style, so a new object that breaks this pattern needs a case of its own here.
TEST_F(StoredDesignTest, PanelsHeadingsAndEditRegionsCarryTheirFills) {
    constexpr Color purple{128, 0, 128};
    constexpr Color lightGrey{192, 192, 192};
    for (const ObjectRow& row : kObjects) {
        SCOPED_TRACE(std::string(row.name));
        const UIObject& object = m_form.object(row.name);
        switch (row.kind) {
        case ObjectKind::Box:
            // An object without any fill fails here too, since an empty optional never equals a
            // colour.
            EXPECT_EQ(object.fill(), purple);
            break;
        case ObjectKind::EditRegion:
            EXPECT_EQ(object.fill(), lightGrey);
            break;
        case ObjectKind::Text:
            // Headings stand on the panels and carry the same purple. Titles, labels, captions,
            // notes and page labels must have no fill at all, which is not the same as having a
            // fill in the background's colour.
            if (row.style == StyleRole::Heading)
                EXPECT_EQ(object.fill(), purple);
            else
                EXPECT_EQ(object.fill(), std::nullopt);
            break;
        // Pages, fields, lists and buttons come here.
        default:
            EXPECT_EQ(object.fill(), std::nullopt);
            break;
        }
    }
}

// Shared by the seven lists useDropDownList7 to checkDropDownList13. checkDropDownList14 is
// written out in its row because it has an eleventh item, so an edit here does not reach it.
const std::vector<std::string> kFoods{"Apple",  "Bagle",   "Cantalope",    "Carrot",   "Cookie",
                                      "Maguro", "Mirugai", "Mirugai maki", "Tzatziki", "Unagi"};

// Each row owns a copy of its items, while the name is only a view and must point at a literal.
struct ListRow {
    std::string_view list;
    std::vector<std::string> items;
};

TEST_F(StoredDesignTest, ListsHoldTheirStoredItemsAndFieldsStartBlank) {
    // Order counts, as the vectors are compared item by item. The six loading lists agree with one
    // another: list 3 repeats the regions of list 1 row by row, and list 5 has the East amounts
    // 100, 12 and 450 in number order. Lists 5 and 6 hold texts all the same; sorted as text,
    // "100" would come before "12" and "8".
    const std::vector<ListRow> rows{
        {"loadDropDownList1",
         {"1: West, 874", "2: West, 329", "3: West, 17", "4: West, 4", "5: West, 22", "6: West, 8",
          "7: East, 100", "8: East, 12", "9: East, 450", "10: Mid, 450"}},
        {"loadDropDownList2", {"1: East", "2: Mid", "3: West"}},
        {"loadDropDownList3",
         {"West", "West", "West", "West", "West", "West", "East", "East", "East", "Mid"}},
        {"loadDropDownList4", {"East", "Mid", "West"}},
        {"loadDropDownList5", {"12", "100", "450"}},
        {"loadDropDownList6", {"8", "12", "17", "22", "100"}},
        {"useDropDownList7", kFoods},
        {"useDropDownList8", kFoods},
        {"useDropDownList9", kFoods},
        {"useDropDownList10", kFoods},
        {"checkDropDownList11", kFoods},
        {"checkDropDownList12", kFoods},
        {"checkDropDownList13", kFoods},
        {"checkDropDownList14",
         {"Apple", "Bagle", "Cantalope", "Carrot", "Cookie", "Fig", "Maguro", "Mirugai", "Mirugai maki",
          "Tzatziki", "Unagi"}},
    };
    for (const ListRow& row : rows) {
        SCOPED_TRACE(std::string(row.list));
        const List& list = m_form.list(row.list);
        EXPECT_EQ(list.items(), row.items);
        // Checks that count agrees with the items. The cast makes the unsigned size signed, so
        // that the two sides compare without a sign mismatch.
        EXPECT_EQ(list.count(), static_cast<std::int64_t>(row.items.size()));
        // The list belongs to the field named the same way with "Field" for "List".
        std::string fieldName(row.list);
        // "loadDropDownList1" has "List" at index 12 and becomes "loadDropDownField1". The search
        // regards case, and a row name without "List" would make replace throw std::out_of_range,
        // so new rows must follow this naming.
        fieldName.replace(fieldName.find("List"), 4, "Field");
        // Compares addresses: the field must lead to the very list found by name, not to another
        // with equal items.
        EXPECT_EQ(&m_form.field(fieldName).dropDownList(), &list);
        EXPECT_EQ(m_form.field(fieldName).value(), "");
    }
    // These two fields hold an edit region and a label text in place of a list, so list() gives
    // null for them. They have no row above, hence the separate check that they start blank.
    for (std::string_view labeled : {"checkTestValue13", "checkAddValue14"}) {
        EXPECT_EQ(m_form.field(labeled).list(), nullptr) << labeled;
        EXPECT_EQ(m_form.field(labeled).value(), "") << labeled;
    }
    // The index counts from zero, so Fig is the sixth item, between Cookie and Maguro. In the
    // shared food list index 5 is Maguro.
    EXPECT_EQ(m_form.list("checkDropDownList14").items()[5], "Fig");
}

// Repeats figures from kObjects as literals on purpose of the check: if the builder and the table
// were both evened out to match, the tests above would still pass and this one would fail.
TEST_F(StoredDesignTest, OddPositionsAndBlanksAreKept) {
    // The two columns of page 1 are not exactly aligned.
    EXPECT_EQ(m_form.object("Example6").rect().x, 5520);
    EXPECT_EQ(m_form.object("Example4").rect().x, 5505);
    // Example5 begins 8 twips above Example2, its neighbour in the left column.
    EXPECT_EQ(m_form.object("Example5").rect().y, 2744);
    EXPECT_EQ(m_form.object("Example2").rect().y, 2752);
    // The other drop-down fields of page 1 stand at 420 in their panels. The extra 8 makes up for
    // the higher panel: 2744 + 428 and 2752 + 420 both give 3172, so the two fields are level on
    // the page although their panels are not.
    EXPECT_EQ(m_form.field("loadDropDownField5").rect().y, 428);
    // "Page 3" stands 30 twips higher than "Page 1".
    EXPECT_EQ(m_form.button("#BUTTON99").rect().y, 4695);
    // Positions grow downwards, so the smaller y is the higher button.
    EXPECT_EQ(m_form.button("#BUTTON38").rect().y, 4665);
    // Page 3's headings keep their blanks.
    EXPECT_EQ(m_form.text("#TEXT97").text(), " Example 11");
    // Examples 12, 13 and 14 have a blank at both ends, Example 11 only in front.
    EXPECT_EQ(m_form.text("#TEXT88").text(), " Example 12 ");
    EXPECT_EQ(m_form.text("#TEXT48").text(), " Example 13 ");
    EXPECT_EQ(m_form.text("#TEXT56").text(), " Example 14 ");
    // The blank before the colon belongs to the text, here and in the next one.
    EXPECT_EQ(m_form.text("#TEXT53").text(), "Test Value :");
    EXPECT_EQ(m_form.text("#TEXT61").text(), "Add Value :");
    // A list's place on the page is the sum along its chain: panel, field, list.
    EXPECT_EQ(m_form.list("loadDropDownList5").pageRect(),
              (Rect{5505 + 210 + 1770, 2744 + 428 + 15, 255, 330}));
}

TEST_F(StoredDesignTest, PagesAndButtonsShowTheirTexts) {
    const std::vector<Page*> pages = m_form.pages();
    // Fatal, because the lines below index the vector without a check.
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0]->name(), "Page1_Loading");
    // The title is the same string as the page's text of style Title, here #TEXT3, so a new
    // wording has to be changed in both places.
    EXPECT_EQ(pages[0]->title(), "Drop-Down Lists: Loading");
    EXPECT_EQ(pages[1]->name(), "Page2_Uses");
    EXPECT_EQ(pages[1]->title(), "Drop-Down Lists: Using");
    EXPECT_EQ(pages[2]->name(), "Page3_ValChecks");
    EXPECT_EQ(pages[2]->title(), "Drop-Down Lists: ValChecks");

    // Columns are button, page and label, with one row for every button in kObjects. The size is
    // fixed: a row too many does not compile, while a row too few leaves empty strings that are
    // then looked up as a name.
    constexpr std::array<std::array<std::string_view, 3>, 12> buttons{{
        {"#BUTTON5", "Page1_Loading", "Load from table"},
        {"#BUTTON14", "Page1_Loading", "Load unique from table"},
        {"#BUTTON20", "Page1_Loading", "Load using DataSource"},
        {"#BUTTON25", "Page1_Loading", "Load using DataSource on a query Answer"},
        {"#BUTTON31", "Page1_Loading", "Load using DataSource on a filtered query Answer"},
        {"LoadDropDownFromDataModel", "Page1_Loading",
         "Load using DataSource on a filtered TCursor attached to the Data Model"},
        {"#BUTTON94", "Page1_Loading", "Page 2"},
        {"#BUTTON99", "Page2_Uses", "Page 1"},
        {"#BUTTON38", "Page2_Uses", "Page 3"},
        {"#BUTTON54", "Page3_ValChecks", "Check Test Value"},
        {"#BUTTON62", "Page3_ValChecks", "Add Value"},
        {"#BUTTON86", "Page3_ValChecks", "Page 2"},
    }};
    // The names bind by position. All three columns have the same type, so swapping two of them
    // would still compile.
    for (const auto& [name, page, label] : buttons) {
        SCOPED_TRACE(std::string(name));
        const Button& button = m_form.button(name);
        // The label matches the Text row placed inside the button, for example #TEXT6 in #BUTTON5.
        EXPECT_EQ(button.label(), label);
        ASSERT_NE(button.page(), nullptr);
        // page() has to look beyond the direct parent: #BUTTON5 stands in the panel Example1,
        // while #BUTTON94 stands on the page itself.
        EXPECT_EQ(button.page()->name(), page);
    }
}

TEST_F(StoredDesignTest, NamesAreFoundWithoutRegardToCase) {
    // Equal addresses prove that both spellings reach one and the same object.
    EXPECT_EQ(&m_form.field("LOADDROPDOWNFIELD1"), &m_form.field("loadDropDownField1"));
    EXPECT_EQ(&m_form.list("usedropdownlist9"), &m_form.list("useDropDownList9"));
    EXPECT_EQ(&m_form.page("page3_valchecks"), &m_form.page("Page3_ValChecks"));
    EXPECT_EQ(&m_form.button("loaddropdownfromdatamodel"), &m_form.button("LoadDropDownFromDataModel"));
    EXPECT_EQ(m_form.text("#text3").text(), "Drop-Down Lists: Loading");
    // The untyped and the typed lookup must also agree on the object.
    EXPECT_EQ(&m_form.object("CheckTestValue13"), &m_form.field("checkTestValue13"));
}

TEST_F(StoredDesignTest, AnUnknownNameIsAHostErrorNamingIt) {
    // find reports an unknown name with null, whereas object throws for the same name below.
    EXPECT_EQ(m_form.find("loadDropDownField7"), nullptr);
    // Near misses: the loading fields end at 6 and the examples at 14. #TEXT4 does not exist, but
    // #TEXT41 and others begin with it, so a lookup by prefix would be caught.
    for (std::string_view name : {"loadDropDownField7", "Example15", "#TEXT4"}) {
        SCOPED_TRACE(std::string(name));
        try {
            m_form.object(name);
            // Reached only if nothing was thrown. Without it a lookup that quietly succeeded would
            // pass. It does not end the test, so the remaining names are still tried.
            ADD_FAILURE() << "no error";
        } catch (const HostError& error) {
            // EXPECT_THROW alone would not show the message, which is why the error is caught by
            // hand. The name must appear in it exactly as it was asked for.
            EXPECT_NE(std::string(error.what()).find(name), std::string::npos) << error.what();
        }
    }
    // A name of another kind is refused by the typed lookup.
    EXPECT_THROW(m_form.field("Example1"), HostError);
    // The field does contain a list, but the lookup must not step down to it: the named object
    // itself has to be of the kind asked for.
    EXPECT_THROW(m_form.list("loadDropDownField1"), HostError);
    EXPECT_THROW(m_form.page("#TEXT3"), HostError);
}

} // namespace
} // namespace ddl
