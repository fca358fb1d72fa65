// The event log pane: a press read as a tree with its totals, the actions of one example alone,
// and the saved JSON lines, which are the script driver's --trace=ops lines for the same action.

#include "tests/app/ScriptRun.h"
#include "tests/ui/support/UiTestSupport.h"

#include "data/SampleTables.h"
#include "host/form/ActionLog.h"
#include "host/form/Form.h"
#include "ui/panes/EventLogModel.h"
#include "ui/panes/EventLogPane.h"
#include "ui/panes/SourcePane.h"
#include "ui/view/PagePainter.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDockWidget>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <array>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace ddl::test {
namespace {

class EventLogPaneTest : public PanesTest {
protected:
    // The event log shown by its shortcut, emptied of the form's opening.
    EventLogPane& emptyLog() {
        press(Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
        EventLogPane& log = window().eventLog();
        log.clear();
        return log;
    }
};

QString textAt(const QAbstractItemModel& model, const QModelIndex& parent, int row, int column = 0) {
    return model.index(row, column, parent).data().toString();
}

// The rows beneath `parent`, each as "What | Where".
std::vector<std::string> childRows(const QAbstractItemModel& model, const QModelIndex& parent) {
    std::vector<std::string> rows;
    for (int row = 0; row < model.rowCount(parent); ++row) {
        QString text = textAt(model, parent, row);
        if (const QString where = textAt(model, parent, row, 1); !where.isEmpty())
            text += QStringLiteral(" | ") + where;
        rows.push_back(text.toStdString());
    }
    return rows;
}

// The line of a source file (from 1) that holds `text`, at or after the line that holds
// `anchor`.
int lineOf(const std::string& file, const std::string& anchor, const std::string& text) {
    std::ifstream in(std::string(DDL_TEST_SOURCE_ROOT) + "/" + file);
    int number = 0;
    bool inAnchor = false;
    for (std::string line; std::getline(in, line);) {
        ++number;
        inAnchor = inAnchor || line.find(anchor) != std::string::npos;
        if (inAnchor && line.find(text) != std::string::npos)
            return number;
    }
    ADD_FAILURE() << file << " has no line " << text << " after " << anchor;
    return 0;
}

TEST_F(EventLogPaneTest, APressShowsAsOneTopRowWithItsTotalsAndTheTreeBeneath) {
    EXPECT_FALSE(window().eventLogDock().isVisible()) << "off until the View menu shows it";
    EventLogPane& log = emptyLog();
    ASSERT_TRUE(window().eventLogDock().isVisible());

    clickOnPage("#BUTTON5"); // Example 1, "Load from table"
    const QAbstractItemModel& model = *log.view().model();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.rowCount() == 1; })) << "newest last, read while shown";

    const QModelIndex top = model.index(0, 0);
    // Named by what the user sees, the design's name in Where.
    EXPECT_TRUE(QRegularExpression(QStringLiteral(
                                       "^press Load from table button: 10 rows read, 10 items, \\d+(\\.\\d+)? (µs|ms|s)$"))
                    .match(top.data().toString())
                    .hasMatch())
        << top.data().toString().toStdString();
    EXPECT_EQ(model.index(0, 1).data().toString(), QStringLiteral("#BUTTON5"));
    ASSERT_EQ(model.rowCount(top), 1);
    const QModelIndex raised = model.index(0, 0, top);
    EXPECT_EQ(childRows(model, top),
              std::vector<std::string>{"pushButton of Load from table button: method ran | #BUTTON5"});

    const std::string file = "examples/loading/LoadingExamples.cpp";
    const auto where = [&](const char* text) {
        return "LoadingExamples.cpp:" + std::to_string(lineOf(file, "void loadFromTable(", text));
    };
    const std::vector<std::string> rows = childRows(model, raised);
    ASSERT_EQ(rows.size(), 4u + 3 * 10 + 1);
    const std::array expectedStart{
        "action loadDropDownField1 \"EditDropDownList\" | " + where("action(FieldAction::EditDropDownList)"),
        "loadDropDownList1.count = 0 | " + where("setCount(0)"),
        "open Load1 | " + where(".open(\"Load1\")"),
        "scan Load1 | " + where(".scan("),
        "step Load1 1 | " + where(".scan("),
        "loadDropDownList1.selection = 1 | " + where("setSelection("),
        "loadDropDownList1.value = \"1: West, 874.00\" | " + where("setValue("),
    };
    for (std::size_t i = 0; i < expectedStart.size(); ++i)
        EXPECT_EQ(rows[i], expectedStart[i]) << "row " << i;
    EXPECT_EQ(rows[rows.size() - 2].substr(0, 39), "loadDropDownList1.value = \"10: Mid, 450");
    EXPECT_EQ(rows.back(), "default of pushButton: after the method");
    // What opening the list caused stands beneath the operation that opened it.
    const QModelIndex opened = model.index(0, 0, raised);
    EXPECT_EQ(childRows(model, opened),
              std::vector<std::string>{"arrive of Example 1 field: no method | loadDropDownField1"});
    EXPECT_EQ(childRows(model, model.index(0, 0, opened)),
              std::vector<std::string>{"default of arrive: after the method"});

    // Copy with nothing selected takes the whole tree as indented text.
    log.view().clearSelection();
    log.copy();
    const QString copied = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(copied.startsWith(top.data().toString() + QStringLiteral("\t#BUTTON5\n"))) << copied.toStdString();
    EXPECT_TRUE(copied.contains(QStringLiteral("\n  pushButton of Load from table button: method ran\t#BUTTON5\n")));
    EXPECT_TRUE(copied.contains(QStringLiteral("\n    loadDropDownList1.count = 0\t") +
                                QString::fromStdString(where("setCount(0)"))));
}

TEST_F(EventLogPaneTest, TheFilterShowsTheActionsOfOneExample) {
    EventLogPane& log = emptyLog();
    clickOnPage("#BUTTON5");  // Example 1
    clickOnPage("#BUTTON14"); // Example 2
    clickOnPage("#BUTTON5");
    log.refresh();
    const QAbstractItemModel& model = *log.view().model();
    struct Row {
        int example;
        std::vector<QString> shown;
    };
    const std::array rows{
        Row{0, {"press Load from table button", "press Load unique from table button",
                "press Load from table button"}},
        Row{1, {"press Load from table button", "press Load from table button"}},
        Row{2, {"press Load unique from table button"}},
        Row{3, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.example);
        log.setExample(row.example);
        std::vector<QString> shown;
        for (int i = 0; i < model.rowCount(); ++i)
            shown.push_back(model.index(i, 0).data().toString().section(QLatin1Char(':'), 0, 0));
        EXPECT_EQ(shown, row.shown);
    }
    // A new action of the chosen example comes in while the filter stands.
    log.setExample(2);
    clickOnPage("#BUTTON14");
    log.refresh();
    EXPECT_EQ(model.rowCount(), 2);
}

// The log over the sample table of 1,000 records.
class EventLogOnSampleTest : public EventLogPaneTest {
protected:
    std::filesystem::path dataDirectory() override {
        ensureSampleTable(m_dir.path(), 1'000);
        return sampleDirectory(m_dir.path(), 1'000);
    }
};

// A top row tells what the user did in the words of what the user sees (the design's name in
// Where), with the counts that are not nought, grouped in threes, and the time with its unit.
TEST_F(EventLogOnSampleTest, ActionsReadInWhatTheUserSeesWithTheCountsThatAreNotNought) {
    EventLogPane& log = emptyLog();
    QTest::mouseClick(&view(), Qt::LeftButton, {}, QPoint(5, 5)); // the bare page
    clickOnPage("loadDropDownField1");
    typeText(QStringLiteral("x"));
    clickOnPage("#BUTTON5");
    clickOnPage("#BUTTON94");
    log.refresh();
    const QString time = QStringLiteral("\\d+(\\.\\d+)? (µs|ms|s)$");
    const struct {
        const char* what; // with the time's pattern after it
        const char* where;
    } rows[] = {{"^click Page 1: ", "Page1_Loading"},
                {"^click Example 1 field: ", "loadDropDownField1"},
                {"^type Example 1 field \"x\": ", "loadDropDownField1"},
                {"^press Load from table button: 1,000 rows read, 1,000 items, ", "#BUTTON5"},
                {"^press Page 2 button: ", "#BUTTON94"}};
    const QAbstractItemModel& model = *log.view().model();
    ASSERT_EQ(model.rowCount(), static_cast<int>(std::size(rows)));
    for (int row = 0; row < model.rowCount(); ++row) {
        const QString shown = textAt(model, {}, row);
        EXPECT_TRUE(QRegularExpression(QString::fromUtf8(rows[row].what) + time).match(shown).hasMatch())
            << shown.toStdString();
        EXPECT_EQ(textAt(model, {}, row, 1).toStdString(), rows[row].where);
    }
}

// Scrolled away from the end, the log stays where the user looks; with the newest row selected
// it follows the newest again, even with rows opened beneath it.
TEST_F(EventLogOnSampleTest, SelectingTheNewestRowResumesFollowingTheNewest) {
    EventLogPane& log = emptyLog();
    QTreeView& tree = log.view();
    const QAbstractItemModel& model = *tree.model();
    clickOnPage("#BUTTON5");
    clickOnPage("#BUTTON5");
    log.refresh();
    tree.expandAll();
    const auto bare = [&] { QTest::mouseClick(&view(), Qt::LeftButton, {}, QPoint(5, 5)); };

    tree.setCurrentIndex(model.index(0, 0));
    tree.scrollToTop();
    bare();
    log.refresh();
    EXPECT_EQ(tree.currentIndex().row(), 0) << "an older row chosen: nothing moves";
    EXPECT_EQ(tree.verticalScrollBar()->value(), 0);

    clickOnPage("#BUTTON5");
    log.refresh();
    tree.expandAll();
    const QModelIndex newest = model.index(model.rowCount() - 1, 0);
    tree.setCurrentIndex(newest);
    tree.expand(newest);
    // Laid out first, or the view scrolls to where the row was.
    tree.doItemsLayout();
    tree.scrollTo(newest, QAbstractItemView::PositionAtTop);
    ASSERT_LT(tree.verticalScrollBar()->value(), tree.verticalScrollBar()->maximum());
    bare();
    log.refresh();
    const QModelIndex now = model.index(model.rowCount() - 1, 0);
    EXPECT_EQ(tree.currentIndex(), now) << "the newest stays selected";
    EXPECT_EQ(tree.verticalScrollBar()->value(), tree.verticalScrollBar()->maximum());
    EXPECT_TRUE(tree.viewport()->rect().contains(tree.visualRect(now)));
}

// Enter or a double click on an operation's row opens its method in the method source pane,
// the text cursor on the line the operation was called from; other rows have no line.
TEST_F(EventLogPaneTest, AnOperationsRowOpensItsMethodAtItsLine) {
    EventLogPane& log = emptyLog();
    QTreeView& tree = log.view();
    const QAbstractItemModel& model = *tree.model();
    clickOnPage("#BUTTON5");
    log.refresh();
    const QModelIndex top = model.index(0, 0);
    const QModelIndex raised = model.index(0, 0, top);
    tree.expandAll();

    tree.setCurrentIndex(top);
    QTest::keyClick(&tree, Qt::Key_Return);
    EXPECT_FALSE(window().sourceDock().isVisible()) << "an action's row has no line";

    const std::string file = "examples/loading/LoadingExamples.cpp";
    const struct {
        int row; // beneath the event
        const char* code;
        bool doubleClick;
    } cases[] = {{1, "setCount(0)", false}, {2, ".open(\"Load1\")", true}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.code);
        const QModelIndex operation = model.index(row.row, 0, raised);
        tree.setCurrentIndex(operation);
        if (row.doubleClick) {
            const QPoint at = tree.visualRect(operation).center();
            // Through the window, as the platform delivers a double click.
            QTest::mouseDClick(window().windowHandle(), Qt::LeftButton, {},
                               tree.viewport()->mapTo(&window(), at));
        } else {
            QTest::keyClick(&tree, Qt::Key_Return);
        }
        ASSERT_TRUE(window().sourceDock().isVisible());
        EXPECT_EQ(window().source().example(), 1);
        const int line = lineOf(file, "void loadFromTable(", row.code);
        const QString shown = window().source().lineAtCursor();
        EXPECT_TRUE(shown.startsWith(QStringLiteral("%1  ").arg(line, 4))) << shown.toStdString();
        EXPECT_TRUE(shown.contains(QString::fromUtf8(row.code))) << shown.toStdString();
    }
}

// Each row beneath an action tells, in column Time, how long after the action began it came,
// with its unit; the action's own row has its whole time in its totals.
TEST_F(EventLogPaneTest, EachEntryShowsItsTimeSinceItsActionBegan) {
    EventLogPane& log = emptyLog();
    clickOnPage("#BUTTON5");
    log.refresh();
    const QAbstractItemModel& model = *log.view().model();
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.headerData(EventLogModel::Time, Qt::Horizontal).toString(), QStringLiteral("Time"));
    const QModelIndex top = model.index(0, 0);
    EXPECT_TRUE(textAt(model, {}, 0, EventLogModel::Time).isEmpty());
    const QRegularExpression time(QStringLiteral("^\\d+(\\.\\d+)? (µs|ms|s)$"));
    int rows = 0;
    const std::function<void(const QModelIndex&)> visit = [&](const QModelIndex& parent) {
        for (int row = 0; row < model.rowCount(parent); ++row) {
            const QString shown = textAt(model, parent, row, EventLogModel::Time);
            EXPECT_TRUE(time.match(shown).hasMatch())
                << textAt(model, parent, row).toStdString() << ": " << shown.toStdString();
            ++rows;
            visit(model.index(row, 0, parent));
        }
    };
    visit(top);
    EXPECT_GT(rows, 30);
}

// The rows shown, depth first, indented two spaces a level; an action's row without its totals.
std::vector<std::string> shownRows(const QAbstractItemModel& model, const QModelIndex& parent = {},
                                   int depth = 0) {
    std::vector<std::string> rows;
    for (int row = 0; row < model.rowCount(parent); ++row) {
        QString text = textAt(model, parent, row);
        if (depth == 0)
            text = text.section(QLatin1Char(':'), 0, 0);
        rows.push_back(std::string(2u * depth, ' ') + text.toStdString());
        for (std::string& below : shownRows(model, model.index(row, 0, parent), depth + 1))
            rows.push_back(std::move(below));
    }
    return rows;
}

// The check boxes and the search narrow what the log shows: an entry of a chosen kind whose
// text, or that of a row above it, holds the search, with the rows above it as its context; an
// action with no such entry goes. New actions come in narrowed as the narrowing stands.
TEST_F(EventLogPaneTest, KindsAndASearchNarrowTheLogToTheEntriesThatMatchAndTheirActions) {
    EventLogPane& log = emptyLog();
    clickOnPage("#BUTTON5");
    QTest::mouseClick(&view(), Qt::LeftButton, {}, QPoint(5, 5)); // the bare page: no entries
    log.refresh();
    const QAbstractItemModel& model = *log.view().model();
    const std::vector<std::string> everything = shownRows(model);
    ASSERT_GT(everything.size(), 35u);

    std::vector<std::string> steps;
    for (int record = 1; record <= 10; ++record)
        steps.push_back("    step Load1 " + std::to_string(record));
    const auto with = [](std::vector<std::string> rows, const std::vector<std::string>& more) {
        rows.insert(rows.end(), more.begin(), more.end());
        return rows;
    };
    const std::string press = "press Load from table button";
    const std::string event = "  pushButton of Load from table button: method ran";
    using K = EventLogModel::Kind;
    struct Row {
        const char* what;
        std::uint8_t kinds;
        std::string search;
        std::vector<std::string> shown;
    };
    const std::string countLine =
        "LoadingExamples.cpp:" +
        std::to_string(lineOf("examples/loading/LoadingExamples.cpp", "void loadFromTable(", "setCount(0)"));
    const std::vector<Row> rows{
        {"a search in the Where column",
         K::AllKinds,
         countLine,
         {press, event, "    loadDropDownList1.count = 0"}},
        {"data reads alone", K::DataReads, "",
         with({press, event, "    open Load1", "    scan Load1"}, steps)},
        {"default handling alone",
         K::DefaultHandling,
         "",
         {press, event, "    action loadDropDownField1 \"EditDropDownList\"",
          "      arrive of Example 1 field: no method", "        default of arrive: after the method",
          "    default of pushButton: after the method"}},
        {"events alone",
         K::Events,
         "",
         {press, event, "    action loadDropDownField1 \"EditDropDownList\"",
          "      arrive of Example 1 field: no method"}},
        {"a search in an operation, letter case ignored",
         K::AllKinds,
         "VALUE = \"3:",
         {press, event, "    loadDropDownList1.value = \"3: West, 17.01\""}},
        {"a search in an event, and all beneath it",
         K::AllKinds,
         "Example 1 field: no",
         {press, event, "    action loadDropDownField1 \"EditDropDownList\"",
          "      arrive of Example 1 field: no method", "        default of arrive: after the method"}},
        {"a search in the action keeps all beneath it", K::AllKinds, "Load from table",
         std::vector<std::string>(everything.begin(), everything.end() - 1)},
        {"a search and a kind together", K::DataReads, "Load from table",
         with({press, event, "    open Load1", "    scan Load1"}, steps)},
        {"a search that nothing holds", K::AllKinds, "nothing holds this", {}},
        {"no kind at all", 0, "", {}},
        {"nothing narrowed", K::AllKinds, "", everything},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // As the user sets them: the check boxes and the search box.
        for (QCheckBox* box : log.findChildren<QCheckBox*>()) {
            const QString name = box->text().remove(QLatin1Char('&'));
            const std::uint8_t kind = name == QLatin1String("Events")             ? K::Events
                                      : name == QLatin1String("Operations")       ? K::Operations
                                      : name == QLatin1String("Default handling") ? K::DefaultHandling
                                                                                  : K::DataReads;
            if (box->isChecked() != ((row.kinds & kind) != 0))
                QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
        }
        QLineEdit& search = *log.findChild<QLineEdit*>();
        search.clear();
        QTest::keyClicks(&search, QString::fromStdString(row.search));
        EXPECT_EQ(log.kinds(), row.kinds);
        EXPECT_EQ(shownRows(model), row.shown);
    }

    // New actions come in as the narrowing stands, with the example's filter too.
    log.setKinds(K::DataReads);
    log.setSearch(QString());
    clickOnPage("#BUTTON5");
    clickOnPage("#BUTTON14"); // Example 2 reads the table too
    log.refresh();
    EXPECT_EQ(model.rowCount(), 3);
    log.setExample(2);
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(textAt(model, {}, 0).section(QLatin1Char(':'), 0, 0),
              QStringLiteral("press Load unique from table button"));
    log.setExample(0);
    log.setSearch(QStringLiteral("value = \"7:"));
    log.setKinds(K::AllKinds);
    clickOnPage("#BUTTON5");
    log.refresh();
    EXPECT_EQ(model.rowCount(), 3) << "the two presses of Example 1 so far, and the new one";
}

// Choosing an action in the log, with the mouse or the keys, outlines on the page for a moment
// the objects it changed (a list by its field); an action that changed nothing there outlines
// nothing, and the outline goes by itself.
TEST_F(EventLogPaneTest, ChoosingAnActionOutlinesTheObjectsItChangedForAMoment) {
    EventLogPane& log = emptyLog();
    QTreeView& tree = log.view();
    clickOnPage("#BUTTON5");  // Example 1: its field and its list
    clickOnPage("#BUTTON14"); // Example 2 likewise
    const QPoint bare(5, 5);
    QTest::mouseClick(&view(), Qt::LeftButton, {}, bare); // closes Example 2's list
    QTest::mouseClick(&view(), Qt::LeftButton, {}, bare); // changes nothing
    log.refresh();
    ASSERT_EQ(tree.model()->rowCount(), 4);
    // Long enough to look at, whatever the machine's speed.
    view().setOutlineTime(std::chrono::minutes(1));

    const QRgb outline = view::momentaryOutlineColor.rgb();
    const auto outlined = [&](const std::string& name) {
        QImage image(view().size(), QImage::Format_ARGB32);
        view().render(&image);
        return countColour(image, rectOf(name).adjusted(-8, -8, 8, 8), outline);
    };
    const auto choose = [&](int row) {
        const QRect at = tree.visualRect(tree.model()->index(row, 0));
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, at.center());
    };
    EXPECT_EQ(outlined("loadDropDownField1"), 0) << "nothing before a choice";
    choose(0);
    EXPECT_GT(outlined("loadDropDownField1"), 20);
    EXPECT_EQ(outlined("loadDropDownField2"), 0);
    EXPECT_EQ(outlined("#BUTTON5"), 0) << "the button was pressed, not changed";

    // The next actions by the keys, the last one changing nothing on the page.
    for (const char* name : {"press Load unique", "the list closed"}) {
        SCOPED_TRACE(name);
        QTest::keyClick(&tree, Qt::Key_Down);
        EXPECT_GT(outlined("loadDropDownField2"), 20);
    }
    QTest::keyClick(&tree, Qt::Key_Down);
    EXPECT_EQ(outlined("loadDropDownField1"), 0);
    EXPECT_EQ(outlined("loadDropDownField2"), 0);

    view().setOutlineTime(std::chrono::milliseconds(0));
    choose(0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return outlined("loadDropDownField1") == 0; }))
        << "the outline fades and goes";
}

// Accepts the save dialog with `file` as soon as it shows.
class SaveDialogAnswer {
public:
    explicit SaveDialogAnswer(QString file) : m_file(std::move(file)) {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                m_seen = dialog->objectName() == QLatin1String("saveEventLog");
                dialog->selectFile(m_file);
                // QFileDialog hides the accept() that QDialog offers.
                static_cast<QDialog*>(dialog)->accept();
            }
        });
        m_timer.start();
    }
    bool seen() const { return m_seen; }

private:
    QString m_file;
    QTimer m_timer;
    bool m_seen = false;
};

// Lines of JSON with the time taken left out, which differs from run to run.
std::vector<nlohmann::json> withoutTime(std::vector<nlohmann::json> lines) {
    for (nlohmann::json& line : lines)
        if (line.contains("totals"))
            line["totals"]["ms"] = 0;
    return lines;
}

// The driver's lines from the last action line of depth 0 to the end.
std::vector<nlohmann::json> lastAction(const std::vector<nlohmann::json>& lines) {
    std::size_t from = lines.size();
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].contains("action") && lines[i]["action"]["depth"] == 0)
            from = i;
    return std::vector<nlohmann::json>(lines.begin() + static_cast<std::ptrdiff_t>(from), lines.end());
}

TEST_F(EventLogPaneTest, SavedLinesAreTheDriversTraceOpsLinesForTheSameAction) {
    struct Row {
        const char* what;
        // What the user does in the window before the action, and the action; the same as a script.
        std::function<void(EventLogPaneTest&)> before;
        std::function<void(EventLogPaneTest&)> action;
        std::string script;
    };
    const std::vector<Row> rows{
        {"Example 6: messages, a field created and deleted", [](EventLogPaneTest&) {},
         [](EventLogPaneTest& test) { test.clickOnPage("LoadDropDownFromDataModel"); },
         "click LoadDropDownFromDataModel\n"},
        {"Example 12: a refused departure and its box",
         [](EventLogPaneTest& test) {
             test.clickOnPage("#BUTTON94");
             test.clickOnPage("#BUTTON38");
             test.clickOnPage("checkDropDownField12");
             test.typeText(QStringLiteral("Kiwi"));
         },
         [](EventLogPaneTest& test) { test.clickOnPage("checkDropDownField11"); },
         "click #BUTTON94\nclick #BUTTON38\nclick checkDropDownField12\ntype Kiwi\nclick "
         "checkDropDownField11\n"},
    };
    press(Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
    EventLogPane& log = window().eventLog();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        row.before(*this);
        log.clear();
        row.action(*this);

        // A new file each time: an existing one would be a question first.
        const QString file = QString::fromStdString(
            (m_dir.path() / (std::string(row.what).substr(0, 10) + ".jsonl")).string());
        {
            SaveDialogAnswer answer(file);
            for (QPushButton* button : log.findChildren<QPushButton*>())
                if (button->text().remove(QLatin1Char('&')).startsWith(QLatin1String("Save")))
                    button->click();
            EXPECT_TRUE(answer.seen());
        }
        // The offscreen platform gives the window back its activation only when asked.
        window().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
        std::ifstream in(file.toStdString());
        std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

        TempDir scriptDir;
        const ScriptResult traced = runScript(scriptDir.path(), row.script,
                                              ScriptDriver::Options{ScriptDriver::Trace::Operations, {}});
        const std::vector<nlohmann::json> expected = withoutTime(lastAction(traced.lines));
        ASSERT_GT(expected.size(), 5u);
        EXPECT_EQ(withoutTime(parseLines(saved)), expected) << saved;
    }
}

} // namespace
} // namespace ddl::test
