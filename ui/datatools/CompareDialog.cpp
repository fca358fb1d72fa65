#include "ui/datatools/CompareDialog.h"

#include "host/form/Form.h"
#include "host/form/Object.h"
#include "ui/datatools/CostMeter.h"
#include "ui/panes/ExampleHelp.h"
#include "ui/view/FormWidget.h"
#include "ui/datatools/LongWork.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <chrono>
#include <string>

namespace ddl {

namespace {

constexpr auto loadingPage = "Page1_Loading";

QTableWidgetItem* numberItem(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

} // namespace

CompareDialog::CompareDialog(Form& form, FormWidget& view, CostMeter& meter, LongWork& work, QWidget* parent)
    : QDialog(parent), m_form(form), m_view(view), m_meter(meter), m_work(work),
      m_table(new QTableWidget(0, 4, this)), m_times(new QBarSet(tr("Time (ms)"))),
      m_timeAxis(new QValueAxis), m_state(new QLabel(this)), m_cancel(new QPushButton(tr("Cancel"), this)) {
    setObjectName(QStringLiteral("compareTechniques"));
    setWindowTitle(tr("Compare techniques"));
    setModal(true);

    auto* intro = new QLabel(tr("The six loading presses, one after the other, on the table Load1 the form "
                                "works on: what each read, wrote and took."),
                             this);
    intro->setWordWrap(true);

    m_table->setObjectName(QStringLiteral("costs"));
    m_table->setAccessibleName(tr("What each technique cost"));
    m_table->setHorizontalHeaderLabels({tr("Technique"), tr("Rows read"), tr("Items"), tr("Time")});
    m_table->verticalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column < 4; ++column)
        m_table->horizontalHeader()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    // The six rows in view, each on one line.
    m_table->setWordWrap(false);
    m_table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    m_table->setMinimumHeight(m_table->horizontalHeader()->sizeHint().height() +
                              static_cast<int>(techniques.size()) *
                                  m_table->verticalHeader()->defaultSectionSize() +
                              2 * m_table->frameWidth());

    auto* series = new QBarSeries;
    series->append(m_times);
    auto* chart = new QChart;
    chart->addSeries(series);
    chart->setTitle(tr("Time of each press"));
    chart->legend()->hide();
    auto* examples = new QBarCategoryAxis;
    for (const Technique& technique : techniques)
        examples->append(QString::number(technique.example));
    examples->setTitleText(tr("Example"));
    chart->addAxis(examples, Qt::AlignBottom);
    series->attachAxis(examples);
    m_timeAxis->setTitleText(tr("ms"));
    m_timeAxis->setRange(0, 1);
    chart->addAxis(m_timeAxis, Qt::AlignLeft);
    series->attachAxis(m_timeAxis);
    auto* chartView = new QChartView(chart, this);
    chartView->setObjectName(QStringLiteral("timeChart"));
    chartView->setAccessibleName(tr("Time of each press"));
    chartView->setRenderHint(QPainter::Antialiasing);
    chartView->setMinimumSize(420, 240);

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(m_cancel, QDialogButtonBox::RejectRole);
    QPushButton* close = buttons->addButton(QDialogButtonBox::Close);
    connect(m_cancel, &QPushButton::clicked, this, &CompareDialog::cancel);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // Closed (Escape between presses, the title bar), the dialog begins no more presses.
    connect(this, &QDialog::finished, this, &CompareDialog::cancel);

    m_state->setTextFormat(Qt::PlainText);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addWidget(m_table);
    layout->addWidget(chartView, 1);
    layout->addWidget(m_state);
    layout->addWidget(buttons);
    resize(640, 600);
}

void CompareDialog::start() {
    m_next = 0;
    m_longest = 0;
    m_running = true;
    m_table->setRowCount(0);
    if (m_times->count() > 0)
        m_times->remove(0, m_times->count());
    m_cancel->setEnabled(true);
    m_state->setText(tr("Pressing… Escape stops a long press."));
    QTimer::singleShot(0, this, &CompareDialog::runNext);
}

void CompareDialog::cancel() {
    if (m_running)
        finish(tr("Cancelled after %n press(es).", nullptr, m_table->rowCount()));
}

void CompareDialog::runNext() {
    if (!m_running)
        return;
    if (m_next == techniques.size()) {
        const QTableWidgetItem* scan = m_table->item(0, 1);
        const QTableWidgetItem* range = m_table->item(static_cast<int>(techniques.size()) - 1, 1);
        finish(scan && range
                   ? tr("Done. The scan of Example 1 read %1 rows; the cursor over an index range of "
                        "Example 6 read %2.")
                         .arg(scan->text(), range->text())
                   : tr("Done."));
        return;
    }
    const Technique technique = techniques[m_next++];
    const std::string button(technique.button);
    // As the user would: to the loading page, then the press, each through the host.
    if (m_form.shownPage().name() != loadingPage)
        m_view.forward([this] { m_form.showPage(loadingPage); });
    const int before = m_meter.pressesMeasured();
    m_view.forward([this, &button] { m_form.click(button); });
    const auto& measured = m_meter.last();
    // A press the host refused (the button gone from the page) is not measured.
    const bool pressed = m_meter.pressesMeasured() != before && measured && measured->button == button;

    const ExampleHelp* help = helpFor(technique.example);
    const int row = m_table->rowCount();
    m_table->insertRow(row);
    m_table->setItem(
        row, 0,
        new QTableWidgetItem(
            tr("Example %1: %2")
                .arg(technique.example)
                .arg(help ? QString::fromUtf8(help->title.data(), static_cast<int>(help->title.size()))
                          : QString())));
    if (pressed) {
        const ActionTotals& totals = measured->totals;
        m_table->setItem(row, 1, numberItem(groupedNumber(totals.rowsRead)));
        m_table->setItem(row, 2, numberItem(groupedNumber(totals.itemsWritten)));
        m_table->setItem(row, 3, numberItem(durationText(totals.elapsed)));
        const double ms = std::chrono::duration<double, std::milli>(totals.elapsed).count();
        m_times->append(ms);
        m_longest = std::max(m_longest, ms);
        m_timeAxis->setRange(0, m_longest > 0 ? m_longest * 1.1 : 1);
    } else {
        m_table->setItem(row, 1, new QTableWidgetItem(tr("not pressed")));
        m_times->append(0);
    }
    if (m_work.stopAsked()) {
        if (QTableWidgetItem* time = m_table->item(row, 3))
            time->setText(tr("stopped"));
        finish(tr("Stopped by the user."));
        return;
    }
    QTimer::singleShot(0, this, &CompareDialog::runNext);
}

void CompareDialog::finish(const QString& state) {
    m_running = false;
    m_cancel->setEnabled(false);
    m_state->setText(state);
    emit comparisonEnded();
}

} // namespace ddl
