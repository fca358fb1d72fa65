// The method source pane: the code of the example in use, found in the examples' own files as
// they were built, with the event it is attached to named above it; and Help > About this
// example (F1) beside it.

#include "tests/ui/support/UiTestSupport.h"

#include "host/form/Form.h"
#include "ui/panes/SourcePane.h"

#include <QDockWidget>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <QTextBrowser>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace ddl::test {
namespace {

using SourcePaneTest = PanesTest;

std::vector<std::string> fileLines(const std::string& file) {
    std::ifstream in(std::string(DDL_TEST_SOURCE_ROOT) + "/" + file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    // This check is not fatal because gtest's fatal assertions work only in functions that return
    // void. With an empty result, the lookups made in it fail as well.
    EXPECT_FALSE(lines.empty()) << "cannot read " << file;
    return lines;
}

// Every line the pane shows, "NNNN  text", is that line of one of the files.
void expectLinesOfTheFiles(const QString& code, const std::vector<std::string>& files) {
    std::vector<std::vector<std::string>> read;
    for (const std::string& file : files)
        read.push_back(fileLines(file));
    for (const QString& shown : code.split(QLatin1Char('\n'))) {
        // Empty strings come from a final line end or from a gap without a number, and there is
        // nothing in them to compare.
        if (shown.isEmpty())
            continue;
        bool ok = false;
        // The number fills the first four columns and two blanks follow, so the text starts at
        // column 6: "  42  }" gives 42 and "}".
        const int number = shown.left(4).trimmed().toInt(&ok);
        // A failure here leaves only this helper; the test that called it goes on.
        ASSERT_TRUE(ok) << shown.toStdString();
        const std::string text = shown.mid(6).toStdString();
        bool found = false;
        // The range is tested before the index is used, so a number of 0 or one past the end
        // counts as not found instead of reading outside the vector. A match in one of the files
        // is enough.
        for (const auto& lines : read)
            found = found || (number >= 1 && static_cast<std::size_t>(number) <= lines.size() &&
                              lines[static_cast<std::size_t>(number - 1)] == text);
        EXPECT_TRUE(found) << "line " << number << " is not \"" << text << "\"";
    }
}

TEST_F(SourcePaneTest, ShowsExample10sMethodAfterTypingInItsField) {
    press(Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(window().sourceDock().isVisible());
    SourcePane& source = window().source();
    clickOnPage("#BUTTON5"); // Example 1 first, so that the pane has something to move from
    // The pane is told to refresh here, whereas after the typing below it has to follow by itself,
    // which is why that step waits.
    source.refresh();
    EXPECT_EQ(source.heading(), QStringLiteral("pushButton of #BUTTON5 (Load from table)"));

    clickOnPage("#BUTTON94"); // "Page 2"
    clickOnPage("useDropDownField10");
    typeText(QStringLiteral("M"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return source.example() == 10; }));
    EXPECT_EQ(source.heading(), QStringLiteral("keyChar of useDropDownField10 (Auto-unique)"));
    const QString code = source.code();
    EXPECT_TRUE(code.contains(QStringLiteral("  void autoUnique(Form& form, KeyEvent& eventInfo) {\n")))
        << code.toStdString();
    EXPECT_TRUE(code.contains(QStringLiteral("eventInfo.doDefault();")));
    // The text stops right at the brace, without a line end after it.
    EXPECT_TRUE(code.endsWith(QStringLiteral("  }"))) << "to the method's closing brace";
    expectLinesOfTheFiles(code, {"examples/using/UsingExamples.cpp"});
    EXPECT_TRUE(source.about().startsWith(QStringLiteral("Example 10: Auto-unique")))
        << source.about().toStdString();
}

TEST_F(SourcePaneTest, EachExampleShowsItsOwnMethodAndWhatItCalls) {
    struct Row {
        int example;
        const char* heading;
        std::vector<const char*> definitions; // in the order shown
        const char* file;
    };
    // Examples 4 and 5 show further functions after the method itself, so their rows hold two and
    // three definitions. The number of definitions is also the number of closing braces expected
    // below.
    const std::vector<Row> rows{
        {1,
         "pushButton of #BUTTON5 (Load from table)",
         {"void loadFromTable("},
         "examples/loading/LoadingExamples.cpp"},
        {2,
         "pushButton of #BUTTON14 (Load unique from table)",
         {"void loadUniqueFromTable("},
         "examples/loading/LoadingExamples.cpp"},
        {3,
         "pushButton of #BUTTON20 (Load using DataSource)",
         {"void loadUsingDataSource("},
         "examples/loading/LoadingExamples.cpp"},
        {4,
         "pushButton of #BUTTON25 (Load using DataSource on a query Answer)",
         {"void loadUsingQueryAnswer(", "std::string checkQueryText("},
         "examples/loading/LoadingExamples.cpp"},
        {5,
         "pushButton of #BUTTON31 (Load using DataSource on a filtered query Answer)",
         {"void loadUsingFilteredQueryAnswer(", "void FillDropDownFiltered(",
          "std::string filteredQueryText("},
         "examples/loading/LoadingExamples.cpp"},
        {6,
         "pushButton of LoadDropDownFromDataModel (Load using DataSource on a filtered TCursor attached to "
         "the Data Model)",
         {"void loadDropDownFromDataModel("},
         "examples/loading/LoadingExamples.cpp"},
        {7,
         "arrive of useDropDownField7 (Drop-down on arrival)",
         {"void dropDownOnArrival("},
         "examples/using/UsingExamples.cpp"},
        {8,
         "keyChar of useDropDownField8 (Disable type-in)",
         {"void disableTypeIn("},
         "examples/using/UsingExamples.cpp"},
        {9,
         "keyChar of useDropDownField9 (Browser picks)",
         {"void browserPicks("},
         "examples/using/UsingExamples.cpp"},
        {10,
         "keyChar of useDropDownField10 (Auto-unique)",
         {"void autoUnique("},
         "examples/using/UsingExamples.cpp"},
        {11,
         "depart of checkDropDownField11 (Fill-in partial values on departure)",
         {"void fillInOnDepart("},
         "examples/valchecks/ValCheckExamples.cpp"},
        {12,
         "canDepart of checkDropDownField12 (ValCheck on departure)",
         {"void valCheckOnDepart("},
         "examples/valchecks/ValCheckExamples.cpp"},
        {13,
         "pushButton of #BUTTON54 (Check Test Value)",
         {"void checkTestValue("},
         "examples/valchecks/ValCheckExamples.cpp"},
        {14,
         "pushButton of #BUTTON62 (Add Value)",
         {"void addValue("},
         "examples/valchecks/ValCheckExamples.cpp"},
    };
    press(Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
    SourcePane& source = window().source();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.example);
        source.showExample(row.example);
        EXPECT_EQ(source.heading().toStdString(), row.heading);
        const QString code = source.code();
        qsizetype at = 0;
        for (const char* definition : row.definitions) {
            // Each search starts where the last definition was found, so one that stands too early
            // is missed. A miss gives -1, which is never greater than at - 1 because at is never
            // below 0.
            const qsizetype found = code.indexOf(QString::fromUtf8(definition), at);
            EXPECT_GT(found, at - 1) << definition << " missing, or out of order";
            // After a miss the position stays where it was, so the remaining definitions are still
            // looked for.
            at = std::max(at, found);
        }
        // This counts lines that hold only a number, two blanks and a brace, which is a brace in
        // the file's first column. Braces nested in a function are indented further and do not
        // match, so Example 5 must give exactly 3. The second alternative catches the last brace,
        // which no line end follows.
        EXPECT_EQ(code.count(QRegularExpression(QStringLiteral("\\n\\s*\\d+  \\}\\n|\\n\\s*\\d+  \\}$"))),
                  static_cast<qsizetype>(row.definitions.size()))
            << "each function shown to its closing brace, and no further:\n"
            << code.toStdString();
        expectLinesOfTheFiles(code, {row.file});
        EXPECT_TRUE(source.about().startsWith(QStringLiteral("Example %1: ").arg(row.example)));
    }
}

// What each example teaches is read whole beside its code, without scrolling, in a pane of the
// size it asks for.
TEST_F(SourcePaneTest, WhatEachExampleTeachesIsShownWhole) {
    QDockWidget& dock = window().sourceDock();
    dock.toggleViewAction()->trigger();
    // A floating dock can take the size it asks for; docked, its size would be shared out by the
    // main window's layout.
    dock.setFloating(true);
    dock.resize(dock.sizeHint());
    QCoreApplication::processEvents();
    // The browser is found by its type alone, so a second one in the pane would make this lookup
    // ambiguous.
    const auto* about = window().source().findChild<QTextBrowser*>();
    ASSERT_NE(about, nullptr);
    for (int example = 1; example <= 14; ++example) {
        window().source().showExample(example);
        // The new text has to be laid out before the scroll bar's range says anything about it. A
        // maximum of 0 then means there is nothing to scroll to.
        QCoreApplication::processEvents();
        EXPECT_EQ(about->verticalScrollBar()->maximum(), 0) << "Example " << example << " is cut";
    }
}

TEST_F(SourcePaneTest, F1TellsAboutTheExampleOfTheFocusedFieldOrButton) {
    struct Row {
        const char* what;
        std::vector<const char*> clicks; // page buttons, then the object to focus
        bool tabAfter;                   // then Tab, to reach a button by keyboard
        const char* focused;
        int example;
    };
    // The rows depend on their order, as each starts on the page where the one before it ended.
    // The third has no page button and needs the page that the second opened.
    const std::vector<Row> rows{
        {"a drop-down field", {"#BUTTON94", "useDropDownField9"}, false, "useDropDownField9", 9},
        {"a labeled field", {"#BUTTON38", "checkAddValue14"}, false, "checkAddValue14", 14},
        {"a button reached by Tab", {"checkTestValue13"}, true, "#BUTTON54", 13},
    };
    // The dock starts hidden, so the first F1 has to open it; in the later rows it is already open
    // and only the example has to change.
    EXPECT_FALSE(window().sourceDock().isVisible());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        for (const char* name : row.clicks)
            clickOnPage(name);
        // The click puts the keyboard in checkTestValue13, and Tab moves it on to #BUTTON54, which
        // a click would press.
        if (row.tabAfter)
            press(Qt::Key_Tab);
        ASSERT_NE(form().focusedObject(), nullptr);
        ASSERT_EQ(form().focusedObject()->name(), row.focused);
        press(Qt::Key_F1);
        EXPECT_TRUE(window().sourceDock().isVisible());
        EXPECT_EQ(window().source().example(), row.example);
        EXPECT_TRUE(window().source().about().startsWith(QStringLiteral("Example %1: ").arg(row.example)))
            << window().source().about().toStdString();
        EXPECT_EQ(form().focusedObject()->name(), row.focused) << "the keyboard stays where it was";
    }
}

} // namespace
} // namespace ddl::test
