// The event log pane: a press read as a tree with its totals, the actions of one example alone,
// and the saved JSON lines, which are the script driver's --trace=ops lines for the same action.

#include "tests/app/ScriptRun.h"
#include "tests/ui/support/UiTestSupport.h"

#include "host/form/ActionLog.h"
#include "host/form/Form.h"
#include "ui/panes/EventLogModel.h"
#include "ui/panes/EventLogPane.h"

#include <QApplication>
#include <QClipboard>
#include <QDockWidget>
#include <QFileDialog>
#include <QGuiApplication>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <array>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace ddl::test {
namespace {

using EventLogPaneTest = PanesTest;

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
    press(Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(window().eventLogDock().isVisible());
    EventLogPane& log = window().eventLog();
    log.clear();

    clickOnPage("#BUTTON5"); // Example 1, "Load from table"
    const QAbstractItemModel& model = *log.view().model();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.rowCount() == 1; })) << "newest last, read while shown";

    const QModelIndex top = model.index(0, 0);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^press #BUTTON5: 10 rows read, 10 items, \\d+\\.\\d ms$"))
                    .match(top.data().toString())
                    .hasMatch())
        << top.data().toString().toStdString();
    ASSERT_EQ(model.rowCount(top), 1);
    const QModelIndex raised = model.index(0, 0, top);
    EXPECT_EQ(raised.data().toString(), QStringLiteral("pushButton of #BUTTON5: method ran"));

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
    EXPECT_EQ(childRows(model, opened), std::vector<std::string>{"arrive of loadDropDownField1: no method"});
    EXPECT_EQ(childRows(model, model.index(0, 0, opened)),
              std::vector<std::string>{"default of arrive: after the method"});

    // Copy with nothing selected takes the whole tree as indented text.
    log.view().clearSelection();
    log.copy();
    const QString copied = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(copied.startsWith(top.data().toString() + QLatin1Char('\n'))) << copied.toStdString();
    EXPECT_TRUE(copied.contains(QStringLiteral("\n  pushButton of #BUTTON5: method ran\n")));
    EXPECT_TRUE(copied.contains(QStringLiteral("\n    loadDropDownList1.count = 0\t") +
                                QString::fromStdString(where("setCount(0)"))));
}

TEST_F(EventLogPaneTest, TheFilterShowsTheActionsOfOneExample) {
    press(Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
    EventLogPane& log = window().eventLog();
    log.clear();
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
        Row{0, {"press #BUTTON5", "press #BUTTON14", "press #BUTTON5"}},
        Row{1, {"press #BUTTON5", "press #BUTTON5"}},
        Row{2, {"press #BUTTON14"}},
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
