// Record and replay in the window: what the user does on the page is written as a script that
// the driver runs to the same state; a script replays in the window at the chosen speed, each
// key and click shown as it comes, and stops at the first line that cannot run.

#include "tests/ui/support/UiTestSupport.h"

#include "app/ScriptDriver.h"
#include "host/form/ActionLog.h"
#include "host/form/Form.h"
#include "tests/app/ScriptRun.h"
#include "ui/panes/Pacing.h"
#include "ui/panes/Replay.h"
#include "ui/view/ListPopup.h"
#include "ui/window/MainWindow.h"

#include <QAction>
#include <QLabel>
#include <QStatusBar>
#include <QTest>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace ddl::test {
namespace {

// The script driver works on the same session whose form the window shows, so the effect of a
// replayed line can be read from form() at once.
class ReplayTest : public PanesTest {
protected:
    void SetUp() override {
        PanesTest::SetUp();
        // A fatal assertion in the base SetUp only leaves that function. Without this check the
        // code below would go on with a window or session that was never made.
        if (HasFatalFailure())
            return;
        ScriptDriver::Options options;
        options.asView = false;
        m_lines = std::make_unique<ScriptDriver>(*m_session, m_nowhere, std::move(options));
        // The lambda reads m_lines at each call, so the driver has to outlive the window that
        // holds the runner.
        window().setScriptRunner([this](std::string_view line) { return m_lines->runOne(line); });
    }
    void TearDown() override {
        // The order matters: the window's runner calls the driver, and the driver was given the
        // session, which the base TearDown destroys. The base resets m_window again, which does
        // nothing on an empty pointer.
        m_window.reset();
        m_lines.reset();
        PanesTest::TearDown();
    }
    // A file that cannot be opened gives an empty string, so a missing recording shows up as a
    // failed text search in the test.
    std::string fileText(const std::filesystem::path& file) const {
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::filesystem::path writeScript(const std::string& name, const std::string& text) const {
        const std::filesystem::path file = m_dir.path() / name;
        // The stream is a temporary, closed at the end of this statement, so the whole text is on
        // disk before a replay opens the file.
        std::ofstream(file) << text;
        return file;
    }
    // The account's user actions, as "name object text".
    std::vector<std::string> actions() const {
        std::vector<std::string> found;
        // An entry without text gets no trailing blank, as in "press #BUTTON94"; one with text
        // reads "type useDropDownField9 c".
        for (const LogEntry& entry : m_session->form().actionLog().entries())
            if (entry.kind == EntryKind::Action && entry.name != "open")
                found.push_back(std::string(entry.name) + " " + std::string(entry.object) +
                                (entry.text.empty() ? "" : " " + std::string(entry.text)));
        return found;
    }

    // A stream with a null buffer drops whatever the driver writes to it. It is declared before
    // m_lines so that it is destroyed after the driver that was given it.
    std::ostream m_nowhere{nullptr};
    std::unique_ptr<ScriptDriver> m_lines;
};

// The recording is checked twice: first as text, then by running that text in a second data
// directory and comparing the results with the form still open here.
TEST_F(ReplayTest, WhatTheUserDidOnThePageIsAScriptThatRunsAloneToTheSameState) {
    const std::filesystem::path file = m_dir.path() / "did.script";
    ASSERT_TRUE(window().startRecording(QString::fromStdString(file.string())));
    clickOnPage("#BUTTON5"); // Example 1 fills its list and opens it
    QTest::keyClick(&view(), Qt::Key_Down);
    QTest::keyClick(&view(), Qt::Key_Down);
    QTest::keyClick(&view(), Qt::Key_Return); // the field takes item 3
    clickOnPage("#BUTTON94");                 // to page 2
    clickOnPage("useDropDownField10");
    typeText("ca");
    QTest::keyClick(&view(), Qt::Key_Backspace);
    QTest::keyClick(&view(), Qt::Key_Tab);
    ASSERT_TRUE(window().editProperty("useDropDownList9", "list.selection", "4"));
    EXPECT_FALSE(window().editProperty("useDropDownList9", "list.selection", "40")) << "refused, not recorded";
    window().stopRecording();

    const std::string text = fileText(file);
    // The search is for a run of adjacent lines anywhere in the file, so lines before the first
    // click are allowed but nothing may come between these.
    EXPECT_NE(text.find("click #BUTTON5\nkey Down\nkey Down\nkey Enter\nclick #BUTTON94\n"
                        "click useDropDownField10"),
              std::string::npos)
        << text;
    // Two key presses become the single line "type ca", while Backspace ends that run and gets a
    // line of its own. Tab is written as "tab", not as "key Tab".
    EXPECT_NE(text.find("\ntype ca\nkey Backspace\ntab\nset useDropDownList9.list.selection 4\n"), std::string::npos)
        << text;
    // The bare digits are searched for, so steps added to this test must not bring "40" into the
    // recording in another way, such as in an object's name.
    EXPECT_EQ(text.find("40"), std::string::npos) << text;

    // A fresh directory keeps the run from leaning on tables that the recorded session has already
    // changed.
    TempDir other;
    const ScriptResult replayed =
        runScript(other.path() / "data", text + "show loadDropDownField1\nshow useDropDownField10\n"
                                                "show useDropDownList9\nshow useDropDownList10\n");
    ASSERT_EQ(replayed.status, 0);
    // One result is expected for each appended show line, in the order shown, so the recorded
    // lines themselves must yield none.
    ASSERT_EQ(replayed.lines.size(), 4u);
    EXPECT_EQ(replayed.lines[0]["value"], form().field("loadDropDownField1").value());
    EXPECT_EQ(replayed.lines[1]["value"], form().field("useDropDownField10").value());
    EXPECT_EQ(replayed.lines[2]["selection"], form().list("useDropDownList9").selection());
    EXPECT_EQ(replayed.lines[3]["selection"], form().list("useDropDownList10").selection());
    // Without this, two empty values would compare equal above and the test would pass although
    // nothing had been chosen.
    EXPECT_FALSE(form().field("loadDropDownField1").value().empty());
}

// The window's note that a recording runs shares the status bar's left with the form's status
// line; a method's message during the recording is seen all the same.
TEST_F(ReplayTest, WhileRecordingTheStatusLineShowsTheMethodsMessages) {
    const std::filesystem::path file = m_dir.path() / "did.script";
    ASSERT_TRUE(window().startRecording(QString::fromStdString(file.string())));
    EXPECT_FALSE(window().statusBar()->currentMessage().isEmpty()) << "the recording is said";
    clickOnPage("#BUTTON94");
    clickOnPage("useDropDownField10");
    typeText("ma");
    const auto* status = window().findChild<QLabel*>(QStringLiteral("formStatus"));
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->text().toStdString(), form().status());
    EXPECT_FALSE(form().status().empty());
    // A status bar hides its ordinary widgets while a temporary message is up, so the label can be
    // seen only once the note about the recording has gone.
    EXPECT_TRUE(status->isVisible());
    EXPECT_TRUE(window().statusBar()->currentMessage().isEmpty());
    window().stopRecording();
}

TEST_F(ReplayTest, AReplayFillsTheAccountAsIfTypedAndStopsAtTheFirstLineThatCannotRun) {
    const std::filesystem::path file = writeScript("case.script", "// Example 9 from a state set by hand\n"
                                                                  "press #BUTTON94\n"
                                                                  "set useDropDownField9.value Carrot\n"
                                                                  "focus useDropDownField9\n"
                                                                  "\n"
                                                                  "type c\n"
                                                                  "press noSuchButton\n"
                                                                  "type c\n");
    ASSERT_TRUE(window().replayFile(QString::fromStdString(file.string())));
    // The wait keeps the event loop turning, which lets the replay go on from line to line.
    QTRY_VERIFY(!window().replay().running());
    EXPECT_EQ(window().replay().failedLine(), 7);
    EXPECT_NE(window().replay().failure().indexOf(QStringLiteral("noSuchButton")), -1);
    EXPECT_EQ(window().replay().played(), 4);
    EXPECT_EQ(window().replay().total(), 6);
    // "Carrot" is not the current item: the letter picks from the top; the last line never ran.
    EXPECT_EQ(form().field("useDropDownField9").value(), "Cantalope");
    // The log confirms where it stopped: the unknown button leaves no entry, and "c" is typed once
    // although the script has it twice. A set line is logged as an inspector action.
    EXPECT_EQ(actions(), (std::vector<std::string>{"press #BUTTON94", "inspector useDropDownField9 value = Carrot",
                                                   "focus useDropDownField9", "type useDropDownField9 c"}));
}

TEST_F(ReplayTest, AtStepEachLineIsShownOnThePageAndWaitsForStep) {
    window().setSpeed(Speed::Step);
    // Page 1's fields have no methods, so each line is one step.
    const std::filesystem::path file = writeScript("step.script", "set loadDropDownField1.value Carrot\n"
                                                                  "// a comment is no step\n"
                                                                  "focus loadDropDownField1\n"
                                                                  "key Home\n"
                                                                  "type x\n");
    ASSERT_TRUE(window().replayFile(QString::fromStdString(file.string())));
    // What is expected while a line waits: the objects outlined, the label beside them, and the
    // field's value before that line has run.
    struct Row {
        std::vector<std::string> outlined;
        QString label;
        std::string valueBefore;
    };
    // The value runs one row behind the labels: the first row announces "value = Carrot" while the
    // field is still empty, and "Carrot" appears from the second row on.
    const std::vector<Row> rows{
        {{"loadDropDownField1"}, QStringLiteral("value = Carrot"), ""},
        {{"loadDropDownField1"}, QStringLiteral("focus"), "Carrot"},
        // A key's name, and what is typed, beside the field that takes it.
        {{"loadDropDownField1"}, QStringLiteral("Home"), "Carrot"},
        {{"loadDropDownField1"}, QStringLiteral("\"x\""), "Carrot"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label.toStdString());
        // The loop does no waiting of its own, so one F10 has to run the shown line and bring up
        // the next before the key press returns.
        ASSERT_TRUE(window().replay().waitingForStep());
        EXPECT_EQ(view().outlined(), row.outlined);
        EXPECT_EQ(view().outlineLabel(), row.label);
        EXPECT_EQ(form().field("loadDropDownField1").value(), row.valueBefore) << "not before Step";
        press(Qt::Key_F10);
    }
    EXPECT_FALSE(window().replay().running());
    // Home put the caret before the first letter, so "x" lands in front of "Carrot".
    EXPECT_EQ(form().field("loadDropDownField1").value(), "xCarrot");
    EXPECT_EQ(window().replay().played(), 4);
    EXPECT_EQ(window().replay().failedLine(), 0);
}

TEST_F(ReplayTest, EscapeStopsALongReplayBetweenTwoLines) {
    std::string script;
    // Each line writes its own index, so the field's value tells which line ran last. The large
    // count leaves time for Escape to arrive before the end.
    for (int i = 0; i < 50'000; ++i)
        script += "set useDropDownField9.value " + std::to_string(i) + "\n";
    const std::filesystem::path file = writeScript("long.script", script);
    bool pressed = false;
    QObject::connect(&window().replay(), &Replay::progress, &window(), [&](int played, int) {
        // Waiting for the first played line makes sure that something has run before the stop, and
        // the flag limits the test to one Escape.
        if (played > 0 && !pressed && window().replay().running()) {
            pressed = true;
            // Queued, as a key the user presses comes in the event loop's next turn.
            QMetaObject::invokeMethod(
                &window(), [this] { QTest::keyClick(&window(), Qt::Key_Escape); }, Qt::QueuedConnection);
        }
    });
    ASSERT_TRUE(window().replayFile(QString::fromStdString(file.string())));
    QTRY_VERIFY(!window().replay().running());
    const int played = window().replay().played();
    EXPECT_GT(played, 0);
    EXPECT_LT(played, 50'000);
    EXPECT_EQ(window().replay().failedLine(), 0) << "stopped, not failed";
    // Counting starts at 0, so after 120 played lines the field holds "119". A line run after the
    // stop, or one counted but not run, would break this equality.
    EXPECT_EQ(form().field("useDropDownField9").value(), std::to_string(played - 1));
}

} // namespace
} // namespace ddl::test
