// The window's accessible tree as Qt hands it to assistive technology: every object of the
// shown page with its role and name, and what a client can do through a node (press, choose,
// type, place the caret). What the window announces needs the platform's bridge, which Qt's
// offscreen platform has not; tests/ui/view/AtSpiTreeTest.py hears it on the accessibility bus.

#include "tests/ui/support/UiTestSupport.h"

#include "host/form/Form.h"
#include "ui/view/ListPopup.h"
#include "ui/view/PagePainter.h"

#include <QAccessible>
#include <QApplication>
#include <QCoreApplication>
#include <QTest>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace ddl::test {
namespace {

class AccessibleWindow : public WindowTest {
protected:
    QAccessibleInterface* root() { return QAccessible::queryAccessibleInterface(&widget()); }

    // Every node under `node`, depth first; a list's items are left out.
    static std::vector<QAccessibleInterface*> walk(QAccessibleInterface* node) {
        std::vector<QAccessibleInterface*> found{node};
        if (node->role() != QAccessible::List)
            for (int i = 0; i < node->childCount(); ++i)
                for (QAccessibleInterface* each : walk(node->child(i)))
                    found.push_back(each);
        return found;
    }

    QAccessibleInterface* find(QAccessible::Role role, const QString& name) {
        for (QAccessibleInterface* node : walk(root()))
            if (node->role() == role && node->text(QAccessible::Name) == name)
                return node;
        ADD_FAILURE() << "no node named " << name.toStdString();
        return nullptr;
    }

    // Lets the requests that nodes hand to the window (they wait for the client's call to
    // return) run.
    static void settle() { QCoreApplication::processEvents(); }
};

using Node = std::pair<QAccessible::Role, const char*>;

struct PageCase {
    const char* page;
    std::vector<const char*> labelsToClick; // the page buttons' labels that lead there
    std::vector<Node> nodes;                // the page's fields and buttons, in the tree's order
};

// The fields and buttons of each page as a screen reader finds them, in the order a sighted
// user reads the page (the panels a column at a time, each column from the top): a drop-down field is named
// by its example's heading and what names the technique (the caption, or the button's label
// where the panel has no caption), a labeled field by its label.
const std::array<PageCase, 3> pageCases{{
    {"Drop-Down Lists: Loading",
     {},
     {{QAccessible::ComboBox, "Example 1, Load from table"},
      {QAccessible::Button, "Load from table"},
      {QAccessible::ComboBox, "Example 2, Load unique from table"},
      {QAccessible::Button, "Load unique from table"},
      {QAccessible::ComboBox, "Example 3, Load using DataSource"},
      {QAccessible::Button, "Load using DataSource"},
      {QAccessible::ComboBox, "Example 4, Load using DataSource on a query Answer"},
      {QAccessible::Button, "Load using DataSource on a query Answer"},
      {QAccessible::ComboBox, "Example 5, Load using DataSource on a filtered query Answer"},
      {QAccessible::Button, "Load using DataSource on a filtered query Answer"},
      {QAccessible::ComboBox,
       "Example 6, Load using DataSource on a filtered TCursor attached to the Data Model"},
      {QAccessible::Button, "Load using DataSource on a filtered TCursor attached to the Data Model"},
      {QAccessible::Button, "Page 2"}}},
    {"Drop-Down Lists: Using",
     {"#TEXT95"},
     {{QAccessible::ComboBox, "Example 7, Drop-down on arrival"},
      {QAccessible::ComboBox, "Example 8, Disable type-in"},
      {QAccessible::ComboBox, "Example 9, Browser picks"},
      {QAccessible::ComboBox, "Example 10, Auto-unique"},
      {QAccessible::Button, "Page 3"},
      {QAccessible::Button, "Page 1"}}},
    {"Drop-Down Lists: ValChecks",
     {"#TEXT95", "#TEXT107"},
     {{QAccessible::ComboBox, "Example 11, Fill-in partial values on departure"},
      {QAccessible::ComboBox, "Example 12, ValCheck on departure"},
      {QAccessible::ComboBox, "Example 13, Check Test Value"},
      {QAccessible::EditableText, "Test Value"},
      {QAccessible::Button, "Check Test Value"},
      {QAccessible::ComboBox, "Example 14, Add Value"},
      {QAccessible::EditableText, "Add Value"},
      {QAccessible::Button, "Add Value"},
      {QAccessible::Button, "Page 2"}}},
}};

TEST_F(AccessibleWindow, EachPageShowsItsFieldsAndButtonsByRoleAndName) {
    for (const PageCase& page : pageCases) {
        SCOPED_TRACE(page.page);
        for (const char* label : page.labelsToClick)
            clickOn(label);
        ASSERT_EQ(root()->childCount(), 2);
        QAccessibleInterface* shown = root()->child(0);
        EXPECT_EQ(shown->role(), QAccessible::Pane);
        EXPECT_EQ(shown->text(QAccessible::Name), page.page);
        EXPECT_EQ(root()->child(1)->role(), QAccessible::StatusBar);

        std::vector<Node> nodes;
        std::vector<std::string> names;
        for (QAccessibleInterface* node : walk(shown)) {
            const QAccessible::Role role = node->role();
            if (role == QAccessible::ComboBox || role == QAccessible::EditableText ||
                role == QAccessible::Button) {
                nodes.push_back({role, nullptr});
                names.push_back(node->text(QAccessible::Name).toStdString());
            }
            // Every node knows where it stands among its parent's children.
            if (node != shown) {
                EXPECT_EQ(node->parent()->child(node->parent()->indexOfChild(node)), node);
            }
        }
        ASSERT_EQ(nodes.size(), page.nodes.size());
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            EXPECT_EQ(nodes[i].first, page.nodes[i].first) << page.nodes[i].second;
            EXPECT_EQ(names[i], page.nodes[i].second);
        }
        // Headings stand as static texts, read without the blanks around them (" Example 13 ").
        const QString heading = QString::fromUtf8(page.nodes[0].second).section(u',', 0, 0);
        EXPECT_NE(find(QAccessible::StaticText, heading), nullptr);

        while (form().shownPage().name() != "Page1_Loading")
            clickOn(form().shownPage().name() == "Page3_ValChecks" ? "#TEXT93" : "#TEXT100");
    }
}

// A panel reads as it is seen: its heading, the note and the caption beside it, then its
// field and its button, whatever order the design made them in.
TEST_F(AccessibleWindow, APanelReadsHeadingNoteCaptionThenFieldAndButton) {
    struct PanelCase {
        std::vector<const char*> labelsToClick;
        const char* panel;
        std::vector<Node> children;
    };
    const std::vector<PanelCase> cases{
        {{}, "Example 3, Load using DataSource",
         {{QAccessible::StaticText, "Example 3"},
          {QAccessible::ComboBox, "Example 3, Load using DataSource"},
          {QAccessible::Button, "Load using DataSource"}}},
        {{"#TEXT95"}, "Example 10, Auto-unique",
         {{QAccessible::StaticText, "Example 10"},
          {QAccessible::StaticText, "code is on keyChar()"},
          {QAccessible::StaticText, "Auto-unique"},
          {QAccessible::ComboBox, "Example 10, Auto-unique"}}},
        {{"#TEXT107"}, "Example 12, ValCheck on departure",
         {{QAccessible::StaticText, "Example 12"},
          {QAccessible::StaticText, "code is on canDepart()"},
          {QAccessible::StaticText, "ValCheck on departure"},
          {QAccessible::ComboBox, "Example 12, ValCheck on departure"}}},
    };
    for (const PanelCase& each : cases) {
        SCOPED_TRACE(each.panel);
        for (const char* label : each.labelsToClick)
            clickOn(label);
        QAccessibleInterface* panel = find(QAccessible::Grouping, QString::fromUtf8(each.panel));
        ASSERT_NE(panel, nullptr);
        ASSERT_EQ(panel->childCount(), static_cast<int>(each.children.size()));
        for (int i = 0; i < panel->childCount(); ++i) {
            EXPECT_EQ(panel->child(i)->role(), each.children[static_cast<std::size_t>(i)].first);
            EXPECT_EQ(panel->child(i)->text(QAccessible::Name).toStdString(),
                      each.children[static_cast<std::size_t>(i)].second);
        }
    }
}

TEST_F(AccessibleWindow, APressThroughTheButtonsActionFillsTheListAClientReads) {
    QAccessibleInterface* button = find(QAccessible::Button, "Load from table");
    ASSERT_NE(button, nullptr);
    ASSERT_EQ(button->actionInterface()->actionNames(),
              QStringList{QAccessibleActionInterface::pressAction()});
    QAccessibleInterface* field = find(QAccessible::ComboBox, "Example 1, Load from table");
    ASSERT_EQ(field->childCount(), 1);
    QAccessibleInterface* list = field->child(0);
    ASSERT_EQ(list->role(), QAccessible::List);
    EXPECT_EQ(list->child(0)->text(QAccessible::Name), "1: West, 874");
    EXPECT_TRUE(list->state().invisible) << "a closed list is not shown";
    // A drop-down says it can drop down, and whether it is: collapsed while its list is closed.
    EXPECT_TRUE(field->state().expandable);
    EXPECT_TRUE(field->state().hasPopup);
    EXPECT_TRUE(field->state().collapsed);
    EXPECT_FALSE(field->state().expanded);

    button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    settle();

    EXPECT_EQ(form().openList(), &form().list("loadDropDownList1"));
    EXPECT_FALSE(list->state().invisible);
    EXPECT_TRUE(field->state().expanded) << "expanded once its list is open";
    EXPECT_FALSE(field->state().collapsed);
    ASSERT_EQ(list->childCount(), 10);
    EXPECT_EQ(list->child(0)->text(QAccessible::Name), "1: West, 874.00");
    EXPECT_EQ(list->child(9)->text(QAccessible::Name), "10: Mid, 450.00");
    // The current item is the last one written: selected, and the list's focus child.
    EXPECT_TRUE(list->child(9)->state().selected);
    EXPECT_FALSE(list->child(0)->state().selected);
    EXPECT_EQ(list->focusChild(), list->child(9));
    // The current item is scrolled into view and stands where the popup draws it; the first
    // has scrolled out of the popup.
    const ListPopup& popup = widget().listPopup();
    const QRect drawn = popup.visualRect(popup.model()->index(9, 0));
    EXPECT_EQ(list->child(9)->rect(), QRect(popup.viewport()->mapToGlobal(drawn.topLeft()), drawn.size()));
    EXPECT_TRUE(list->child(0)->state().offscreen);
    EXPECT_FALSE(list->child(9)->state().offscreen);

    // Choosing an item through its action is a click on it.
    list->child(3)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    settle();
    EXPECT_EQ(form().field("loadDropDownField1").value(), "4: West, 4.00");
    EXPECT_EQ(form().openList(), nullptr);
    EXPECT_EQ(field->textInterface()->text(0, -1), "4: West, 4.00");
    EXPECT_TRUE(field->state().collapsed) << "collapsed again once it closed";
    EXPECT_FALSE(field->state().expanded);
}

TEST_F(AccessibleWindow, AMillionItemListIsReadItemByItem) {
    List& own = form().list("loadDropDownList3");
    own.setItems(itemsUpTo(1'000'000));
    own.setSelection(999'999);

    QAccessibleInterface* list = find(QAccessible::ComboBox, "Example 3, Load using DataSource")->child(0);
    ASSERT_EQ(list->childCount(), 1'000'000);
    QAccessibleInterface* last = list->child(999'999);
    EXPECT_EQ(last->text(QAccessible::Name), "item 1000000");
    EXPECT_EQ(list->indexOfChild(last), 999'999);
    EXPECT_EQ(list->focusChild()->text(QAccessible::Name), "item 999999");
    EXPECT_EQ(list->child(1'000'000), nullptr);

    // The list shrinks under the items a client holds: those past the end are gone.
    own.setCount(2);
    widget().syncNow();
    EXPECT_EQ(list->childCount(), 2);
    EXPECT_EQ(list->child(1)->text(QAccessible::Name), "item 2");
}

// Caret and selection in UTF-16 positions, as Qt's text interfaces count them, mapped onto the
// host's characters: an emoji is two positions and one character.
TEST_F(AccessibleWindow, TheTextInterfaceReadsAndPlacesTheCaretAndTheSelection) {
    clickOn("loadDropDownField1");
    Field& field = form().field("loadDropDownField1");
    field.setValue("a\xF0\x9F\x98\x80"
                   "bc"); // "a", U+1F600, "b", "c"
    QAccessibleTextInterface* text =
        find(QAccessible::ComboBox, "Example 1, Load from table")->textInterface();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->characterCount(), 5);
    EXPECT_EQ(text->text(0, -1), QString::fromUtf8("a\xF0\x9F\x98\x80"
                                                   "bc"));
    EXPECT_EQ(text->cursorPosition(), 5);

    struct Step {
        const char* why;
        int start;
        int end;
        std::int64_t anchor; // in the host's characters
        std::int64_t caret;
    };
    const std::array<Step, 3> steps{{
        {"a selection over the emoji", 1, 3, 1, 2},
        {"a position inside the emoji stands before it", 2, 4, 1, 3},
        {"the caret alone", 4, 4, 3, 3},
    }};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.why);
        text->setSelection(0, step.start, step.end);
        EXPECT_EQ(field.selectionAnchor(), step.anchor);
        EXPECT_EQ(field.caret(), step.caret);
    }
    text->setSelection(0, 1, 3);
    int from = -1;
    int to = -1;
    text->selection(0, &from, &to);
    EXPECT_EQ(text->selectionCount(), 1);
    EXPECT_EQ(std::pair(from, to), std::pair(1, 3));
    text->removeSelection(0);
    EXPECT_EQ(text->selectionCount(), 0);
    EXPECT_EQ(text->cursorPosition(), 3);
    // Each character has a box inside the field, left to right.
    const QRect first = text->characterRect(0);
    const QRect second = text->characterRect(1);
    EXPECT_TRUE(first.isValid());
    EXPECT_GT(second.left(), first.left());
    EXPECT_TRUE(QRect(widget().mapToGlobal(rectOf("loadDropDownField1").topLeft()),
                      rectOf("loadDropDownField1").size())
                    .contains(first));
    EXPECT_EQ(text->characterRect(5), QRect()) << "past the end";
}

// A client's edit is typing: focus comes to the field, and each character is one keyChar
// that the field's method sees, so Example 8 refuses the text and Example 10 completes it.
TEST_F(AccessibleWindow, EditsThroughTheTextInterfaceAreTyping) {
    clickOn("#TEXT95"); // "Page 2"
    struct Case {
        const char* field;
        const char* node;
        const char* typed;
        const char* value;
    };
    const std::array<Case, 3> cases{{
        {"useDropDownField8", "Example 8, Disable type-in", "Apple", ""},
        {"useDropDownField10", "Example 10, Auto-unique", "mirugai m", "Mirugai maki"},
        {"useDropDownField9", "Example 9, Browser picks", "c\nc", "Cantalope"}, // a line break ends it
    }};
    for (const Case& each : cases) {
        SCOPED_TRACE(each.field);
        QAccessibleInterface* node = find(QAccessible::ComboBox, each.node);
        ASSERT_NE(node, nullptr);
        node->editableTextInterface()->insertText(0, QString::fromUtf8(each.typed));
        settle();
        EXPECT_EQ(form().focusedField(), &form().field(each.field));
        EXPECT_EQ(form().field(each.field).value(), each.value);
    }
    // Deleting a range is the Delete key on that selection.
    QAccessibleInterface* auto_unique = find(QAccessible::ComboBox, "Example 10, Auto-unique");
    auto_unique->editableTextInterface()->deleteText(7, 12);
    settle();
    EXPECT_EQ(form().field("useDropDownField10").value(), "Mirugai");
    EXPECT_TRUE(m_boxes->boxes().empty());
}

TEST_F(AccessibleWindow, ChildAtFindsTheObjectUnderAPointOnTheScreen) {
    struct Case {
        const char* object; // the design object whose centre is probed
        QAccessible::Role role;
        const char* name;
    };
    const std::array<Case, 4> cases{{
        {"loadDropDownField1", QAccessible::ComboBox, "Example 1, Load from table"},
        {"#TEXT6", QAccessible::Button, "Load from table"}, // the label is part of its button
        {"#TEXT8", QAccessible::StaticText, "Example 1"},
        {"#TEXT3", QAccessible::StaticText, "Drop-Down Lists: Loading"},
    }};
    // At the design size and zoomed: the tree's rectangles are where the window draws.
    for (const qreal zoom : {1.0, 1.5}) {
        widget().setZoom(zoom);
        for (const Case& each : cases) {
            SCOPED_TRACE(std::string(each.object) + " at " + std::to_string(zoom));
            const QPoint point =
                widget().mapToGlobal(QPointF(QPointF(centreOf(each.object)) * zoom).toPoint());
            QAccessibleInterface* node = root();
            while (QAccessibleInterface* inner = node->childAt(point.x(), point.y()))
                node = inner;
            EXPECT_EQ(node->role(), each.role);
            EXPECT_EQ(node->text(QAccessible::Name), each.name);
            EXPECT_TRUE(node->rect().contains(point));
        }
    }
}

TEST_F(AccessibleWindow, AButtonTabbedToSaysItHasFocus) {
    QAccessibleInterface* field = find(QAccessible::ComboBox, "Example 1, Load from table");
    QAccessibleInterface* button = find(QAccessible::Button, "Load from table");
    ASSERT_TRUE(field && button);
    EXPECT_TRUE(button->state().focusable);
    QTest::keyClick(&widget(), Qt::Key_Tab);
    EXPECT_TRUE(field->state().focused);
    QTest::keyClick(&widget(), Qt::Key_Tab);
    EXPECT_TRUE(button->state().focused);
    EXPECT_FALSE(field->state().focused);
    EXPECT_EQ(root()->focusChild(), button);
}

TEST_F(AccessibleWindow, ThePageHasTheKeyboardUntilTheFirstTab) {
    QAccessibleInterface* page = root()->child(0);
    ASSERT_EQ(form().focusedObject(), nullptr);
    EXPECT_TRUE(page->state().focusable);
    EXPECT_TRUE(page->state().focused);
    EXPECT_EQ(root()->focusChild(), page);
    QTest::keyClick(&widget(), Qt::Key_Tab);
    EXPECT_FALSE(page->state().focused);
    EXPECT_EQ(root()->focusChild(), find(QAccessible::ComboBox, "Example 1, Load from table"));
}

// Where the keyboard is elsewhere in the program (a pane, a box), nothing on the page says it
// is focused; back in the form, the focused object says so again.
TEST_F(AccessibleWindow, NothingOnThePageIsFocusedWhileTheKeyboardIsElsewhere) {
    QTest::keyClick(&widget(), Qt::Key_Tab);
    QAccessibleInterface* field = find(QAccessible::ComboBox, "Example 1, Load from table");
    QAccessibleInterface* page = root()->child(0);
    ASSERT_TRUE(field && page);
    QWidget other;
    other.setFocusPolicy(Qt::StrongFocus);
    other.show();
    QApplication::setActiveWindow(&other);
    other.setFocus();
    ASSERT_EQ(QApplication::focusWidget(), &other);
    EXPECT_FALSE(field->state().focused);
    EXPECT_FALSE(page->state().focused);

    widget().show();
    QApplication::setActiveWindow(&widget());
    widget().setFocus();
    ASSERT_EQ(QApplication::focusWidget(), &widget());
    EXPECT_TRUE(field->state().focused);
}

// Browsing an open list, the current item has the keyboard (what is announced as it moves
// needs the platform's bridge: tests/ui/view/OrcaSpeechTest.py hears it through a screen
// reader); the list is a one-column table whose selected row is the current item.
TEST_F(AccessibleWindow, InAnOpenListTheCurrentItemHasTheKeyboard) {
    clickOn("#TEXT95"); // Page 2
    QAccessibleInterface* field = find(QAccessible::ComboBox, "Example 7, Drop-down on arrival");
    ASSERT_NE(field, nullptr);
    QAccessibleInterface* list = field->child(0);
    clickOn("useDropDownField7"); // its arrival drops the list down
    settle();
    ASSERT_EQ(form().openList(), &form().list("useDropDownList7"));
    EXPECT_TRUE(list->child(0)->state().focused);
    EXPECT_FALSE(field->state().focused) << "the item has the keyboard, not the field too";
    EXPECT_EQ(root()->focusChild(), list->child(0));

    QTest::keyClick(&widget(), Qt::Key_Down);
    settle();
    EXPECT_TRUE(list->child(1)->state().focused);
    EXPECT_FALSE(list->child(0)->state().focused);
    EXPECT_EQ(root()->focusChild(), list->child(1));

    QAccessibleTableInterface* table = list->tableInterface();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rowCount(), 10);
    EXPECT_EQ(table->columnCount(), 1);
    EXPECT_EQ(table->selectedRows(), QList<int>{1});
    EXPECT_EQ(table->selectedCells(), QList<QAccessibleInterface*>{list->child(1)});
    EXPECT_EQ(table->cellAt(1, 0), list->child(1));
    EXPECT_EQ(table->cellAt(1, 1), nullptr);
    QAccessibleTableCellInterface* cell = list->child(1)->tableCellInterface();
    ASSERT_NE(cell, nullptr);
    EXPECT_TRUE(cell->isSelected());
    EXPECT_EQ(cell->rowIndex(), 1);
    EXPECT_EQ(cell->table(), list);

    // Selecting a row through the table moves the current item, as a key does; nothing is
    // chosen yet.
    EXPECT_TRUE(table->selectRow(4));
    settle();
    EXPECT_EQ(form().list("useDropDownList7").selection(), 5);
    EXPECT_EQ(form().openList(), &form().list("useDropDownList7"));
    EXPECT_TRUE(list->child(4)->state().focused);

    // Closed, the list gives the keyboard back to its field; a closed list's rows cannot be
    // selected.
    QTest::keyClick(&widget(), Qt::Key_Return);
    settle();
    EXPECT_EQ(form().openList(), nullptr);
    EXPECT_EQ(form().field("useDropDownField7").value(), form().list("useDropDownList7").items()[4]);
    EXPECT_TRUE(field->state().focused);
    EXPECT_FALSE(list->child(4)->state().focused);
    EXPECT_EQ(root()->focusChild(), field);
    EXPECT_FALSE(table->selectRow(2));
}

} // namespace
} // namespace ddl::test
