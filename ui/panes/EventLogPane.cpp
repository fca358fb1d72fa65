/*
 * Shows a form's action log as a tree that can be narrowed, copied and saved. Entries go from the
 * log into EventLogModel, through ExampleFilter and into the view; a timer, running only while the
 * pane is visible, pulls new ones in. An index from the view or the filter must pass through
 * mapToSource before the model is asked about it. The widgets hold the user's choices: the setters
 * change a widget, and its signal carries the change on to the filter or the model. What the user
 * picks in a row leaves as a signal or goes to the outliner.
 */
#include "ui/panes/EventLogPane.h"

#include "host/form/AccountLines.h"
#include "host/form/ActionLog.h"
#include "host/form/Form.h"
#include "host/text/TemporaryChange.h"
#include "ui/panes/EventLogModel.h"
#include "ui/panes/ExampleHelp.h"
#include "ui/panes/Pacing.h"
#include "ui/view/ObjectOutliner.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace ddl {

namespace {

// Keeps the top rows whose action involves the chosen example, with what stands beneath them,
// and of those the rows the model's narrowing keeps.
class ExampleFilter : public QSortFilterProxyModel {
public:
    explicit ExampleFilter(QObject* parent) : QSortFilterProxyModel(parent) {}
    int example() const { return m_example; }
    void setExample(int example) {
        m_example = example;
        invalidateFilter();
    }
    // invalidateFilter() is protected in QSortFilterProxyModel, so the pane reaches it through
    // this.
    void narrowingChanged() { invalidateFilter(); }

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
        const auto& model = *static_cast<const EventLogModel*>(sourceModel());
        // Asked of rows at every depth. The model also keeps each row above one that stays, so a
        // match deep down is not lost through its parents being refused here.
        if (!model.keeps(model.index(row, EventLogModel::What, parent)))
            return false;
        // The example is tested on top rows only: what stands beneath a refused action goes with
        // it, and beneath an accepted one only the narrowing decides.
        if (m_example == 0 || parent.isValid())
            return true;
        return model.involves(row, m_example);
    }

private:
    // 0 stands for all examples, as in the first entry of the pane's combo box.
    int m_example = 0;
};

// A row and what stands beneath it as lines of text, indented by depth.
void appendText(const QAbstractItemModel& model, const QModelIndex& row, int depth, QString& text) {
    // Two spaces for each level: an operation at depth 2 starts after four.
    text += QString(2 * depth, QLatin1Char(' ')) +
            model.index(row.row(), EventLogModel::What, row.parent()).data().toString();
    const QString where = model.index(row.row(), EventLogModel::Where, row.parent()).data().toString();
    if (!where.isEmpty())
        text += QLatin1Char('\t') + where;
    text += QLatin1Char('\n');
    // Children are asked for beneath column 0, whichever column the given index is in.
    const QModelIndex first = model.index(row.row(), 0, row.parent());
    // The row count is that of the model passed in; given the filter, rows it hides are left out
    // of the text.
    for (int child = 0; child < model.rowCount(first); ++child)
        appendText(model, model.index(child, 0, first), depth + 1, text);
}

} // namespace

EventLogPane::EventLogPane(Form& form, QWidget* parent)
    : QWidget(parent), m_form(form), m_model(new EventLogModel(form, this)),
      m_filter(new ExampleFilter(this)), m_view(new QTreeView(this)), m_examples(new QComboBox(this)),
      m_timer(new QTimer(this)) {
    setAccessibleName(tr("Event log"));
    // The Time column: the account notes each entry's time for it.
    m_form.actionLog().setTimesEntries(true);
    m_filter->setSourceModel(m_model);
    m_filter->setDynamicSortFilter(true);
    // The filter remembers which rows it accepted, so it must be told when the answers of keeps()
    // change without any row changing.
    connect(m_model, &EventLogModel::narrowingChanged, this,
            [this] { static_cast<ExampleFilter*>(m_filter)->narrowingChanged(); });

    m_examples->addItem(tr("All examples"), 0);
    // The example's number is stored as item data, which setExample() searches and the handler
    // below reads back. The title is passed with its length, so it needs no terminating null.
    for (const ExampleHelp& help : exampleHelp())
        m_examples->addItem(tr("Example %1: %2")
                                .arg(help.number)
                                .arg(QString::fromUtf8(help.title.data(), qsizetype(help.title.size()))),
                            help.number);
    m_examples->setAccessibleName(tr("Show the actions of"));
    // Keeps a long example title from setting the width of the whole pane.
    m_examples->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_examples->setMinimumContentsLength(16);
    // Connected once the entries are in: the first addItem moves the current index from -1 to 0,
    // which would signal. The filter starts at 0 too, so both agree without it.
    connect(m_examples, &QComboBox::currentIndexChanged, this, [this](int index) {
        static_cast<ExampleFilter*>(m_filter)->setExample(m_examples->itemData(index).toInt());
    });
    auto* showLabel = new QLabel(tr("&Show:"), this);
    showLabel->setBuddy(m_examples);

    m_search = new QLineEdit(this);
    m_search->setPlaceholderText(tr("Text in What or Where"));
    m_search->setClearButtonEnabled(true);
    m_search->setAccessibleName(tr("Find"));
    // The clear button is Qt's own, with no name of its own.
    for (QToolButton* button : m_search->findChildren<QToolButton*>())
        button->setAccessibleName(tr("Clear Find"));
    connect(m_search, &QLineEdit::textChanged, this, &EventLogPane::narrow);
    auto* findLabel = new QLabel(tr("&Find:"), this);
    findLabel->setBuddy(m_search);
    // QT_TR_NOOP only marks the texts for translation; tr() looks them up in the loop below.
    const struct {
        const char* text;
        EventLogModel::Kind kind;
        const char* tip;
    } kinds[] = {
        {QT_TR_NOOP("&Events"), EventLogModel::Events,
         QT_TR_NOOP("The events raised and whether a method ran")},
        {QT_TR_NOOP("&Operations"), EventLogModel::Operations,
         QT_TR_NOOP("The host operations the methods called, but the data reads")},
        {QT_TR_NOOP("Defa&ult handling"), EventLogModel::DefaultHandling,
         QT_TR_NOOP("When each event's default handling ran")},
        {QT_TR_NOOP("Da&ta reads"), EventLogModel::DataReads,
         QT_TR_NOOP("The cursors' work on tables: open, attach, switchIndex, setFilter, scan, step, locate")},
    };
    for (const auto& kind : kinds) {
        auto* box = new QCheckBox(tr(kind.text), this);
        // Checked before the box is connected. Otherwise toggled would run narrow() while m_kinds
        // still lacks this box and those after it, and their kinds would be narrowed away.
        box->setChecked(true);
        box->setToolTip(tr(kind.tip));
        connect(box, &QCheckBox::toggled, this, &EventLogPane::narrow);
        m_kinds.emplace_back(box, kind.kind);
    }

    auto* clearButton = new QPushButton(tr("C&lear"), this);
    auto* copyButton = new QPushButton(tr("&Copy"), this);
    auto* saveButton = new QPushButton(tr("S&ave\u2026"), this);
    clearButton->setToolTip(tr("Forget the actions shown so far"));
    copyButton->setToolTip(tr("Copy the selected rows, or all, as text"));
    saveButton->setToolTip(tr("Save the shown actions as JSON lines"));
    connect(clearButton, &QPushButton::clicked, this, &EventLogPane::clear);
    connect(copyButton, &QPushButton::clicked, this, &EventLogPane::copy);
    connect(saveButton, &QPushButton::clicked, this, &EventLogPane::save);

    // Must come before the connection to selectionModel() below, since setModel gives the view a
    // new selection model.
    m_view->setModel(m_filter);
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_view, &QWidget::customContextMenuRequested, this, &EventLogPane::showRowMenu);
    m_view->setAccessibleName(tr("Actions, their events and operations"));
    m_view->setUniformRowHeights(true);
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The spare width goes to What, not to Time, the last column.
    m_view->header()->setStretchLastSection(false);
    m_view->header()->setSectionResizeMode(EventLogModel::What, QHeaderView::Stretch);
    m_view->header()->setSectionResizeMode(EventLogModel::Where, QHeaderView::ResizeToContents);
    m_view->header()->setSectionResizeMode(EventLogModel::Time, QHeaderView::ResizeToContents);
    // Newest last: a view scrolled to its end stays there as actions come, and so does one whose
    // newest row the user selected (the newest then stays selected).
    connect(m_filter, &QAbstractItemModel::rowsAboutToBeInserted, this, [this](const QModelIndex& above) {
        // Only new actions matter here; rows that come beneath an action do not move the view.
        if (above.isValid())
            return;
        // Read before the rows go in: afterwards the scroll range may have grown and the last row
        // is another one. The two answers wait as properties of the view for the rowsInserted
        // handler.
        const QScrollBar* bar = m_view->verticalScrollBar();
        const QModelIndex current = m_view->currentIndex();
        // With five actions the newest is row 4. It must be selected as well as current, because a
        // row can stay current after it is deselected.
        const bool newestChosen = current.isValid() && !current.parent().isValid() &&
                                  current.row() == m_filter->rowCount() - 1 &&
                                  m_view->selectionModel()->isSelected(current);
        m_view->setProperty("atEnd", bar->value() == bar->maximum());
        m_view->setProperty("newestChosen", newestChosen);
    });
    connect(m_filter, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex& above) {
        if (above.isValid())
            return;
        const bool newestChosen = m_view->property("newestChosen").toBool();
        m_view->setProperty("newestChosen", false);
        if (newestChosen) {
            // Moving the current row emits currentChanged; with m_following set, chosen() ignores
            // it, so new actions do not outline objects by themselves.
            const TemporaryChange following(m_following, true);
            m_view->setCurrentIndex(m_filter->index(m_filter->rowCount() - 1, EventLogModel::What));
        }
        if (newestChosen || m_view->property("atEnd").toBool())
            m_view->scrollToBottom();
    });
    // An operation's row leads to its line of the method's source: activated is Enter and, with
    // the usual styles, a double click.
    connect(m_view, &QTreeView::activated, this, [this](const QModelIndex& index) {
        // The file is empty for a row that is no operation, and then nothing is emitted.
        const auto [file, line] = m_model->sourceAt(m_filter->mapToSource(index));
        if (!file.isEmpty())
            emit sourceLineChosen(file, line);
    });

    // Choosing an action, by the keyboard or the mouse, outlines what it changed; a click on
    // the chosen one shows it again.
    connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { chosen(current); });
    // Needed besides currentChanged, which stays silent when the row clicked is already the
    // current one.
    connect(m_view, &QTreeView::clicked, this, &EventLogPane::chosen);

    auto* controls = new QHBoxLayout;
    controls->addWidget(showLabel);
    controls->addWidget(m_examples, 1);
    controls->addWidget(clearButton);
    controls->addWidget(copyButton);
    controls->addWidget(saveButton);
    auto* narrowing = new QHBoxLayout;
    narrowing->addWidget(findLabel);
    narrowing->addWidget(m_search, 1);
    for (const auto& [box, kind] : m_kinds)
        narrowing->addWidget(box);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(controls);
    layout->addLayout(narrowing);
    layout->addWidget(m_view, 1);
    setFocusProxy(m_view);

    // Only the interval is set here; showEvent() starts the timer.
    m_timer->setInterval(200);
    connect(m_timer, &QTimer::timeout, this, &EventLogPane::refresh);
}

int EventLogPane::example() const {
    return static_cast<ExampleFilter*>(m_filter)->example();
}

// Goes through the combo box, so that it and the filter stay in step. A number without an entry
// leaves the choice as it is.
void EventLogPane::setExample(int example) {
    const int index = m_examples->findData(example);
    if (index >= 0)
        m_examples->setCurrentIndex(index);
}

std::uint8_t EventLogPane::kinds() const {
    return m_model->narrowing().kinds;
}

// Each box that changes runs narrow() on its own. Going from 15 to 1, the model is given 13, then
// 9, then 1.
void EventLogPane::setKinds(std::uint8_t kinds) {
    for (const auto& [box, kind] : m_kinds)
        box->setChecked((kinds & kind) != 0);
}

// The search in force, without the spaces around it: with " scan " in the field this gives "scan".
QString EventLogPane::search() const {
    return m_model->narrowing().search;
}

void EventLogPane::setSearch(const QString& text) {
    m_search->setText(text);
}

void EventLogPane::narrow() {
    EventLogModel::Narrowing narrowing;
    // A new Narrowing starts with all kinds, so the bits must be cleared before the checked ones
    // are added.
    narrowing.kinds = 0;
    for (const auto& [box, kind] : m_kinds)
        if (box->isChecked())
            narrowing.kinds |= kind;
    narrowing.search = m_search->text().trimmed();
    const EventLogModel::Narrowing& now = m_model->narrowing();
    // Setting a narrowing works out every row anew, so a change that makes no difference, such as
    // a space typed after the search, stops here.
    if (narrowing.kinds == now.kinds && narrowing.search == now.search)
        return;
    m_model->setNarrowing(std::move(narrowing));
}

void EventLogPane::chosen(const QModelIndex& current) {
    // Only top rows carry a list of changed objects. The pane's own moves of the current row, made
    // under m_following, do not count as the user's choice.
    if (m_following || !m_outliner || !current.isValid() || current.parent().isValid())
        return;
    m_outliner->outlineObjects(m_model->changedBy(m_filter->mapToSource(current).row()));
}

void EventLogPane::refresh() {
    m_model->refresh();
}

// Refreshes first, as an entry logged since the last tick has no row yet. If the entry has no row,
// or the filter hides it, the selection and the scroll position stay as they were.
void EventLogPane::follow(std::uint64_t sequence) {
    refresh();
    const QModelIndex shown = m_filter->mapFromSource(m_model->indexOf(sequence));
    if (!shown.isValid())
        return;
    for (QModelIndex up = shown.parent(); up.isValid(); up = up.parent())
        m_view->expand(up);
    const TemporaryChange following(m_following, true);
    m_view->setCurrentIndex(shown);
    m_view->scrollTo(shown);
}

void EventLogPane::showEvent(QShowEvent* event) {
    // Catches up at once on what was logged while hidden, without waiting for the first tick, and
    // starts at the newest action.
    QWidget::showEvent(event);
    refresh();
    m_view->scrollToBottom();
    m_timer->start();
}

void EventLogPane::hideEvent(QHideEvent* event) {
    // Nothing is read or drawn while the pane is hidden.
    m_timer->stop();
    QWidget::hideEvent(event);
}

// Empties the log itself, not just the view; the refresh then takes the rows out.
void EventLogPane::clear() {
    m_form.actionLog().clear();
    refresh();
}

void EventLogPane::copy() const {
    // One index per selected row, in column What. With nothing selected, all top rows the filter
    // shows are taken, and appendText() adds what stands beneath them.
    QModelIndexList rows = m_view->selectionModel()->selectedRows(EventLogModel::What);
    if (rows.isEmpty())
        for (int row = 0; row < m_filter->rowCount(); ++row)
            rows.push_back(m_filter->index(row, EventLogModel::What));
    // A row whose action is selected too is copied with it, not again.
    const auto selectedAbove = [&](const QModelIndex& row) {
        // The list holds What indexes only, so each ancestor is compared in that column.
        for (QModelIndex up = row.parent(); up.isValid(); up = up.parent())
            if (rows.contains(up.siblingAtColumn(EventLogModel::What)))
                return true;
        return false;
    };
    // A selection comes in the order it was made; sequence numbers put the text in the order of
    // the log.
    std::sort(rows.begin(), rows.end(), [this](const QModelIndex& a, const QModelIndex& b) {
        return m_model->sequenceAt(m_filter->mapToSource(a)) < m_model->sequenceAt(m_filter->mapToSource(b));
    });
    QString text;
    for (const QModelIndex& row : rows)
        if (!selectedAbove(row))
            appendText(*m_filter, row, 0, text);
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

// Returns an empty string on success, else the error text. The filter decides which actions are
// written, but each goes out with its whole range of entries, including those the narrowing hides.
QString EventLogPane::saveTo(const QString& file) const {
    const ActionLog& log = m_form.actionLog();
    std::vector<std::string> lines;
    for (int row = 0; row < m_filter->rowCount(); ++row) {
        const auto [from, to] = m_model->actionRange(m_filter->mapToSource(m_filter->index(row, 0)).row());
        // The range includes its last number: 40 to 52 makes 13 lookups. Numbers the log no longer
        // holds are skipped.
        for (std::uint64_t sequence = from; sequence <= to; ++sequence)
            if (const std::optional<LogEntry> entry = log.find(sequence))
                appendAccountLines(*entry, AccountLines::WithTrace, lines);
    }
    // Written aside and put in place whole, so that a failure leaves the file as it was.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return out.errorString();
    for (const std::string& line : lines) {
        // The results are not looked at here: QSaveFile remembers a failed write, and commit()
        // then returns false.
        out.write(line.data(), static_cast<qint64>(line.size()));
        out.write("\n", 1);
    }
    if (!out.commit())
        return out.errorString();
    return {};
}

void EventLogPane::save() {
    // Brings in the actions logged since the last tick, so that they are saved too.
    refresh();
    QFileDialog dialog(this, tr("Save the event log"));
    dialog.setObjectName(QStringLiteral("saveEventLog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(tr("JSON lines (*.jsonl)"));
    // Added when the user types a name without a suffix: "run1" becomes "run1.jsonl".
    dialog.setDefaultSuffix(QStringLiteral("jsonl"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.selectFile(QStringLiteral("event-log.jsonl"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString file = dialog.selectedFiles().front();
    const QString error = saveTo(file);
    if (!error.isEmpty())
        QMessageBox::critical(this, tr("Cannot save the event log"),
                              tr("The event log could not be saved to %1: %2").arg(file, error));
}

} // namespace ddl

namespace ddl {

// Takes an index of the filter. From an operation beneath an event it climbs two steps to the
// action; an invalid index, as from a click on empty space, gives LogEntry::none.
std::uint64_t EventLogPane::actionOf(const QModelIndex& row) const {
    QModelIndex top = row;
    while (top.parent().isValid())
        top = top.parent();
    return top.isValid() ? m_model->sequenceAt(m_filter->mapToSource(top)) : LogEntry::none;
}

void EventLogPane::showRowMenu(const QPoint& at) {
    const QModelIndex row = m_view->indexAt(at);
    const std::uint64_t action = actionOf(row);
    if (action == LogEntry::none)
        return;
    QMenu menu(this);
    QAction* runTo = menu.addAction(tr("&Run to Here"));
    runTo->setToolTip(tr("Start the form again and replay the actions up to this one"));
    // An event whose method ran, or a method's operation: a place to stop at next time.
    std::optional<Breakpoint> stop;
    // Looks up the clicked row itself, not its action. The log may have dropped the entry since
    // the last refresh, and then only the replay is offered.
    if (const std::optional<LogEntry> entry = m_form.actionLog().find(m_model->sequenceAt(m_filter->mapToSource(row)))) {
        if (entry->kind == EntryKind::Event && entry->methodRan)
            stop = Breakpoint{Breakpoint::Kind::Event, std::string(entry->name), std::string(entry->object)};
        else if (entry->kind == EntryKind::Operation)
            stop = Breakpoint{Breakpoint::Kind::Operation, std::string(entry->name), {}};
    }
    QAction* stopHere = nullptr;
    if (stop) {
        menu.addSeparator();
        stopHere = menu.addAction(stop->text());
    }
    // exec() runs its own event loop, in which the timer may refresh the model and make `row`
    // stale. So only the sequence number and the copied breakpoint are used afterwards.
    const QAction* chosen = menu.exec(m_view->viewport()->mapToGlobal(at));
    // A dismissed menu gives null, and stopHere is null as well when no breakpoint was offered;
    // testing `stop` first keeps that case from reading an empty optional.
    if (chosen == runTo)
        emit runToHereRequested(action);
    else if (stop && chosen == stopHere)
        emit breakpointRequested(*stop);
}

} // namespace ddl
