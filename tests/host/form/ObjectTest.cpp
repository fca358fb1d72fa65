// The object tree: names, lookup, geometry, styles, objects made and removed at run time.

#include "tests/host/form/FormFixture.h"

#include <array>

namespace ddl::test {
namespace {

using ::testing::HasSubstr;

// These tests drive a form's tree of named objects through lookup, adding, creating and deleting,
// and check both the returned objects and the state left behind. Most use a fixture form whose
// pages, panel and fields are reached through ready pointers, and whose view records trace lines
// for events such as create and delete. Expected errors are caught as text by errorOf, so a
// refused call can be followed by checks that the tree is unchanged. The text style test stands
// apart and needs no form.
TEST_F(FormTest, NamesAreFoundWithoutRegardToCase) {
    EXPECT_EQ(&form.field("FRUITFIELD"), fruit);
    EXPECT_EQ(&form.list("fruitlist"), &fruitList());
    EXPECT_EQ(&form.object("testform"), &form);
    EXPECT_EQ(&form.page("page2"), page2);
    EXPECT_EQ(form.text("#text1").text(), "Page One");
    EXPECT_EQ(form.button("PressButton").label(), "Press");
    // Only find answers a missing name with null; the lookups by kind report an error instead, as
    // the next test shows.
    EXPECT_EQ(form.find("noSuchThing"), nullptr);
}

// A lookup by kind can fail in two ways: the name is unknown, or it belongs to an object of
// another kind. Either message starts with the lookup that was called, so the same missing name
// gives different texts for object and field.
TEST_F(FormTest, LookupFailuresNameTheObject) {
    struct Row {
        std::function<void()> lookup;
        const char* expected;
    };
    const std::array<Row, 4> rows{{
        {[&] { form.object("ghostField"); }, "object: no object is named \"ghostField\""},
        {[&] { form.field("ghostField"); }, "field: no object is named \"ghostField\""},
        {[&] { form.list("fruitField"); }, "list: \"fruitField\" is a Field, not a List"},
        {[&] { form.button("#TEXT1"); }, "button: \"#TEXT1\" is a Text, not a Button"},
    }};
    for (const Row& row : rows)
        EXPECT_EQ(errorOf(row.lookup), row.expected);
}

TEST_F(FormTest, AddRefusesATakenNameAndMisplacedObjects) {
    // Names are compared without regard to case here too, so a new name that differs from an
    // existing one only in its letters' case counts as taken.
    EXPECT_THAT(errorOf([&] { addTo<Box>(form, *page1, "PANEL1", {}); }),
                HasSubstr("\"PANEL1\" is already on the form"));
    EXPECT_EQ(panel->children().size(), 2u) << "the refused object must not be added";
    EXPECT_THAT(errorOf([&] { addTo<List>(form, *panel, "strayList", {}); }),
                HasSubstr("must stand in a field"));
    // The place is a field, as a list needs, but fruit already has its list and a field takes only
    // one.
    EXPECT_THAT(errorOf([&] { addTo<List>(form, *fruit, "secondList", {}); }),
                HasSubstr("already holds a list"));
    EXPECT_THAT(errorOf([&] { addTo<Box>(form, form, "boxOnForm", {}); }),
                HasSubstr("pages stand only on the form"));
    // A list refused for its place must not stay reachable by name, so a refusal leaves no entry
    // behind in the lookup.
    EXPECT_EQ(form.find("strayList"), nullptr);
}

TEST_F(FormTest, ChildrenKeepStackingOrderAndKnowTheirPage) {
    const auto& onPanel = panel->children();
    ASSERT_EQ(onPanel.size(), 2u);
    EXPECT_EQ(onPanel[0].get(), fruit);
    EXPECT_EQ(onPanel[1].get(), colour);
    // The list stands two levels below the page, in a field on a panel, yet page gives the page
    // itself and not the nearest container.
    EXPECT_EQ(fruitList().page(), page1);
    EXPECT_EQ(&fruitList().form(), &form);
    EXPECT_EQ(&fruitList().field(), fruit);
    EXPECT_EQ(page1->page(), nullptr);
    EXPECT_EQ(page1->title(), "Page One");
    EXPECT_EQ(page2->title(), "");
}

// The x offsets add up as 1770 + 200 + 100 = 2070 and the y offsets as 15 + 300 + 1000 = 1315.
// Width and height pass through unchanged.
TEST_F(FormTest, PageRectSumsTheOffsetsOfTheContainers) {
    // List at 1770,15 in a field at 200,300 in a panel at 100,1000.
    EXPECT_EQ(fruitList().pageRect(), (Rect{2070, 1315, 255, 330}));
    EXPECT_EQ(panel->pageRect(), panel->rect());
}

TEST(TextStyleTest, RolesAreDrawnAsTheDesignSays) {
    constexpr Color black{0, 0, 0};
    struct Row {
        StyleRole role;
        const char* name;
        const char* font;
        int size;
        bool bold;
        bool italic;
        Color color;
        std::optional<Color> fill;
    };
    // Heading is the only role with a fill, and an empty optional means that no background is set.
    // The other roles have to compare equal to nullopt, not to some default colour.
    const std::array<Row, 6> rows{{
        {StyleRole::Title, "title", "Times New Roman", 560, true, false, black, std::nullopt},
        {StyleRole::Heading, "heading", "Times New Roman", 320, true, false, Color{0, 255, 255},
         Color{128, 0, 128}},
        {StyleRole::Caption, "caption", "Arial", 200, true, false, black, std::nullopt},
        {StyleRole::Note, "note", "Arial", 200, false, true, black, std::nullopt},
        {StyleRole::Label, "label", "Arial", 200, false, false, black, std::nullopt},
        {StyleRole::PageLabel, "pageLabel", "Times New Roman", 200, true, true, black, std::nullopt},
    }};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const TextStyle& style = textStyle(row.role);
        EXPECT_EQ(styleRoleName(row.role), row.name);
        EXPECT_EQ(style.font, row.font);
        EXPECT_EQ(style.size, row.size);
        EXPECT_EQ(style.bold, row.bold);
        EXPECT_EQ(style.italic, row.italic);
        EXPECT_EQ(style.color, row.color);
        EXPECT_EQ(style.fill, row.fill);
    }
    // The style of a field's value is not one of the roles, so it is checked outside the table.
    EXPECT_EQ(fieldValueStyle().font, "Arial");
    EXPECT_EQ(fieldValueStyle().size, 240);
    EXPECT_FALSE(fieldValueStyle().bold || fieldValueStyle().italic);
    EXPECT_EQ(kindName(ObjectKind::EditRegion), "EditRegion");
    EXPECT_EQ(kindName(ObjectKind::Box), "Box");
}

TEST_F(FormTest, CreateMakesAHiddenFieldWithTheNextDefaultName) {
    // The highest default number on the form is #BUTTON9.
    Field& made = form.create(ObjectTool::FieldTool, 100, 100, 1000, 1000, *page1);
    // The number is shared by all kinds of object while the prefix follows the kind: after
    // #BUTTON9 a new field becomes #FIELD10, not #FIELD1.
    EXPECT_EQ(made.name(), "#FIELD10");
    EXPECT_FALSE(made.visible());
    EXPECT_EQ(made.rect(), (Rect{100, 100, 1000, 1000}));
    EXPECT_EQ(made.page(), page1);
    EXPECT_EQ(&form.field("#field10"), &made);
    EXPECT_EQ(view.lines(TraceKind::Create), std::vector<std::string>{"create #FIELD10"});
    EXPECT_EQ(form.create(ObjectTool::FieldTool, 0, 0, 10, 10, *page1).name(), "#FIELD11");

    // A hidden field takes no part in the tab order and cannot be clicked into.
    for (int i = 0; i < 5; ++i)
        form.tab();
    // With four stops the fifth tab wraps round to the first, which is fruit. If the two created
    // fields counted there would be six stops, and the fifth tab would end elsewhere.
    EXPECT_EQ(form.focusedField(), fruit) << "three fields and a button on the page, the hidden ones skipped";
    EXPECT_THAT(errorOf([&] { form.clickInto("#FIELD10"); }), HasSubstr("not on the shown page"));
}

TEST_F(FormTest, DeleteRemovesTheFieldAndClearsItsFocus) {
    Field& made = form.create(ObjectTool::FieldTool, 100, 100, 1000, 1000, *page1);
    made.deleteObject();
    EXPECT_EQ(form.find("#FIELD10"), nullptr);
    EXPECT_EQ(view.lines(TraceKind::Delete), std::vector<std::string>{"delete #FIELD10"});

    form.clickInto("colourField");
    // Opening the list first gives the form two references into the field, its focus and its open
    // list, and the deletion has to clear both.
    form.key(Key::AltDown);
    colour->deleteObject();
    EXPECT_EQ(form.focusedField(), nullptr);
    EXPECT_EQ(form.openList(), nullptr);
    EXPECT_EQ(form.find("colourList"), nullptr) << "the list goes with its field";
    EXPECT_EQ(panel->children().size(), 1u);
    form.tab();
    EXPECT_EQ(form.focusedField(), fruit) << "the form goes on without it";
}

// Deleting inside a method takes effect in two stages: the name is gone from lookup at once, while
// the object itself lives until the method returns. A reference held by the method therefore stays
// usable to its end.
TEST_F(FormTest, DeleteDuringAMethodKeepsTheFieldUntilTheMethodEnds) {
    form.onPushButton("pressButton", [](Form& f, Event&) {
        Field& made = f.create(ObjectTool::FieldTool, 100, 100, 1000, 1000, f.shownPage());
        // The action is posted while the field still exists, yet no Post line is traced later.
        // Posting only queues the action, and the deletion on the next line comes before its
        // delivery.
        made.postAction(FieldAction::DataRefresh);
        made.deleteObject();
        EXPECT_EQ(f.find(made.name()), nullptr);
        EXPECT_EQ(made.name(), "#FIELD10") << "still readable by the method that deleted it";
    });
    form.click("pressButton");
    EXPECT_EQ(view.lines(TraceKind::Post), std::vector<std::string>{})
        << "an action posted to a deleted field is dropped";
    EXPECT_EQ(view.lines(TraceKind::Delete), std::vector<std::string>{"delete #FIELD10"});
}

} // namespace
} // namespace ddl::test
