// The inspector pane: Ctrl+click on an object of the page selects it there, and its properties
// follow the form as methods change it; the host never hears of the Ctrl+click.

#include "tests/ui/support/UiTestSupport.h"

#include "host/form/ActionLog.h"
#include "host/form/Form.h"
#include "ui/panes/InspectorPane.h"

#include <QApplication>
#include <QDockWidget>
#include <QLineEdit>
#include <QStyle>
#include <QTest>
#include <QTreeWidget>

#include <string>
#include <vector>

namespace ddl::test {
namespace {

using InspectorPaneTest = PanesTest;

TEST_F(InspectorPaneTest, CtrlClickSelectsTheObjectUnderThePointerAndItsPropertiesStayLive) {
    EXPECT_FALSE(window().inspectorDock().isVisible());
    InspectorPane& inspector = window().inspector();
    struct Row {
        const char* clicked;  // the object whose middle is Ctrl+clicked
        const char* selected; // the object under the pointer there
        std::vector<std::pair<const char*, const char*>> properties;
    };
    const std::vector<Row> rows{
        {"loadDropDownField1",
         "loadDropDownField1",
         {{"kind", "Field"},
          {"position (twips)", "210, 420"},
          {"size (twips)", "2100 \u00d7 420"},
          {"value", ""},
          {"focus", "no"},
          {"list", "loadDropDownList1"}}},
        // The label in the middle of the button is the topmost object there.
        {"#BUTTON5", "#TEXT6", {{"kind", "Text"}, {"text", "Load from table"}, {"style", "label"}}},
        {"loadDropDownList1",
         "loadDropDownList1",
         {{"kind", "List"},
          {"count", "10"},
          {"open", "no"},
          {"dataSource", "none"},
          {"item 1", "1: West, 874"}}},
        {"Example1", "Example1", {{"kind", "Box"}, {"size (twips)", "4905 \u00d7 945"}}},
    };
    QTreeWidget* properties = nullptr;
    for (QTreeWidget* tree : inspector.findChildren<QTreeWidget*>())
        if (tree->accessibleName() == QStringLiteral("Properties of the selected object"))
            properties = tree;
    ASSERT_NE(properties, nullptr);
    const std::uint64_t entriesBefore = form().actionLog().nextSequence();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.clicked);
        clickOnPage(row.clicked, Qt::ControlModifier);
        EXPECT_TRUE(window().inspectorDock().isVisible());
        EXPECT_EQ(inspector.selectedObject().toStdString(), row.selected);
        for (const auto& [name, value] : row.properties)
            EXPECT_EQ(inspector.property(QString::fromUtf8(name)).toStdString(), value) << name;
        // Each property's name is shown whole ("on the page (twips)" among them).
        const int margins = 2 * (properties->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1);
        for (int at = 0; at < properties->topLevelItemCount(); ++at) {
            const QString name = properties->topLevelItem(at)->text(0);
            EXPECT_GE(properties->columnWidth(0), properties->fontMetrics().horizontalAdvance(name) + margins)
                << name.toStdString();
        }
    }
    EXPECT_EQ(form().actionLog().nextSequence(), entriesBefore) << "no action reached the host";
    EXPECT_EQ(form().focusedObject(), nullptr);

    // A press fills the list: the inspector shows it as it is now.
    clickOnPage("loadDropDownList1", Qt::ControlModifier);
    clickOnPage("#BUTTON5");
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return inspector.property(QStringLiteral("open")) == QStringLiteral("yes"); }));
    EXPECT_EQ(inspector.property(QStringLiteral("count")), QStringLiteral("10"));
    EXPECT_EQ(inspector.property(QStringLiteral("selection")), QStringLiteral("10"));
    EXPECT_EQ(inspector.property(QStringLiteral("item 1")), QStringLiteral("1: West, 874.00"));
    EXPECT_EQ(inspector.property(QStringLiteral("value")), QStringLiteral("10: Mid, 450.00"));
}

// Types `text` into the editor the pane opened for `row`, ends the edit with Enter, and waits
// until the edit has reached the host (the account's next action is the edit).
void typeIntoEditor(InspectorPane& inspector, const Form& form, const QString& row, const QString& text) {
    ASSERT_TRUE(inspector.startEditing(row)) << row.toStdString();
    QLineEdit* editor = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        editor = inspector.properties().viewport()->findChild<QLineEdit*>();
        return editor && editor->isVisible();
    })) << "an editor is open";
    editor->selectAll();
    QTest::keyClicks(editor, text);
    const std::uint64_t before = form.actionLog().nextSequence();
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.actionLog().nextSequence() > before; }))
        << "the edit reached the host";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !inspector.properties().viewport()->findChild<QLineEdit*>(); }))
        << "the editor closed";
}

TEST_F(InspectorPaneTest, ValuesTheHostCanSetAreEditedInPlaceEachAnActionOfItsOwn) {
    clickOnPage("#BUTTON94");
    InspectorPane& inspector = window().inspector();
    clickOnPage("useDropDownField9", Qt::ControlModifier);
    ASSERT_EQ(inspector.selectedObject(), QStringLiteral("useDropDownField9"));
    EXPECT_TRUE(inspector.editable(QStringLiteral("value")));
    EXPECT_TRUE(inspector.editable(QStringLiteral("visible")));
    EXPECT_FALSE(inspector.editable(QStringLiteral("focus")));
    EXPECT_FALSE(inspector.editable(QStringLiteral("name")));

    // Trailing blanks are seen: in quotes, as middle dots; the editor holds the text itself.
    typeIntoEditor(inspector, form(), QStringLiteral("value"), QStringLiteral("Carrot  "));
    EXPECT_EQ(form().field("useDropDownField9").value(), "Carrot  ");
    EXPECT_EQ(inspector.shownProperty(QStringLiteral("value")), QStringLiteral("\"Carrot\u00b7\u00b7\""));
    EXPECT_EQ(inspector.property(QStringLiteral("value")), QStringLiteral("Carrot  "));

    ASSERT_TRUE(inspector.select(QStringLiteral("useDropDownList9")));
    typeIntoEditor(inspector, form(), QStringLiteral("selection"), QStringLiteral("7"));
    EXPECT_EQ(form().list("useDropDownList9").selection(), 7);
    typeIntoEditor(inspector, form(), QStringLiteral("item 2"), QStringLiteral("Bagel"));
    EXPECT_EQ(form().list("useDropDownList9").items()[1], "Bagel");
    ASSERT_TRUE(inspector.insertItem(1));
    typeIntoEditor(inspector, form(), QStringLiteral("item 1"), QStringLiteral("Aioli"));
    ASSERT_TRUE(inspector.removeItem(3)); // "Bagel", now third
    EXPECT_EQ(form().list("useDropDownList9").items().toVector(),
              (std::vector<std::string>{"Aioli", "Apple", "Cantalope", "Carrot", "Cookie", "Maguro", "Mirugai",
                                        "Mirugai maki", "Tzatziki", "Unagi"}));
    EXPECT_EQ(form().list("useDropDownList9").selection(), 7) << "the current item stays the same item";

    // A value the setter refuses is said, and changes nothing.
    typeIntoEditor(inspector, form(), QStringLiteral("selection"), QStringLiteral("40"));
    EXPECT_EQ(form().list("useDropDownList9").selection(), 7);
    ASSERT_FALSE(m_boxes->boxes().empty());
    EXPECT_NE(m_boxes->boxes().back().detail.find("40 is out of range"), std::string::npos);

    std::vector<std::string> edits;
    for (const LogEntry& entry : form().actionLog().entries())
        if (entry.kind == EntryKind::Action && entry.name == "inspector")
            edits.push_back(std::string(entry.object) + "." + std::string(entry.text));
    EXPECT_EQ(edits, (std::vector<std::string>{
                         "useDropDownField9.value = Carrot  ", "useDropDownList9.list.selection = 7",
                         "useDropDownList9.list.item.2 = Bagel", "useDropDownList9.list.insert.1 = ",
                         "useDropDownList9.list.item.1 = Aioli", "useDropDownList9.list.remove.3",
                         "useDropDownList9.list.selection = 40"}));

    // The state set by hand decides what the next key does (Example 9 starts from the top
    // when the field does not show the current item).
    clickOnPage("useDropDownField9");
    typeText(QStringLiteral("c"));
    EXPECT_EQ(form().field("useDropDownField9").value(), "Cantalope");
}

} // namespace
} // namespace ddl::test
