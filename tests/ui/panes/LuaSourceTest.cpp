// The Lua twin in the method source pane: the example's Lua method edited, applied at once with
// the form's state kept, a load error shown at its line, Reset, the edit kept for the next
// start; and a Lua method stepped by its lines from a breakpoint, its locals shown at each stop.

#include "tests/ui/support/UiTestSupport.h"

#include "host/form/Form.h"
#include "script/LuaMethods.h"
#include "ui/panes/LuaEditor.h"
#include "ui/panes/Pacing.h"
#include "ui/panes/SourcePane.h"

#include <QTest>
#include <QTimer>
#include <QAction>
#include <QLabel>
#include <QDockWidget>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextLayout>

#include <functional>
#include <string>

namespace ddl::test {
namespace {

class LuaSourceTest : public PanesTest {
protected:
    void SetUp() override {
        PanesTest::SetUp();
        if (HasFatalFailure())
            return;
        window().setMethodEdits(m_session.get());
        press(Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
        form().click("#BUTTON94");
        form().clickInto("useDropDownField9");
        source().showExample(9);
    }
    SourcePane& source() { return window().source(); }
    QString shipped9() { return QString::fromUtf8(shippedLuaText("examples/lua/Example9.lua").data()); }
    // README's edit: the search starts from the top every time.
    QString fromTheTop() {
        QString text = shipped9();
        text.replace(QStringLiteral("        startSelection = SmallInt(list.selection)\n"),
                     QStringLiteral("        startSelection = 0\n"));
        return text;
    }
    std::string value9() { return form().field("useDropDownField9").value(); }
    // The line, counted from 1, on which `marker` first stands in `text`.
    static int lineOf(const QString& text, const QString& marker) {
        return static_cast<int>(text.left(text.indexOf(marker)).count(QLatin1Char('\n'))) + 1;
    }
    // Does `act`, calling `atStop` each time a method waits at a breakpoint or a step; `atStop`
    // presses the key that goes on.
    void whileStepping(const std::function<void()>& atStop, const std::function<void()>& act) {
        QTimer stepper;
        QObject::connect(&stepper, &QTimer::timeout, [&] {
            if (window().pacing().waitingForStep())
                atStop();
        });
        stepper.start(5);
        act();
        stepper.stop();
    }
};

TEST_F(LuaSourceTest, ApplyAttachesTheEditAtOnceWithTheFormsStateKeptAndKeepsItForTheNextStart) {
    EXPECT_EQ(source().luaEditor()->toPlainText(), shipped9());
    form().typeChar("C");
    const std::string firstC = value9();
    form().typeChar("C");
    const std::string secondC = value9();
    ASSERT_NE(firstC, secondC); // the shipped method goes on to the next item

    source().luaEditor()->setPlainText(fromTheTop());
    ASSERT_TRUE(source().apply());
    EXPECT_EQ(value9(), secondC); // applying changes nothing of the form
    EXPECT_EQ(m_session->methods(), MethodLanguage::Lua);
    EXPECT_TRUE(source().edited());
    form().typeChar("C");
    EXPECT_EQ(value9(), firstC);
    form().typeChar("C");
    EXPECT_EQ(value9(), firstC);

    // Kept: a new start with the Lua methods runs the edit.
    EXPECT_EQ(m_session->editedMethod("Example9"), fromTheTop().toStdString());
}

TEST_F(LuaSourceTest, ALoadErrorIsShownAtItsLineAndTheMethodAttachedBeforeStays) {
    QString broken = shipped9();
    broken.replace(QStringLiteral("    local startSelection = 0\n"), QStringLiteral("    local startSelection = = 0\n"));
    source().luaEditor()->setPlainText(broken);
    const int line = static_cast<int>(broken.left(broken.indexOf(QStringLiteral("= = 0"))).count(QLatin1Char('\n'))) + 1;
    EXPECT_FALSE(source().apply());
    EXPECT_EQ(source().luaEditor()->errorLine(), line);
    EXPECT_TRUE(source().luaNote().contains(QStringLiteral("examples/lua/Example9.lua:%1:").arg(line)))
        << source().luaNote().toStdString();
    EXPECT_FALSE(m_session->editedMethod("Example9").has_value());
    // The C++ method still runs, and the field picks as before.
    form().typeChar("C");
    EXPECT_FALSE(value9().empty());
    EXPECT_EQ(m_session->methods(), MethodLanguage::Cpp);
}

TEST_F(LuaSourceTest, ResetBringsBackTheShippedTextAndForgetsTheEdit) {
    source().luaEditor()->setPlainText(fromTheTop());
    ASSERT_TRUE(source().apply());
    source().reset();
    EXPECT_EQ(source().luaEditor()->toPlainText(), shipped9());
    EXPECT_FALSE(source().edited());
    EXPECT_FALSE(m_session->editedMethod("Example9").has_value());
    form().typeChar("C");
    const std::string firstC = value9();
    form().typeChar("C");
    EXPECT_NE(value9(), firstC); // the shipped method again
}

TEST_F(LuaSourceTest, ABreakpointStopsTheLuaMethodThereF10StepsByLinesAndF5Continues) {
    ASSERT_TRUE(source().apply()); // the shipped text, as Lua: the form runs its Lua methods
    // A pane of a small window's height, where the Locals coming up leave the editor few lines.
    window().sourceDock().setFloating(true);
    window().sourceDock().resize(480, 460);
    QTest::qWait(20);
    const QString text = shipped9();
    const int line = lineOf(text, QStringLiteral("list.selection = pointer"));
    source().luaEditor()->toggleBreakpoint(line);

    struct Stop {
        int line;
        QStringList locals;
        bool inView;
    };
    // Whether the marked line stands inside the editor's visible text, the Locals shown beside.
    const auto markInView = [&] {
        LuaEditor* editor = source().luaEditor();
        const QTextBlock block = editor->document()->findBlockByNumber(editor->runningLine() - 1);
        return block.isValid() && editor->viewport()->rect().contains(editor->cursorRect(QTextCursor(block)).center());
    };
    std::vector<Stop> stops;
    int presses = 0;
    whileStepping(
        [&] {
            stops.push_back({source().luaEditor()->runningLine(), source().locals(), markInView()});
            // Two steps by F10, then the breakpoint off (a click in the gutter) and F5.
            if (++presses == 3)
                source().luaEditor()->toggleBreakpoint(line);
            press(presses < 3 ? Qt::Key_F10 : Qt::Key_F5);
        },
        [&] { form().typeChar("C"); });

    ASSERT_EQ(stops.size(), 3u);
    EXPECT_EQ(stops[0].line, line);
    EXPECT_TRUE(stops[0].locals.contains(QStringLiteral("pointer = 1"))) << stops[0].locals.join(", ").toStdString();
    EXPECT_TRUE(stops[0].locals.contains(QStringLiteral("list = list useDropDownList9")))
        << stops[0].locals.join(", ").toStdString();
    EXPECT_EQ(stops[1].line, line + 1);
    EXPECT_GT(stops[2].line, 0);
    for (const Stop& stop : stops)
        EXPECT_TRUE(stop.inView) << "line " << stop.line << " is marked out of sight";
    // F5 let it run to its end: the letter picked its item.
    EXPECT_FALSE(value9().empty());
}

// In a pane narrower than the code, a long line wraps at the pane's edge, in both twins: none
// is cut off, and no sideways scrolling is needed.
TEST_F(LuaSourceTest, LongLinesWrapAtThePanesEdgeInBothTwins) {
    source().showExample(1);
    window().sourceDock().setFloating(true);
    window().sourceDock().resize(320, 600);
    QTest::qWait(20);
    auto* tabs = source().findChild<QTabWidget*>();
    ASSERT_NE(tabs, nullptr);
    for (int tab = 0; tab < tabs->count(); ++tab) {
        tabs->setCurrentIndex(tab);
        QTest::qWait(20);
        QPlainTextEdit* text = tab == 0 ? qobject_cast<QPlainTextEdit*>(tabs->widget(0)) : source().luaEditor();
        ASSERT_NE(text, nullptr);
        ASSERT_FALSE(text->toPlainText().isEmpty());
        EXPECT_NE(text->lineWrapMode(), QPlainTextEdit::NoWrap);
        EXPECT_EQ(text->horizontalScrollBar()->maximum(), 0);
        int wrapped = 0;
        for (QTextBlock block = text->document()->begin(); block.isValid(); block = block.next())
            wrapped += block.layout() && block.layout()->lineCount() > 1;
        EXPECT_GT(wrapped, 0);
    }
}

// View > Methods chooses the twin that runs; the pane's heading says which.
TEST_F(LuaSourceTest, ViewMethodsChoosesTheTwinAndThePaneSaysWhichRuns) {
    QAction* lua = nullptr;
    for (QAction* action : window().findChildren<QAction*>())
        if (action->text() == QStringLiteral("&Lua"))
            lua = action;
    ASSERT_NE(lua, nullptr);
    lua->trigger();
    EXPECT_EQ(m_session->methods(), MethodLanguage::Lua);
    bool says = false;
    for (QLabel* label : source().findChildren<QLabel*>())
        says = says || label->text().contains(QStringLiteral("Runs: the Lua method"));
    EXPECT_TRUE(says);
    // The form goes on with the Lua twin: the letter picks as before.
    form().typeChar("C");
    EXPECT_FALSE(value9().empty());
}

// Escape stops a Lua method that loops for ever without calling the host, as it stops a long
// C++ one: the same box, and the form goes on.
TEST_F(LuaSourceTest, EscapeStopsAnEndlessLuaLoopAsItStopsACppMethod) {
    ASSERT_FALSE(m_session->scripts()
                     .attach("#BUTTON38", EventKind::PushButton, "Endless.lua",
                             "function pushButton(eventInfo)\n    while true do end\nend\n")
                     .has_value());
    QTimer::singleShot(300, [this] { QTest::keyClick(&view(), Qt::Key_Escape); });
    clickOnPage("#BUTTON38");
    ASSERT_EQ(m_boxes->boxes().size(), 1u);
    EXPECT_EQ(m_boxes->boxes()[0].detail, "pushButton of #BUTTON38: stopped by the user");
    form().clickInto("useDropDownField9");
    form().typeChar("C");
    EXPECT_FALSE(value9().empty());
}

// Example 5's custom method FillDropDownFiltered is shown beside its method, read only; a stop
// inside it shows it with the line marked.
TEST_F(LuaSourceTest, AStopInExample5sCustomMethodShowsThatFileWithTheLineMarked) {
    form().click("#BUTTON99");
    source().showExample(5);
    ASSERT_TRUE(source().apply());
    const QString custom = QString::fromUtf8(shippedLuaText("examples/lua/FillDropDownFiltered.lua").data());
    const int line = lineOf(custom, QStringLiteral("form.executeQBEString"));
    window().pacing().setBreakpoints(QStringLiteral("examples/lua/FillDropDownFiltered.lua"), {line});

    QString shown;
    int marked = 0;
    bool readOnly = false;
    whileStepping(
        [&] {
            shown = source().luaEditor()->toPlainText();
            marked = source().luaEditor()->runningLine();
            readOnly = source().luaEditor()->isReadOnly();
            window().pacing().setBreakpoints(QStringLiteral("examples/lua/FillDropDownFiltered.lua"), {});
            press(Qt::Key_F5);
        },
        [&] { form().click("#BUTTON31"); });

    EXPECT_EQ(shown, custom);
    EXPECT_EQ(marked, line);
    EXPECT_TRUE(readOnly);
    EXPECT_EQ(form().list("loadDropDownList5").count(), 3);
}

} // namespace
} // namespace ddl::test
