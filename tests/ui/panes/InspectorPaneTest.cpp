// The inspector pane: Ctrl+click on an object of the page selects it there, and its properties
// follow the form as methods change it; the host never hears of the Ctrl+click.

#include "tests/ui/support/UiTestSupport.h"

#include "host/form/ActionLog.h"
#include "host/form/Form.h"
#include "ui/panes/InspectorPane.h"

#include <QDockWidget>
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

} // namespace
} // namespace ddl::test
