#include "ui/panes/EventLogModel.h"

#include "host/form/Form.h"
#include "ui/panes/ExampleHelp.h"
#include "ui/panes/Pacing.h"

#include <algorithm>

// Sections: texts; the nodes; refreshing; the model.

namespace ddl {

namespace {

// ---- Texts -----------------------------------------------------------------------------

QString fromView(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString quoted(std::string_view text) {
    return QLatin1Char('"') + fromView(text) + QLatin1Char('"');
}

QString counted(std::int64_t count, const char* one, const char* many) {
    return QString::number(count) + QLatin1Char(' ') + QLatin1String(count == 1 ? one : many);
}

// "press #BUTTON5", "type useDropDownField10 "x"", "pick loadDropDownList2 3".
// An inspector's edit: "inspector: useDropDownList9.list.selection = 7".
QString actionText(const LogEntry& action) {
    if (action.name == "inspector")
        return QLatin1String("inspector: ") + fromView(action.object) + QLatin1Char('.') + fromView(action.text);
    QString text = fromView(action.name);
    if (!action.object.empty())
        text += QLatin1Char(' ') + fromView(action.object);
    if (!action.text.empty())
        text += QLatin1Char(' ') + quoted(action.text);
    if (action.number)
        text += QLatin1Char(' ') + QString::number(*action.number);
    return text;
}

// ": 10 rows read, 10 items, 0.4 ms".
QString totalsText(const ActionTotals& totals) {
    const double ms = static_cast<double>(totals.elapsed.count()) / 1e6;
    QString text = QLatin1String(": ") + counted(totals.rowsRead, "row read", "rows read") +
                   QLatin1String(", ") + counted(totals.itemsWritten, "item", "items") + QLatin1String(", ") +
                   QString::number(ms, 'f', ms < 100 ? 1 : 0) + QLatin1String(" ms");
    if (totals.notKept > 0)
        text +=
            QLatin1String(" (") + counted(totals.notKept, "entry", "entries") + QLatin1String(" not kept)");
    return text;
}

QString defaultText(const LogEntry& entry) {
    const QString event = fromView(entry.text);
    if (entry.name == "doDefault")
        return QLatin1String("default of ") + event + QLatin1String(": at doDefault");
    if (entry.name == "disabled")
        return QLatin1String("default of ") + event + QLatin1String(": disabled");
    return QLatin1String("default of ") + event + QLatin1String(": after the method");
}

QString entryText(const LogEntry& entry) {
    switch (entry.kind) {
    case EntryKind::Action:
        return actionText(entry);
    case EntryKind::Event: {
        QString text = fromView(entry.name);
        if (!entry.text.empty())
            text += QLatin1Char(' ') + quoted(entry.text);
        return text + QLatin1String(" of ") + fromView(entry.object) +
               QLatin1String(entry.methodRan ? ": method ran" : ": no method");
    }
    case EntryKind::Operation:
        return describeOperation(entry);
    case EntryKind::Default:
        return defaultText(entry);
    case EntryKind::Refused:
        return QLatin1String("refused: ") + fromView(entry.object) + QLatin1String(" keeps focus");
    case EntryKind::Box:
        return QLatin1String("box ") + quoted(entry.text) + QLatin1String(": ") + fromView(entry.detail);
    case EntryKind::Posted:
        return QLatin1String("posted ") + fromView(entry.text) + QLatin1String(" carried out on ") +
               fromView(entry.object);
    case EntryKind::Created:
        return QLatin1String("created ") + fromView(entry.object);
    case EntryKind::Deleted:
        return QLatin1String("deleted ") + fromView(entry.object);
    case EntryKind::End:
        break;
    }
    return QString();
}

} // namespace

// ---- The nodes -------------------------------------------------------------------------

EventLogModel::EventLogModel(Form& form, QObject* parent) : QAbstractItemModel(parent), m_form(form) {}

EventLogModel::Node* EventLogModel::node(std::uint64_t sequence) {
    if (sequence < m_base || sequence - m_base >= m_nodes.size())
        return nullptr;
    return &m_nodes[static_cast<std::size_t>(sequence - m_base)];
}

const EventLogModel::Node* EventLogModel::node(std::uint64_t sequence) const {
    return const_cast<EventLogModel*>(this)->node(sequence);
}

int EventLogModel::rowOf(std::uint64_t sequence) const {
    const Node* found = node(sequence);
    if (!found)
        return -1;
    return found->parent == LogEntry::none ? found->row - m_topRemoved : found->row;
}

std::uint64_t EventLogModel::topOf(std::uint64_t sequence) const {
    for (const Node* at = node(sequence); at && at->parent != LogEntry::none; at = node(sequence))
        sequence = at->parent;
    return sequence;
}

int EventLogModel::exampleNamed(std::string_view object) {
    if (object.empty())
        return 0;
    // A method's operations mostly name the object the one before named.
    if (object == m_lastName)
        return m_lastExample;
    m_lastName.assign(object);
    m_lastExample = lookUpExample(object);
    return m_lastExample;
}

int EventLogModel::lookUpExample(std::string_view object) {
    std::string name(object);
    if (const auto known = m_exampleOfName.find(name); known != m_exampleOfName.end())
        return known->second;
    const UIObject* found = m_form.find(name);
    const int example = found ? exampleOf(*found) : 0;
    m_exampleOfName.emplace(std::move(name), example);
    return example;
}

// ---- Refreshing ------------------------------------------------------------------------

void EventLogModel::reset() {
    beginResetModel();
    m_nodes.clear();
    m_top.clear();
    m_topRemoved = 0;
    m_base = m_form.actionLog().firstSequence();
    endResetModel();
}

void EventLogModel::dropTo(std::uint64_t first) {
    // The log drops whole actions, oldest first: the rows that go are top rows at the front.
    int gone = 0;
    while (gone < static_cast<int>(m_top.size()) && m_top[static_cast<std::size_t>(gone)] < first)
        ++gone;
    if (gone > 0) {
        beginRemoveRows(QModelIndex(), 0, gone - 1);
        m_top.erase(m_top.begin(), m_top.begin() + gone);
        m_topRemoved += gone;
        while (m_base < first && !m_nodes.empty()) {
            m_nodes.pop_front();
            ++m_base;
        }
        endRemoveRows();
    }
    // What is left must begin with a top row; anything else is rebuilt from the log.
    if (m_top.empty() ? !m_nodes.empty() || m_base < first : m_top.front() != first)
        reset();
}

void EventLogModel::refresh() {
    const ActionLog& log = m_form.actionLog();
    const std::uint64_t first = log.firstSequence();
    const std::uint64_t next = log.nextSequence();
    if (m_nodes.empty()) {
        m_base = std::max(m_base, first);
    } else {
        const std::uint64_t known = m_base + m_nodes.size();
        if (first > known || next < known)
            reset();
        else if (first > m_base)
            dropTo(first);
    }
    if (m_nodes.empty())
        m_base = std::max(m_base, first);

    // New entries are built beneath their parents at once when the parent is new too; those that
    // go beneath a row the views know already are inserted in one batch per such row.
    const std::uint64_t announced = m_base + m_nodes.size();
    struct Batch {
        std::uint64_t parent;
        std::vector<std::uint64_t> children;
    };
    std::vector<Batch> batches;
    std::vector<std::uint64_t> changed;
    const auto batchFor = [&](std::uint64_t parent) -> Batch& {
        for (Batch& batch : batches)
            if (batch.parent == parent)
                return batch;
        return batches.emplace_back(Batch{parent, {}});
    };
    for (std::uint64_t sequence = announced; sequence < next; ++sequence) {
        const std::optional<LogEntry> entry = log.find(sequence);
        if (!entry)
            break;
        Node& added = m_nodes.emplace_back();
        added.parent =
            entry->parent != LogEntry::none && node(entry->parent) ? entry->parent : LogEntry::none;
        const std::uint64_t top = added.parent == LogEntry::none ? sequence : topOf(added.parent);
        // An action involves the examples whose objects it went to, whose methods ran and whose
        // objects those methods worked on; not one whose field focus merely left on the way.
        const bool names = entry->kind == EntryKind::Action || entry->kind == EntryKind::Operation ||
                           (entry->kind == EntryKind::Event && entry->methodRan);
        if (const int example = names ? exampleNamed(entry->object) : 0; example > 0) {
            node(top)->examples = static_cast<std::uint16_t>(node(top)->examples | (1u << example));
            if (top < announced)
                changed.push_back(top);
        }
        if (entry->kind == EntryKind::End) {
            if (Node* action = node(added.parent)) {
                action->end = sequence;
                if (added.parent < announced)
                    changed.push_back(added.parent);
            }
            continue;
        }
        added.shown = true;
        if (added.parent == LogEntry::none || added.parent < announced) {
            batchFor(added.parent).children.push_back(sequence);
        } else {
            Node& parent = *node(added.parent);
            added.row = static_cast<int>(parent.children.size());
            parent.children.push_back(sequence);
        }
    }
    for (const Batch& batch : batches) {
        const auto count = static_cast<int>(batch.children.size());
        if (batch.parent == LogEntry::none) {
            const auto from = static_cast<int>(m_top.size());
            beginInsertRows(QModelIndex(), from, from + count - 1);
            for (std::uint64_t child : batch.children) {
                node(child)->row = m_topRemoved + static_cast<int>(m_top.size());
                m_top.push_back(child);
            }
        } else {
            Node& parent = *node(batch.parent);
            const auto from = static_cast<int>(parent.children.size());
            beginInsertRows(createIndex(rowOf(batch.parent), 0, quintptr(batch.parent)), from,
                            from + count - 1);
            for (std::uint64_t child : batch.children) {
                node(child)->row = static_cast<int>(parent.children.size());
                parent.children.push_back(child);
            }
        }
        endInsertRows();
    }
    std::sort(changed.begin(), changed.end());
    changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
    for (std::uint64_t sequence : changed) {
        const int row = rowOf(sequence);
        if (row >= 0)
            emit dataChanged(createIndex(row, What, quintptr(sequence)),
                             createIndex(row, Where, quintptr(sequence)));
    }
}

// ---- The model -------------------------------------------------------------------------

std::uint64_t EventLogModel::sequenceAt(const QModelIndex& index) const {
    return index.isValid() && index.model() == this ? static_cast<std::uint64_t>(index.internalId())
                                                    : LogEntry::none;
}

QModelIndex EventLogModel::indexOf(std::uint64_t sequence) const {
    const Node* found = node(sequence);
    if (!found || !found->shown)
        return {};
    return createIndex(rowOf(sequence), What, quintptr(sequence));
}

bool EventLogModel::involves(int row, int example) const {
    if (row < 0 || row >= static_cast<int>(m_top.size()) || example < 1 || example > 15)
        return false;
    return (node(m_top[static_cast<std::size_t>(row)])->examples & (1u << example)) != 0;
}

std::pair<std::uint64_t, std::uint64_t> EventLogModel::actionRange(int row) const {
    const std::uint64_t from = m_top[static_cast<std::size_t>(row)];
    const std::uint64_t to = static_cast<std::size_t>(row) + 1 < m_top.size()
                                 ? m_top[static_cast<std::size_t>(row) + 1] - 1
                                 : m_base + m_nodes.size() - 1;
    return {from, to};
}

QModelIndex EventLogModel::index(int row, int column, const QModelIndex& parent) const {
    if (row < 0 || column < 0 || column >= Columns)
        return {};
    if (!parent.isValid()) {
        if (row >= static_cast<int>(m_top.size()))
            return {};
        return createIndex(row, column, quintptr(m_top[static_cast<std::size_t>(row)]));
    }
    const Node* above = node(sequenceAt(parent));
    if (!above || row >= static_cast<int>(above->children.size()))
        return {};
    return createIndex(row, column, quintptr(above->children[static_cast<std::size_t>(row)]));
}

QModelIndex EventLogModel::parent(const QModelIndex& index) const {
    const Node* found = node(sequenceAt(index));
    if (!found || found->parent == LogEntry::none)
        return {};
    return createIndex(rowOf(found->parent), What, quintptr(found->parent));
}

int EventLogModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid())
        return static_cast<int>(m_top.size());
    if (parent.column() != What)
        return 0;
    const Node* found = node(sequenceAt(parent));
    return found ? static_cast<int>(found->children.size()) : 0;
}

int EventLogModel::columnCount(const QModelIndex&) const {
    return Columns;
}

QVariant EventLogModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    const std::uint64_t sequence = sequenceAt(index);
    const Node* found = node(sequence);
    const std::optional<LogEntry> entry = m_form.actionLog().find(sequence);
    if (!found || !entry)
        return {};
    if (index.column() == Where) {
        if (entry->kind != EntryKind::Operation || !entry->source.file)
            return {};
        QString file = QString::fromUtf8(entry->source.file);
        if (role == Qt::DisplayRole)
            file = file.mid(file.lastIndexOf(QLatin1Char('/')) + 1);
        return file + QLatin1Char(':') + QString::number(entry->source.line);
    }
    QString text = entryText(*entry);
    if (entry->kind == EntryKind::Action) {
        if (const std::optional<LogEntry> end = m_form.actionLog().find(found->end))
            text += totalsText(end->totals);
        else
            text += QStringLiteral(" \u2026"); // under way
    }
    return text;
}

QVariant EventLogModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return section == What ? tr("What happened") : tr("Where");
}

} // namespace ddl
