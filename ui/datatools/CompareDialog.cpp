/*
 * Presses six form buttons in turn and records each result in a table and a bar chart. The
 * constructor sizes the table for its final content; start clears an earlier run's results and
 * queues runNext. One call of runNext makes one press through the view, reads its cost from the
 * meter, adds a row and a bar, and queues the next call on the event loop. The row, the bar and
 * the axis category of a press share one index. A run ends in finish, which clears m_running, the
 * flag a queued runNext checks first.
 */
#include "ui/datatools/CompareDialog.h"

#include "host/form/Form.h"
#include "host/form/Object.h"
#include "ui/datatools/CostMeter.h"
#include "ui/panes/ExampleHelp.h"
#include "ui/view/FormWidget.h"
#include "ui/view/PagePainter.h"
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
#include <QScreen>
#include <QStyle>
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

QString CompareDialog::techniqueName(const Technique& technique) {
    const ExampleHelp* help = helpFor(technique.example);
    return tr("Example %1: %2")
        .arg(technique.example)
        .arg(help ? QString::fromUtf8(help->title.data(), static_cast<int>(help->title.size())) : QString());
}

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
    m_table->verticalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Each column as wide as the widest text it can come to hold, from the start (a name wraps
    // past a few words instead), so that the dialog keeps its width as the rows come.
    const QStringList heads{tr("Technique"), tr("Rows read"), tr("Items"), tr("Time")};
    QStringList widest[4] = {{heads[0]},
                             {heads[1], QStringLiteral("1,000,000"), tr("not pressed")},
                             {heads[2], QStringLiteral("1,000,000")},
                             {heads[3], QStringLiteral("999 ms"), tr("stopped")}};
    for (const Technique& technique : techniques)
        widest[0] << techniqueName(technique);
    const QFontMetrics metrics(m_table->font());
    // A cell's and a header's padding round their text, with room to spare.
    const int padding = 4 * m_table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_table) + 16;
    int tableWidth = 2 * m_table->frameWidth();
    for (int column = 0; column < 4; ++column) {
        int width = 0;
        for (const QString& text : widest[column])
            width = std::max(width, metrics.horizontalAdvance(text) + padding);
        // A long technique's name wraps onto a second line rather than widening the dialog.
        if (column == 0)
            width = std::min(width, metrics.averageCharWidth() * 36 + padding);
        m_table->horizontalHeader()->setSectionResizeMode(column, QHeaderView::Fixed);
        m_table->horizontalHeader()->resizeSection(column, width);
        tableWidth += width;
    }
    m_table->setHorizontalHeaderLabels(heads);
    m_table->setMinimumWidth(tableWidth);
    // The six rows in view, each as high as its name's lines.
    m_table->setWordWrap(true);
    m_table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    int rowsHeight = 0;
    // mid(1) skips the heading and leaves the six names, each measured as wrapped in its column.
    // With a padding of 24, a name of two 15-pixel lines adds 30 + 12 = 42 pixels.
    for (const QString& name : widest[0].mid(1))
        rowsHeight += metrics
                          .boundingRect(QRect(0, 0, m_table->columnWidth(0) - padding, 1000), Qt::TextWordWrap, name)
                          .height() +
                      padding / 2;
    m_table->setMinimumHeight(m_table->horizontalHeader()->sizeHint().height() + rowsHeight +
                              2 * m_table->frameWidth());

    auto* series = new QBarSeries;
    series->append(m_times);
    auto* chart = new QChart;
    chart->addSeries(series);
    chart->setTitle(tr("Time of each press"));
    chart->legend()->hide();
    m_times->setSelectedColor(Qt::gray);
    auto* examples = m_examples = new QBarCategoryAxis;
    for (const Technique& technique : techniques)
        examples->append(QString::number(technique.example));
    examples->setTitleText(tr("Example"));
    // An axis must belong to the chart before the series can attach to it, and the series must be
    // in the chart too; otherwise attachAxis does nothing.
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
    // The box's rejected signal is left unconnected, so Cancel ends the run through its own click
    // and the dialog stays open with the rows it has.
    buttons->addButton(m_cancel, QDialogButtonBox::RejectRole);
    QPushButton* close = buttons->addButton(QDialogButtonBox::Close);
    connect(m_cancel, &QPushButton::clicked, this, &CompareDialog::cancel);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // Closed (Escape between presses, the title bar), the dialog begins no more presses.
    connect(this, &QDialog::finished, this, &CompareDialog::cancel);

    m_state->setTextFormat(Qt::PlainText);
    // A long closing word wraps rather than widening the dialog.
    m_state->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addWidget(m_table);
    layout->addWidget(chartView, 1);
    layout->addWidget(m_state);
    layout->addWidget(buttons);
    resize(sizeHint().width(), 600);
}

void CompareDialog::start() {
    m_next = 0;
    m_longest = 0;
    m_running = true;
    m_table->setRowCount(0);
    if (m_times->count() > 0)
        m_times->remove(0, m_times->count());
    m_times->deselectAllBars();
    // A stopped run leaves a name such as "2 (stopped)" on the axis. replace looks a category up
    // by its present text, so that text is read by position first.
    for (std::size_t at = 0; at < techniques.size(); ++at)
        m_examples->replace(m_examples->at(static_cast<int>(at)), QString::number(techniques[at].example));
    m_cancel->setEnabled(true);
    m_state->setText(tr("Pressing… Escape stops a long press."));
    // A zero timer returns to the event loop before the first press holds the thread. With the
    // dialog as its context, it does not fire once the dialog is destroyed.
    QTimer::singleShot(0, this, &CompareDialog::runNext);
}

// Also reached when the dialog closes. With no run going it does nothing, so closing after the end
// neither changes the closing text nor emits comparisonEnded again.
void CompareDialog::cancel() {
    if (m_running)
        finish(tr("Cancelled after %n press(es).", nullptr, m_table->rowCount()));
}

void CompareDialog::runNext() {
    // A cancel may have come while this call waited in the queue; returning here also queues no
    // further call.
    if (!m_running)
        return;
    // Six presses need seven calls: the seventh finds m_next at 6. The two figures come from the
    // first and last rows, which follow the order of techniques.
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
    placeAwayFrom(technique.example);
    // As the user would: to the loading page, then the press, each through the host.
    if (m_form.shownPage().name() != loadingPage)
        m_view.forward([this] { m_form.showPage(loadingPage); });
    // The meter keeps its last press, so after a refused click an older one could be read. The
    // count shows that something was measured since, and the name that it was this button.
    const int before = m_meter.pressesMeasured();
    m_view.forward([this, &button] { m_form.click(button); });
    const auto& measured = m_meter.last();
    // A press the host refused (the button gone from the page) is not measured.
    const bool pressed = m_meter.pressesMeasured() != before && measured && measured->button == button;

    const int row = m_table->rowCount();
    m_table->insertRow(row);
    m_table->setItem(row, 0, new QTableWidgetItem(techniqueName(technique)));
    if (pressed) {
        const ActionTotals& totals = measured->totals;
        m_table->setItem(row, 1, numberItem(groupedNumber(totals.rowsRead)));
        m_table->setItem(row, 2, numberItem(groupedNumber(totals.itemsWritten)));
        m_table->setItem(row, 3, numberItem(durationText(totals.elapsed)));
        const double ms = std::chrono::duration<double, std::milli>(totals.elapsed).count();
        m_times->append(ms);
        // With a longest time of 200 ms the axis is first set to 0 to 220, leaving a tenth above
        // the tallest bar, and then adjusted to round ticks.
        m_longest = std::max(m_longest, ms);
        // Ticks at round numbers of milliseconds.
        m_timeAxis->setRange(0, m_longest > 0 ? m_longest * 1.1 : 1);
        m_timeAxis->applyNiceNumbers();
    } else {
        m_table->setItem(row, 1, new QTableWidgetItem(tr("not pressed")));
        // A bar of zero keeps the place: if the third press is refused, the fourth still gets row
        // 3 and bar 3, counted from 0.
        m_times->append(0);
    }
    if (m_work.stopAsked()) {
        if (QTableWidgetItem* time = m_table->item(row, 3))
            time->setText(tr("stopped"));
        // Its bar is drawn apart, in grey, and its example named as stopped: the time is
        // only how long it ran.
        m_times->selectBar(row);
        m_examples->replace(m_examples->at(row), tr("%1 (stopped)").arg(technique.example));
        finish(tr("Stopped by the user."));
        return;
    }
    // Queued rather than looped, so that a click on Cancel and the repainting get their turn
    // between two presses.
    QTimer::singleShot(0, this, &CompareDialog::runNext);
}

void CompareDialog::placeAwayFrom(int example) {
    const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    const QScreen* shown = owner ? owner->screen() : nullptr;
    if (!shown)
        return;
    // QRect::right() is the last pixel inside, hence the + 1 below: a window from x = 100, 800
    // wide, has its right at 899, and the dialog would start at 900. A place counts only if the
    // whole dialog fits in the room.
    const QRect room = shown->availableGeometry();
    const QRect window = owner->frameGeometry();
    const QSize size = frameGeometry().size();
    // Beside the program's window, right or left, where the screen has room: nothing of the page
    // is covered.
    for (const QPoint at : {QPoint(window.right() + 1, window.top()), QPoint(window.left() - size.width(), window.top())})
        if (room.contains(QRect(at, size))) {
            move(at);
            return;
        }
    // Else in the corner of the screen that covers least of the field being filled and the list
    // that drops down below it.
    QRect keepOff;
    // For example 3 the field is loadDropDownField3. If there is none, keepOff stays empty, every
    // corner covers nothing and the first, bottom right, is taken.
    if (const UIObject* field = m_form.find("loadDropDownField" + std::to_string(example))) {
        // Pixels of the unzoomed page are scaled by the zoom, then mapped to screen coordinates,
        // in which the corners are given.
        const QRect pixels = view::pixelRect(field->pageRect());
        const qreal zoom = m_view.zoom();
        const QRect shownField(m_view.mapToGlobal(QPoint(qRound(pixels.left() * zoom), qRound(pixels.top() * zoom))),
                               QSize(qRound(pixels.width() * zoom), qRound(pixels.height() * zoom)));
        // Twice the field's width and nine times its height: a field of 200 by 20 gives 400 by
        // 180.
        keepOff = shownField.adjusted(0, 0, shownField.width(), shownField.height() * 8);
    }
    const QPoint corners[] = {QPoint(room.right() + 1 - size.width(), room.bottom() + 1 - size.height()),
                              QPoint(room.left(), room.bottom() + 1 - size.height()),
                              QPoint(room.right() + 1 - size.width(), room.top()), room.topLeft()};
    QPoint best = corners[0];
    // -1 marks that no corner has been tried. Only a smaller area replaces the best, so of equal
    // corners the earlier in the list wins.
    qint64 least = -1;
    for (const QPoint at : corners) {
        const QRect covered = QRect(at, size) & keepOff;
        const qint64 area = covered.isEmpty() ? 0 : qint64(covered.width()) * covered.height();
        if (least < 0 || area < least) {
            least = area;
            best = at;
        }
    }
    move(best);
}

// The flag falls before the signal goes out, so a slot that asks running() gets false, and a
// runNext still in the queue returns at once.
void CompareDialog::finish(const QString& state) {
    m_running = false;
    m_cancel->setEnabled(false);
    m_state->setText(state);
    emit comparisonEnded();
}

} // namespace ddl
