// The table window. Sections: life; the order; adding and deleting; errors and the count.

#include "ui/datatools/TableWindow.h"

#include "host/data/Cursor.h"
#include "host/data/DataServices.h"
#include "host/text/HostError.h"
#include "host/text/Text.h"
#include "ui/datatools/CostMeter.h"
#include "ui/datatools/RecordModel.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <vector>

namespace ddl {

namespace {

constexpr auto table = "Load1";

QString fromHost(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The records' view, which asks the window before a cell's editor opens: a table that changed
// since it was shown is read again first, and the edit is not begun on a record that may be gone.
class RecordView : public QTableView {
public:
    RecordView(std::function<bool()> changedSinceShown, QWidget* parent)
        : QTableView(parent), m_changedSinceShown(std::move(changedSinceShown)) {}

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override {
        const bool opens = trigger == AllEditTriggers || (editTriggers() & trigger) != 0;
        if (opens && state() != EditingState && m_changedSinceShown())
            return false;
        return QTableView::edit(index, trigger, event);
    }

private:
    std::function<bool()> m_changedSinceShown;
};

} // namespace

QString recordsText(std::int64_t records) {
    return records == 1 ? TableWindow::tr("1 record") : TableWindow::tr("%1 records").arg(groupedNumber(records));
}

// ---- Life --------------------------------------------------------------------------------

namespace {

// A screen reader takes a top-level QWidget for a filler; the table window is a window.
QAccessibleInterface* windowInterface(const QString&, QObject* object) {
    if (auto* window = qobject_cast<TableWindow*>(object))
        return new QAccessibleWidget(window, QAccessible::Window);
    return nullptr;
}

} // namespace

TableWindow::TableWindow(DataServices& services, QWidget* parent)
    : QWidget(parent, Qt::Window), m_data(services), m_model(new RecordModel(services, this)),
      m_order(new QComboBox(this)), m_count(new QLabel(this)),
      m_view(new RecordView([this] { return refreshIfChanged(); }, this)),
      m_add(new QPushButton(tr("&Add record…"), this)), m_delete(new QPushButton(tr("&Delete record"), this)),
      m_refresh(new QAction(tr("Re&fresh"), this)), m_buttons(new QWidget(this)) {
    setObjectName(QStringLiteral("tableWindow"));
    setWindowTitle(tr("Table %1").arg(QLatin1String(table)));
    static const bool accessible = [] {
        QAccessible::installFactory(windowInterface);
        return true;
    }();
    (void)accessible;
    m_view->setAccessibleName(tr("Records of %1").arg(QLatin1String(table)));
    m_order->setAccessibleName(tr("Order"));

    auto* top = new QHBoxLayout;
    auto* orderLabel = new QLabel(tr("&Order:"), this);
    orderLabel->setBuddy(m_order);
    top->addWidget(orderLabel);
    top->addWidget(m_order);
    top->addStretch();
    top->addWidget(m_count);

    m_view->setModel(m_model);
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_view->setAlternatingRowColors(true);
    m_view->setWordWrap(false);
    // A million rows: every row as high as the font needs, none measured on its own.
    QHeaderView* numbers = m_view->verticalHeader();
    numbers->setSectionResizeMode(QHeaderView::Fixed);
    numbers->setDefaultSectionSize(fontMetrics().height() + 6);
    m_view->horizontalHeader()->setStretchLastSection(true);
    m_view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed);

    // F5, as in other programs' views of data: the table read again, as another program left it.
    m_refresh->setObjectName(QStringLiteral("refresh"));
    QList<QKeySequence> keys{QKeySequence(Qt::Key_F5)};
    for (const QKeySequence& key : QKeySequence::keyBindings(QKeySequence::Refresh))
        if (!keys.contains(key))
            keys.push_back(key);
    m_refresh->setShortcuts(keys);
    m_refresh->setShortcutContext(Qt::WindowShortcut);
    m_refresh->setToolTip(tr("Read the table again, as it is stored now (F5)"));
    addAction(m_refresh);
    connect(m_refresh, &QAction::triggered, this, &TableWindow::refresh);
    auto* refresh = new QToolButton(m_buttons);
    refresh->setDefaultAction(m_refresh);
    refresh->setToolButtonStyle(Qt::ToolButtonTextOnly);

    auto* buttons = new QHBoxLayout(m_buttons);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addWidget(m_add);
    buttons->addWidget(m_delete);
    buttons->addWidget(refresh);
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_view, 1);
    layout->addWidget(m_buttons);

    connect(m_add, &QPushButton::clicked, this, &TableWindow::addRecord);
    connect(m_delete, &QPushButton::clicked, this, &TableWindow::deleteSelected);
    m_view->installEventFilter(this);
    connect(m_order, &QComboBox::activated, this, [this] {
        m_model->open(table, m_order->currentData().toString().toStdString());
        showCount();
        showSortIndicator();
    });
    // A click on a column's header orders by that column where an index serves it; the header
    // shows which column orders the rows, always upward, as the indexes do.
    QHeaderView* header = m_view->horizontalHeader();
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    connect(header, &QHeaderView::sectionClicked, this, &TableWindow::orderByColumn);
    connect(m_model, &RecordModel::refused, this, [this](const QString& error) { showError(error, this); });
    connect(m_model, &RecordModel::recordMoved, this, [this](int row) {
        const QModelIndex at = m_model->index(row, std::max(m_view->currentIndex().column(), 0));
        m_view->setCurrentIndex(at);
        m_view->scrollTo(at);
    });
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &TableWindow::showCount);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &TableWindow::showCount);
    connect(m_model, &QAbstractItemModel::modelReset, this, &TableWindow::showCount);

    reload();
    // Measured on the first rows alone: a view not yet shown measures a thousand of them, each a
    // text laid out, which costs more than the rest of opening the window. A double-click on a
    // column's edge later measures as Qt does.
    QHeaderView* columns = m_view->horizontalHeader();
    const int precision = columns->resizeContentsPrecision();
    columns->setResizeContentsPrecision(32);
    m_view->resizeColumnsToContents();
    columns->setResizeContentsPrecision(precision);
    resize(520, 480);
}

TableWindow::~TableWindow() = default;

void TableWindow::changeEvent(QEvent* event) {
    // Back from another window, perhaps another program's that changed the table.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        refreshIfChanged();
    QWidget::changeEvent(event);
}

bool TableWindow::eventFilter(QObject* watched, QEvent* event) {
    // Delete on the view, outside a cell's editor (which takes its own Delete), deletes the
    // selected records as the button does.
    if (watched == m_view && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete &&
        static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
        deleteSelected();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TableWindow::addActionButton(QAction* action) {
    auto* button = new QToolButton(m_buttons);
    button->setDefaultAction(action);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    static_cast<QHBoxLayout*>(m_buttons->layout())->addWidget(button);
}

// ---- The order ---------------------------------------------------------------------------

void TableWindow::reload() {
    std::string chosen = m_order->currentData().toString().toStdString();
    if (!chosen.empty()) {
        // An index may be gone with the table it belonged to; the model says why the table
        // itself cannot be read.
        bool kept = false;
        try {
            // Named, as a range-for over a member of a temporary would read it after it is gone.
            const Table described = m_data.describeTable(table);
            for (const IndexSpec& index : described.indexes())
                kept = kept || index.name == chosen;
        } catch (const HostError&) {
        }
        if (!kept)
            chosen.clear();
    }
    m_model->open(table, chosen);
    fillOrderChoice();
    m_order->setCurrentIndex(std::max(m_order->findData(fromHost(chosen)), 0));
    showCount();
    showSortIndicator();
}

int TableWindow::orderOfColumn(int column) const {
    const Table& description = m_model->description();
    if (column < 0 || static_cast<std::size_t>(column) >= description.fields().size())
        return -1;
    const std::string& field = description.fields()[static_cast<std::size_t>(column)].name;
    if (!description.keyField().empty() && field == description.keyField())
        return 0;
    for (std::size_t index = 0; index < description.indexes().size(); ++index)
        if (description.indexes()[index].field == field)
            return m_order->findData(fromHost(description.indexes()[index].name));
    return -1;
}

void TableWindow::orderByColumn(int column) {
    const int order = orderOfColumn(column);
    if (order >= 0 && order != m_order->currentIndex()) {
        m_order->setCurrentIndex(order);
        m_model->open(table, m_order->currentData().toString().toStdString());
        showCount();
    }
    // Qt turned the arrow round on the click; the order stays upward.
    showSortIndicator();
}

void TableWindow::showSortIndicator() {
    QHeaderView* header = m_view->horizontalHeader();
    for (int column = 0; column < m_model->columnCount(); ++column)
        if (orderOfColumn(column) == m_order->currentIndex()) {
            header->setSortIndicator(column, Qt::AscendingOrder);
            return;
        }
    // Insertion order: no column orders the rows.
    header->setSortIndicator(-1, Qt::AscendingOrder);
}

void TableWindow::refresh() {
    // The same place in the table, as far as it still has records there.
    const QModelIndex current = m_view->currentIndex();
    const int scrolled = m_view->verticalScrollBar()->value();
    reload();
    if (current.isValid() && m_model->rowCount() > 0) {
        const QModelIndex at =
            m_model->index(std::min(current.row(), m_model->rowCount() - 1), current.column());
        m_view->selectionModel()->setCurrentIndex(at, QItemSelectionModel::NoUpdate);
    }
    m_view->verticalScrollBar()->setValue(scrolled);
}

bool TableWindow::refreshIfChanged() {
    if (!m_model->stale())
        return false;
    refresh();
    return true;
}

void TableWindow::fillOrderChoice() {
    m_order->clear();
    const Table& description = m_model->description();
    m_order->addItem(description.keyField().empty()
                         ? tr("Order of insertion")
                         : tr("Key order (%1)").arg(fromHost(description.keyField())),
                     QString());
    for (const IndexSpec& index : description.indexes())
        m_order->addItem(QStringLiteral("%1 (%2)").arg(fromHost(index.name), fromHost(index.field)),
                         fromHost(index.name));
}

// ---- Adding and deleting -----------------------------------------------------------------

std::string TableWindow::nextKey() const {
    try {
        TCursor tc(m_data);
        tc.open(table);
        const std::int64_t count = tc.nRecords();
        if (count == 0)
            return {};
        const auto last = tc.readRecords(count, 1);
        const Table& description = m_model->description();
        const auto key =
            std::find_if(description.fields().begin(), description.fields().end(),
                         [&](const FieldSpec& field) { return field.name == description.keyField(); });
        if (last.empty() || key == description.fields().end())
            return {};
        std::string text = String(last.front()[static_cast<std::size_t>(key - description.fields().begin())]);
        if (text.empty() ||
            !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return {};
        // Counted up in place, as on paper: "00010" becomes "00011", "99" becomes "100".
        for (auto digit = text.rbegin();; ++digit) {
            if (digit == text.rend()) {
                text.insert(text.begin(), '1');
                break;
            }
            if (*digit != '9') {
                ++*digit;
                break;
            }
            *digit = '0';
        }
        return text;
    } catch (const HostError&) {
        return {}; // only a suggestion
    }
}

void TableWindow::addRecord() {
    const Table& description = m_model->description();
    if (description.fields().empty())
        return;
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("addRecord"));
    dialog.setWindowTitle(tr("Add a record to %1").arg(QLatin1String(table)));
    auto* form = new QFormLayout;
    std::vector<QLineEdit*> edits;
    for (int i = 0; i < m_model->columnCount(); ++i) {
        auto* edit = new QLineEdit(&dialog);
        edit->setToolTip(m_model->headerData(i, Qt::Horizontal, Qt::ToolTipRole).toString());
        form->addRow(m_model->headerData(i, Qt::Horizontal).toString() + QLatin1Char(':'), edit);
        if (description.fields()[static_cast<std::size_t>(i)].name == description.keyField())
            edit->setText(fromHost(nextKey()));
        edits.push_back(edit);
    }
    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(tr("Add"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addLayout(form);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    int row = -1;
    connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        std::vector<std::string> texts;
        for (QLineEdit* edit : edits)
            texts.push_back(edit->text().toStdString());
        const QString error = m_model->addRecord(texts, &row);
        // Refused: the values stay in the dialog, to be corrected or given up.
        if (!error.isEmpty())
            showError(error, &dialog);
        else
            dialog.accept();
    });
    if (dialog.exec() != QDialog::Accepted || row < 0)
        return;
    const QModelIndex at = m_model->index(row, 0);
    m_view->setCurrentIndex(at);
    m_view->scrollTo(at);
}

void TableWindow::deleteSelected() {
    std::vector<int> rows;
    for (const QItemSelectionRange& range : m_view->selectionModel()->selection())
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows.push_back(row);
    if (rows.empty() && m_view->currentIndex().isValid())
        rows.push_back(m_view->currentIndex().row());
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    if (rows.empty())
        return;

    const Table& description = m_model->description();
    QString what = recordsText(static_cast<std::int64_t>(rows.size()));
    if (rows.size() == 1) {
        const QStringList record = m_model->record(rows.front());
        for (qsizetype i = 0; i < record.size(); ++i)
            if (description.fields()[static_cast<std::size_t>(i)].name == description.keyField())
                what = tr("the record %1").arg(record[i]);
    }
    QMessageBox ask(QMessageBox::Question, tr("Delete record"),
                    tr("Delete %1 from %2?").arg(what, QLatin1String(table)), QMessageBox::NoButton, this);
    QPushButton* yes = ask.addButton(tr("Delete"), QMessageBox::DestructiveRole);
    ask.addButton(QMessageBox::Cancel);
    ask.setDefaultButton(QMessageBox::Cancel);
    ask.exec();
    if (ask.clickedButton() != yes)
        return;
    const QString error = m_model->removeRecords(rows);
    if (!error.isEmpty())
        showError(error, this);
}

// ---- Errors and the count ----------------------------------------------------------------

void TableWindow::showError(const QString& error, QWidget* over) {
    // As the form shows a host error: a box titled "Error" with the critical icon.
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"), error, QMessageBox::Ok, over);
    box.exec();
}

void TableWindow::showCount() {
    m_count->setText(recordsText(m_model->recordCount()));
    m_delete->setEnabled(m_model->recordCount() > 0);
}

} // namespace ddl
