// The window as a user drives it: mouse clicks and keys go through the host, and the view
// shows what the host did.

#include "tests/ui/support/UiTestSupport.h"

#include "host/form/Form.h"
#include "ui/view/ListModel.h"
#include "ui/view/ListPopup.h"
#include "ui/view/PagePainter.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <array>
#include <functional>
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

// The real form leaves room below Examples 3 and 6 at the window's own size: their lists drop
// down below the field, not above it.
TEST_F(WindowInput, Examples3And6OpenTheirListsJustBelowTheirField) {
    struct Row {
        const char* button;
        const char* field;
    };
    for (const Row row : {Row{"#TEXT21", "loadDropDownField3"}, Row{"#TEXT106", "loadDropDownField6"}}) {
        SCOPED_TRACE(row.field);
        clickOn(row.button);
        const ListPopup& popup = widget().listPopup();
        ASSERT_TRUE(popup.isVisible());
        EXPECT_EQ(popup.list(), form().field(row.field).list());
        const QRect field = rectOf(row.field);
        EXPECT_EQ(popup.geometry().top(), field.bottom() + 1);
        EXPECT_EQ(popup.geometry().left(), field.left());
        QTest::keyClick(&widget(), Qt::Key_Escape);
    }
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
    const std::array<Step, 9> steps{{
        {"Shift+Left", Qt::Key_Left, Qt::ShiftModifier, 4, 5},
        {"Shift+Left over the accented character", Qt::Key_Left, Qt::ShiftModifier, 3, 5},
        {"Shift+Right", Qt::Key_Right, Qt::ShiftModifier, 4, 5},
        {"Shift+Home", Qt::Key_Home, Qt::ShiftModifier, 0, 5},
        {"Left collapses the selection as before", Qt::Key_Left, Qt::NoModifier, 0, 0},
        {"Shift+End", Qt::Key_End, Qt::ShiftModifier, 5, 0},
        {"Ctrl+Shift+Right at the end keeps the selection", Qt::Key_Right,
         Qt::ControlModifier | Qt::ShiftModifier, 5, 0},
        {"Ctrl+Left goes to the word's start", Qt::Key_Left, Qt::ControlModifier, 0, 0},
        {"Ctrl+Shift+Right selects the word", Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier, 5, 0},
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

// The columns of the glyphs drawn in `area`, left to right: each run of columns holding dark
// pixels, as [first, last].
std::vector<std::pair<int, int>> inkRuns(const QImage& image, QRect area) {
    std::vector<std::pair<int, int>> runs;
    bool inRun = false;
    for (int x = area.left(); x <= area.right(); ++x) {
        const bool ink = countDark(image, QRect(x, area.top(), 1, area.height())) > 0;
        if (ink && !inRun)
            runs.push_back({x, x});
        if (ink)
            runs.back().second = x;
        inRun = ink;
    }
    return runs;
}

// Where a click puts the caret, judged by the characters as they are drawn: a click on the
// left part of a character puts the caret before it, on the right part after it, and past the
// text at its end. The click that brings focus into the field leaves the caret at the end,
// where arriving puts it; only a click in the focused field moves it.
TEST_F(WindowInput, AClickPutsTheCaretAtTheNearestGapBetweenCharacters) {
    Field& field = form().field("loadDropDownField1");
    clickOn("loadDropDownField1");
    QTest::keyClicks(&widget(), "HHHH");
    ASSERT_EQ(field.value(), "HHHH");
    clickOn("loadDropDownField2"); // away, so that no caret is drawn among the glyphs
    ASSERT_NE(form().focusedField(), &field);

    const QRect area = rectOf("loadDropDownField1");
    const QRect inside = area.adjusted(3, 3, -3, -3);
    const std::vector<std::pair<int, int>> runs = inkRuns(shown(), inside);
    ASSERT_GE(runs.size(), 4u) << "the four letters are not drawn apart";
    auto leftPart = [&](std::size_t glyph) { return runs[glyph].first + 1; };
    auto rightPart = [&](std::size_t glyph) { return runs[glyph].second - 1; };
    ASSERT_LT(leftPart(0), rightPart(0));

    struct Click {
        const char* what;
        int x;
        std::int64_t caret;
    };
    const int y = area.center().y();
    const std::array<Click, 8> clicks{{
        {"the click that brings focus, on the second letter", leftPart(1), 4},
        {"left part of the first letter", leftPart(0), 0},
        {"right part of the first letter", rightPart(0), 1},
        {"left part of the third letter", leftPart(2), 2},
        {"right part of the third letter", rightPart(2), 3},
        {"right part of the last letter", rightPart(3), 4},
        {"past the text", runs[3].second + 12, 4},
        {"before the text", area.left() + 2, 0},
    }};
    for (const Click& click : clicks) {
        SCOPED_TRACE(click.what);
        clickAt(QPoint(click.x, y));
        ASSERT_EQ(form().focusedField(), &field);
        EXPECT_EQ(field.caret(), click.caret);
        EXPECT_EQ(field.selectionAnchor(), click.caret) << "a click selects nothing";
    }
    EXPECT_EQ(field.value(), "HHHH");
}

// Text typed past the field's width scrolls to the left so that the caret stays in view: the
// last characters are drawn at the field's right end, where a click finds them, and Home
// brings the beginning back.
TEST_F(WindowInput, TypingPastTheFieldsWidthScrollsItsTextToKeepTheCaretInView) {
    Field& field = form().field("loadDropDownField1");
    clickOn("loadDropDownField1");
    // Heavy letters first, then dots, so that what is drawn at the left tells which part shows.
    QTest::keyClicks(&widget(), QString(10, QLatin1Char('W')) + QString(50, QLatin1Char('.')));
    ASSERT_EQ(field.caret(), 60);
    const QRect area = rectOf("loadDropDownField1");
    const QRect arrow = rectOf("loadDropDownList1");
    const int y = area.center().y();
    const QRect leftPart(area.left() + 3, area.top() + 3, area.width() / 4, area.height() - 6);
    const int inkAtTheEnd = countDark(shown(), leftPart);

    clickAt(QPoint(arrow.left() - 4, y));
    EXPECT_GE(field.caret(), 58) << "the text's end is drawn at the field's right end";
    clickAt(QPoint(area.left() + 2, y));
    EXPECT_GT(field.caret(), 30) << "the text's beginning is scrolled out of the field";

    QTest::keyClick(&widget(), Qt::Key_Home);
    EXPECT_GT(countDark(shown(), leftPart), 3 * inkAtTheEnd) << "the Ws drawn again, the dots before";
    clickAt(QPoint(area.left() + 2, y));
    EXPECT_EQ(field.caret(), 0) << "with the caret at the start, the text is drawn from its start";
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
    List& list = form().list("loadDropDownList3");
    list.setItems(itemsUpTo(1'000'000));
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

// A closed list's popup keeps its rows for the next opening; what a method changed in the list
// while it was closed shows when it opens again, and the popup widens for a longer item.
TEST_F(WindowInput, AListChangedWhileClosedShowsTheChangeWhenItOpensAgain) {
    std::vector<std::string> items;
    for (int n = 0; n < 1000; ++n)
        items.push_back("Item " + std::to_string(n));
    List& list = form().list("loadDropDownList3");
    list.setItems(items);
    const ListPopup& popup = widget().listPopup();
    const std::string wide = "Item 4, rewritten a good deal wider than any item before it";
    struct Change {
        const char* what;
        std::function<void(List&)> change;
        int rows;
        int current; // the row current after it, and the one checked
        std::string text;
    };
    const std::array changes{
        Change{"an item rewritten", [&](List& l) { l.setSelection(5), l.setValue(wide); }, 1000, 4, wide},
        Change{"an item appended", [](List& l) { l.setSelection(1001), l.setValue("Item 1000"); }, 1001, 1000,
               "Item 1000"},
        Change{"fewer items", [](List& l) { l.setItems({"one", "two", "three"}), l.setSelection(2); }, 3, 1,
               "two"},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        clickOn("loadDropDownList3");
        ASSERT_TRUE(popup.isVisible());
        QTest::keyClick(&widget(), Qt::Key_Escape);
        ASSERT_FALSE(popup.isVisible());

        change.change(list);
        widget().syncNow();
        clickOn("loadDropDownList3");

        ASSERT_TRUE(popup.isVisible());
        EXPECT_EQ(popup.model()->rowCount(), change.rows);
        EXPECT_EQ(popup.currentIndex().row(), change.current);
        EXPECT_EQ(rowText(popup, change.current), change.text);
        EXPECT_GE(popup.viewport()->width(), popup.sizeHintForIndex(popup.currentIndex()).width())
            << "the current item is shown whole";
        QTest::keyClick(&widget(), Qt::Key_Escape);
    }
}

// A view made before its form is shown draws the page once, at its first paint, and it draws
// what the form holds then, not what it held when the view was made.
TEST_F(WindowInput, AViewMadeBeforeItIsShownDrawsThePageOnceWhenFirstPainted) {
    FormWidget late(form());
    form().field("loadDropDownField1").setValue("set before the first paint");
    widget().syncNow();
    late.syncNow();
    EXPECT_EQ(late.pageRenders(), 0) << "nothing drawn while hidden";

    late.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&late));
    QTRY_VERIFY(late.framesDrawn() > 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(late.pageRenders(), 1);
    const QImage drawn = late.grab().toImage();
    const QRect field = rectOf("loadDropDownField1");
    EXPECT_GT(countDark(drawn, field.adjusted(3, 3, -3, -3)), 20) << "the value set before the paint is drawn";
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
    const QRect text = rectOf("useDropDownField10");
    QTest::mousePress(&widget(), Qt::LeftButton, Qt::NoModifier, text.center() - QPoint(text.width() / 4, 0));
    QTest::mouseMove(&widget(), text.center());
    QTest::mouseRelease(&widget(), Qt::LeftButton, Qt::NoModifier, text.center());
    compare("a selection made with the mouse");
    QTest::mousePress(&widget(), Qt::LeftButton, Qt::NoModifier, centreOf("#TEXT100")); // "Page 1"
    compare("a button held down");
    QTest::mouseRelease(&widget(), Qt::LeftButton, Qt::NoModifier, centreOf("#TEXT100"));
    compare("the button let go");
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

// A button's method opens its list, and focus goes to the list's field as for a click; the
// open list follows Up and Down, chooses on Enter and closes on Escape.
TEST_F(WindowInput, KeysReachAListOpenedByAButton) {
    Field& field = form().field("loadDropDownField1");
    List& list = form().list("loadDropDownList1");
    const ListPopup& popup = widget().listPopup();
    clickOn("#TEXT6"); // "Load from table"
    ASSERT_EQ(form().focusedField(), &field);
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

// ---- Focus, buttons and what is drawn for them -------------------------------------------

// Mouse events with the left button held, as a drag sends them.
void moveWithButton(QWidget& widget, QPoint point) {
    QMouseEvent move(QEvent::MouseMove, point, widget.mapToGlobal(point), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&widget, &move);
}

// Whether the button is drawn pressed in: its face's top edge, inside the outline, is in shadow.
bool drawnPressed(const QImage& image, const QRect& button) {
    const QRgb topEdge = image.pixel(button.left() + button.width() / 2, button.top() + 1) & 0xffffff;
    return qRed(topEdge) < 200;
}

// Dark pixels on the row of a focus frame, three pixels inside a button's top edge.
int focusDots(const QImage& image, const QRect& button) {
    return countDark(image, QRect(button.left() + 3, button.top() + 3, button.width() - 6, 1));
}

TEST_F(WindowInput, TabShowsAFocusFrameOnFieldsAndButtonsAndSpacePressesOnRelease) {
    clickOn("#TEXT95");  // "Page 2"
    clickOn("#TEXT107"); // "Page 3"
    clickOn("checkTestValue13");
    QTest::keyClicks(&widget(), "Carrot");
    const QRect button = rectOf("#BUTTON54"); // "Check Test Value"
    EXPECT_EQ(focusDots(shown(), button), 0);

    QTest::keyClick(&widget(), Qt::Key_Tab);
    ASSERT_EQ(form().focusedObject(), &form().button("#BUTTON54"));
    const QImage focused = shown();
    EXPECT_GT(focusDots(focused, button), button.width() / 4) << "the dotted frame inside the button";
    // Black dots with white between them, whatever the button's face: one of the two stands
    // out against any colour.
    for (int x = button.left() + 3; x < button.right() - 3; ++x)
        EXPECT_EQ(focused.pixel(x, button.top() + 3) & 0xffffff,
                  (x - button.left() - 3) % 2 == 0 ? 0x000000u : 0xffffffu)
            << x;
    EXPECT_FALSE(drawnPressed(focused, button));

    QTest::keyPress(&widget(), Qt::Key_Space);
    EXPECT_TRUE(m_boxes->boxes().empty()) << "Space presses when it comes up";
    EXPECT_TRUE(drawnPressed(shown(), button));
    QTest::keyRelease(&widget(), Qt::Key_Space);
    ASSERT_EQ(m_boxes->boxes().size(), 1u);
    EXPECT_EQ(m_boxes->boxes()[0].detail, "Carrot is in the list");
    EXPECT_FALSE(drawnPressed(shown(), button));

    QTest::keyClick(&widget(), Qt::Key_Return);
    EXPECT_EQ(m_boxes->boxes().size(), 2u) << "Enter presses at once";
    EXPECT_EQ(form().focusedObject(), &form().button("#BUTTON54"));
}

// Space held on a button while the keyboard goes elsewhere (a menu, a pane, another window)
// comes up there: the button rises without being pressed, and is pressed by the next Space.
TEST_F(WindowInput, AButtonHeldBySpaceRisesUnpressedWhenTheKeyboardGoesElsewhere) {
    clickOn("#TEXT95");  // "Page 2"
    clickOn("#TEXT107"); // "Page 3"
    clickOn("checkTestValue13");
    QTest::keyClicks(&widget(), "Carrot");
    QTest::keyClick(&widget(), Qt::Key_Tab);
    const QRect button = rectOf("#BUTTON54"); // "Check Test Value"
    ASSERT_EQ(form().focusedObject(), &form().button("#BUTTON54"));

    QTest::keyPress(&widget(), Qt::Key_Space);
    ASSERT_TRUE(drawnPressed(shown(), button));
    QFocusEvent away(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(&widget(), &away);
    QCoreApplication::processEvents();
    EXPECT_EQ(form().buttonDown(), nullptr);
    EXPECT_FALSE(drawnPressed(shown(), button)) << "drawn raised again";
    EXPECT_TRUE(m_boxes->boxes().empty()) << "nothing pressed";
    EXPECT_EQ(form().focusedObject(), &form().button("#BUTTON54")) << "focus stays on the button";

    QFocusEvent back(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(&widget(), &back);
    QTest::keyClick(&widget(), Qt::Key_Space);
    ASSERT_EQ(m_boxes->boxes().size(), 1u);
    EXPECT_EQ(m_boxes->boxes()[0].detail, "Carrot is in the list");
}

// Regression: Space held on Example 1's button pressed it when the key began to repeat (the
// first repeat's release looked like the key let go) and the repeats then typed blanks into
// the field whose list the press opened. Repeats go only where the key went down.
TEST_F(WindowInput, SpaceHeldOnAButtonTypesNothingIntoTheFieldItsPressFocused) {
    auto send = [&](QEvent::Type type, bool autoRepeat) {
        QKeyEvent key(type, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), autoRepeat);
        QApplication::sendEvent(&widget(), &key);
    };
    Field& field = form().field("loadDropDownField1");
    struct Row {
        const char* what;
        bool releaseAtTheOnset; // the first repeat's release taken for the key let go
    };
    for (const Row row : {Row{"repeats as the desktop marks them", false},
                          Row{"the first repeat's release unmarked", true}}) {
        SCOPED_TRACE(row.what);
        clickOn("loadDropDownField1");
        QTest::keyClick(&widget(), Qt::Key_Escape);
        field.setValue("");
        QTest::keyClick(&widget(), Qt::Key_Tab);
        ASSERT_EQ(form().focusedObject(), &form().button("#BUTTON5"));

        send(QEvent::KeyPress, false);
        for (int n = 0; n < 5; ++n) {
            send(QEvent::KeyRelease, !(row.releaseAtTheOnset && n == 0));
            send(QEvent::KeyPress, true);
        }
        send(QEvent::KeyRelease, false);
        QCoreApplication::processEvents();

        EXPECT_EQ(form().list("loadDropDownList1").count(), 10) << "pressed";
        EXPECT_EQ(form().focusedField(), &field);
        EXPECT_EQ(field.value(), "") << "no blanks typed";
    }
}

TEST_F(WindowInput, AButtonPressesWhenTheMouseComesUpOverItOnly) {
    clickOn("#TEXT95");
    clickOn("#TEXT107");
    clickOn("checkTestValue13");
    QTest::keyClicks(&widget(), "Kiwi");
    const QRect button = rectOf("#BUTTON54");
    const QPoint off = rectOf("Example13").topLeft() + QPoint(3, 3);

    QTest::mousePress(&widget(), Qt::LeftButton, Qt::NoModifier, button.center());
    EXPECT_TRUE(drawnPressed(shown(), button));
    moveWithButton(widget(), off);
    EXPECT_FALSE(drawnPressed(shown(), button)) << "moving off undraws it";
    QTest::mouseRelease(&widget(), Qt::LeftButton, Qt::NoModifier, off);
    EXPECT_TRUE(m_boxes->boxes().empty()) << "released off it presses nothing";

    QTest::mousePress(&widget(), Qt::LeftButton, Qt::NoModifier, button.center());
    moveWithButton(widget(), off);
    moveWithButton(widget(), button.center() + QPoint(10, 0));
    EXPECT_TRUE(drawnPressed(shown(), button));
    QTest::mouseRelease(&widget(), Qt::LeftButton, Qt::NoModifier, button.center() + QPoint(10, 0));
    ASSERT_EQ(m_boxes->boxes().size(), 1u);
    EXPECT_EQ(m_boxes->boxes()[0].detail, "Kiwi is not in the list");
    EXPECT_EQ(form().focusedField(), &form().field("checkTestValue13"))
        << "the click left focus in the field";
}

TEST_F(WindowInput, ErrorsComeUpCriticalAndOutcomesAsInformation) {
    form().onPushButton("#BUTTON5", [](Form& f, Event&) { f.list("loadDropDownList1").setSelection(99); });
    clickOn("#TEXT6");
    clickOn("#TEXT95");
    clickOn("#TEXT107");
    clickOn("#TEXT55");
    ASSERT_EQ(m_boxes->boxes().size(), 2u);
    EXPECT_EQ(m_boxes->boxes()[0].name, "Error");
    EXPECT_EQ(m_boxes->icons(), (std::vector{QMessageBox::Critical, QMessageBox::Information}));
}

// ---- The open list -----------------------------------------------------------------------

TEST_F(WindowInput, ListKeysBrowseAndEscapeAltUpF4AndTheArrowPutTheItemBack) {
    clickOn("#TEXT6"); // "Load from table": item 10 is current when the list comes up
    List& list = form().list("loadDropDownList1");
    const ListPopup& popup = widget().listPopup();
    ASSERT_TRUE(popup.isVisible());
    ASSERT_EQ(list.selection(), 10);

    struct Step {
        const char* why;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool open;
        std::int64_t selection;
    };
    const std::array steps{
        Step{"Home", Qt::Key_Home, Qt::NoModifier, true, 1},
        Step{"Page Down moves by the rows shown", Qt::Key_PageDown, Qt::NoModifier, true,
             1 + widget().listPopup().visibleRows()},
        Step{"Ctrl+End", Qt::Key_End, Qt::ControlModifier, true, 10},
        Step{"Page Up", Qt::Key_PageUp, Qt::NoModifier, true, 10 - widget().listPopup().visibleRows()},
        Step{"Escape puts back item 10", Qt::Key_Escape, Qt::NoModifier, false, 10},
        Step{"Alt+Down opens the focused field's list", Qt::Key_Down, Qt::AltModifier, true, 10},
        Step{"Up", Qt::Key_Up, Qt::NoModifier, true, 9},
        Step{"Alt+Up closes as Escape does", Qt::Key_Up, Qt::AltModifier, false, 10},
        Step{"F4 opens", Qt::Key_F4, Qt::NoModifier, true, 10},
        Step{"Ctrl+Home", Qt::Key_Home, Qt::ControlModifier, true, 1},
        Step{"F4 closes as Escape does", Qt::Key_F4, Qt::NoModifier, false, 10},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.why);
        QTest::keyClick(&widget(), step.key, step.modifiers);
        EXPECT_EQ(popup.isVisible(), step.open);
        EXPECT_EQ(list.selection(), step.selection);
        if (step.open) {
            EXPECT_EQ(popup.currentIndex().row(), list.selection() - 1);
            EXPECT_TRUE(popup.viewport()->rect().contains(popup.visualRect(popup.currentIndex())))
                << "the current item stays in view";
        }
    }
    QTest::keyClick(&widget(), Qt::Key_Down, Qt::AltModifier);
    QTest::keyClick(&widget(), Qt::Key_Up);
    clickOn("loadDropDownList1"); // the arrow of the open list
    EXPECT_FALSE(popup.isVisible());
    EXPECT_EQ(list.selection(), 10);
    EXPECT_EQ(form().field("loadDropDownField1").value(), "") << "nothing was chosen";
}

TEST_F(WindowInput, TheOpenListIsAsWideAsItsItemsNeedAndStaysInsideTheWindow) {
    const ListPopup& popup = widget().listPopup();
    struct Row {
        const char* field;
        std::string longest;
        // How many items the list holds, the longest the last of them; a list longer than
        // the rows shown has a scroll bar, and a long one is measured on a sample.
        std::size_t count;
    };
    const std::array rows{
        Row{"loadDropDownField2", "short", 3},
        Row{"loadDropDownField4", "an item a good deal wider than its field, " + std::string(20, 'w'), 3},
        Row{"loadDropDownField5", std::string(400, 'W'), 3}, // wider than the window
        Row{"loadDropDownField3", "100: West, 228.91", 100},
        Row{"loadDropDownField6", "100000: West, 228.91", 100000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.field);
        List& list = form().field(row.field).dropDownList();
        std::vector<std::string> items;
        for (std::size_t item = 1; item < row.count; ++item)
            items.push_back(std::to_string(item % 10) + ": Mid, 1.00");
        items.push_back(row.longest);
        list.setItems(items);
        clickOn(std::string(row.field).replace(std::string(row.field).find("Field"), 5, "List"));
        QTest::keyClick(&widget(), Qt::Key_End);
        ASSERT_TRUE(popup.isVisible());
        const QRect field = rectOf(row.field);
        const QRect placed = popup.geometry();
        EXPECT_GE(placed.width(), field.width());
        EXPECT_GE(placed.left(), 0);
        EXPECT_LE(placed.right(), widget().width() - 1) << "inside the window";
        const int needed = popup.fontMetrics().horizontalAdvance(QString::fromStdString(row.longest));
        if (needed + 10 <= widget().width())
            EXPECT_GE(popup.viewport()->width(), popup.sizeHintForIndex(popup.currentIndex()).width())
                << "the widest item is shown whole, as the list's own drawing needs it";
        else
            EXPECT_EQ(placed.width(), widget().width());
        QTest::keyClick(&widget(), Qt::Key_Escape);
    }
}

// ---- Text and the clipboard ----------------------------------------------------------------

TEST_F(WindowInput, DraggingDoubleClickingAndShiftClickingChooseTextCopiedToTheClipboard) {
    clickOn("loadDropDownField1");
    Field& field = form().field("loadDropDownField1");
    QTest::keyClicks(&widget(), "West East");
    const QRect area = rectOf("loadDropDownField1");
    const int y = area.center().y();
    const auto xOfGap = [&](std::int64_t gap) {
        for (int x = area.left(); x < area.right(); ++x)
            if (view::caretAt(field, x, &widget()) == gap)
                return x;
        return -1;
    };
    const int atOne = xOfGap(1);
    const int atThree = xOfGap(3);
    const int atSix = xOfGap(6);
    ASSERT_GT(atOne, 0);
    ASSERT_GT(atSix, atThree);

    QTest::mousePress(&widget(), Qt::LeftButton, Qt::NoModifier, QPoint(atOne, y));
    moveWithButton(widget(), QPoint(atThree, y));
    QTest::mouseRelease(&widget(), Qt::LeftButton, Qt::NoModifier, QPoint(atThree, y));
    EXPECT_EQ(form().selectedText(), "es");
    QTest::keySequence(&widget(), QKeySequence(QKeySequence::Copy));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "es");

    // Through the window, as the platform sends a double click: press, release, double press.
    QTest::mouseDClick(widget().windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(atSix, y));
    EXPECT_EQ(form().selectedText(), "East");
    QTest::mouseClick(&widget(), Qt::LeftButton, Qt::NoModifier, QPoint(atOne, y));
    EXPECT_EQ(form().selectedText(), "");
    QTest::mouseClick(&widget(), Qt::LeftButton, Qt::ShiftModifier, QPoint(xOfGap(9), y));
    EXPECT_EQ(form().selectedText(), "est East") << "Shift+click extends from where the caret was";

    QTest::keySequence(&widget(), QKeySequence(QKeySequence::Cut));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "est East");
    EXPECT_EQ(field.value(), "W");
    QGuiApplication::clipboard()->setText("ater\nignored");
    QTest::keySequence(&widget(), QKeySequence(QKeySequence::Paste));
    EXPECT_EQ(field.value(), "Water") << "a paste ends at a line break";
}

// As every X11 text field does: text selected (by the mouse or the Shift keys) becomes the
// primary selection, and a middle click into a field types it there, as Ctrl+V types the
// clipboard's (Example 8 refuses it, as it refuses a paste).
TEST_F(WindowInput, SelectedTextIsThePrimarySelectionAndAMiddleClickTypesIt) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard->supportsSelection())
        GTEST_SKIP() << "the platform has no primary selection";
    clipboard->setText(QStringLiteral("kept"), QClipboard::Selection);
    clickOn("loadDropDownField1");
    QTest::keyClicks(&widget(), "West East");
    EXPECT_EQ(clipboard->text(QClipboard::Selection), "kept") << "typing selects nothing";
    QTest::keyClick(&widget(), Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(&widget(), Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(clipboard->text(QClipboard::Selection), "st");
    QTest::keyClick(&widget(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text(QClipboard::Selection), "West East");
    EXPECT_EQ(clipboard->text(QClipboard::Clipboard), QString()) << "the clipboard is Ctrl+C's alone";

    // Into another field: focus goes there first, then the text comes as typed characters.
    clickOn("loadDropDownField2");
    clipboard->setText(QStringLiteral("Mid"), QClipboard::Selection);
    QTest::mouseClick(&widget(), Qt::MiddleButton, Qt::NoModifier, centreOf("loadDropDownField1"));
    EXPECT_EQ(form().focusedObject(), &form().field("loadDropDownField1"));
    EXPECT_EQ(form().field("loadDropDownField1").value(), "West EastMid") << "at the end, where arriving put the caret";
    // On a button or the bare page a middle click does nothing.
    QTest::mouseClick(&widget(), Qt::MiddleButton, Qt::NoModifier, centreOf("#BUTTON5"));
    QTest::mouseClick(&widget(), Qt::MiddleButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_TRUE(m_boxes->boxes().empty());
    EXPECT_EQ(form().list("loadDropDownList1").count(), 10) << "the button was not pressed";
}

// The focused field's context menu, by the right mouse button or the menu key: its entries
// do what Ctrl+X, Ctrl+C, Ctrl+V and Ctrl+A do, and are there only where they can act.
TEST_F(WindowInput, TheFocusedFieldsContextMenuCutsCopiesPastesAndSelectsAll) {
    clickOn("loadDropDownField1");
    QTest::keyClicks(&widget(), "West East");
    QGuiApplication::clipboard()->setText("before");
    // Brings the menu up and chooses `entry` in it; what the menu offered, as "Label:enabled".
    const auto choose = [&](QContextMenuEvent::Reason reason, QPoint at, const QString& entry) {
        QStringList offered;
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            for (QAction* action : menu->actions())
                if (!action->isSeparator()) {
                    offered << action->text().remove('&') + (action->isEnabled() ? ":on" : ":off");
                    if (action->text().remove('&') == entry)
                        menu->setActiveAction(action);
                }
            if (entry.isEmpty())
                menu->close();
            else
                QTest::keyClick(menu, Qt::Key_Return);
        });
        QContextMenuEvent event(reason, at, widget().mapToGlobal(at));
        QApplication::sendEvent(&widget(), &event);
        return offered.join(' ').toStdString();
    };
    const QPoint field = centreOf("loadDropDownField1");
    const Field& shown = form().field("loadDropDownField1");
    using Reason = QContextMenuEvent::Reason;
    struct Row {
        const char* why;
        Reason reason;
        QPoint at;
        const char* entry;
        const char* offered;
        const char* value;
        const char* selected;
        const char* clipboard;
    };
    const std::array rows{
        Row{"nothing selected: no cut or copy", Reason::Mouse, field, "Select All",
            "Cut:off Copy:off Paste:on Select All:on", "West East", "West East", "before"},
        Row{"copy", Reason::Mouse, field, "Copy", "Cut:on Copy:on Paste:on Select All:on", "West East",
            "West East", "West East"},
        Row{"cut, from the menu key", Reason::Keyboard, QPoint(), "Cut",
            "Cut:on Copy:on Paste:on Select All:on", "", "", "West East"},
        Row{"paste is typing", Reason::Mouse, field, "Paste", "Cut:off Copy:off Paste:on Select All:on",
            "West East", "", "West East"},
        Row{"no menu over another object", Reason::Mouse, centreOf("#BUTTON5"), "", "", "West East", "",
            "West East"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        EXPECT_EQ(choose(row.reason, row.at, QString::fromUtf8(row.entry)), row.offered);
        EXPECT_EQ(shown.value(), row.value);
        EXPECT_EQ(form().selectedText(), row.selected);
        EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), row.clipboard);
    }
}

TEST_F(WindowInput, APasteIntoExample8IsRefusedAndOneIntoExample10Completes) {
    clickOn("#TEXT95"); // "Page 2"
    QGuiApplication::clipboard()->setText("mirugai m");
    clickOn("useDropDownField8");
    QTest::keySequence(&widget(), QKeySequence(QKeySequence::Paste));
    EXPECT_EQ(form().field("useDropDownField8").value(), "");
    clickOn("useDropDownField10");
    QTest::keySequence(&widget(), QKeySequence(QKeySequence::Paste));
    EXPECT_EQ(form().field("useDropDownField10").value(), "Mirugai maki");
    EXPECT_EQ(form().selectedText(), "aki") << "completed as typing completes";
}

// ---- The status line -------------------------------------------------------------------------

// Records, at every paint of the widget, what the status line says, how many times the page
// has been drawn anew, and whether the open list shows.
class PaintWatch : public QObject {
public:
    PaintWatch(FormWidget& widget) : m_widget(widget) { widget.installEventFilter(this); }
    struct Paint {
        std::string status;
        int pageRenders;
        bool listShown;
    };
    std::vector<Paint> paints;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            paints.push_back(
                {m_widget.form().status(), m_widget.pageRenders(), m_widget.listPopup().isVisible()});
        return false;
    }

private:
    FormWidget& m_widget;
};

TEST_F(WindowInput, EveryMessageOfExample6IsPaintedAsItIsSetAndTheRestWaitsForItsEnd) {
    const QPoint button = centreOf("#TEXT106"); // Example 6's button
    QTest::mousePress(&widget(), Qt::LeftButton, Qt::NoModifier, button);
    QCoreApplication::processEvents();
    const int rendersBefore = widget().pageRenders();
    PaintWatch watch(widget());
    QTest::mouseRelease(&widget(), Qt::LeftButton, Qt::NoModifier, button); // the press runs here

    std::vector<std::string> seen;
    for (const PaintWatch::Paint& paint : watch.paints) {
        if (paint.status.empty())
            continue; // after the method's last message
        seen.push_back(paint.status);
        EXPECT_EQ(paint.pageRenders, rendersBefore) << "the page is not drawn in the middle of the method";
        EXPECT_FALSE(paint.listShown) << "the list the method opened shows when it has ended";
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"Adding a table to the data model",
                                              "Adding a field (invisible) to the form",
                                              "Opening a TCursor and setting a filter on it",
                                              "Apply the filtered TCursor to the field on the form",
                                              "Filling the drop down list from the field's table"}));
    EXPECT_GT(widget().pageRenders(), rendersBefore);
    EXPECT_TRUE(widget().listPopup().isVisible());
}

} // namespace
} // namespace ddl::test
