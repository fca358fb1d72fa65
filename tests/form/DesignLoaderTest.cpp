// The loader on small designs: what it builds, and how it reports a design that is wrong.

#include "host/data/DataServices.h"
#include "host/form/Design.h"
#include "host/form/Form.h"
#include "host/text/HostError.h"
#include "host/text/Text.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace ddl {
namespace {

// Feeds small JSON designs to loadDesign and checks either the objects it builds in a Form or the
// HostError it throws. design() wraps object texts in a complete design for the form "Small", and
// kPage and kField supply the parents that the other objects name in "in". The first test loads
// one large design into the fixture's form and reads it back by object name. The second runs a
// table of faulty designs, each against a form of its own, and searches the error message for the
// parts that point at the fault.
class DesignLoaderTest : public ::testing::Test {
protected:
    // The order of these three members matters: m_data takes its paths from m_dir, and m_form
    // takes m_data. They are destroyed in reverse, so the directory outlives the services and the
    // form that use it.
    test::TempDir m_dir;
    DataServices m_data{m_dir.path() / "work", m_dir.path() / "priv"};
    // The name has to equal the "name" in the design's "form" part; the row "form of another name"
    // below expects a mismatch to be refused with both names in the message.
    Form m_form{"Small", m_data};
};

// A design for the form "Small" holding `objects` (JSON object texts, comma-separated).
std::string design(std::string_view objects) {
    // The objects are pasted in unchecked, which lets a row insert something that is no object at
    // all, such as a bare 1e400. The view is copied to a string because a literal and a
    // string_view cannot be joined with +.
    return R"({"form": {"name": "Small", "width": 3000, "height": 2000}, "objects": [)" +
           std::string(objects) + "]}";
}

// Covers the whole form and comes first in the designs that use it. It is therefore object 1, and
// an object appended straight after it is reported as "object 2".
constexpr std::string_view kPage =
    R"({"kind": "Page", "name": "P", "in": "Small", "x": 0, "y": 0, "w": 3000, "h": 2000})";
// Sits in page P, so it has to follow kPage. It has no "role", and it gives a List a field to be
// placed in.
constexpr std::string_view kField =
    R"({"kind": "Field", "name": "F", "in": "P", "x": 10, "y": 20, "w": 300, "h": 40})";

// Optional properties are tested in pairs, one object with the property and one without: B and B2
// for "fill", #TEXT2 and #TEXT1 for "visible".
TEST_F(DesignLoaderTest, BuildsEveryKindWithItsProperties) {
    // Each object stands after the parent it names. The deepest chain is #EDITREGION4 in G, G in
    // B, B in P.
    loadDesign(m_form, design(std::string(kPage) + "," + std::string(kField) + R"(,
        {"kind": "List", "name": "L", "in": "F", "x": 1, "y": 2, "w": 3, "h": 4, "items": ["b", "a", "b"]},
        {"kind": "Text", "name": "#TEXT1", "in": "p", "x": 5, "y": 6, "w": 7, "h": 8, "text": " Heading ", "style": "heading"},
        {"kind": "Text", "name": "#TEXT2", "in": "P", "x": 5, "y": 6, "w": 7, "h": 8, "text": "", "style": "note", "visible": false},
        {"kind": "Box", "name": "B", "in": "P", "x": 0, "y": 0, "w": 10, "h": 10, "fill": [1, 2, 3]},
        {"kind": "Box", "name": "B2", "in": "P", "x": 0, "y": 0, "w": 10, "h": 10},
        {"kind": "Button", "name": "#BUTTON3", "in": "B", "x": 0, "y": 0, "w": 10, "h": 10},
        {"kind": "Field", "name": "G", "in": "B", "x": 0, "y": 0, "w": 10, "h": 10, "role": "labeled"},
        {"kind": "EditRegion", "name": "#EDITREGION4", "in": "G", "x": 0, "y": 0, "w": 10, "h": 10, "fill": [192, 192, 192]},
        {"kind": "Box", "name": "Line", "in": "P", "x": 0, "y": 50, "w": 3000, "h": 0},
        {"kind": "Text", "name": "#TEXT5", "in": "P", "x": 5, "y": 6, "w": 0, "h": 8, "text": "", "style": "note"})"));

    // A design gives the form only a width and a height; its position is expected to be 0, 0.
    EXPECT_EQ(m_form.rect(), (Rect{0, 0, 3000, 2000}));
    EXPECT_EQ(m_form.field("F").rect(), (Rect{10, 20, 300, 40}));
    // Items keep the design's order and their repeats: "b", "a", "b" is neither sorted nor reduced
    // to two.
    EXPECT_EQ(m_form.list("L").items(), (std::vector<std::string>{"b", "a", "b"}));
    // Addresses are compared, so the field must refer to the very list the form holds. The link
    // comes from L being placed in F, as F names no list itself.
    EXPECT_EQ(&m_form.field("F").dropDownList(), &m_form.list("L"));
    EXPECT_EQ(m_form.text("#TEXT1").text(), " Heading ");
    EXPECT_EQ(m_form.text("#TEXT1").style(), StyleRole::Heading);
    // #TEXT1 has no "fill" of its own, so the colour has to come from its style.
    EXPECT_EQ(m_form.text("#TEXT1").fill(), textStyle(StyleRole::Heading).fill);
    // #TEXT1 gives its parent as "p" while the page is called "P": parent names match without
    // regard to case, as the duplicate check below does.
    EXPECT_EQ(m_form.text("#TEXT1").parent(), &m_form.page("P"));
    EXPECT_FALSE(m_form.text("#TEXT2").visible());
    EXPECT_TRUE(m_form.text("#TEXT1").visible());
    EXPECT_EQ(m_form.object("B").fill(), (Color{1, 2, 3}));
    // A missing "fill" stays empty and does not turn into some default colour.
    EXPECT_EQ(m_form.object("B2").fill(), std::nullopt);
    EXPECT_EQ(m_form.object("#EDITREGION4").fill(), (Color{192, 192, 192}));
    EXPECT_EQ(m_form.object("#EDITREGION4").parent(), &m_form.field("G"));
    // G does have a child, the edit region, but only a List counts here.
    EXPECT_EQ(m_form.field("G").list(), nullptr);
    // A rule drawn as a box of no height, a text of no width: zero is a size, as in any design.
    EXPECT_EQ(m_form.object("Line").rect(), (Rect{0, 50, 3000, 0}));
    EXPECT_EQ(m_form.text("#TEXT5").rect(), (Rect{5, 6, 0, 8}));
}

struct MalformedRow {
    std::string_view label;
    // Owned, unlike the views beside it: those refer to string literals, while design() returns a
    // temporary that a view would outlive.
    std::string json;
    std::vector<std::string_view> named; // what the error must name
};

// Rows that fail are reported without stopping the loop, so one run shows every row whose message
// is wrong.
TEST_F(DesignLoaderTest, AMalformedDesignIsAHostErrorNamingTheFault) {
    // A string copy, since the rows build their designs with +, which a string_view lacks.
    const std::string page(kPage);
    // Names and properties are mostly expected with their quotation marks, because a bare y or w
    // could match anywhere in a message. Where no name has been read yet, the object is expected
    // by its position: in the row with "x" before "name", the error says "object 2" and not
    // "Panel".
    const std::vector<MalformedRow> rows{
        {"not JSON", "{\"form\": ", {"JSON"}},
        {"no objects list", R"({"form": {"name": "Small", "width": 1, "height": 1}})", {"objects"}},
        {"form of another name",
         R"({"form": {"name": "Other", "width": 1, "height": 1}, "objects": []})",
         {"Other", "Small"}},
        {"form without height", R"({"form": {"name": "Small", "width": 1}, "objects": []})", {"height"}},
        {"missing position",
         design(page + R"(, {"kind": "Box", "name": "Panel", "in": "P", "x": 0, "w": 1, "h": 1})"),
         {"\"Panel\"", "\"y\"", "missing"}},
        {"missing name",
         design(page + R"(, {"kind": "Box", "in": "P", "x": 0, "y": 0, "w": 1, "h": 1})"),
         {"object 2", "\"name\""}},
        {"text without its text",
         design(
             page +
             R"(, {"kind": "Text", "name": "#TEXT9", "in": "P", "x": 0, "y": 0, "w": 1, "h": 1, "style": "note"})"),
         {"\"#TEXT9\"", "\"text\""}},
        {"unknown kind",
         design(page + R"(, {"kind": "Circle", "name": "Ring", "in": "P", "x": 0, "y": 0, "w": 1, "h": 1})"),
         {"\"Ring\"", "\"kind\"", "Circle"}},
        {"unknown style",
         design(
             page +
             R"(, {"kind": "Text", "name": "#TEXT9", "in": "P", "x": 0, "y": 0, "w": 1, "h": 1, "text": "a", "style": "bold"})"),
         {"\"#TEXT9\"", "\"style\"", "bold"}},
        {"unknown parent",
         design(page +
                R"(, {"kind": "Box", "name": "Panel", "in": "Nowhere", "x": 0, "y": 0, "w": 1, "h": 1})"),
         {"\"Panel\"", "\"in\"", "Nowhere"}},
        {"duplicate name in another case",
         design(page + R"(, {"kind": "Box", "name": "p", "in": "P", "x": 0, "y": 0, "w": 1, "h": 1})"),
         {"\"p\"", "\"name\""}},
        {"property of another kind",
         design(
             page +
             R"(, {"kind": "Box", "name": "Panel", "in": "P", "x": 0, "y": 0, "w": 1, "h": 1, "text": "a"})"),
         {"\"Panel\"", "\"text\""}},
        {"misspelt property",
         design(
             page +
             R"(, {"kind": "Box", "name": "Panel", "in": "P", "x": 0, "y": 0, "w": 1, "h": 1, "widht": 5})"),
         {"\"Panel\"", "\"widht\""}},
        {"negative width",
         design(page + R"(, {"kind": "Box", "name": "Panel", "in": "P", "x": 0, "y": 0, "w": -1, "h": 1})"),
         {"\"Panel\"", "\"w\""}},
        {"position as text",
         design(page + R"(, {"kind": "Box", "name": "Panel", "in": "P", "x": "10", "y": 0, "w": 1, "h": 1})"),
         {"\"Panel\"", "\"x\""}},
        {"fill out of range",
         design(
             page +
             R"(, {"kind": "Box", "name": "Panel", "in": "P", "x": 0, "y": 0, "w": 1, "h": 1, "fill": [0, 256, 0]})"),
         {"\"Panel\"", "\"fill\""}},
        {"item that is no text",
         design(
             page + "," + std::string(kField) +
             R"(, {"kind": "List", "name": "L", "in": "F", "x": 0, "y": 0, "w": 1, "h": 1, "items": ["a", 2]})"),
         {"\"L\"", "\"items\""}},
        {"list outside a field",
         design(page + R"(, {"kind": "List", "name": "L", "in": "P", "x": 0, "y": 0, "w": 1, "h": 1})"),
         {"\"L\"", "\"in\""}},
        {"second list in a field",
         design(page + "," + std::string(kField) + R"(,
             {"kind": "List", "name": "L", "in": "F", "x": 0, "y": 0, "w": 1, "h": 1},
             {"kind": "List", "name": "L2", "in": "F", "x": 0, "y": 0, "w": 1, "h": 1})"),
         {"\"L2\"", "\"in\""}},
        {"page inside a page",
         design(page + R"(, {"kind": "Page", "name": "Q", "in": "P", "x": 0, "y": 0, "w": 1, "h": 1})"),
         {"\"Q\"", "\"in\""}},
        {"box straight in the form",
         design(R"({"kind": "Box", "name": "Panel", "in": "Small", "x": 0, "y": 0, "w": 1, "h": 1})"),
         {"\"Panel\"", "\"in\""}},
        {"drop-down field without a list",
         design(
             page +
             R"(, {"kind": "Field", "name": "F", "in": "P", "x": 0, "y": 0, "w": 1, "h": 1, "role": "dropDown"})"),
         {"\"F\"", "\"role\""}},
        {"unknown role",
         design(
             page +
             R"(, {"kind": "Field", "name": "F", "in": "P", "x": 0, "y": 0, "w": 1, "h": 1, "role": "combo"})"),
         {"\"F\"", "\"role\"", "combo"}},
        // Regression: a number beyond a double's range escaped the loader as the JSON reader's
        // own exception and ended the program.
        {"width too large for a double",
         design(page +
                R"(, {"kind": "Box", "name": "Panel", "in": "P", "x": 0, "y": 0, "w": 1e400, "h": 1})"),
         {"\"Panel\"", "\"w\"", "out of range", "1e400"}},
        {"whole number of 400 digits",
         design(page + R"(, {"kind": "Box", "name": "Panel", "in": "P", "x": 0, "y": 0, "w": 1)" +
                std::string(400, '0') + R"(, "h": 1})"),
         {"\"Panel\"", "\"w\"", "out of range"}},
        {"number too large before the name is read",
         design(page +
                R"(, {"kind": "Box", "x": -1e400, "name": "Panel", "in": "P", "y": 0, "w": 1, "h": 1})"),
         {"object 2", "\"x\"", "out of range"}},
        {"number too large inside a fill",
         design(
             page +
             R"(, {"kind": "Box", "name": "Panel", "in": "P", "x": 0, "y": 0, "w": 1, "h": 1, "fill": [0, 1e999, 0]})"),
         {"\"Panel\"", "\"fill\"", "out of range"}},
        {"form height too large for a double",
         R"({"form": {"name": "Small", "width": 1, "height": 1e400}, "objects": []})",
         {"form \"Small\"", "\"height\"", "out of range"}},
        {"number too large as an object", design(page + ", 1e400"), {"object 2", "out of range"}},
        {"bytes that are not UTF-8 in a text",
         design(page + ", {\"kind\": \"Box\", \"name\": \"Pa\xFFnel\"}"),
         {"JSON", "object 2", "\"name\"", "\\xFF"}},
        {"syntax error inside an object",
         design(page + R"(, {"kind": "Box", "name": "Panel", "in": "P", "x": 0, "y": 0, "w": 1, "h": 1x})"),
         {"JSON", "\"Panel\"", "\"h\""}},
    };
    for (const MalformedRow& row : rows) {
        // All rows share the same checks, so the label is what tells which row a failure belongs
        // to.
        SCOPED_TRACE(std::string(row.label));
        // Names such as "P" and "Panel" recur from row to row. With a shared form, whatever an
        // earlier row had built could turn up as a duplicate and hide the fault under test.
        test::TempDir dir;
        DataServices data(dir.path() / "work", dir.path() / "priv");
        Form form("Small", data);
        try {
            loadDesign(form, row.json);
            // Reached only when loadDesign returns normally.
            ADD_FAILURE() << "loaded without an error";
        } catch (const HostError& error) {
            // The operation is the same for a JSON syntax error as for a wrong property, so a
            // caller sees one kind of error from the loader.
            EXPECT_EQ(error.operation(), "loadDesign");
            for (std::string_view part : row.named)
                EXPECT_NE(std::string(error.what()).find(part), std::string::npos)
                    << error.what() << "\n  lacks " << part;
            // However long or broken the design's text, the message is short and valid text.
            EXPECT_LT(std::string_view(error.what()).size(), 600u) << error.what();
            // The row with the byte FF depends on this: its message must spell the byte as the
            // four characters \xFF, since the raw byte would make the message itself invalid.
            EXPECT_TRUE(isValidText(error.what())) << error.what();
        }
    }
}

} // namespace
} // namespace ddl
