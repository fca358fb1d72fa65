// Slow motion and stepping: View > Speed. At Step each operation of a method waits for F10 and
// the window shows what the operations before it did; at Slow each waits a while, its wait left
// out of the action's time; closing the window while a step waits ends the program cleanly.

#include "tests/ui/support/UiTestSupport.h"

#include "host/form/ActionLog.h"
#include "host/form/Form.h"
#include "ui/view/ListPopup.h"
#include "ui/panes/Pacing.h"
#include "ui/panes/SourcePane.h"
#include "ui/window/Window.h"

#include <QApplication>
#include <QDockWidget>
#include <QToolBar>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace ddl::test {
namespace {

using PacingTest = PanesTest;

// What the window showed when an operation waited.
struct Seen {
    std::string next; // the operation about to run
    bool listShown;
    int rows;           // in the open list, as drawn
    std::string marked; // the source line marked
};

TEST_F(PacingTest, StepRunsOneOperationPerF10AndTheOpenListGrowsByOneItemEveryThirdStep) {
    press(Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier); // the method source, to see the marks
    window().setSpeed(Speed::Step);
    Pacing& pacing = window().pacing();
    const ListPopup& popup = view().listPopup();
    std::vector<Seen> seen;
    const QMetaObject::Connection stepping =
        QObject::connect(&pacing, &Pacing::waitingForStepChanged, [&](bool waiting) {
            if (!waiting)
                return;
            seen.push_back({pacing.current().text.toStdString(), popup.isVisible(), popup.model()->rowCount(),
                            window().source().markedLine().toStdString()});
            // The user presses F10 once the window has drawn.
            QTimer::singleShot(0, &window(), [this] { press(Qt::Key_F10); });
        });

    clickOnPage("#BUTTON5"); // Example 1

    ASSERT_EQ(seen.size(), 4u + 3 * 10) << "one wait per operation of the method";
    EXPECT_EQ(pacing.waits(), static_cast<int>(seen.size()));
    EXPECT_EQ(seen[0].next, "action loadDropDownField1 \"EditDropDownList\"");
    EXPECT_FALSE(seen[0].listShown) << "the list opens when that operation has run";
    EXPECT_EQ(seen[1].next, "loadDropDownList1.count = 0");
    EXPECT_TRUE(seen[1].listShown);
    EXPECT_EQ(seen[1].rows, 10) << "the stored items, until the list is emptied";
    EXPECT_EQ(seen[2].rows, 0);
    for (int record = 1; record <= 10; ++record) {
        const std::string n = std::to_string(record);
        const std::size_t at = 4 + 3 * static_cast<std::size_t>(record - 1);
        SCOPED_TRACE(record);
        EXPECT_EQ(seen[at].next, "step Load1 " + n);
        EXPECT_EQ(seen[at + 1].next, "loadDropDownList1.selection = " + n);
        EXPECT_EQ(seen[at + 2].next.substr(0, 29 + n.size()), "loadDropDownList1.value = \"" + n + ": ");
        for (std::size_t i = at; i < at + 3; ++i)
            EXPECT_EQ(seen[i].rows, record - 1) << seen[i].next;
        EXPECT_NE(seen[at + 1].marked.find("loadDropDownList1.setSelection(DataTableTCursor.RecNo());"),
                  std::string::npos)
            << seen[at + 1].marked;
    }
    EXPECT_NE(seen[1].marked.find("loadDropDownList1.setCount(0);"), std::string::npos) << seen[1].marked;
    // After the last step the method ends: every item is there, and nothing is marked.
    EXPECT_FALSE(pacing.waitingForStep());
    EXPECT_EQ(popup.model()->rowCount(), 10);
    EXPECT_EQ(window().source().markedLine(), QString());

    // Continue runs the rest of an action without stopping; the next action steps again.
    const int before = pacing.waits();
    QObject::disconnect(stepping);
    QObject::connect(&pacing, &Pacing::waitingForStepChanged, [&](bool waiting) {
        if (waiting)
            QTimer::singleShot(0, &window(), [this] { press(Qt::Key_F5); });
    });
    clickOnPage("#BUTTON5");
    EXPECT_EQ(pacing.waits(), before + 1);
    clickOnPage("#BUTTON14");
    EXPECT_EQ(pacing.waits(), before + 2);
}

TEST_F(PacingTest, AClickWhileAStepWaitsComesWhenTheActionHasEnded) {
    window().setSpeed(Speed::Step);
    Pacing& pacing = window().pacing();
    std::vector<std::string> seen;
    int countWhenExample2Began = -1;
    QObject::connect(&pacing, &Pacing::waitingForStepChanged, [&](bool waiting) {
        if (!waiting)
            return;
        seen.push_back(pacing.current().text.toStdString());
        if (seen.size() == 2) // Example 1 has opened its list: the user presses Example 2's button
            QTimer::singleShot(0, &window(), [this] { clickOnPage("#BUTTON14"); });
        if (seen.back().rfind("action loadDropDownField2", 0) == 0)
            countWhenExample2Began = static_cast<int>(form().list("loadDropDownList1").count());
        QTimer::singleShot(0, &window(), [this] { press(Qt::Key_F10); });
    });

    clickOnPage("#BUTTON5");

    ASSERT_GE(seen.size(), 34u + 1);
    EXPECT_EQ(seen[34], "action loadDropDownField2 \"EditDropDownList\"")
        << "Example 2's press runs after every operation of Example 1's";
    EXPECT_EQ(countWhenExample2Began, 10);
    EXPECT_EQ(form().list("loadDropDownList2").count(), 3) << "and runs to its end";
}

TEST_F(PacingTest, SlowWaitsAtEveryOperationAndLeavesTheWaitsOutOfTheActionsTime) {
    Pacing& pacing = window().pacing();
    const std::chrono::milliseconds delay{10};
    pacing.setSlowDelay(delay);
    window().setSpeed(Speed::Slow);
    const ListPopup& popup = view().listPopup();
    std::vector<int> rows;
    QObject::connect(&pacing, &Pacing::operationReached, [&] { rows.push_back(popup.model()->rowCount()); });
    const int renders = view().pageRenders();

    const auto pressed = std::chrono::steady_clock::now();
    clickOnPage("#BUTTON5");
    const auto took = std::chrono::steady_clock::now() - pressed;

    ASSERT_EQ(pacing.waits(), 4 + 3 * 10);
    ASSERT_EQ(rows.size(), 34u);
    // The list is seen emptying, then filling one item at a time.
    EXPECT_EQ(rows[1], 10);
    for (std::size_t i = 4; i < rows.size(); ++i)
        EXPECT_EQ(rows[i], static_cast<int>(i - 4) / 3) << "operation " << i;
    EXPECT_GE(view().pageRenders() - renders, pacing.waits()) << "the page drawn before each wait";
    // The press's own time, without its 34 waits of 10 ms: at most what the press took less the
    // waits (a timer may fire a little early, so nine tenths of each), however fast the machine.
    const std::vector<LogEntry> entries = form().actionLog().entries();
    ASSERT_FALSE(entries.empty());
    ASSERT_EQ(entries.back().kind, EntryKind::End);
    EXPECT_LE(entries.back().totals.elapsed, took - delay * pacing.waits() * 9 / 10);

    // Back at Normal nothing waits.
    window().setSpeed(Speed::Normal);
    clickOnPage("#BUTTON5");
    EXPECT_EQ(pacing.waits(), 34);
    EXPECT_FALSE(form().actionLog().toldEveryEntry()) << "the account has no observer to tell each entry";
}

TEST_F(PacingTest, ClosingTheWindowWhileAStepWaitsEndsTheProgramCleanly) {
    // The program's own loop, as it runs the window: closing it during a step ends the loop, the
    // method under way runs to its end, and the session then goes with its private directory.
    m_window.reset();
    const std::filesystem::path temporary = std::filesystem::temp_directory_path();
    const auto privateDirectories = [&] {
        int count = 0;
        const std::string mine = "dropdownlist-priv-" + std::to_string(::getpid()) + "-";
        for (const auto& entry : std::filesystem::directory_iterator(temporary))
            count += entry.path().filename().string().rfind(mine, 0) == 0;
        return count;
    };
    ASSERT_EQ(privateDirectories(), 1) << "the session's own";

    int waits = -1;
    bool waitedAfterClosing = false;
    // A run that hangs ends the loop all the same, and fails.
    QTimer hang;
    hang.setSingleShot(true);
    QObject::connect(&hang, &QTimer::timeout, [] {
        ADD_FAILURE() << "the loop did not end";
        QCoreApplication::exit(1);
    });
    hang.start(20'000);
    char name[] = "dropdownlist";
    char* argv[] = {name, nullptr};
    const int status = runWindow(form(), 1, argv, [&] {
        MainWindow* shown = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* main = qobject_cast<MainWindow*>(top); main && main->isVisible())
                shown = main;
        ASSERT_NE(shown, nullptr);
        shown->setSpeed(Speed::Step);
        QObject::connect(&shown->pacing(), &Pacing::waitingForStepChanged, shown, [&, shown](bool waiting) {
            if (!waiting)
                return;
            if (waits >= 0) {
                waitedAfterClosing = true;
                return;
            }
            waits = shown->pacing().waits();
            QTimer::singleShot(0, shown, [shown] { shown->close(); });
        });
        QTimer::singleShot(0, shown, [shown, this] {
            QTest::mouseClick(&shown->formWidget(), Qt::LeftButton, Qt::NoModifier, centreOf("#BUTTON5"));
        });
    });
    hang.stop();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(waits, 1) << "the first operation waited, and then the window closed";
    EXPECT_FALSE(waitedAfterClosing);
    EXPECT_EQ(form().list("loadDropDownList1").count(), 10) << "the method ran to its end";
    EXPECT_FALSE(form().actionLog().hasObservers()) << "the closed window left no observer behind";

    m_boxes.reset();
    m_widget.reset();
    m_session.reset();
    EXPECT_EQ(privateDirectories(), 0);
}

TEST_F(PacingTest, ABreakpointSwitchesToStepWhereItIsReachedAndMarksTheLine) {
    struct Row {
        Breakpoint breakpoint;
        const char* page;         // the page button that leads to the example, or ""
        const char* field;        // the field typed into, or "" to press #BUTTON5
        const char* waitsAt;      // the operation the first step waits at
        const char* unrelated;    // an action before it that reaches no breakpoint
    };
    const std::vector<Row> rows{
        {{Breakpoint::Kind::Event, "keyChar", "useDropDownField9"}, "#BUTTON94", "useDropDownField9",
         "disableDefault useDropDownField9", "useDropDownField10"},
        {{Breakpoint::Kind::Operation, "count", ""}, "#BUTTON99", "", "loadDropDownList1.count = 0", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.breakpoint.text().toStdString());
        Pacing& pacing = window().pacing();
        window().setSpeed(Speed::Normal);
        pacing.clearBreakpoints();
        if (*row.page)
            clickOnPage(row.page);
        ASSERT_TRUE(pacing.addBreakpoint(row.breakpoint));
        EXPECT_FALSE(pacing.addBreakpoint(row.breakpoint)) << "set once";
        if (*row.unrelated) {
            clickOnPage(row.unrelated);
            typeText(QStringLiteral("c"));
            EXPECT_EQ(pacing.speed(), Speed::Normal) << "another field's keyChar does not stop";
        }
        std::vector<Seen> seen;
        const QMetaObject::Connection stepping =
            QObject::connect(&pacing, &Pacing::waitingForStepChanged, [&](bool waiting) {
                if (!waiting)
                    return;
                seen.push_back({pacing.current().text.toStdString(), false, 0,
                                window().source().markedLine().toStdString()});
                QTimer::singleShot(0, &window(), [this] { press(Qt::Key_F5); }); // Continue
            });
        if (*row.field) {
            clickOnPage(row.field);
            typeText(QStringLiteral("c"));
        } else {
            clickOnPage("#BUTTON5");
        }
        QObject::disconnect(stepping);
        ASSERT_EQ(seen.size(), 1u) << "one wait, then Continue ran the rest";
        EXPECT_EQ(seen[0].next, row.waitsAt);
        EXPECT_FALSE(seen[0].marked.empty()) << "the source line is marked";
        EXPECT_EQ(pacing.speed(), Speed::Step) << "the window stays at Step";
        EXPECT_TRUE(window().findChild<QToolBar*>(QStringLiteral("stepping"))->isVisible());
    }
}

} // namespace
} // namespace ddl::test
