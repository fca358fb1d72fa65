// The records of a table as a Qt model. Sections: opening; reading; the model; editing.

#include "ui/datatools/RecordModel.h"

#include "host/data/Cursor.h"
#include "host/data/DataServices.h"
#include "host/text/HostError.h"
#include "host/text/Text.h"

#include <QMetaObject>
#include <QRegularExpression>

#include <functional>

#include <algorithm>
#include <climits>
#include <list>
#include <unordered_map>

namespace ddl {

namespace {

// A refusal in words the user of the table window reads: the operation of the host that failed
// left out, and the table (the window's own) too; a key another record has said as such.
QString forUser(const HostError& error, const std::string& table) {
    QString reason = QString::fromStdString(error.reason());
    const QString own = QString::fromStdString(table) + QStringLiteral(": ");
    if (reason.startsWith(own))
        reason.remove(0, own.size());
    static const QRegularExpression taken(
        QStringLiteral("^a record with the key (\"(?:[^\"]|\"\")*\") is stored already and was kept; "
                       "none of this edit's (changes|records) were stored$"));
    if (const QRegularExpressionMatch match = taken.match(reason); match.hasMatch())
        return RecordModel::tr("%1 is already a key: another record has it. Nothing was stored.")
            .arg(match.captured(1));
    static const QRegularExpression nothingStored(
        QStringLiteral("; none of this edit's (changes|records) were stored$"));
    reason.replace(nothingStored, QStringLiteral(". Nothing was stored."));
    if (!reason.isEmpty())
        reason[0] = reason[0].toUpper();
    return reason;
}

// What a type code holds, for the header's tool tip.
QString typeText(const std::string& code) {
    if (code == "$")
        return RecordModel::tr("money, exact to the cent");
    if (code == "N" || code == "n")
        return RecordModel::tr("a number");
    if (code == "S" || code == "s")
        return RecordModel::tr("a whole number from -32768 to 32767 (SmallInt)");
    if (code == "I" || code == "i")
        return RecordModel::tr("a whole number of 32 bits (LongInt)");
    return RecordModel::tr("text of at most %1 characters").arg(QString::fromStdString(code.substr(1)));
}

QString fromHost(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The row of the record with this key in the cursor's order, counted by the host; -1 when it
// cannot be had (it serves only for the view to follow the record).
int rowOfKey(TCursor* cursor, const std::string& keyField, const Value& key) {
    if (!cursor || keyField.empty())
        return -1;
    try {
        if (cursor->locate(keyField, key))
            return static_cast<int>(std::min<std::int64_t>(cursor->RecNo() - 1, INT_MAX));
    } catch (const HostError&) {
    }
    return -1;
}

} // namespace

struct RecordModel::Pages {
    static constexpr int rows = 128;
    static constexpr std::size_t kept = 64;
    using Page = std::vector<std::vector<Value>>;

    std::unordered_map<std::int64_t, Page> pages;
    std::list<std::int64_t> recent; // page numbers, the most recently used first

    void clear() {
        pages.clear();
        recent.clear();
    }
    // The page holding `row`, read through `cursor` when it is not kept. A failed read is a
    // HostError.
    const Page& holding(int row, TCursor& cursor) {
        const std::int64_t number = row / rows;
        if (const auto found = pages.find(number); found != pages.end()) {
            if (recent.front() != number) {
                recent.remove(number);
                recent.push_front(number);
            }
            return found->second;
        }
        Page read = cursor.readRecords(number * rows + 1, rows);
        if (pages.size() >= kept) {
            pages.erase(recent.back());
            recent.pop_back();
        }
        recent.push_front(number);
        return pages[number] = std::move(read);
    }
};

// ---- Opening -----------------------------------------------------------------------------

RecordModel::RecordModel(DataServices& data, QObject* parent)
    : QAbstractTableModel(parent), m_data(data), m_pages(std::make_unique<Pages>()) {}

RecordModel::~RecordModel() = default;

void RecordModel::open(const std::string& table, const std::string& index) {
    beginResetModel();
    m_table = table;
    m_index = index;
    m_pages->clear();
    m_failed = false;
    m_count = 0;
    m_cursor.reset();
    m_version = {};
    try {
        m_version = m_data.tableVersion(table);
        m_description = m_data.describeTable(table);
        const auto& fields = m_description.fields();
        m_keyColumn = 0;
        m_numeric.clear();
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (fields[i].name == m_description.keyField())
                m_keyColumn = i;
            m_numeric.push_back(fields[i].type.empty() ||
                                (fields[i].type[0] != 'A' && fields[i].type[0] != 'a'));
        }
        auto cursor = std::make_unique<TCursor>(m_data);
        cursor->open(table);
        if (!index.empty())
            cursor->switchIndex(index);
        m_count = cursor->nRecords();
        m_cursor = std::move(cursor);
    } catch (const HostError& error) {
        m_description = Table();
        m_numeric.clear();
        m_count = 0;
        m_failed = true;
        fail(forUser(error, m_table));
    }
    endResetModel();
}

void RecordModel::fail(const QString& error) const {
    // Told after the view's own work is done: a box in the middle of a paint, or of the editor
    // handing over its text, would run the event loop inside it.
    auto* self = const_cast<RecordModel*>(this);
    QMetaObject::invokeMethod(
        self, [self, error] { emit self->refused(error); }, Qt::QueuedConnection);
}

// ---- Reading -----------------------------------------------------------------------------

namespace {

// The values of a row, read into `pages`; nullptr past the end or after a failed read, which
// `failed` then tells (once: nothing more is read until the table is opened again).
const std::vector<Value>* valuesAt(int row, TCursor* cursor, auto& pages, bool& failed,
                                   const std::function<void(const QString&)>& fail) {
    if (row < 0 || failed || !cursor)
        return nullptr;
    try {
        const auto& page = pages.holding(row, *cursor);
        const auto at = static_cast<std::size_t>(row % pages.rows);
        return at < page.size() ? &page[at] : nullptr;
    } catch (const HostError& error) {
        failed = true;
        fail(QString::fromUtf8(error.what()));
        return nullptr;
    }
}

} // namespace

QStringList RecordModel::record(int row) const {
    QStringList texts;
    if (const auto* values =
            valuesAt(row, m_cursor.get(), *m_pages, m_failed, [this](const QString& e) { fail(e); }))
        for (const Value& value : *values)
            texts.push_back(fromHost(String(value)));
    return texts;
}

bool RecordModel::stale() const {
    try {
        return m_data.tableVersion(m_table) != m_version;
    } catch (const HostError&) {
        return !m_failed;
    }
}

void RecordModel::rememberVersion() {
    try {
        m_version = m_data.tableVersion(m_table);
    } catch (const HostError&) {
        m_version = {}; // read again at the next look
    }
}

void RecordModel::forget() {
    m_pages->clear();
    rememberVersion();
    try {
        if (m_cursor)
            m_count = m_cursor->nRecords();
    } catch (const HostError& error) {
        m_failed = true;
        fail(forUser(error, m_table));
    }
}

// ---- The model ---------------------------------------------------------------------------

int RecordModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(std::min<std::int64_t>(m_count, INT_MAX));
}

int RecordModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_description.fields().size());
}

QVariant RecordModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    const auto column = static_cast<std::size_t>(index.column());
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignVCenter |
                                   (m_numeric.at(column) ? Qt::AlignRight : Qt::AlignLeft));
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    const auto* values = valuesAt(index.row(), m_cursor.get(), *m_pages, m_failed,
                                  [this](const QString& error) { fail(error); });
    return values ? fromHost(String((*values)[column])) : QVariant();
}

QVariant RecordModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Vertical) {
        // The record number, from 1, in the model's order.
        if (role == Qt::DisplayRole)
            return QString::number(static_cast<qint64>(section) + 1);
        return {};
    }
    if (section < 0 || static_cast<std::size_t>(section) >= m_description.fields().size())
        return {};
    const FieldSpec& field = m_description.fields()[static_cast<std::size_t>(section)];
    if (role == Qt::DisplayRole)
        return QStringLiteral("%1 (%2)").arg(fromHost(field.name), fromHost(field.type));
    if (role == Qt::ToolTipRole) {
        QString tip = fromHost(field.name) + QStringLiteral(": ") + typeText(field.type);
        if (field.name == m_description.keyField())
            tip += tr("; the key: no two records share one, compared without regard to case");
        return tip;
    }
    return {};
}

Qt::ItemFlags RecordModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (!m_failed && !m_description.keyField().empty())
        flags |= Qt::ItemIsEditable;
    return flags;
}

// ---- Editing -----------------------------------------------------------------------------
// Each change is an edit of its own on a cursor in key order that finds the record again by its
// key: the model's pages may be older than the table.

bool RecordModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid() || m_description.keyField().empty())
        return false;
    const auto column = static_cast<std::size_t>(index.column());
    const auto failed = [this](const QString& error) { fail(error); };
    const std::vector<Value>* found = valuesAt(index.row(), m_cursor.get(), *m_pages, m_failed, failed);
    if (!found)
        return false;
    const std::vector<Value> stored = *found;
    const std::string text = value.toString().toStdString();
    if (String(stored[column]) == text)
        return false;
    const FieldSpec& field = m_description.fields()[column];
    try {
        TCursor tc(m_data);
        tc.open(m_table);
        if (!tc.locate(m_description.keyField(), stored[m_keyColumn]))
            throw HostError("locate", m_table + ": the record " + inQuotes(String(stored[m_keyColumn])) +
                                          " is no longer stored (another program deleted it)");
        tc.edit();
        tc[field.name] = text.empty() ? Value() : Value(text);
        tc.endEdit();
    } catch (const HostError& error) {
        fail(forUser(error, m_table));
        // The view shows what is stored again, which may be newer than the page it read.
        forget();
        emit dataChanged(this->index(index.row(), 0), this->index(index.row(), columnCount() - 1));
        return false;
    }
    const Value key = column == m_keyColumn ? Value(text) : stored[m_keyColumn];
    forget();
    // The record may have moved in the order: every row may show another record now.
    emit dataChanged(this->index(0, 0), this->index(rowCount() - 1, columnCount() - 1));
    if (const int row = rowOfKey(m_cursor.get(), m_description.keyField(), key); row >= 0)
        emit recordMoved(row);
    return true;
}

QString RecordModel::addRecord(const std::vector<std::string>& texts, int* row) {
    const auto& fields = m_description.fields();
    if (m_description.keyField().empty() || texts.size() != fields.size())
        return tr("%1 cannot take a record here").arg(fromHost(m_table));
    try {
        TCursor tc(m_data);
        tc.open(m_table);
        tc.edit();
        tc.insertRecord();
        for (std::size_t i = 0; i < fields.size(); ++i)
            if (!texts[i].empty())
                tc[fields[i].name] = texts[i];
        tc.endEdit();
    } catch (const HostError& error) {
        return forUser(error, m_table);
    }
    const std::int64_t before = m_count;
    const int at = rowOfKey(m_cursor.get(), m_description.keyField(), texts[m_keyColumn]);
    std::int64_t now = before;
    try {
        now = m_cursor->nRecords();
    } catch (const HostError&) {
        // Read again below, as the model is reset.
    }
    if (at >= 0 && now == before + 1) {
        beginInsertRows(QModelIndex(), at, at);
        m_pages->clear();
        m_count = now;
        rememberVersion();
        endInsertRows();
    } else {
        // Another program changed the table too: everything is read again.
        beginResetModel();
        forget();
        endResetModel();
    }
    if (row)
        *row = at;
    return {};
}

QString RecordModel::removeRecords(std::vector<int> rows) {
    if (m_description.keyField().empty())
        return tr("%1 has no key to find its records by").arg(fromHost(m_table));
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    std::vector<Value> keys;
    const auto failed = [this](const QString& error) { fail(error); };
    for (const int row : rows)
        if (const auto* stored = valuesAt(row, m_cursor.get(), *m_pages, m_failed, failed))
            keys.push_back((*stored)[m_keyColumn]);
    if (keys.empty())
        return {};
    try {
        TCursor tc(m_data);
        tc.open(m_table);
        tc.edit();
        for (const Value& key : keys) {
            if (!tc.locate(m_description.keyField(), key))
                throw HostError("deleteRecord", m_table + ": the record " + inQuotes(String(key)) +
                                                    " is no longer stored (another program deleted it); "
                                                    "none of the records were deleted");
            tc.deleteRecord();
        }
        tc.endEdit();
        // A cursor dropped in the middle of its edit rolls it back: nothing is deleted then.
    } catch (const HostError& error) {
        return forUser(error, m_table);
    }
    const std::int64_t expected = m_count - static_cast<std::int64_t>(keys.size());
    const bool oneRun =
        keys.size() == rows.size() && rows.back() - rows.front() + 1 == static_cast<int>(rows.size());
    std::int64_t now = -1;
    try {
        now = m_cursor->nRecords();
    } catch (const HostError&) {
        // Read again below, as the model is reset.
    }
    if (oneRun && now == expected) {
        beginRemoveRows(QModelIndex(), rows.front(), rows.back());
        m_pages->clear();
        m_count = now;
        rememberVersion();
        endRemoveRows();
    } else {
        beginResetModel();
        forget();
        endResetModel();
    }
    return {};
}

} // namespace ddl
