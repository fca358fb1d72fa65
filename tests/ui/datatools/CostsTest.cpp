// What each technique costs, as the window shows it: the meter in the status bar after a press,
// Help > Compare techniques on a sample table, and long work (the busy cursor, the progress bar,
// Escape stopping the method).

#include "tests/ui/support/UiTestSupport.h"

#include "data/SampleTables.h"
#include "host/form/ActionLog.h"
#include "host/form/Form.h"
#include "host/form/Object.h"
#include "ui/datatools/CompareDialog.h"
#include "ui/datatools/CostMeter.h"
#include "ui/datatools/LongWork.h"

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QMenuBar>
#include <QProgressBar>
#include <QScreen>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QValueAxis>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace ddl::test {
namespace {

using namespace std::chrono_literals;

// The window over Load1 of a sample size; the ten sample records unless a test says.
class CostsTest : public PanesTest {
protected:
    std::filesystem::path dataDirectory() override {
        ensureSampleTable(m_dir.path(), m_records);
        return sampleDirectory(m_dir.path(), m_records);
    }
    void pressOnLoadingPage(const std::string& button) {
        if (form().shownPage().name() != "Page1_Loading")
            form().showPage("Page1_Loading");
        clickOnPage(button);
    }
    QAction* helpAction(const QString& name) {
        for (QAction* action : window().menuBar()->findChildren<QAction*>())
            if (action->objectName() == name)
                return action;
        return nullptr;
    }
    std::int64_t m_records = 10;
};

struct MeterCase {
    const char* button;
    const char* shown; // what the meter reads, the time aside
};

class MeterTest : public CostsTest, public ::testing::WithParamInterface<MeterCase> {};

TEST_P(MeterTest, AfterAPressTheStatusBarShowsItsExampleRowsItemsAndTime) {
    const CostMeter& meter = window().costMeter();
    ASSERT_TRUE(window().statusBar()->isAncestorOf(&meter));
    EXPECT_TRUE(meter.text().isEmpty()) << "nothing pressed yet";
    pressOnLoadingPage(GetParam().button);
    const QRegularExpression shown(QRegularExpression::escape(QString::fromUtf8(GetParam().shown)) +
                                   QStringLiteral(", \\d+(\\.\\d+)? (µs|ms|s)$"));
    EXPECT_TRUE(shown.match(meter.text()).hasMatch()) << meter.text().toStdString();
    // The status line the methods write stays the page's own.
    EXPECT_EQ(window().statusBar()->currentMessage(), QString());

    // Another kind of action leaves the last press's cost shown.
    const QString afterPress = meter.text();
    clickOnPage("loadDropDownField1");
    EXPECT_EQ(meter.text(), afterPress);
}

INSTANTIATE_TEST_SUITE_P(Presses, MeterTest,
                         ::testing::Values(MeterCase{"#BUTTON5", "Example 1: 10 rows read, 10 items"},
                                           MeterCase{"#BUTTON14", "Example 2: 10 rows read, 3 items"},
                                           MeterCase{"#BUTTON25", "Example 4: 3 rows read, 3 items"},
                                           MeterCase{"LoadDropDownFromDataModel",
                                                     "Example 6: 5 rows read, 5 items"}),
                         [](const ::testing::TestParamInfo<MeterCase>& row) {
                             std::string name = row.param.button;
                             std::erase(name, '#');
                             return name;
                         });

TEST_F(CostsTest, APageButtonIsMeteredByWhatItShowsAndCountsAreGroupedInThrees) {
    form().showPage("Page1_Loading");
    clickOnPage("#BUTTON94");
    EXPECT_TRUE(window().costMeter().text().startsWith(QStringLiteral("Page 2 button: 0 rows read, 0 items, ")))
        << window().costMeter().text().toStdString();
    EXPECT_EQ(describePress({"#BUTTON5", 1, {}, {1'000'000, 1, std::chrono::milliseconds(152), 0}}),
              QStringLiteral("Example 1: 1,000,000 rows read, 1 item, 150 ms"));
}

// Times read in the unit that suits them, to two significant digits, rounded before the unit is
// chosen.
TEST(DurationTextTest, TwoSignificantDigitsInTheUnitThatSuits) {
    using std::chrono::nanoseconds;
    const struct {
        std::int64_t ns;
        const char* shown;
    } cases[] = {{0, "0 µs"},          {470, "0.47 µs"},         {1'000, "1.0 µs"},
                 {12'345, "12 µs"},    {300'000, "300 µs"},      {999'700, "1.0 ms"},
                 {1'549'000, "1.5 ms"}, {152'000'000, "150 ms"}, {2'000'000'000, "2.0 s"},
                 {73'000'000'000, "73 s"}};
    for (const auto& row : cases)
        EXPECT_EQ(durationText(nanoseconds(row.ns)).toStdString(), row.shown) << row.ns;
}

class CompareTest : public CostsTest {
protected:
    void SetUp() override {
        m_records = 1'000;
        CostsTest::SetUp();
    }
};

TEST_F(CompareTest, HelpCompareTechniquesPressesTheSixAndTabulatesWhatEachCost) {
    QAction* compare = helpAction(QStringLiteral("compareTechniques"));
    ASSERT_NE(compare, nullptr);
    form().showPage("Page2_Uses");
    compare->trigger();
    CompareDialog* dialog = window().comparison();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    const int widthAtFirst = dialog->width();
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->running(), 30'000);
    EXPECT_EQ(dialog->width(), widthAtFirst) << "the dialog keeps its width as the rows come";
    // The time axis from nought, its ticks at round numbers: a step of 1, 2 or 5 times a power
    // of ten.
    const QValueAxis& axis = dialog->timeAxis();
    EXPECT_EQ(axis.min(), 0.0);
    const double step = axis.max() / (axis.tickCount() - 1);
    const double mantissa = step / std::pow(10.0, std::floor(std::log10(step) + 1e-9));
    EXPECT_TRUE(std::abs(mantissa - 1) < 1e-6 || std::abs(mantissa - 2) < 1e-6 || std::abs(mantissa - 5) < 1e-6)
        << "a step of " << step;

    const QTableWidget& table = dialog->table();
    ASSERT_EQ(table.rowCount(), 6);
    const auto number = [&](int row, int column) {
        return table.item(row, column)->text().remove(QLatin1Char(',')).toLongLong();
    };
    const QFontMetrics metrics(table.font());
    for (int row = 0; row < 6; ++row) {
        EXPECT_TRUE(table.item(row, 0)->text().startsWith(QStringLiteral("Example %1: ").arg(row + 1)));
        // Read whole: its lines, wrapped at the column's width, stand in the row.
        const QString name = table.item(row, 0)->text();
        const QRect lines = metrics.boundingRect(QRect(0, 0, table.columnWidth(0) - 8, 1000), Qt::TextWordWrap, name);
        EXPECT_GE(table.rowHeight(row), lines.height()) << name.toStdString();
        EXPECT_LE(table.rowViewportPosition(row) + table.rowHeight(row), table.viewport()->height())
            << "the row is in view: " << name.toStdString();
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+(\\.\\d+)? (µs|ms|s)$"))
                        .match(table.item(row, 3)->text())
                        .hasMatch())
            << table.item(row, 3)->text().toStdString();
    }
    EXPECT_EQ(number(0, 1), 1'000) << "the scan reads every record";
    EXPECT_EQ(number(0, 2), 1'000);
    EXPECT_GE(number(0, 1), number(5, 1)) << "the filtered cursor reads a range of an index";
    EXPECT_LT(number(5, 1), 1'000);
    // As after the user's own presses: the lists hold what they wrote, the loading page is shown.
    EXPECT_EQ(form().list("loadDropDownList1").count(), 1'000);
    EXPECT_EQ(form().list("loadDropDownList6").count(), number(5, 2));
    EXPECT_EQ(form().shownPage().name(), "Page1_Loading");
    EXPECT_TRUE(window().costMeter().text().startsWith(QStringLiteral("Example 6: ")));
    EXPECT_TRUE(m_boxes->boxes().empty());
}

// Where the screen has room beside the window, the dialog stands there: it covers nothing of
// the page whose lists the presses fill.
TEST_F(CompareTest, TheDialogStandsBesideTheWindowWhereTheScreenHasRoom) {
    window().formWidget().setZoom(0.5);
    window().resize(window().minimumSizeHint());
    window().move(window().screen()->availableGeometry().topLeft());
    QCoreApplication::processEvents();
    window().compareTechniques();
    CompareDialog* dialog = window().comparison();
    ASSERT_NE(dialog, nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->running(), 30'000);
    EXPECT_FALSE(dialog->frameGeometry().intersects(window().frameGeometry()));
    EXPECT_EQ(dialog->frameGeometry().left(), window().frameGeometry().right() + 1) << "at its right";
}

TEST_F(CompareTest, ClosingTheDialogBeginsNoMorePresses) {
    window().compareTechniques();
    CompareDialog* dialog = window().comparison();
    ASSERT_NE(dialog, nullptr);
    // The first press runs once the loop does; closed before, none does.
    dialog->reject();
    EXPECT_FALSE(dialog->running());
    QTest::qWait(50);
    EXPECT_EQ(dialog->table().rowCount(), 0);
    EXPECT_EQ(window().costMeter().pressesMeasured(), 0);
    // Asked again, it runs them all.
    window().compareTechniques();
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->running(), 30'000);
    EXPECT_EQ(dialog->table().rowCount(), 6);
}

// A long fill: Example 1 on 100,000 records, with the window's delays made short.
class LongWorkTest : public CostsTest {
protected:
    void SetUp() override {
        m_records = 100'000;
        CostsTest::SetUp();
        if (HasFatalFailure())
            return;
        window().longWork().setBusyDelay(0ms);
        window().longWork().setProgressDelay(0ms);
        // Told of the progress at every operation, however fast the machine runs the fill, so
        // that what a test waits for comes at a known point of it.
        form().actionLog().setProgressInterval(0ms);
        form().showPage("Page1_Loading");
    }
    struct Caught {
        bool waitCursor;
        bool barShown;
        int value;
        int maximum;
        std::int64_t inList;
        QString text;
    };
    std::vector<Caught> m_caught;
    void watchCatchingUp(const std::function<void(const Caught&)>& also = {}) {
        QObject::connect(&window().longWork(), &LongWork::caughtUp, [this, also](std::int64_t, std::int64_t) {
            const QCursor* cursor = QApplication::overrideCursor();
            const QProgressBar& bar = window().progressBar();
            m_caught.push_back({cursor && cursor->shape() == Qt::WaitCursor, bar.isVisible(), bar.value(),
                                bar.maximum(), form().list("loadDropDownList1").count(), bar.text()});
            if (also)
                also(m_caught.back());
        });
    }
    // Once the list holds a hundred items, the window is told of progress no more (so that the
    // fill runs on) and `input` comes next from the event loop, as a user's keys arrive while
    // the window catches up. m_inputSent says whether it came to that.
    bool m_inputSent = false;
    void inputOnceAHundredAreIn(std::function<void()> input) {
        watchCatchingUp([this, input = std::move(input)](const Caught& seen) {
            if (m_inputSent || seen.inList < 100)
                return;
            m_inputSent = true;
            form().actionLog().setProgressInterval(1h);
            QTimer::singleShot(0, input);
        });
    }
};

TEST_F(LongWorkTest, ALongFillShowsTheBusyCursorAndTheItemsWrittenOfTheRecordsScanned) {
    // Told of the progress at every operation for a while, then not again: the window catches
    // up a known number of times.
    watchCatchingUp([this](const Caught&) {
        if (m_caught.size() == 200)
            form().actionLog().setProgressInterval(1h);
    });
    clickOnPage("#BUTTON5");
    EXPECT_EQ(m_caught.size(), 200u);
    ASSERT_GE(m_caught.size(), 2u);
    for (const Caught& seen : m_caught) {
        EXPECT_TRUE(seen.waitCursor);
        EXPECT_TRUE(seen.barShown);
        EXPECT_EQ(seen.maximum, 100'000) << "the scan's records";
        // Between two operations the scan is on the record whose item comes next, or was just
        // written.
        EXPECT_GE(seen.value, seen.inList) << "the record the scan is on";
        EXPECT_LE(seen.value, seen.inList + 1);
        EXPECT_EQ(seen.text, QStringLiteral("%1 items, record %2 of 100,000")
                                 .arg(groupedNumber(seen.inList), groupedNumber(seen.value)));
    }
    EXPECT_LT(m_caught.front().value, m_caught.back().value);
    // Done: the usual cursor, no bar, the list whole, the cost shown.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(window().progressBar().isVisible());
    EXPECT_EQ(form().list("loadDropDownList1").count(), 100'000);
    EXPECT_TRUE(window().costMeter().text().startsWith(
        QStringLiteral("Example 1: 100,000 rows read, 100,000 items")));
}

TEST_F(LongWorkTest, ShortWorkShowsNeither) {
    window().longWork().setBusyDelay(1h);
    window().longWork().setProgressDelay(1h);
    watchCatchingUp();
    clickOnPage("#BUTTON5");
    EXPECT_TRUE(m_caught.empty());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(window().progressBar().isVisible());
}

TEST_F(LongWorkTest, EscapeStopsTheFillWithAnInformationBoxAndOtherInputMeanwhileRunsNothing) {
    // F1 (a shortcut) and a click on the menu bar first, then Escape.
    inputOnceAHundredAreIn([this] {
        QTest::keyClick(&window(), Qt::Key_F1);
        QTest::mouseClick(window().menuBar(), Qt::LeftButton, {}, QPoint(5, 5));
        QTest::keyClick(&view(), Qt::Key_Escape);
    });
    clickOnPage("#BUTTON5");
    ASSERT_TRUE(m_inputSent);
    ASSERT_EQ(m_boxes->boxes().size(), 1u);
    EXPECT_EQ(m_boxes->boxes()[0].name, "Stopped");
    EXPECT_EQ(m_boxes->icons()[0], QMessageBox::Information) << "the user asked for it: no error";
    EXPECT_EQ(m_boxes->boxes()[0].detail, "pushButton of #BUTTON5: stopped by the user");
    EXPECT_TRUE(window().longWork().stopAsked());
    // As a failed method leaves it: the list holds what the method wrote, still open.
    const std::int64_t count = form().list("loadDropDownList1").count();
    EXPECT_GE(count, 100);
    EXPECT_LT(count, 100'000);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(window().progressBar().isVisible());
    EXPECT_FALSE(window().sourceDock().isVisible()) << "F1 waited for nothing: it was dropped";

    // The form goes on: the next press runs to its end.
    m_caught.clear();
    clickOnPage("#BUTTON14");
    EXPECT_EQ(m_boxes->boxes().size(), 1u);
    EXPECT_TRUE(window().costMeter().text().startsWith(QStringLiteral("Example 2: 100,000 rows read, ")));
    EXPECT_FALSE(window().longWork().stopAsked());
}

// Closing the window during a long press is not dropped: it stops the method, as Escape does,
// and the window closes once the press has ended.
TEST_F(LongWorkTest, ClosingTheWindowStopsTheFillAndThenCloses) {
    inputOnceAHundredAreIn([this] { window().close(); });
    clickOnPage("#BUTTON5");
    ASSERT_TRUE(m_inputSent);
    ASSERT_EQ(m_boxes->boxes().size(), 1u);
    EXPECT_EQ(m_boxes->boxes()[0].detail, "pushButton of #BUTTON5: stopped by the user");
    EXPECT_LT(form().list("loadDropDownList1").count(), 100'000);
    QTRY_VERIFY(!window().isVisible());
}

TEST_F(LongWorkTest, EscapeDuringAComparedPressStopsItAndTheComparison) {
    inputOnceAHundredAreIn([this] { QTest::keyClick(&view(), Qt::Key_Escape); });
    window().compareTechniques();
    CompareDialog* dialog = window().comparison();
    ASSERT_NE(dialog, nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->running(), 60'000);
    ASSERT_TRUE(m_inputSent);
    ASSERT_EQ(dialog->table().rowCount(), 1) << "no press after the stopped one";
    EXPECT_EQ(dialog->table().item(0, 3)->text(), QStringLiteral("stopped"));
    // Its bar drawn apart and named as stopped.
    EXPECT_TRUE(dialog->times().isBarSelected(0));
    EXPECT_EQ(dialog->examples().at(0), QStringLiteral("1 (stopped)"));
    ASSERT_EQ(m_boxes->boxes().size(), 1u);
    EXPECT_EQ(m_boxes->boxes()[0].detail, "pushButton of #BUTTON5: stopped by the user");
}

} // namespace
} // namespace ddl::test
