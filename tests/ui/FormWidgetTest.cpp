// The window as a user drives it: mouse clicks and keys go through the host, and the view
// shows what the host did.

#include "tests/ui/UiTestSupport.h"

#include "host/form/Form.h"
#include "ui/ListModel.h"
#include "ui/ListPopup.h"
#include "ui/PagePainter.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace ddl::test {
namespace {

using WindowInput = WindowTest;

std::string rowText(const ListPopup& popup, int row) {
    return popup.model()->data(popup.model()->index(row, 0)).toString().toStdString();
}

TEST_F(WindowInput, ClickOnLoadFromTableFillsAndOpensTheList) {
    List& list = form().list("loadDropDownList1");
    list.setItems({"stale"});
    ASSERT_FALSE(widget().listPopup().isVisible());

    clickOn("#TEXT6"); // the label "Load from table", inside its button

    const ListPopup& popup = widget().listPopup();
    ASSERT_TRUE(popup.isVisible());
    EXPECT_EQ(popup.list(), &list);
    ASSERT_EQ(popup.model()->rowCount(), 10);
    // The popup shows the items the host wrote (the amounts' digits are the host's String).
    for (int row = 0; row < 10; ++row)
        EXPECT_EQ(rowText(popup, row), list.items()[static_cast<std::size_t>(row)]) << "row " << row;
    EXPECT_EQ(rowText(popup, 0).rfind("1: West, ", 0), 0u) << rowText(popup, 0);
    EXPECT_EQ(rowText(popup, 9).rfind("10: Mid, ", 0), 0u) << rowText(popup, 9);
    // The list drops down below its field and shows the list's current item.
    const QRect field = rectOf("loadDropDownField1");
    EXPECT_EQ(popup.geometry().top(), field.bottom() + 1);
    EXPECT_EQ(popup.geometry().left(), field.left());
    EXPECT_EQ(popup.currentIndex().row(), list.selection() - 1);
}

TEST_F(WindowInput, TypingIntoExample10CompletesAndShowsTheRestSelected) {
    clickOn("#TEXT95"); // "Page 2"
    ASSERT_EQ(form().shownPage().name(), "Page2_Uses");
    clickOn("useDropDownField10");
    Field& field = form().field("useDropDownField10");
    ASSERT_EQ(form().focusedField(), &field);

    QTest::keyClicks(&widget(), "mirugai m");

    EXPECT_EQ(field.value(), "Mirugai maki");
    EXPECT_EQ(form().status(), "8:Mirugai maki");
    EXPECT_EQ(std::min(field.caret(), field.selectionAnchor()), 9);
    EXPECT_EQ(std::max(field.caret(), field.selectionAnchor()), 12);
    // The completed rest is drawn selected inside the field, the status line shows the item.
    const QImage image = shown();
    EXPECT_GT(countColour(image, rectOf("useDropDownField10"), view::highlightColor.rgb()), 20);
    EXPECT_GT(countDark(image, view::statusLineRect(form()).adjusted(4, 4, -4, -4)), 20);
}

TEST_F(WindowInput, ShiftKeysAndSelectAllSelectTextThroughTheHost) {
    clickOn("loadDropDownField1");
    Field& field = form().field("loadDropDownField1");
    ASSERT_EQ(form().focusedField(), &field);
    QTest::keyClicks(&widget(), "Caf");
    // keyClicks knows only ASCII; the accented key arrives with its text as a keyboard sends it.
    QTest::sendKeyEvent(QTest::Press, &widget(), Qt::Key_Eacute, QStringLiteral("\u00e9"), Qt::NoModifier);
    QTest::sendKeyEvent(QTest::Release, &widget(), Qt::Key_Eacute, QStringLiteral("\u00e9"), Qt::NoModifier);
    QTest::keyClicks(&widget(), "s");
    ASSERT_EQ(field.value(), "Caf\xC3\xA9s");
    const QRect area = rectOf("loadDropDownField1");
    EXPECT_EQ(countColour(shown(), area, view::highlightColor.rgb()), 0) << "nothing selected yet";

    struct Step {
        const char* why;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::int64_t caret;
        std::int64_t anchor;
    };
    const std::array<Step, 7> steps{{
        {"Shift+Left", Qt::Key_Left, Qt::ShiftModifier, 4, 5},
        {"Shift+Left over the accented character", Qt::Key_Left, Qt::ShiftModifier, 3, 5},
        {"Shift+Right", Qt::Key_Right, Qt::ShiftModifier, 4, 5},
        {"Shift+Home", Qt::Key_Home, Qt::ShiftModifier, 0, 5},
        {"Left collapses the selection as before", Qt::Key_Left, Qt::NoModifier, 0, 0},
        {"Shift+End", Qt::Key_End, Qt::ShiftModifier, 5, 0},
        {"Ctrl+Shift+Right moves the caret as Right did", Qt::Key_Right,
         Qt::ControlModifier | Qt::ShiftModifier, 5, 5},
    }};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.why);
        QTest::keyClick(&widget(), step.key, step.modifiers);
        EXPECT_EQ(field.caret(), step.caret);
        EXPECT_EQ(field.selectionAnchor(), step.anchor);
    }

    QTest::keySequence(&widget(), QKeySequence(QKeySequence::SelectAll));
    EXPECT_EQ(field.caret(), 5);
    EXPECT_EQ(field.selectionAnchor(), 0);
    EXPECT_GT(countColour(shown(), area, view::highlightColor.rgb()), 20) << "the selected text is drawn";
    QTest::keyClick(&widget(), Qt::Key_X);
    EXPECT_EQ(field.value(), "x");
    EXPECT_EQ(field.caret(), 1);
    EXPECT_EQ(field.selectionAnchor(), 1);
}

// A click in the text of the focused field puts the caret in the nearest gap between
// characters as the host's caret keys step over them: never between a letter and its
// combining accent, and never further left for a click further right.
TEST_F(WindowInput, AClickInTheTextPlacesTheCaretBetweenWholeCharacters) {
    clickOn("loadDropDownField1");
    Field& field = form().field("loadDropDownField1");
    ASSERT_EQ(form().focusedField(), &field);
    field.setValue("Wa\xCC\x81ter"); // "a" and U+0301: code points 1 and 2, one character
    const QRect area = rectOf("loadDropDownField1");
    const QRect arrow = rectOf("loadDropDownList1");

    std::vector<std::int64_t> carets;
    for (int x = area.left(); x < arrow.left() - 1; x += 2) {
        clickAt(QPoint(x, area.center().y()));
        ASSERT_EQ(form().focusedField(), &field);
        carets.push_back(field.caret());
        EXPECT_EQ(field.selectionAnchor(), field.caret());
    }
    EXPECT_TRUE(std::is_sorted(carets.begin(), carets.end()));
    for (const std::int64_t gap : {0, 1, 3, 4, 5, 6})
        EXPECT_NE(std::find(carets.begin(), carets.end(), gap), carets.end()) << "no click reached " << gap;
    EXPECT_EQ(std::find(carets.begin(), carets.end(), 2), carets.end()) << "a click split the accented a";
}

TEST_F(WindowInput, LeavingExample12WithKiwiShowsCannotDepartAndKeepsFocus) {
    clickOn("#TEXT95");  // "Page 2" on page 1
    clickOn("#TEXT107"); // "Page 3" on page 2
    ASSERT_EQ(form().shownPage().name(), "Page3_ValChecks");
    clickOn("checkDropDownField12");
    QTest::keyClicks(&widget(), "Kiwi");
    Field& field = form().field("checkDropDownField12");
    ASSERT_EQ(field.value(), "Kiwi");

    clickOn("checkDropDownField11");

    ASSERT_EQ(m_boxes->boxes().size(), 1u);
    EXPECT_EQ(m_boxes->boxes()[0].name, "Cannot depart");
    EXPECT_EQ(m_boxes->boxes()[0].detail, "Kiwi not on the list");
    EXPECT_EQ(form().focusedField(), &field);
    EXPECT_EQ(field.value(), "Kiwi");
    EXPECT_TRUE(widget().listPopup().isVisible());
    EXPECT_EQ(widget().listPopup().list(), &form().list("checkDropDownList12"));
}

TEST_F(WindowInput, PageButtonsChangeTheShownPage) {
    struct Step {
        const char* label; // the label Text inside the page button
        const char* page;
    };
    constexpr std::array steps{Step{"#TEXT95", "Page2_Uses"}, Step{"#TEXT107", "Page3_ValChecks"},
                               Step{"#TEXT93", "Page2_Uses"}, Step{"#TEXT100", "Page1_Loading"}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.label);
        const QImage before = shown();
        clickOn(step.label);
        EXPECT_EQ(form().shownPage().name(), step.page);
        // The title of the page reached is drawn: its ink stands in its rectangle.
        const Page& page = form().page(step.page);
        const UIObject* title = nullptr;
        for (const auto& child : page.children())
            if (child->kind() == ObjectKind::Text && !title)
                title = child.get();
        ASSERT_NE(title, nullptr);
        const QImage after = shown();
        EXPECT_GT(countDark(after, view::pixelRect(title->pageRect())), 300);
        EXPECT_NE(before, after);
    }
}

TEST_F(WindowInput, KeysAndClicksOnTheOpenListGoToTheHost) {
    clickOn("loadDropDownField2");
    Field& field = form().field("loadDropDownField2");
    List& list = form().list("loadDropDownList2");
    ASSERT_EQ(form().focusedField(), &field);

    QTest::keyClick(&widget(), Qt::Key_Down, Qt::AltModifier);
    const ListPopup& popup = widget().listPopup();
    ASSERT_TRUE(popup.isVisible());
    for (int press = 0; press < 2; ++press) {
        QTest::keyClick(&widget(), Qt::Key_Down);
        EXPECT_EQ(popup.currentIndex().row(), list.selection() - 1) << "after Down " << press;
    }
    QTest::keyClick(&widget(), Qt::Key_Return);
    EXPECT_FALSE(popup.isVisible());
    EXPECT_EQ(field.value(), list.value());

    // A click on the arrow opens the list again; a click on an item picks that item.
    clickOn("loadDropDownList2");
    ASSERT_TRUE(popup.isVisible());
    const QRect second = popup.visualRect(popup.model()->index(1, 0));
    QTest::mouseClick(popup.viewport(), Qt::LeftButton, Qt::NoModifier, second.center());
    EXPECT_FALSE(popup.isVisible());
    EXPECT_EQ(field.value(), "2: Mid");

    // Escape closes the list and leaves the value alone.
    clickOn("loadDropDownList2");
    ASSERT_TRUE(popup.isVisible());
    QTest::keyClick(&widget(), Qt::Key_Escape);
    EXPECT_FALSE(popup.isVisible());
    EXPECT_EQ(field.value(), "2: Mid");
}

TEST_F(WindowInput, AMillionItemsOpenAndFollowTheSelection) {
    std::vector<std::string> items;
    items.reserve(1'000'000);
    for (int n = 1; n <= 1'000'000; ++n)
        items.push_back("item " + std::to_string(n));
    List& list = form().list("loadDropDownList3");
    list.setItems(std::move(items));
    list.setSelection(999'999);

    clickOn("loadDropDownList3");

    const ListPopup& popup = widget().listPopup();
    ASSERT_TRUE(popup.isVisible());
    EXPECT_EQ(popup.model()->rowCount(), 1'000'000);
    EXPECT_EQ(popup.currentIndex().row(), list.selection() - 1);
    // The current item is scrolled into view.
    const QRect current = popup.visualRect(popup.currentIndex());
    EXPECT_TRUE(popup.viewport()->rect().intersects(current));
    EXPECT_EQ(rowText(popup, popup.currentIndex().row()), list.value());
}

// The open list's model tells its view only what changed: a key that moves the selection
// changes no row, a method that rewrites an item marks that row, and only a new count resets.
TEST_F(WindowInput, TheOpenListReportsOnlyWhatChanged) {
    std::vector<std::string> items;
    for (int n = 0; n < 1000; ++n)
        items.push_back("Item " + std::to_string(n));
    List& list = form().list("loadDropDownList3");
    list.setItems(items);
    clickOn("loadDropDownField3");
    QTest::keyClick(&widget(), Qt::Key_Down, Qt::AltModifier);
    const ListPopup& popup = widget().listPopup();
    ASSERT_TRUE(popup.isVisible());

    int resets = 0;
    std::vector<std::pair<int, int>> changed;
    QObject::connect(popup.model(), &QAbstractItemModel::modelReset, [&] { ++resets; });
    QObject::connect(popup.model(), &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& top, const QModelIndex& bottom) {
                         changed.push_back({top.row(), bottom.row()});
                     });

    QTest::keyClicks(&widget(), "Item 73");
    EXPECT_EQ(list.selection(), 74);
    EXPECT_EQ(popup.currentIndex().row(), 73);
    EXPECT_TRUE(popup.viewport()->rect().intersects(popup.visualRect(popup.currentIndex())));
    EXPECT_EQ(resets, 0);
    EXPECT_TRUE(changed.empty()) << changed.size() << " rows reported for keys that only move the selection";

    form().onKeyChar("loadDropDownField3", [](Form& f, KeyEvent&) {
        List& own = f.list("loadDropDownList3");
        own.setSelection(5);
        own.setValue("Item 73 rewritten");
    });
    QTest::keyClick(&widget(), Qt::Key_4);
    EXPECT_EQ(resets, 0);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed.front(), std::make_pair(4, 4));
    EXPECT_EQ(rowText(popup, 4), "Item 73 rewritten");

    form().onKeyChar("loadDropDownField3", [](Form& f, KeyEvent&) {
        List& own = f.list("loadDropDownList3");
        own.setSelection(own.count() + 1);
        own.setValue("Item 7345");
    });
    QTest::keyClick(&widget(), Qt::Key_5);
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(popup.model()->rowCount(), 1001);
    EXPECT_EQ(popup.currentIndex().row(), 1000) << "the appended item is the one the text now begins";
}

// The window draws again only the part of the page that an input changed; what it shows must
// still be what drawing the whole form afresh shows, after every kind of input.
TEST_F(WindowInput, AfterEachInputTheWindowShowsWhatAFreshDrawingShows) {
    auto compare = [&](const char* after) {
        QCoreApplication::processEvents();
        QImage onScreen(widget().size(), QImage::Format_ARGB32_Premultiplied);
        onScreen.fill(Qt::black);
        widget().render(&onScreen, QPoint(), QRegion(), QWidget::DrawWindowBackground);
        QImage fresh(widget().size(), QImage::Format_ARGB32_Premultiplied);
        fresh.fill(Qt::white);
        QPainter painter(&fresh);
        view::paintView(painter, form());
        painter.end();
        QRect differs;
        for (int y = 0; y < fresh.height(); ++y)
            for (int x = 0; x < fresh.width(); ++x)
                if (onScreen.pixel(x, y) != fresh.pixel(x, y))
                    differs |= QRect(x, y, 1, 1);
        EXPECT_TRUE(differs.isNull()) << "after " << after << ": pixels differ in " << differs.x() << ","
                                      << differs.y() << " " << differs.width() << "x" << differs.height();
    };
    compare("opening");
    clickOn("loadDropDownField2");
    compare("a click into a field");
    QTest::keyClicks(&widget(), "2: M");
    compare("typing");
    QTest::keyClick(&widget(), Qt::Key_Backspace);
    QTest::keyClick(&widget(), Qt::Key_Left);
    compare("editing keys");
    QTest::keyClick(&widget(), Qt::Key_Down, Qt::AltModifier);
    compare("opening the list");
    QTest::keyClick(&widget(), Qt::Key_Down);
    QTest::keyClick(&widget(), Qt::Key_Return);
    compare("choosing an item");
    clickOn("#TEXT6"); // "Load from table": the list fills and opens, the status line changes
    compare("a press");
    QTest::keyClick(&widget(), Qt::Key_Escape);
    QTest::keyClick(&widget(), Qt::Key_Tab);
    compare("Tab");
    clickOn("#TEXT95"); // "Page 2"
    compare("another page");
    clickOn("useDropDownField10");
    QTest::keyClicks(&widget(), "ma");
    compare("a completion");
    clickOn("useDropDownField9");
    QTest::keyClicks(&widget(), "CM");
    compare("browser picks under a hold on redraws");
}

TEST_F(WindowInput, NothingIsDrawnWhileTheHostHoldsRedraws) {
    const QRect status = view::statusLineRect(form());
    form().message("");
    const QImage blank = shown().copy(status);

    form().delayScreenUpdates(Hold::Yes);
    form().message("Working on it");
    widget().syncNow();
    EXPECT_EQ(shown().copy(status), blank);

    form().delayScreenUpdates(Hold::No);
    QCoreApplication::processEvents();
    EXPECT_NE(shown().copy(status), blank);
}

TEST_F(WindowInput, TabMovesFocusThroughTheHost) {
    ASSERT_EQ(form().focusedField(), nullptr);
    QTest::keyClick(&widget(), Qt::Key_Tab);
    Field* first = form().focusedField();
    ASSERT_NE(first, nullptr);
    QTest::keyClick(&widget(), Qt::Key_Tab);
    EXPECT_NE(form().focusedField(), first);
    QTest::keyClick(&widget(), Qt::Key_Backtab);
    EXPECT_EQ(form().focusedField(), first);
    // The caret of the focused field is drawn: the field shows dark pixels though it is blank.
    EXPECT_GT(countDark(shown(), view::pixelRect(first->pageRect()).adjusted(2, 2, -20, -2)), 5);
}

// A button's method opens its list without giving any field focus; the open list must still
// follow Up and Down, choose on Enter and close on Escape.
TEST_F(WindowInput, KeysReachAListOpenedByAButtonWithNoFieldFocused) {
    Field& field = form().field("loadDropDownField1");
    List& list = form().list("loadDropDownList1");
    const ListPopup& popup = widget().listPopup();
    clickOn("#TEXT6"); // "Load from table"
    ASSERT_EQ(form().focusedField(), nullptr);
    ASSERT_TRUE(popup.isVisible());
    const std::int64_t last = list.selection();

    struct Step {
        Qt::Key key;
        std::int64_t selection; // after the key, counted back from where the press left it
    };
    constexpr std::array steps{Step{Qt::Key_Up, 1}, Step{Qt::Key_Up, 2}, Step{Qt::Key_Down, 1}};
    for (const Step& step : steps) {
        QTest::keyClick(&widget(), step.key);
        EXPECT_EQ(list.selection(), last - step.selection);
        EXPECT_EQ(popup.currentIndex().row(), list.selection() - 1);
    }
    QTest::keyClick(&widget(), Qt::Key_Return);
    EXPECT_FALSE(popup.isVisible());
    EXPECT_EQ(field.value(), list.value());

    const std::string chosen = field.value();
    clickOn("#TEXT6");
    ASSERT_TRUE(popup.isVisible());
    QTest::keyClick(&widget(), Qt::Key_Escape);
    EXPECT_FALSE(popup.isVisible());
    EXPECT_EQ(field.value(), chosen);
    EXPECT_TRUE(m_boxes->boxes().empty());
}

// Example 6's list drops down over the page button "Page 2". A double click on one of its
// items picks the item with the first press, which closes the list; the second press then
// finds the button under the pointer and must not press it.
TEST_F(WindowInput, DoubleClickOnAnItemDoesNotPressWhatLayUnderTheList) {
    clickOn("#TEXT106"); // "Load using DataSource on a filtered TCursor attached to the Data Model"
    const ListPopup& popup = widget().listPopup();
    ASSERT_TRUE(popup.isVisible());
    const QRect button = rectOf("#BUTTON94");
    int row = 0;
    QPoint point;
    for (; row < popup.model()->rowCount(); ++row) {
        const QRect item = popup.visualRect(popup.model()->index(row, 0));
        const QRect onPage(popup.viewport()->mapTo(&widget(), item.topLeft()), item.size());
        if (onPage.intersects(button)) {
            point = (onPage & button).center();
            break;
        }
    }
    ASSERT_LT(row, popup.model()->rowCount()) << "the list no longer covers the page button";
    const std::string item = rowText(popup, row);

    QTest::mouseDClick(widget().windowHandle(), Qt::LeftButton, Qt::NoModifier, point);

    EXPECT_EQ(form().shownPage().name(), "Page1_Loading");
    EXPECT_EQ(form().field("loadDropDownField6").value(), item);
    EXPECT_FALSE(popup.isVisible());
}

// The same for a box: a double click on its button closes it with the first press, and the
// second must not press the button under the box again.
TEST_F(WindowInput, DoubleClickThatClosesABoxDoesNotPressAgain) {
    clickOn("#TEXT95");  // "Page 2"
    clickOn("#TEXT107"); // "Page 3"
    clickOn("#TEXT55");  // "Check Test Value": the box comes up and the catcher closes it
    ASSERT_EQ(m_boxes->boxes().size(), 1u);

    // What reaches the page of the second press: a double click without a press of its own.
    const QPoint point = centreOf("#TEXT55");
    QMouseEvent second(QEvent::MouseButtonDblClick, point, widget().mapToGlobal(point), Qt::LeftButton,
                       Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&widget(), &second);

    EXPECT_EQ(m_boxes->boxes().size(), 1u);
}

} // namespace
} // namespace ddl::test
