// The Data menu: the table window over Load1 (its orders, an edit stored or refused, Add and
// Delete record), Restore sample data, and moving the form to another sample size with a build
// that can be cancelled. The program's window, on a fresh data directory, driven as a user
// drives it: the menu's items, the view's editor, the dialogs' buttons.

#include "ui/datatools/TableWindow.h"
#include "app/Session.h"
#include "host/data/Cursor.h"
#include "host/data/DataServices.h"
#include "host/data/internal/FaultInjection.h"
#include "host/form/Form.h"
#include "tests/support/TempDir.h"
#include "ui/view/Application.h"
#include "ui/datatools/DataMenu.h"
#include "ui/window/MainWindow.h"
#include "ui/datatools/RecordModel.h"
#include "ui/view/FormWidget.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>

namespace ddl::test {
namespace {

using namespace std::chrono_literals;

// Answers the modal windows as they come up, one answer each, in the order given; a box that
// comes with no answer left is closed and counted as unexpected. What each box said is kept.
class Answers {
public:
    using Answer = std::function<void(QWidget*)>;

    Answers() {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || modal == m_answered)
                return;
            m_answered = modal;
            if (auto* box = qobject_cast<QMessageBox*>(modal))
                m_said.push_back({box->windowTitle(), box->text() + QLatin1Char(' ') + box->informativeText(),
                                  box->icon()});
            if (m_answers.empty()) {
                ++m_unexpected;
                if (auto* box = qobject_cast<QMessageBox*>(modal))
                    box->done(QMessageBox::Cancel);
                return;
            }
            // Run after this tick: an answer that brings up a box of its own (a refused record)
            // must find the timer free to answer that one.
            Answer answer = std::move(m_answers.front());
            m_answers.pop_front();
            QTimer::singleShot(0, modal, [answer = std::move(answer), modal] { answer(modal); });
        });
        m_timer.start();
    }
    ~Answers() { EXPECT_TRUE(m_answers.empty()) << m_answers.size() << " answers were not needed"; }

    void then(Answer answer) { m_answers.push_back(std::move(answer)); }

    struct Said {
        QString title;
        QString text;
        QMessageBox::Icon icon;
    };
    const std::vector<Said>& said() const { return m_said; }
    int unexpected() const { return m_unexpected; }

private:
    QTimer m_timer;
    // A box made later may stand where a closed one stood.
    QPointer<QWidget> m_answered;
    std::deque<Answer> m_answers;
    std::vector<Said> m_said;
    int m_unexpected = 0;
};

// Clicks the button of `modal` that reads `text` (its mnemonic left out).
void click(QWidget* modal, const QString& text) {
    for (QAbstractButton* button : modal->findChildren<QAbstractButton*>())
        if (button->text().remove(QLatin1Char('&')) == text) {
            button->click();
            return;
        }
    ADD_FAILURE() << "no button " << text.toStdString() << " in " << modal->windowTitle().toStdString();
}

Answers::Answer clicking(const QString& text) {
    return [text](QWidget* modal) { click(modal, text); };
}

// Waits, with the event loop running, until `done` holds (or a few seconds have gone).
bool eventually(const std::function<bool()>& done) {
    for (int i = 0; i < 500 && !done(); ++i)
        QTest::qWait(10);
    return done();
}

class TableWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ensureApplication();
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QString::fromStdString((m_dir.path() / "config").string()));
        m_session = std::make_unique<Session>(m_dir.path() / "data");
        m_session->open();
        m_window = std::make_unique<MainWindow>(m_session->form(), m_session.get());
        m_window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
    }
    void TearDown() override {
        m_window.reset();
        m_session.reset();
    }

    Form& form() { return m_session->form(); }
    DataMenu& menu() { return m_window->dataMenu(); }
    TableWindow& table() {
        menu().tableAction()->trigger();
        TableWindow* shown = menu().tableWindow();
        EXPECT_NE(shown, nullptr);
        EXPECT_TRUE(shown->isVisible());
        // The keyboard goes to it, as to a window the user just opened.
        EXPECT_TRUE(QTest::qWaitForWindowActive(shown));
        return *shown;
    }

    // What the table window shows: each row's cells, "00001 West 874.00".
    static std::vector<std::string> rows(TableWindow& window) {
        const QAbstractItemModel& model = *window.view().model();
        std::vector<std::string> shown;
        for (int row = 0; row < model.rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < model.columnCount(); ++column)
                cells << model.index(row, column).data().toString();
            shown.push_back(cells.join(QLatin1Char(' ')).toStdString());
        }
        return shown;
    }
    static int rowOf(TableWindow& window, const QString& key) {
        const QAbstractItemModel& model = *window.view().model();
        for (int row = 0; row < model.rowCount(); ++row)
            if (model.index(row, 0).data().toString() == key)
                return row;
        return -1;
    }
    // Chooses the order at `item` of the choice above the view, with the keyboard.
    static void chooseOrder(TableWindow& window, int item) {
        QComboBox& order = window.orderChoice();
        order.setFocus();
        while (order.currentIndex() < item)
            QTest::keyClick(&order, Qt::Key_Down);
        while (order.currentIndex() > item)
            QTest::keyClick(&order, Qt::Key_Up);
    }
    // Types `text` into the cell as a user does: F2, select all, Backspace, the text, Enter.
    static void typeInto(TableWindow& window, int row, int column, const QString& text) {
        QTableView& view = window.view();
        view.setFocus();
        view.setCurrentIndex(view.model()->index(row, column));
        QTest::keyClick(&view, Qt::Key_F2);
        auto* editor = view.viewport()->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr) << "no editor came up";
        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_Backspace);
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        // The view takes the text and lets go of the editor once the key's handling is over.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The items of a form's list, as it holds them.
    std::vector<std::string> items(const char* list) {
        std::vector<std::string> texts;
        const auto all = form().list(list).items();
        for (std::size_t i = 0; i < all.size(); ++i)
            texts.emplace_back(all[i]);
        return texts;
    }

    TempDir m_dir;
    std::unique_ptr<Session> m_session;
    std::unique_ptr<MainWindow> m_window;
};

const std::vector<std::string> seedRows{
    "00001 West 874.00", "00002 West 328.50", "00003 West 17.01", "00004 West 4.00",   "00005 West 22.40",
    "00006 West 8.00",   "00007 East 100.10", "00008 East 12.22", "00009 East 450.00", "00010 Mid 450.00"};

TEST_F(TableWindowTest, ShowsTheRecordsInKeyOrderOrAnIndexsOrderWithTheFieldsTypes) {
    TableWindow& window = table();
    const QAbstractItemModel& model = *window.view().model();
    QStringList headers;
    for (int column = 0; column < model.columnCount(); ++column)
        headers << model.headerData(column, Qt::Horizontal).toString();
    EXPECT_EQ(headers, (QStringList{"Key (A5)", "Field 1 (A5)", "Field 2 ($)"}));
    EXPECT_EQ(rows(window), seedRows);

    QStringList orders;
    for (int item = 0; item < window.orderChoice().count(); ++item)
        orders << window.orderChoice().itemText(item);
    EXPECT_EQ(orders, (QStringList{"Key order (Key)", "Field_1_Index (Field 1)", "Field_2_Index (Field 2)"}));
    chooseOrder(window, 2);
    EXPECT_EQ(rows(window), (std::vector<std::string>{
                                "00004 West 4.00", "00006 West 8.00", "00008 East 12.22", "00003 West 17.01",
                                "00005 West 22.40", "00007 East 100.10", "00002 West 328.50",
                                "00009 East 450.00", "00010 Mid 450.00", "00001 West 874.00"}));
    chooseOrder(window, 1);
    std::vector<std::string> regions;
    for (const std::string& row : rows(window))
        regions.push_back(row.substr(6, 4));
    EXPECT_EQ(regions, (std::vector<std::string>{"East", "East", "East", "Mid ", "West", "West", "West",
                                                 "West", "West", "West"}));
    EXPECT_EQ(model.headerData(9, Qt::Vertical).toString(), "10") << "the record's number in that order";
}

// A click on a column's header orders the rows by it through the index that serves it, shown by
// the header's sort indicator and the order choice; a second click keeps the order.
TEST_F(TableWindowTest, AClickOnAColumnsHeaderOrdersByItsIndex) {
    TableWindow& window = table();
    QHeaderView& header = *window.view().horizontalHeader();
    const auto clickHeader = [&](int column) {
        const QPoint at(header.sectionViewportPosition(column) + header.sectionSize(column) / 2,
                        header.height() / 2);
        QTest::mouseClick(header.viewport(), Qt::LeftButton, {}, at);
    };
    const std::vector<std::string> byAmount{
        "00004 West 4.00",   "00006 West 8.00",   "00008 East 12.22",  "00003 West 17.01",  "00005 West 22.40",
        "00007 East 100.10", "00002 West 328.50", "00009 East 450.00", "00010 Mid 450.00",  "00001 West 874.00"};
    const std::vector<std::string> byRegion{
        "00007 East 100.10", "00008 East 12.22", "00009 East 450.00", "00010 Mid 450.00", "00001 West 874.00",
        "00002 West 328.50", "00003 West 17.01", "00004 West 4.00",   "00005 West 22.40", "00006 West 8.00"};
    EXPECT_TRUE(header.isSortIndicatorShown());
    EXPECT_EQ(header.sortIndicatorSection(), 0) << "key order at first";
    const struct {
        int column;
        const char* order;
        const std::vector<std::string>& rows;
    } clicks[] = {{2, "Field_2_Index (Field 2)", byAmount},
                  {2, "Field_2_Index (Field 2)", byAmount},
                  {1, "Field_1_Index (Field 1)", byRegion},
                  {0, "Key order (Key)", seedRows}};
    for (const auto& click : clicks) {
        SCOPED_TRACE(click.order);
        clickHeader(click.column);
        EXPECT_EQ(window.orderChoice().currentText().toStdString(), click.order);
        EXPECT_EQ(rows(window), click.rows);
        EXPECT_EQ(header.sortIndicatorSection(), click.column);
        EXPECT_EQ(header.sortIndicatorOrder(), Qt::AscendingOrder);
    }
    // Chosen above the view, the indicator follows.
    chooseOrder(window, 2);
    EXPECT_EQ(header.sortIndicatorSection(), 2);
}

// An accepted edit is stored through the host, money exact to the cent, and Example 1 reads it at
// its next press; a refused one shows the host's error as the form shows its errors, and the
// cell shows what is stored again.
TEST_F(TableWindowTest, AnEditIsStoredAndARefusedOneShowsTheHostsErrorAndKeepsTheRecord) {
    TableWindow& window = table();
    Answers answers;
    typeInto(window, rowOf(window, "00003"), 2, "12.345");
    EXPECT_EQ(rows(window)[2], "00003 West 12.35");
    form().click("#BUTTON5"); // Example 1: Load from table
    EXPECT_EQ(items("loadDropDownList1")[2], "3: West, 12.35");

    struct Row {
        const char* key;
        int column;
        const char* text;
        const char* error;
    };
    const std::array refused{
        Row{"00004", 1, "Northwest", "at most 5 characters"},
        Row{"00005", 2, "lots", "not a number"},
        Row{"00006", 0, "00001", "\"00001\" is already a key"},
        Row{"00007", 0, "", "needs a value in its key"},
    };
    for (const Row& row : refused) {
        SCOPED_TRACE(row.text);
        const std::vector<std::string> before = rows(window);
        const std::size_t boxes = answers.said().size();
        answers.then(clicking("OK"));
        typeInto(window, rowOf(window, row.key), row.column, row.text);
        ASSERT_TRUE(eventually([&] { return answers.said().size() > boxes; })) << "no error came up";
        const Answers::Said& said = answers.said().back();
        EXPECT_EQ(said.title, "Error");
        EXPECT_EQ(said.icon, QMessageBox::Critical);
        EXPECT_TRUE(said.text.contains(QString::fromUtf8(row.error))) << said.text.toStdString();
        // In words a user reads: not the host's operation, nor the table the window is of.
        EXPECT_FALSE(said.text.contains(QStringLiteral("TCursor"))) << said.text.toStdString();
        EXPECT_FALSE(said.text.startsWith(QStringLiteral("Load1"))) << said.text.toStdString();
        EXPECT_EQ(rows(window), before) << "the record is shown as it is stored";
    }
    EXPECT_EQ(m_session->data().dump("Load1").records.size(), 10u);
    EXPECT_EQ(answers.unexpected(), 0);
}

TEST_F(TableWindowTest, AddRecordAndDeleteRecordGoThroughTheHostAndTheViewFollows) {
    TableWindow& window = table();
    Answers answers;
    // The dialog suggests the key after the last; a key that is there already is refused, and the
    // values stay in the dialog to be corrected.
    QString suggested;
    answers.then([&](QWidget* dialog) {
        const auto edits = dialog->findChildren<QLineEdit*>();
        ASSERT_EQ(edits.size(), 3);
        suggested = edits[0]->text();
        edits[0]->setText(QStringLiteral("00001"));
        QTest::keyClicks(edits[1], QStringLiteral("North"));
        QTest::keyClicks(edits[2], QStringLiteral("5"));
        click(dialog, QStringLiteral("Add"));
    });
    answers.then(clicking("OK")); // the host's error over the dialog
    answers.then([](QWidget* dialog) {
        const auto edits = dialog->findChildren<QLineEdit*>();
        EXPECT_EQ(edits[1]->text(), "North") << "the values stayed";
        edits[0]->setText(QStringLiteral("00011"));
        click(dialog, QStringLiteral("Add"));
    });
    QTest::mouseClick(&window.addButton(), Qt::LeftButton);
    EXPECT_EQ(suggested, "00011");
    ASSERT_GE(answers.said().size(), 1u);
    EXPECT_TRUE(answers.said()[0].text.contains("\"00001\" is already a key")) << answers.said()[0].text.toStdString();
    EXPECT_EQ(rows(window).size(), 11u);
    EXPECT_EQ(rows(window).back(), "00011 North 5.00");
    EXPECT_EQ(window.view().currentIndex().row(), 10) << "the new record is selected";

    // Two rows selected: after asking, both records go, from every order.
    const auto selectRows = [&](int first, int last) {
        QTableView& view = window.view();
        view.selectionModel()->select(
            QItemSelection(view.model()->index(first, 0), view.model()->index(last, 2)),
            QItemSelectionModel::ClearAndSelect);
        view.setFocus();
    };
    selectRows(1, 2); // 00002 and 00003
    answers.then(clicking("Cancel"));
    QTest::keyClick(&window.view(), Qt::Key_Delete);
    EXPECT_EQ(rows(window).size(), 11u) << "a cancelled delete deletes nothing";
    selectRows(1, 2);
    answers.then(clicking("Delete"));
    QTest::mouseClick(&window.deleteButton(), Qt::LeftButton);
    EXPECT_TRUE(answers.said().back().text.contains("Delete 2 records from Load1?"))
        << answers.said().back().text.toStdString();
    EXPECT_EQ(rows(window).size(), 9u);
    EXPECT_EQ(rowOf(window, "00002"), -1);
    EXPECT_EQ(rowOf(window, "00003"), -1);
    chooseOrder(window, 1);
    EXPECT_EQ(rows(window).size(), 9u) << "gone from the index too";
    EXPECT_EQ(rows(window).back(), "00006 West 8.00");
    form().click("#BUTTON5");
    EXPECT_EQ(items("loadDropDownList1").size(), 9u) << "Example 1 reads the table as it is now";
    EXPECT_EQ(answers.unexpected(), 0);
}

// Records picked one by one with Ctrl+click, not side by side, go after asking; the view then
// shows exactly the records that remain, numbered again, in every order.
TEST_F(TableWindowTest, DeletingRowsThatAreNotSideBySideShowsExactlyTheRemainingRows) {
    TableWindow& window = table();
    Answers answers;
    QTableView& view = window.view();
    view.setFocus();
    for (const int row : {0, 2, 5})
        QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::ControlModifier,
                          view.visualRect(view.model()->index(row, 0)).center());
    answers.then(clicking("Delete"));
    QTest::keyClick(&view, Qt::Key_Delete);
    ASSERT_FALSE(answers.said().empty());
    EXPECT_TRUE(answers.said().back().text.contains("Delete 3 records from Load1?"))
        << answers.said().back().text.toStdString();
    const std::vector<std::string> remaining{seedRows[1], seedRows[3], seedRows[4], seedRows[6],
                                             seedRows[7], seedRows[8], seedRows[9]};
    EXPECT_EQ(rows(window), remaining);
    EXPECT_EQ(view.model()->headerData(6, Qt::Vertical).toString(), "7");
    chooseOrder(window, 2);
    EXPECT_EQ(rows(window),
              (std::vector<std::string>{"00004 West 4.00", "00008 East 12.22", "00005 West 22.40",
                                        "00007 East 100.10", "00002 West 328.50", "00009 East 450.00",
                                        "00010 Mid 450.00"}));
    EXPECT_EQ(answers.unexpected(), 0);
}

// Another window of the program on the same data directory changes the table behind this one:
// Refresh (F5) reads it again, so does coming back to the window, and so does a cell's editor
// about to open, which then does not open on a record that may be gone. Regression: after a
// Restore in another window, this one kept showing the old records.
TEST_F(TableWindowTest, ATableChangedElsewhereIsReadAgainAtRefreshOnActivationAndBeforeAnEdit) {
    TableWindow& window = table();
    ASSERT_EQ(rows(window), seedRows);
    Session other(m_dir.path() / "data");
    other.open();
    const auto add = [&](const char* key) {
        TCursor tc(other.data());
        tc.open("Load1");
        tc.edit();
        tc.insertRecord();
        tc["Key"] = key;
        tc["Field 1"] = "North";
        tc["Field 2"] = "1";
        tc.endEdit();
    };

    add("00011");
    EXPECT_EQ(rows(window), seedRows) << "read again only when asked or looked at";
    // Away to the main window and back, as the window system tells it (at once, not when a
    // headless platform gets round to it).
    QApplication::setActiveWindow(m_window.get());
    QApplication::setActiveWindow(&window);
    EXPECT_EQ(rows(window).size(), 11u);
    EXPECT_EQ(rows(window).back(), "00011 North 1.00");

    add("00012");
    EXPECT_EQ(rows(window).size(), 11u);
    QTest::keyClick(&window.view(), Qt::Key_F5);
    EXPECT_EQ(rows(window).size(), 12u);

    ASSERT_TRUE(other.restoreSampleData());
    QTableView& view = window.view();
    view.setFocus();
    view.setCurrentIndex(view.model()->index(11, 1));
    QTest::keyClick(&view, Qt::Key_F2);
    EXPECT_EQ(view.viewport()->findChild<QLineEdit*>(), nullptr) << "an editor on a record that is gone";
    EXPECT_EQ(rows(window), seedRows);
    typeInto(window, 0, 1, "Nord");
    EXPECT_EQ(rows(window)[0], "00001 Nord 874.00");
    EXPECT_EQ(other.data().dump("Load1").records[0][1], "Nord") << "the edit went into the restored table";
}

// Restore sample data asks first; then the ten sample records replace the changed table, and the
// table window shows them. A restore that fails leaves the changed table as it was.
TEST_F(TableWindowTest, RestoreSampleDataAsksThenReplacesTheTableAndAFailureLeavesTheOldOne) {
    TableWindow& window = table();
    Answers answers;
    answers.then(clicking("Delete"));
    window.view().setCurrentIndex(window.view().model()->index(0, 0));
    QTest::mouseClick(&window.deleteButton(), Qt::LeftButton);
    ASSERT_EQ(rows(window).size(), 9u);

    answers.then(clicking("Cancel"));
    menu().restoreAction()->trigger();
    EXPECT_EQ(rows(window).size(), 9u) << "nothing happens unless the user agrees";
    EXPECT_TRUE(answers.said().back().text.contains("ten sample records"))
        << answers.said().back().text.toStdString();

    faults::failInsertion(3);
    answers.then(clicking("Restore"));
    answers.then(clicking("OK"));
    menu().restoreAction()->trigger();
    faults::failInsertion(0);
    ASSERT_TRUE(eventually([&] { return answers.said().size() >= 4; }));
    EXPECT_EQ(answers.said().back().title, "Error");
    EXPECT_EQ(answers.said().back().icon, QMessageBox::Critical);
    EXPECT_EQ(m_session->data().dump("Load1").records.size(), 9u) << "the old table stays";
    EXPECT_EQ(rows(window).size(), 9u);

    // The order chosen stays, as the new table has that index too.
    answers.then(clicking("Restore"));
    chooseOrder(window, window.orderChoice().findText(QStringLiteral("Field_2_Index (Field 2)")));
    menu().restoreAction()->trigger();
    EXPECT_EQ(window.orderChoice().currentText(), QStringLiteral("Field_2_Index (Field 2)"));
    EXPECT_EQ(rows(window), (std::vector<std::string>{
                                "00004 West 4.00", "00006 West 8.00", "00008 East 12.22", "00003 West 17.01",
                                "00005 West 22.40", "00007 East 100.10", "00002 West 328.50",
                                "00009 East 450.00", "00010 Mid 450.00", "00001 West 874.00"}));
    chooseOrder(window, 0);
    EXPECT_EQ(rows(window), seedRows);
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(m_dir.path() / "data"))
        files.push_back(entry.path().filename().string());
    EXPECT_EQ(files, (std::vector<std::string>{"Load1.DB"})) << "nothing is left beside the table";
    EXPECT_EQ(answers.unexpected(), 0);
}

// Moving to the 1,000 records builds their table under a progress dialog; its Cancel leaves no
// table and the form on the ten. Once moved, the examples read the new table at their next press,
// the lists keep what they hold until then, and the window names the size.
TEST_F(TableWindowTest, SampleSizeBuildsWithProgressAndACancelLeavesTheFormOnItsSize) {
    TableWindow& window = table();
    menu().setProgressTiming(0ms, 0ms);
    const std::filesystem::path thousand = m_dir.path() / "data" / "samples" / "1000";
    Answers answers;
    bool progressShown = false;
    answers.then([&](QWidget* modal) {
        progressShown = qobject_cast<QProgressDialog*>(modal) != nullptr;
        click(modal, QStringLiteral("Cancel"));
    });
    menu().sizeAction(1'000)->trigger();
    EXPECT_TRUE(progressShown);
    EXPECT_EQ(m_session->sampleSize(), 10);
    EXPECT_TRUE(menu().sizeAction(10)->isChecked()) << "the choice goes back to the size the form is on";
    EXPECT_EQ(m_window->windowTitle(), "DropDownList");
    EXPECT_FALSE(std::filesystem::exists(thousand / "Load1.DB"));
    EXPECT_TRUE(std::filesystem::is_empty(thousand)) << "no staging file is left";

    form().click("#BUTTON5");
    ASSERT_EQ(items("loadDropDownList1").size(), 10u);
    answers.then([](QWidget*) {}); // the progress dialog: the build runs to its end
    menu().sizeAction(1'000)->trigger();
    EXPECT_EQ(m_session->sampleSize(), 1'000);
    EXPECT_TRUE(menu().sizeAction(1'000)->isChecked());
    EXPECT_EQ(m_window->windowTitle(), "DropDownList — 1,000 records");
    EXPECT_EQ(rows(window).size(), 1'000u) << "the table window follows the form";
    EXPECT_EQ(rows(window).front(), "00001 West 809.53");
    EXPECT_EQ(items("loadDropDownList1").size(), 10u) << "a list keeps what it holds until the next press";
    form().click("#BUTTON5");
    EXPECT_EQ(items("loadDropDownList1").size(), 1'000u);

    menu().sizeAction(10)->trigger();
    EXPECT_EQ(m_window->windowTitle(), "DropDownList");
    EXPECT_EQ(rows(window), seedRows);
    EXPECT_EQ(answers.unexpected(), 0);
}

// Closing the window while a table is built asks first: Stop and Close stops the build (no
// table, the form on its size) and then closes; Go On lets the build end and keeps the window.
TEST_F(TableWindowTest, ClosingTheWindowDuringABuildAsksThenStopsItAndCloses) {
    menu().setProgressTiming(0ms, 0ms);
    const std::filesystem::path thousand = m_dir.path() / "data" / "samples" / "1000";
    struct Row {
        const char* answer;
        std::int64_t sizeAfter;
        bool windowAfter;
    };
    for (const Row& row : {Row{"Go On", 1'000, true}, Row{"Stop and Close", 10, false}}) {
        SCOPED_TRACE(row.answer);
        if (row.sizeAfter == 10)
            std::filesystem::remove_all(thousand); // built again, to be stopped
        menu().sizeAction(10)->trigger();
        Answers answers;
        // The progress dialog is up: a key to the form is dropped, the window asked to close.
        answers.then([this](QWidget*) {
            QTest::keyClick(&m_window->formWidget(), Qt::Key_Tab);
            m_window->close();
        });
        answers.then(clicking(QString::fromUtf8(row.answer)));
        menu().sizeAction(1'000)->trigger();
        QCoreApplication::processEvents();
        ASSERT_FALSE(answers.said().empty());
        EXPECT_TRUE(answers.said().front().text.contains(QStringLiteral("close the window")))
            << answers.said().front().text.toStdString();
        EXPECT_EQ(form().focusedObject(), nullptr) << "the form heard nothing meanwhile";
        EXPECT_EQ(m_session->sampleSize(), row.sizeAfter);
        EXPECT_EQ(std::filesystem::exists(thousand / "Load1.DB"), row.sizeAfter == 1'000);
        EXPECT_EQ(m_window->isVisible(), row.windowAfter);
        // The one question and no other box (the progress dialog, seen again after it, is none).
        EXPECT_EQ(answers.said().size(), 1u);
    }
}

} // namespace
} // namespace ddl::test
