// Run to here: the form starts again from its start state in a window made anew, and replays
// the actions up to the one chosen in the event log; a Load1 changed since the start is said
// first.

#include "tests/ui/support/UiTestSupport.h"

#include "app/ScriptDriver.h"
#include "host/form/ActionLog.h"
#include "host/form/Form.h"
#include "ui/panes/Pacing.h"
#include "ui/panes/Replay.h"
#include "ui/window/MainWindow.h"
#include "ui/window/WindowRun.h"

#include <QTest>
#include <QTimer>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace ddl::test {
namespace {

// Drives a WindowRun with synthetic clicks and keys and checks what a rewind leaves behind: the
// form, its fields, the history and the count of rewinds. SetUp hands WindowRun a first start and
// a callback that builds a new session and returns the next one, so both go through start(). The
// tests pick an entry of the action log by its sequence number, pass it to runToHere() and wait
// for the replay to finish before they look at the form. Two flags link the tests to the
// callbacks: one feeds the answer about a changed table, the other records whether a restore was
// asked for.
class WindowRunTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // A fatal assertion in the base SetUp returns only from that function, so without this
        // check the lines below would go on with a half-made fixture.
        if (HasFatalFailure())
            return;
        m_widget.reset(); // the window shows the form
        m_run = std::make_unique<WindowRun>(start(), [this](bool restoreTable) {
            // The driver was built on the old session, so it goes before that session is replaced.
            m_lines.reset();
            // The new session is made before the assignment frees the old one, so the two exist
            // together for a moment and the new form cannot take the old form's address. The first
            // test compares those addresses.
            m_session = std::make_unique<Session>(dataDirectory());
            if (restoreTable)
                m_session->restoreSampleData();
            m_restored = restoreTable;
            return start();
        });
        m_run->show();
        m_run->window().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_run->window()));
    }
    void TearDown() override {
        // The run holds pointers into the session and callbacks that use m_lines, so it goes
        // first, then the driver, and the base's own state last.
        m_run.reset();
        m_lines.reset();
        WindowTest::TearDown();
    }

    FormStart start() {
        ScriptDriver::Options options;
        options.asView = false;
        m_lines = std::make_unique<ScriptDriver>(*m_session, m_nowhere, std::move(options));
        FormStart made;
        made.form = &m_session->form();
        made.samples = m_session.get();
        // The callbacks capture the fixture and look up m_lines and m_session when called, whereas
        // form and samples are plain pointers, good only until the session is replaced.
        made.runLine = [this](std::string_view line) { return m_lines->runOne(line); };
        made.open = [this] { m_session->open(); };
        made.tableChanged = [this] { return m_tableChanged; };
        return made;
    }
    // Looked up on each call: a FormWidget is bound to one Form for life, so a rewind brings
    // another widget.
    FormWidget& view() { return m_run->window().formWidget(); }
    void clickOnPage(const std::string& name) {
        QTest::mouseClick(&view(), Qt::LeftButton, Qt::NoModifier, centreOf(name));
    }
    // The newest action of the account with that name and text.
    std::uint64_t lastAction(std::string_view name, std::string_view text = {}) {
        std::uint64_t found = LogEntry::none;
        // Entries are walked to the end and a later match overwrites an earlier one; an empty text
        // matches any text, and LogEntry::none comes back when nothing matches.
        for (const LogEntry& entry : form().actionLog().entries())
            if (entry.kind == EntryKind::Action && entry.name == name && (text.empty() || entry.text == text))
                found = entry.sequence;
        return found;
    }
    void waitForRewind(int rewinds) {
        // The count is awaited first, because a replay that has not begun is also not running and
        // the second wait alone could pass at once.
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_run->rewinds() == rewinds; }));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !m_run->window().replay().running(); }));
    }

    std::unique_ptr<WindowRun> m_run;
    std::ostream m_nowhere{nullptr};
    std::unique_ptr<ScriptDriver> m_lines;
    bool m_tableChanged = false;
    bool m_restored = false;
};

TEST_F(WindowRunTest, RunToHereStartsAgainAndReplaysUpToTheActionChosen) {
    clickOnPage("#BUTTON5"); // Example 1 fills its list and opens it
    QTest::keyClick(&view(), Qt::Key_Down);
    QTest::keyClick(&view(), Qt::Key_Return);
    const std::string chosen = form().field("loadDropDownField1").value();
    const std::uint64_t enter = lastAction("key", "Enter");
    ASSERT_NE(enter, LogEntry::none);
    clickOnPage("#BUTTON94");
    clickOnPage("useDropDownField10");
    QTest::keyClicks(&view(), "ca");
    ASSERT_EQ(form().shownPage().name(), "Page2_Uses");
    const Form* before = &form();

    ASSERT_TRUE(m_run->window().runToHere(enter));
    waitForRewind(1);
    EXPECT_NE(&form(), before) << "a form started again";
    EXPECT_EQ(&m_run->window().formWidget().form(), &form());
    EXPECT_EQ(form().shownPage().name(), "Page1_Loading");
    EXPECT_EQ(form().field("loadDropDownField1").value(), chosen);
    EXPECT_EQ(form().field("useDropDownField10").value(), "") << "nothing after the action chosen";
    EXPECT_FALSE(m_restored);
    // The click, Down and Enter make three; the page change, the click into the other field and
    // the typed "ca" came after the chosen action.
    EXPECT_EQ(m_run->window().history().size(), 3u) << "the replayed lines are the new start's history";

    // From there the user goes on, and can go back again, to a moment of the new start.
    QTest::keyClick(&view(), Qt::Key_Tab);
    QTest::keyClicks(&view(), "x");
    // The newest press is now the replayed click on #BUTTON5, so one action is played and the
    // list's item is not yet picked, which leaves the field empty.
    ASSERT_TRUE(m_run->window().runToHere(lastAction("press", "")));
    waitForRewind(2);
    EXPECT_EQ(form().field("loadDropDownField1").value(), "");
    EXPECT_EQ(m_run->window().replay().played(), 1);
}

TEST_F(WindowRunTest, ATableChangedSinceTheStartIsSaidAndTheRewindMayStartFromItAsItIs) {
    clickOnPage("#BUTTON5");
    m_tableChanged = true;
    // The box's default, as the catcher takes it: start from the table as it is.
    ASSERT_TRUE(m_run->window().runToHere(lastAction("press")));
    waitForRewind(1);
    ASSERT_FALSE(m_boxes->boxes().empty());
    EXPECT_EQ(m_boxes->boxes().back().name, "Run to Here");
    EXPECT_NE(m_boxes->boxes().back().detail.find("Load1 has changed"), std::string::npos);
    EXPECT_FALSE(m_restored);
    EXPECT_EQ(form().list("loadDropDownList1").count(), 10);
}

TEST_F(WindowRunTest, NoRewindFromInsideAMethodThatWaitsForItsStep) {
    m_run->window().setSpeed(Speed::Step);
    bool refused = false;
    Pacing& pacing = m_run->window().pacing();
    const QMetaObject::Connection stepping = QObject::connect(&pacing, &Pacing::waitingForStepChanged, [&](bool waiting) {
        if (!waiting)
            return;
        refused = !m_run->window().runToHere(form().actionLog().nextSequence());
        // Queued rather than called here, so the method is released from the event loop after this
        // handler returns.
        QTimer::singleShot(0, &m_run->window(), [&pacing] { pacing.continueToEnd(); });
    });
    clickOnPage("#BUTTON5");
    // The handler refers to locals of this test, while the window lives on until TearDown.
    QObject::disconnect(stepping);
    EXPECT_TRUE(refused);
    // Gives a rewind that had been queued by mistake the chance to run before the count is
    // checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(m_run->rewinds(), 0);
    EXPECT_EQ(form().list("loadDropDownList1").count(), 10) << "the method ran to its end";
}

} // namespace
} // namespace ddl::test
