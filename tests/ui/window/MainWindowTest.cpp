// The program's window: resized, it keeps the page at its design size in the middle, with
// scroll bars when it is smaller; Ctrl+Plus, Ctrl+Minus and Ctrl+0 zoom the whole form, and
// the zoom is kept for the next start, as are the panes shown beside the form.

#include "tests/ui/support/UiTestSupport.h"

#include "host/form/Form.h"
#include "ui/datatools/CostMeter.h"
#include "ui/panes/EventLogPane.h"
#include "ui/view/ListPopup.h"
#include "ui/window/MainWindow.h"
#include "ui/view/PagePainter.h"

#include <QAccessible>
#include <QApplication>
#include <QDockWidget>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QToolButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <array>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace ddl::test {
namespace {

using MainWindowTest = WindowTest;

QScrollArea& scrollArea(MainWindow& window) {
    auto* area = qobject_cast<QScrollArea*>(window.centralWidget());
    EXPECT_NE(area, nullptr);
    return *area;
}

TEST_F(MainWindowTest, ThePageKeepsItsSizeInTheMiddleAndScrollsWhenTheWindowIsSmaller) {
    MainWindow window(form());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    FormWidget& view = window.formWidget();
    QScrollArea& area = scrollArea(window);
    const QSize design = view.sizeHint();
    EXPECT_EQ(view.size(), design);
    // What the window adds around the page: its menu bar.
    const QSize around = window.size() - area.maximumViewportSize();

    struct Row {
        const char* why;
        QSize window;
        bool scrolls;
    };
    const std::array rows{
        Row{"larger", design + around + QSize(300, 200), false},
        Row{"smaller", design + around - QSize(300, 200), true},
        Row{"as large", design + around, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        window.resize(row.window);
        QCoreApplication::processEvents();
        EXPECT_EQ(view.size(), design) << "the page keeps its design size";
        EXPECT_EQ(area.horizontalScrollBar()->isVisible(), row.scrolls);
        EXPECT_EQ(area.verticalScrollBar()->isVisible(), row.scrolls);
        if (!row.scrolls) {
            const QRect shown(view.mapTo(area.viewport(), QPoint(0, 0)), view.size());
            EXPECT_LE(std::abs(shown.center().x() - area.viewport()->rect().center().x()), 1)
                << "in the middle";
            EXPECT_LE(std::abs(shown.center().y() - area.viewport()->rect().center().y()), 1);
        }
    }
}

// Records the text of a label at each of its paints.
class LabelPaints : public QObject {
public:
    explicit LabelPaints(QLabel& label) : m_label(label) { label.installEventFilter(this); }
    std::vector<std::string> texts;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            texts.push_back(m_label.text().toStdString());
        return false;
    }

private:
    QLabel& m_label;
};

// The window has one status bar, at its bottom: the methods' messages at its left, each
// painted as it is set, in sight whatever the window's size; the page's own strip is gone.
TEST_F(MainWindowTest, TheMethodsMessagesShowAtTheLeftOfTheWindowsOneStatusBar) {
    MainWindow window(form());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    FormWidget& view = window.formWidget();
    QLabel& status = window.statusLabel();
    ASSERT_TRUE(window.statusBar()->isAncestorOf(&status));
    EXPECT_EQ(view.size(), view::pageSize(form())) << "the view is only as tall as the page";
    EXPECT_LT(status.geometry().left(), window.costMeter().geometry().left()) << "at the left";

    const QPoint button = centreOf("#TEXT106"); // Example 6's button
    QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, button);
    LabelPaints paints(status);
    QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, button); // the press runs here
    std::vector<std::string> seen;
    for (const std::string& text : paints.texts)
        if (!text.empty() && (seen.empty() || seen.back() != text))
            seen.push_back(text);
    EXPECT_EQ(seen, (std::vector<std::string>{"Adding a table to the data model",
                                              "Adding a field (invisible) to the form",
                                              "Opening a TCursor and setting a filter on it",
                                              "Apply the filtered TCursor to the field on the form",
                                              "Filling the drop down list from the field's table"}))
        << "each message painted as the method sets it";
    EXPECT_EQ(status.text().toStdString(), form().status());
    // Assistive technology reads the same status bar where it now stands.
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(&view)->child(1);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->role(), QAccessible::StatusBar);
    EXPECT_EQ(node->text(QAccessible::Value), status.text());
    EXPECT_EQ(node->rect(), QRect(status.mapToGlobal(QPoint(0, 0)), status.size()));

    // A menu's tip in the bar leaves the message alone, and a window smaller than the page
    // keeps the bar in sight.
    window.statusBar()->showMessage(QStringLiteral("a menu's tip"));
    EXPECT_EQ(status.text().toStdString(), form().status());
    window.statusBar()->clearMessage();
    window.resize(400, 300);
    QCoreApplication::processEvents();
    EXPECT_TRUE(status.isVisible());
    EXPECT_TRUE(window.rect().contains(QRect(status.mapTo(&window, QPoint(0, 0)), status.size())));
}

// In a window smaller than the page, what the keyboard reaches comes into view: each object
// Tab or Shift+Tab moves to, and a list that drops down.
TEST_F(MainWindowTest, FocusAndTheOpenListScrollIntoViewInASmallWindow) {
    MainWindow window(form());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    FormWidget& view = window.formWidget();
    QScrollArea& area = scrollArea(window);
    const QSize around = window.size() - area.maximumViewportSize();
    window.resize(QSize(360, 180) + around);
    QCoreApplication::processEvents();
    ASSERT_TRUE(area.verticalScrollBar()->isVisible());
    const auto inView = [&](QRect rect) {
        return QRect(QPoint(0, 0), area.viewport()->size())
            .contains(QRect(view.mapTo(area.viewport(), rect.topLeft()), rect.size()));
    };

    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    const std::array steps{Step{Qt::Key_Tab, Qt::NoModifier}, Step{Qt::Key_Backtab, Qt::ShiftModifier}};
    for (const Step& step : steps) {
        // Round the whole page, each key once more than it has objects.
        for (int move = 0; move < 14; ++move) {
            QTest::keyClick(&view, step.key, step.modifiers);
            QCoreApplication::processEvents();
            const UIObject* focused = form().focusedObject();
            ASSERT_NE(focused, nullptr);
            SCOPED_TRACE(focused->name());
            EXPECT_TRUE(inView(rectOf(focused->name()))) << "the focused object is in view";
        }
    }
    // The last example's button, at the bottom right, loads and drops down its field's list.
    while (form().focusedObject()->name() != "LoadDropDownFromDataModel")
        QTest::keyClick(&view, Qt::Key_Tab);
    area.verticalScrollBar()->setValue(0);
    area.horizontalScrollBar()->setValue(0);
    QTest::keyClick(&view, Qt::Key_Return);
    QCoreApplication::processEvents();
    ASSERT_TRUE(view.listPopup().isVisible());
    EXPECT_TRUE(inView(view.listPopup().geometry())) << "the list that dropped down is in view";
}

// The window carries the program's icon (title bar, task switcher) and names its installed
// desktop entry, so that a desktop shows it as the program its menu started.
TEST_F(MainWindowTest, TheWindowShowsTheProgramsIconAndNamesItsDesktopEntry) {
    MainWindow window(form());
    const QPixmap icon = window.windowIcon().pixmap(QSize(48, 48));
    ASSERT_FALSE(icon.isNull());
    // The icon's panel is the purple of the form's example panels.
    EXPECT_EQ(icon.toImage().pixel(icon.width() / 2, icon.height() - 4) & 0xffffff, 0x800080u);
    EXPECT_EQ(QGuiApplication::desktopFileName(), QStringLiteral("dropdownlist"));
}

TEST_F(MainWindowTest, CtrlPlusMinusAndZeroZoomTheWholeFormAndTheZoomIsKept) {
    // In the window the status shows in the status bar; the view is the page alone.
    const QSize design = view::pageSize(form());
    {
        MainWindow window(form());
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        FormWidget& view = window.formWidget();
        struct Step {
            Qt::Key key;
            qreal zoom;
        };
        constexpr std::array steps{Step{Qt::Key_Plus, 1.1},  Step{Qt::Key_Plus, 1.25},
                                   Step{Qt::Key_Minus, 1.1}, Step{Qt::Key_0, 1.0},
                                   Step{Qt::Key_Minus, 0.9}, Step{Qt::Key_Equal, 1.0},
                                   Step{Qt::Key_Equal, 1.1}, Step{Qt::Key_Plus, 1.25}};
        for (const Step& step : steps) {
            QTest::keyClick(&view, step.key, Qt::ControlModifier);
            EXPECT_DOUBLE_EQ(view.zoom(), step.zoom);
            EXPECT_EQ(view.size(),
                      QSize(qRound(design.width() * step.zoom), qRound(design.height() * step.zoom)));
        }

        // Geometry and fonts grow together: the heading's cyan letters stand in its grown
        // rectangle, and a click where the grown button is presses it.
        const auto scaled = [](QRect r) {
            return QRect(QPoint(qRound(r.left() * 1.25), qRound(r.top() * 1.25)),
                         QPoint(qRound((r.right() + 1) * 1.25) - 1, qRound((r.bottom() + 1) * 1.25) - 1));
        };
        QImage image(view.size(), QImage::Format_ARGB32);
        view.render(&image);
        const QRect heading = scaled(rectOf("#TEXT8")); // "Example 1"
        const int inside = countColour(image, heading, 0x00ffff);
        EXPECT_GT(inside, 60);
        EXPECT_EQ(countColour(image, heading.adjusted(-4, -4, 4, 4), 0x00ffff), inside) << "none outside it";
        QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, scaled(rectOf("#BUTTON5")).center());
        EXPECT_EQ(form().openList(), &form().list("loadDropDownList1"));
        const QRect field = scaled(rectOf("loadDropDownField1"));
        EXPECT_EQ(view.listPopup().geometry().top(), field.bottom() + 1)
            << "the list drops down below the grown field";
    }
    // The next start finds the zoom the last one left.
    MainWindow again(form());
    EXPECT_DOUBLE_EQ(again.formWidget().zoom(), 1.25);
    EXPECT_TRUE(std::filesystem::exists(m_dir.path() / "config" / "dropdownlist" / "dropdownlist.conf"));
}

// The zoom keys are the window's, in its View menu: they zoom the page wherever the keyboard
// is, in a pane too.
TEST_F(MainWindowTest, TheZoomKeysWorkFromEachPaneAsFromThePage) {
    MainWindow window(form());
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    FormWidget& view = window.formWidget();
    for (QDockWidget* dock : {&window.eventLogDock(), &window.sourceDock(), &window.inspectorDock()}) {
        SCOPED_TRACE(dock->windowTitle().toStdString());
        dock->toggleViewAction()->trigger();
        QCoreApplication::processEvents();
        QWidget* focused = QApplication::focusWidget();
        ASSERT_TRUE(focused && dock->isAncestorOf(focused));
        QTest::keyClick(focused, Qt::Key_Plus, Qt::ControlModifier);
        EXPECT_DOUBLE_EQ(view.zoom(), 1.1);
        QTest::keyClick(focused, Qt::Key_Minus, Qt::ControlModifier);
        QTest::keyClick(focused, Qt::Key_Minus, Qt::ControlModifier);
        EXPECT_DOUBLE_EQ(view.zoom(), 0.9);
        QTest::keyClick(focused, Qt::Key_0, Qt::ControlModifier);
        EXPECT_DOUBLE_EQ(view.zoom(), 1.0);
        dock->toggleViewAction()->trigger();
    }
}

// Zooming keeps the window's size, and the room a larger window gives (or a smaller page leaves)
// goes to the panes shown, not to empty margins round the page.
TEST_F(MainWindowTest, ZoomKeepsTheWindowsSizeAndThePanesTakeTheRoomThePageLeaves) {
    MainWindow window(form());
    window.formWidget().setZoom(0.5);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QScrollArea& area = scrollArea(window);
    window.eventLogDock().toggleViewAction()->trigger();
    window.sourceDock().toggleViewAction()->trigger();
    QCoreApplication::processEvents();
    const auto pageFills = [&] {
        EXPECT_EQ(area.size(), window.formWidget().size()) << "no margins round the page";
    };
    window.resize(window.size() + QSize(120, 80));
    QCoreApplication::processEvents();
    pageFills();

    const QSize size = window.size();
    for (const Qt::Key key : {Qt::Key_Plus, Qt::Key_Minus, Qt::Key_Minus}) {
        QTest::keyClick(&window.formWidget(), key, Qt::ControlModifier);
        QCoreApplication::processEvents();
        EXPECT_EQ(window.size(), size) << "the zoom keeps the window's size";
    }
    EXPECT_DOUBLE_EQ(window.formWidget().zoom(), 0.5);
    pageFills();
}

// A window on the screen's available room, frame and all.
bool onScreen(const QWidget& window) {
    return window.screen()->availableGeometry().contains(window.frameGeometry());
}

// Showing a pane grows the window as far as the screen allows, the pane then gives up what the
// page still lacks (down to the pane's minimum), and hiding the pane gives back what showing it
// took, unless the user has resized the window meanwhile.
TEST_F(MainWindowTest, AShownPaneTakesRoomFromTheScreenThenFromItselfAndGivesItBack) {
    struct Row {
        const char* why;
        qreal zoom;
        bool userResizes;
    };
    const std::array rows{
        Row{"a small page, with room beside it", 0.5, false},
        Row{"the user resized the window meanwhile", 0.5, true},
        Row{"a page as wide as the screen", 1.0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        MainWindow window(form());
        window.formWidget().setZoom(row.zoom);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QScrollArea& area = scrollArea(window);
        const QSize page = window.formWidget().size();
        for (QDockWidget* dock : {&window.eventLogDock(), &window.sourceDock(), &window.inspectorDock()}) {
            SCOPED_TRACE(dock->windowTitle().toStdString());
            const QSize before = window.size();
            dock->toggleViewAction()->trigger();
            QCoreApplication::processEvents();
            EXPECT_TRUE(onScreen(window)) << "grown only within the screen";
            const bool across = window.dockWidgetArea(dock) == Qt::RightDockWidgetArea;
            const int pageRoom = across ? area.width() : area.height();
            const int pageNeeds = across ? page.width() : page.height();
            const int paneLeast = across ? dock->minimumSizeHint().width() : dock->minimumSizeHint().height();
            const int paneHas = across ? dock->width() : dock->height();
            if (pageRoom < pageNeeds)
                EXPECT_EQ(paneHas, paneLeast) << "the pane gave the page all it could";
            else
                EXPECT_GE(pageRoom, pageNeeds) << "the page keeps its room";
            QSize kept = before;
            if (row.userResizes) {
                kept = window.size() + QSize(0, 10);
                window.resize(kept);
                QCoreApplication::processEvents();
            }
            dock->toggleViewAction()->trigger();
            QCoreApplication::processEvents();
            EXPECT_EQ(window.size(), kept) << "hidden, the pane gives back what it took";
        }
    }
}

// A window made narrower takes the room from the panes beside the page first, down to their
// minimum; only then does the page scroll.
TEST_F(MainWindowTest, ANarrowerWindowNarrowsThePaneBeforeThePage) {
    MainWindow window(form());
    window.formWidget().setZoom(0.5);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QScrollArea& area = scrollArea(window);
    const int page = window.formWidget().width();
    QDockWidget& pane = window.sourceDock();
    pane.toggleViewAction()->trigger();
    QCoreApplication::processEvents();
    const int paneBefore = pane.width();
    const int least = pane.minimumSizeHint().width();
    ASSERT_GT(paneBefore, least + 100);
    window.resize(window.width() - 100, window.height());
    QCoreApplication::processEvents();
    EXPECT_GE(area.width(), page) << "the page keeps its width";
    EXPECT_LE(pane.width(), paneBefore - 100);
    window.resize(page + least / 2, window.height());
    QCoreApplication::processEvents();
    EXPECT_EQ(pane.width(), least) << "narrower than page and pane: the pane at its least";
}

// F6 and Shift+F6 take the keyboard round the page and the panes shown, skipping those hidden.
TEST_F(MainWindowTest, F6AndShiftF6MoveTheKeyboardRoundThePageAndTheShownPanes) {
    MainWindow window(form());
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    window.eventLogDock().toggleViewAction()->trigger();
    window.inspectorDock().toggleViewAction()->trigger();
    QCoreApplication::processEvents();
    ASSERT_FALSE(window.sourceDock().isVisible());
    window.formWidget().setFocus();
    // Where the keyboard is: "page", "log", "inspector" or "elsewhere".
    const auto where = [&] {
        const QWidget* focused = QApplication::focusWidget();
        if (focused == &window.formWidget())
            return std::string("page");
        if (window.eventLogDock().isAncestorOf(focused))
            return std::string("log");
        if (window.inspectorDock().isAncestorOf(focused))
            return std::string("inspector");
        return std::string("elsewhere");
    };
    struct Step {
        Qt::KeyboardModifiers modifiers;
        const char* lands;
    };
    const std::array steps{Step{Qt::NoModifier, "log"},         Step{Qt::NoModifier, "inspector"},
                           Step{Qt::NoModifier, "page"},        Step{Qt::ShiftModifier, "inspector"},
                           Step{Qt::ShiftModifier, "log"},      Step{Qt::ShiftModifier, "page"},
                           Step{Qt::ShiftModifier, "inspector"}};
    for (const Step& step : steps) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6, step.modifiers);
        EXPECT_EQ(where(), step.lands);
    }
    // With nothing focused, F6 goes to the page and Shift+F6 to the last pane shown.
    for (const Step& step : {Step{Qt::NoModifier, "page"}, Step{Qt::ShiftModifier, "inspector"}}) {
        if (QWidget* focused = QApplication::focusWidget())
            focused->clearFocus();
        ASSERT_EQ(QApplication::focusWidget(), nullptr);
        QTest::keyClick(&window, Qt::Key_F6, step.modifiers);
        EXPECT_EQ(where(), step.lands);
    }
}

// Stacked as tabs, only the pane in front takes the keyboard: the one behind is passed over.
TEST_F(MainWindowTest, F6PassesOverAPaneBehindAnotherInItsTabs) {
    MainWindow window(form());
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    window.sourceDock().toggleViewAction()->trigger();
    window.inspectorDock().toggleViewAction()->trigger();
    window.inspectorDock().raise();
    QCoreApplication::processEvents();
    ASSERT_EQ(window.tabifiedDockWidgets(&window.inspectorDock()),
              QList<QDockWidget*>{&window.sourceDock()});
    window.formWidget().setFocus();
    for (Qt::KeyboardModifiers modifiers : {Qt::NoModifier, Qt::ShiftModifier}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6, modifiers);
        EXPECT_TRUE(window.inspectorDock().isAncestorOf(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6, modifiers);
        EXPECT_EQ(QApplication::focusWidget(), &window.formWidget()) << "the source behind is passed over";
    }
}

// Alt and a letter means one thing wherever the keyboard is in the window: the menu bar's titles
// and the panes' buttons and labels share one set of mnemonics, and each menu has its own.
TEST_F(MainWindowTest, EveryMnemonicIsUniqueInTheWindowAndInEachMenu) {
    MainWindow window(form());
    // As the program runs it: with the Lua twins, which add View > Methods and the Lua tab.
    window.setMethodEdits(m_session.get());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    for (QDockWidget* dock : {&window.eventLogDock(), &window.sourceDock(), &window.inspectorDock()})
        dock->toggleViewAction()->trigger();
    // Where each mnemonic was seen, by the text that bears it.
    std::map<QString, std::map<QKeySequence, QString>> seen;
    const auto note = [&](const QString& where, const QString& text) {
        const QKeySequence key = QKeySequence::mnemonic(text);
        if (key.isEmpty())
            return;
        const auto [at, added] = seen[where].emplace(key, text);
        EXPECT_TRUE(added) << where.toStdString() << ": " << text.toStdString() << " and "
                           << at->second.toStdString() << " share " << key.toString().toStdString();
    };
    std::vector<QMenu*> menus;
    for (QAction* title : window.menuBar()->actions()) {
        note(QStringLiteral("window"), title->text());
        if (title->menu())
            menus.push_back(title->menu());
    }
    for (const QAbstractButton* button : window.findChildren<QAbstractButton*>())
        if (button->isVisibleTo(&window) && !qobject_cast<const QToolButton*>(button))
            note(QStringLiteral("window"), button->text());
    for (const QLabel* label : window.findChildren<QLabel*>())
        if (label->buddy())
            note(QStringLiteral("window"), label->text());
    while (!menus.empty()) {
        QMenu* menu = menus.back();
        menus.pop_back();
        for (QAction* action : menu->actions()) {
            note(menu->title(), action->text());
            if (action->menu())
                menus.push_back(action->menu());
        }
    }
    EXPECT_GE(seen[QStringLiteral("window")].size(), 5u) << "the menus' titles and the log's buttons";
}

// Shift+F10 opens the focused field's context menu below it, as the Menu key does; with no
// field focused there is none.
TEST_F(MainWindowTest, ShiftF10OpensTheFocusedFieldsContextMenu) {
    MainWindow window(form());
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    FormWidget& view = window.formWidget();
    // What the menu that came up offered, closed unchosen; and where it stood.
    const auto menuOnShiftF10 = [&] {
        QStringList offered;
        QPoint where;
        QTimer::singleShot(0, [&] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                for (QAction* action : menu->actions())
                    if (!action->isSeparator())
                        offered << action->text().remove('&');
                where = view.mapFromGlobal(menu->pos());
                menu->close();
            }
        });
        QTest::keyClick(&view, Qt::Key_F10, Qt::ShiftModifier);
        QCoreApplication::processEvents();
        return std::pair(offered.join(' ').toStdString(), where);
    };
    EXPECT_EQ(menuOnShiftF10().first, "") << "no field has focus at start";
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, centreOf("loadDropDownField1"));
    const auto [offered, where] = menuOnShiftF10();
    EXPECT_EQ(offered, "Cut Copy Paste Select All");
    EXPECT_EQ(where, rectOf("loadDropDownField1").bottomLeft() + QPoint(0, 1)) << "below the field";
}

// Help > About DropDownList says what the program is, its version and Qt's; About Qt follows it.
TEST_F(MainWindowTest, HelpAboutNamesTheProgramItsVersionAndQts) {
    MainWindow window(form());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* program = window.findChild<QAction*>(QStringLiteral("aboutProgram"));
    auto* qt = window.findChild<QAction*>(QStringLiteral("aboutQt"));
    ASSERT_TRUE(program && qt);
    program->trigger();
    qt->trigger();
    ASSERT_EQ(m_boxes->boxes().size(), 2U);
    const TraceRecord& about = m_boxes->boxes()[0];
    EXPECT_EQ(about.name, "About DropDownList");
    for (const std::string& part :
         {std::string("DropDownList</b> ") + DDL_TEST_VERSION, std::string("drop-down list of a form field"),
          std::string("Qt ") + qVersion()})
        EXPECT_NE(about.detail.find(part), std::string::npos) << part;
    EXPECT_NE(m_boxes->boxes()[1].name.find("Qt"), std::string::npos);
}

TEST_F(MainWindowTest, PanesAreOffUntilTheViewMenuShowsThemAndStayWhereTheyWereForTheNextStart) {
    {
        MainWindow window(form());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        for (QDockWidget* dock : {&window.eventLogDock(), &window.sourceDock(), &window.inspectorDock()})
            EXPECT_FALSE(dock->isVisible()) << dock->windowTitle().toStdString();
        window.inspectorDock().toggleViewAction()->trigger(); // View > Inspector
        window.inspectorDock().toggleViewAction()->trigger(); // and hidden again
        window.eventLogDock().toggleViewAction()->trigger();  // View > Event log
        EXPECT_TRUE(window.eventLogDock().isVisible());
        EXPECT_FALSE(window.inspectorDock().isVisible());
        EXPECT_TRUE(window.eventLog().isAncestorOf(window.focusWidget()))
            << "a pane shown from the menu takes the keyboard";
        window.close();
    }
    MainWindow again(form());
    again.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&again));
    EXPECT_TRUE(again.eventLogDock().isVisible());
    EXPECT_FALSE(again.sourceDock().isVisible());
    EXPECT_FALSE(again.inspectorDock().isVisible());
}

// Each pane's keys work on a window just started, before anything has asked for the pane: the
// pane comes up whole, with the keyboard in it; and the next start shows it again, whole.
TEST_F(MainWindowTest, APanesKeysShowItWholeFromTheStartAndTheNextStartShowsItAgain) {
    const struct {
        const char* dock;
        Qt::Key key;
    } rows[] = {
        {"eventLog", Qt::Key_L},
        {"methodSource", Qt::Key_M},
        {"inspector", Qt::Key_I},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.dock);
        {
            MainWindow window(form());
            window.show();
            window.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
            auto* dock = window.findChild<QDockWidget*>(QString::fromLatin1(row.dock));
            ASSERT_NE(dock, nullptr);
            QTest::keyClick(&window.formWidget(), row.key, Qt::ControlModifier | Qt::ShiftModifier);
            ASSERT_TRUE(dock->isVisible());
            ASSERT_NE(dock->widget(), nullptr);
            EXPECT_TRUE(dock->widget()->isVisible());
            EXPECT_TRUE(dock->isAncestorOf(QApplication::focusWidget())) << "the pane takes the keyboard";
            EXPECT_GT(dock->widget()->findChildren<QWidget*>().size(), 1) << "the pane's own parts are in it";
            window.close();
        }
        MainWindow again(form());
        again.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&again));
        auto* dock = again.findChild<QDockWidget*>(QString::fromLatin1(row.dock));
        ASSERT_NE(dock, nullptr);
        EXPECT_TRUE(dock->isVisible());
        ASSERT_NE(dock->widget(), nullptr);
        EXPECT_TRUE(dock->widget()->isVisible());
        EXPECT_GT(dock->widget()->width(), 0);
        // Hidden again, for the next row's start.
        dock->toggleViewAction()->trigger();
        again.close();
    }
}

} // namespace
} // namespace ddl::test
