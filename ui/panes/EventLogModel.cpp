/*
 * Presents the form's action log as a tree for Qt's item views: an entry without a parent is a top
 * row, and what it caused stands beneath it. A node is held for each entry read, in log order, so
 * a sequence number finds its node by subtracting m_base, and the same number travels in the model
 * indexes. refresh() brings the nodes level with the log, dropping old actions at the front and
 * adding new entries at the end, and tells the views. Texts are not stored but composed from the
 * log when asked for. Narrowing removes no rows here; it marks nodes, and keeps() answers from the
 * marks.
 */
#include "ui/panes/EventLogModel.h"

#include "host/data/DataActivity.h"
#include "host/form/Form.h"
#include "ui/panes/ExampleHelp.h"
#include "ui/panes/Pacing.h"
#include "ui/panes/Wording.h"

#include <algorithm>
#include <array>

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

// The singular is for exactly 1: "1 item", but "0 items" and "1,000 items".
QString counted(std::int64_t count, const char* one, const char* many) {
    return groupedNumber(count) + QLatin1Char(' ') + QLatin1String(count == 1 ? one : many);
}

// What the user sees of the object an entry names ("Load from table button"), or its name
// when the form has no such object now.
QString shownObject(const Form& form, std::string_view name) {
    if (const UIObject* object = name.empty() ? nullptr : form.find(std::string(name)))
        return shownName(*object);
    return fromView(name);
}

// "press Load from table button", "type Example 10 field "x"", "pick Example 2 list 3".
// An inspector's edit names the property as it is set: "inspector: useDropDownList9.list.selection = 7".
QString actionText(const Form& form, const LogEntry& action) {
    if (action.name == "inspector")
        return QLatin1String("inspector: ") + fromView(action.object) + QLatin1Char('.') + fromView(action.text);
    QString text = fromView(action.name);
    if (!action.object.empty())
        text += QLatin1Char(' ') + shownObject(form, action.object);
    if (!action.text.empty())
        text += QLatin1Char(' ') + quoted(action.text);
    // This asks whether a number was logged, not what it is, so a logged 0 is still written.
    if (action.number)
        text += QLatin1Char(' ') + QString::number(*action.number);
    return text;
}

// ": 10 rows read, 10 items, 300 µs"; a count that is nought is left out (a key reads no rows).
QString totalsText(const ActionTotals& totals) {
    QString text = QLatin1String(": ");
    if (totals.rowsRead != 0)
        text += counted(totals.rowsRead, "row read", "rows read") + QLatin1String(", ");
    if (totals.itemsWritten != 0)
        text += counted(totals.itemsWritten, "item", "items") + QLatin1String(", ");
    // The time is written even when both counts are nought, so the colon is always followed by
    // something, as in ": 300 µs".
    text += durationText(totals.elapsed);
    if (totals.notKept > 0)
        text +=
            QLatin1String(" (") + counted(totals.notKept, "entry", "entries") + QLatin1String(" not kept)");
    return text;
}

// Here entry.text holds the event and entry.name how its default came to run or not; a name other
// than the two tested reads as the ordinary case, after the method.
QString defaultText(const LogEntry& entry) {
    const QString event = fromView(entry.text);
    if (entry.name == "doDefault")
        return QLatin1String("default of ") + event + QLatin1String(": at doDefault");
    if (entry.name == "disabled")
        return QLatin1String("default of ") + event + QLatin1String(": disabled");
    return QLatin1String("default of ") + event + QLatin1String(": after the method");
}

// The design's name of what the row names by what the user sees, or the line of the method's
// source an operation was called from ("LoadingExamples.cpp:58"; the whole path for a tool tip).
QString whereText(const LogEntry& entry, int role) {
    if (entry.kind == EntryKind::Action || entry.kind == EntryKind::Event || entry.kind == EntryKind::Refused)
        return fromView(entry.object);
    // An operation logged without a source file leaves the cell empty, as do the kinds of entry
    // not handled here.
    if (entry.kind != EntryKind::Operation || !entry.source.file)
        return {};
    QString file = QString::fromUtf8(entry.source.file);
    // Without a slash lastIndexOf gives -1, so mid(0) keeps the whole text; with "a/b/X.cpp" it
    // gives 3, and mid(4) leaves "X.cpp".
    if (role == Qt::DisplayRole)
        file = file.mid(file.lastIndexOf(QLatin1Char('/')) + 1);
    return file + QLatin1Char(':') + QString::number(entry.source.line);
}

// The data services' operations that read a table, by the names the account gives them.
bool readsData(std::string_view operation) {
    // Built once, at the first call. narrow() counts an operation listed here as a data read and
    // any other as a plain operation, so a new reading operation has to be added here to be
    // narrowed with the reads.
    static const std::array reads{
        dataOperationName(DataOperation::Open),        dataOperationName(DataOperation::Attach),
        dataOperationName(DataOperation::SwitchIndex), dataOperationName(DataOperation::SetFilter),
        dataOperationName(DataOperation::Scan),        dataOperationName(DataOperation::ScanStep),
        dataOperationName(DataOperation::Locate),      dataOperationName(DataOperation::NRecords),
        dataOperationName(DataOperation::ReadRecords)};
    return std::find(reads.begin(), reads.end(), operation) != reads.end();
}

QString entryText(const Form& form, const LogEntry& entry) {
    switch (entry.kind) {
    case EntryKind::Action:
        return actionText(form, entry);
    case EntryKind::Event: {
        QString text = fromView(entry.name);
        if (!entry.text.empty())
            text += QLatin1Char(' ') + quoted(entry.text);
        return text + QLatin1String(" of ") + shownObject(form, entry.object) +
               QLatin1String(entry.methodRan ? ": method ran" : ": no method");
    }
    case EntryKind::Operation:
        return describeOperation(entry);
    case EntryKind::Default:
        return defaultText(entry);
    case EntryKind::Refused:
        return QLatin1String("refused: ") + shownObject(form, entry.object) + QLatin1String(" keeps focus");
    case EntryKind::Box:
        return QLatin1String("box ") + quoted(entry.text) + QLatin1String(": ") + fromView(entry.detail);
    case EntryKind::Posted:
        return QLatin1String("posted ") + fromView(entry.text) + QLatin1String(" carried out on ") +
               fromView(entry.object);
    case EntryKind::Created:
        return QLatin1String("created ") + fromView(entry.object);
    case EntryKind::Deleted:
        return QLatin1String("deleted ") + fromView(entry.object);
    // An End entry has no row of its own; its totals are read as part of the action's text in
    // whatText().
    case EntryKind::End:
        break;
    }
    return QString();
}

} // namespace

// ---- The nodes -------------------------------------------------------------------------

EventLogModel::EventLogModel(Form& form, QObject* parent) : QAbstractItemModel(parent), m_form(form) {}

EventLogModel::Node* EventLogModel::node(std::uint64_t sequence) {
    // The lower bound is tested first, as the unsigned subtraction would wrap below m_base. With
    // m_base 40 and three nodes, 41 gives m_nodes[1], while 39 (dropped) and 43 (not read yet)
    // give null.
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
    // A top row's stored number counts from the last reset and includes the rows dropped since, so
    // that dropping from the front renumbers nothing: stored 7 with 5 removed is row 2 now. Rows
    // beneath a parent go only together with it, so theirs hold as stored.
    return found->parent == LogEntry::none ? found->row - m_topRemoved : found->row;
}

std::uint64_t EventLogModel::topOf(std::uint64_t sequence) const {
    // Climbs until a node has no parent; a sequence that is itself a top row, or is not held,
    // comes back unchanged.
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
    // The last name and its answer spare even the map lookup below. An empty name returned
    // earlier, so it is not remembered here.
    m_lastName.assign(object);
    m_lastExample = lookUpExample(object);
    return m_lastExample;
}

int EventLogModel::lookUpExample(std::string_view object) {
    std::string name(object);
    // The first answer for a name stays, also 0 for a name the form did not find, and reset()
    // leaves the map alone. A name looked up while its object existed thus keeps its example after
    // the object is deleted.
    if (const auto known = m_exampleOfName.find(name); known != m_exampleOfName.end())
        return known->second;
    const UIObject* found = m_form.find(name);
    const int example = found ? exampleOf(*found) : 0;
    m_exampleOfName.emplace(std::move(name), example);
    return example;
}

// ---- Refreshing ------------------------------------------------------------------------

void EventLogModel::reset() {
    // Only empties the model and moves its base to the log's first entry; the rows come back when
    // refresh() goes on to read from there. The narrowing stays set, and the entries read again
    // are marked under it.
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
    // With top rows 10, 14 and 20 and `first` 20, two rows go, nodes 10 to 19 are popped and
    // m_base becomes 20. Row 20 was stored as 2 and, with m_topRemoved raised by 2, is now row 0.
    while (gone < static_cast<int>(m_top.size()) && m_top[static_cast<std::size_t>(gone)] < first)
        ++gone;
    if (gone > 0) {
        // Views must hear of the removal before m_top or the nodes change, since they may still
        // ask about the old rows at this call.
        beginRemoveRows(QModelIndex(), 0, gone - 1);
        m_top.erase(m_top.begin(), m_top.begin() + gone);
        m_topRemoved += gone;
        // The nodes beneath the dropped rows go with them, the End nodes too. m_base moves one
        // step with each pop, which keeps sequence minus m_base the right position.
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
    // The order matters: drop what the log dropped, append nodes, mark them for the narrowing, and
    // only then announce rows and changes. Views and filters ask back during the announcements and
    // must find nodes and marks complete.
    const ActionLog& log = m_form.actionLog();
    const std::uint64_t first = log.firstSequence();
    const std::uint64_t next = log.nextSequence();
    if (m_nodes.empty()) {
        // With nothing held, the base may jump over entries the log dropped before they were read;
        // max keeps it from going back.
        m_base = std::max(m_base, first);
    } else {
        // One past the last sequence held. With m_base 10 and five nodes it is 15: a log that
        // begins at 16 leaves a gap and one that ends before 15 has gone back, so both rebuild,
        // while one beginning at 12 or 15 drops from the front.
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
    // Rows to insert beneath one row the views know, in log order; a parent of LogEntry::none
    // stands for the top level. Sequences below `announced` are the ones the views may know
    // already.
    struct Batch {
        std::uint64_t parent;
        std::vector<std::uint64_t> children;
    };
    std::vector<Batch> batches;
    std::vector<std::uint64_t> changed;
    // The reference returned may dangle once another batch is added, so use it at once, as the
    // loop below does.
    const auto batchFor = [&](std::uint64_t parent) -> Batch& {
        for (Batch& batch : batches)
            if (batch.parent == parent)
                return batch;
        return batches.emplace_back(Batch{parent, {}});
    };
    for (std::uint64_t sequence = announced; sequence < next; ++sequence) {
        const std::optional<LogEntry> entry = log.find(sequence);
        // Stopping at the first entry not found keeps the nodes without a gap, on which node()
        // depends; the next refresh starts again from this sequence.
        if (!entry)
            break;
        // An End entry gets a node as well, though it is not shown: skipping it would shift the
        // position of every later node.
        Node& added = m_nodes.emplace_back();
        // An entry whose parent is no longer held becomes a top row instead of pointing at a
        // missing node.
        added.parent =
            entry->parent != LogEntry::none && node(entry->parent) ? entry->parent : LogEntry::none;
        const std::uint64_t top = added.parent == LogEntry::none ? sequence : topOf(added.parent);
        // An action involves the examples whose objects it went to, whose methods ran and whose
        // objects those methods worked on; not one whose field focus merely left on the way.
        const bool names = entry->kind == EntryKind::Action || entry->kind == EntryKind::Operation ||
                           (entry->kind == EntryKind::Event && entry->methodRan);
        if (const int example = names ? exampleNamed(entry->object) : 0; example > 0) {
            // Bit n stands for example n, so example 3 sets the value 8. The mark goes on the top
            // row, where involves() looks for it, however deep the entry lies.
            node(top)->examples = static_cast<std::uint16_t>(node(top)->examples | (1u << example));
            if (top < announced)
                changed.push_back(top);
        }
        if (entry->kind == EntryKind::End) {
            if (Node* action = node(added.parent)) {
                // From here whatText() finds the totals and changedBy() the names. An action the
                // views already show must be told as changed, as its text turns from the ellipsis
                // to the totals.
                action->end = sequence;
                if (added.parent < announced)
                    changed.push_back(added.parent);
            }
            continue;
        }
        added.shown = true;
        if (added.parent == LogEntry::none || added.parent < announced) {
            // Its row number is set at the insertion below, for the views must not see a known
            // parent's children grow outside beginInsertRows and endInsertRows.
            batchFor(added.parent).children.push_back(sequence);
        } else {
            Node& parent = *node(added.parent);
            // The parent is new as well, so its children can be filled in silently; the views meet
            // the whole branch when its topmost new row is inserted.
            added.row = static_cast<int>(parent.children.size());
            parent.children.push_back(sequence);
        }
    }
    // The narrowing is worked out before the views hear of the new rows, and a row the views know
    // that now stays for a new one beneath it is told as changed. An action whose totals came
    // now reads anew, and so may everything beneath it: then all is worked out again.
    bool narrowAgain = false;
    if (m_narrowing.active()) {
        // Runs forward because narrow() reads the parent's marks, and a parent has the lower
        // sequence.
        for (std::uint64_t sequence = announced; sequence < m_base + m_nodes.size(); ++sequence) {
            Node& added = *node(sequence);
            if (!added.shown) {
                narrowAgain = narrowAgain || (!m_narrowing.search.isEmpty() && added.parent < announced);
                continue;
            }
            narrow(added, *log.find(sequence));
        }
        // The decrement inside the condition counts the unsigned number down to `announced` itself
        // without passing below it.
        for (std::uint64_t sequence = m_base + m_nodes.size(); sequence-- > announced;) {
            const Node& added = *node(sequence);
            if (!(added.narrowed & Kept))
                continue;
            for (std::uint64_t up = added.parent; up != LogEntry::none;) {
                Node& above = *node(up);
                // The climb can stop here: above a known kept row the rows are kept already, and a
                // new kept row is climbed from in its own turn.
                if (above.narrowed & Kept)
                    break;
                above.narrowed |= Kept;
                if (up < announced)
                    changed.push_back(up);
                up = above.parent;
            }
        }
    }
    for (const Batch& batch : batches) {
        const auto count = static_cast<int>(batch.children.size());
        if (batch.parent == LogEntry::none) {
            const auto from = static_cast<int>(m_top.size());
            beginInsertRows(QModelIndex(), from, from + count - 1);
            for (std::uint64_t child : batch.children) {
                // The stored number includes the rows dropped so far, as rowOf() expects: with 5
                // removed and 3 present, the new row is stored as 8 and shown as row 3.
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
    // One row may have been noted several times, for its examples, its End and the narrowing; it
    // is announced once. This waits until the insertions are done, so that the row numbers are
    // those the views now hold.
    std::sort(changed.begin(), changed.end());
    changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
    for (std::uint64_t sequence : changed) {
        const int row = rowOf(sequence);
        if (row >= 0)
            emit dataChanged(createIndex(row, What, quintptr(sequence)),
                             createIndex(row, Columns - 1, quintptr(sequence)));
    }
    if (narrowAgain)
        narrowAll();
}

// ---- Narrowing -------------------------------------------------------------------------

void EventLogModel::narrow(Node& found, const LogEntry& entry) const {
    // The marks of the row above must be worked out before this call, since both the kind and the
    // search may be inherited from it.
    const Node* above = node(found.parent);
    bool chosen = false;
    switch (entry.kind) {
    case EntryKind::Action:
        // Under a narrowing by kind an action stays for the entries beneath it alone.
        chosen = m_narrowing.kinds == AllKinds;
        break;
    case EntryKind::Event:
        chosen = (m_narrowing.kinds & Events) != 0;
        break;
    case EntryKind::Default:
        chosen = (m_narrowing.kinds & DefaultHandling) != 0;
        break;
    case EntryKind::Operation:
        // Each operation answers to one of the two flags: a read is not brought in by Operations,
        // nor another operation by DataReads.
        chosen = (m_narrowing.kinds & (readsData(entry.name) ? DataReads : Operations)) != 0;
        break;
    case EntryKind::End:
        break;
    default:
        // A box, a refusal, a posted action, an object created or deleted: what the action or
        // the row it stands beneath came to, shown with it.
        chosen = above && (above->parent == LogEntry::none || (above->narrowed & KindChosen));
        break;
    }
    // An empty search finds everything, and a row found brings in what stands beneath it.
    // Otherwise the displayed What and Where texts are searched, so an action is also found by its
    // totals.
    const bool searched = m_narrowing.search.isEmpty() || (above && (above->narrowed & SearchFound)) ||
                          whatText(found, entry).contains(m_narrowing.search, Qt::CaseInsensitive) ||
                          whereText(entry, Qt::DisplayRole).contains(m_narrowing.search, Qt::CaseInsensitive);
    // Kept needs both marks. A row kept later for the sake of one beneath it gets Kept alone,
    // without the other two, so its remaining children do not inherit a match from it.
    found.narrowed = static_cast<std::uint8_t>((chosen ? KindChosen : 0) | (searched ? SearchFound : 0) |
                                               (chosen && searched ? Kept : 0));
}

void EventLogModel::narrowAll() {
    // Without a narrowing the old marks are left as they are, since keeps() does not look at them
    // then; the signal still goes out so that listeners ask again.
    if (m_narrowing.active()) {
        const ActionLog& log = m_form.actionLog();
        // Parents come before their entries, so that what a row inherits is there; then each
        // row that stays keeps the rows above it.
        for (std::uint64_t sequence = m_base; sequence < m_base + m_nodes.size(); ++sequence) {
            Node& each = *node(sequence);
            // Marks from the previous narrowing must go first, or a row once kept for an entry
            // beneath it would stay kept.
            each.narrowed = 0;
            if (each.shown)
                if (const std::optional<LogEntry> entry = log.find(sequence))
                    narrow(each, *entry);
        }
        // Runs backward so that a mark can rise through several levels: a child hands Kept to its
        // parent before the parent's own turn comes.
        for (std::uint64_t sequence = m_base + m_nodes.size(); sequence-- > m_base;) {
            const Node& each = *node(sequence);
            if (each.narrowed & Kept)
                if (Node* above = node(each.parent))
                    above->narrowed |= Kept;
        }
    }
    emit narrowingChanged();
}

void EventLogModel::setNarrowing(Narrowing narrowing) {
    m_narrowing = std::move(narrowing);
    narrowAll();
}

bool EventLogModel::keeps(const QModelIndex& index) const {
    // New nodes are not marked while no narrowing is active, so the marks may be consulted only
    // after this test.
    if (!m_narrowing.active())
        return true;
    const Node* found = node(sequenceAt(index));
    return found && (found->narrowed & Kept);
}

std::vector<std::string> EventLogModel::changedBy(int row) const {
    std::vector<std::string> names;
    if (row < 0 || row >= static_cast<int>(m_top.size()))
        return names;
    // The names come with the action's End entry, so an action still under way, or one whose End
    // is not in the log, gives an empty list.
    const std::optional<LogEntry> end =
        m_form.actionLog().find(node(m_top[static_cast<std::size_t>(row)])->end);
    if (!end)
        return names;
    std::string_view rest = end->detail;
    while (!rest.empty()) {
        // For "a\nb" the first cut is 1, giving "a" and leaving "b"; then no newline is found, the
        // cut is the length, and "b" ends the list. An empty detail gives no names, and a newline
        // at the end adds no empty one.
        const std::size_t cut = std::min(rest.find('\n'), rest.size());
        names.emplace_back(rest.substr(0, cut));
        rest.remove_prefix(std::min(cut + 1, rest.size()));
    }
    return names;
}

// ---- The model -------------------------------------------------------------------------

std::uint64_t EventLogModel::sequenceAt(const QModelIndex& index) const {
    // The index carries the sequence, not a pointer, so one left over from a dropped row finds no
    // node instead of freed memory. An index of another model, such as a filter over this one,
    // counts as none and has to be mapped first.
    return index.isValid() && index.model() == this ? static_cast<std::uint64_t>(index.internalId())
                                                    : LogEntry::none;
}

std::pair<QString, int> EventLogModel::sourceAt(const QModelIndex& index) const {
    const std::optional<LogEntry> entry = m_form.actionLog().find(sequenceAt(index));
    if (!entry || entry->kind != EntryKind::Operation || !entry->source.file)
        return {QString(), 0};
    return {QString::fromUtf8(entry->source.file), entry->source.line};
}

QModelIndex EventLogModel::indexOf(std::uint64_t sequence) const {
    const Node* found = node(sequence);
    // An End entry has a node but no row, so it gets an invalid index.
    if (!found || !found->shown)
        return {};
    return createIndex(rowOf(sequence), What, quintptr(sequence));
}

bool EventLogModel::involves(int row, int example) const {
    // The marks are 16 bits wide with bit 0 unused, which leaves 1 to 15 as the examples that can
    // be asked for.
    if (row < 0 || row >= static_cast<int>(m_top.size()) || example < 1 || example > 15)
        return false;
    return (node(m_top[static_cast<std::size_t>(row)])->examples & (1u << example)) != 0;
}

std::pair<std::uint64_t, std::uint64_t> EventLogModel::actionRange(int row) const {
    // Both ends are included. With top rows 10 and 14 and nodes up to 19, row 0 gives 10 to 13 and
    // row 1 gives 14 to 19. The row is not checked here, so it must be a present top row.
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
    // The parent is given in the What column, the one whose indexes have rows beneath them in
    // rowCount().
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
    // The entry is fetched from the log at each call; one the log has dropped before refresh() has
    // run shows an empty cell.
    const std::optional<LogEntry> entry = m_form.actionLog().find(sequence);
    if (!found || !entry)
        return {};
    switch (index.column()) {
    case Where:
        return whereText(*entry, role);
    case Time:
        // Times count from the start of the action, so the action's own row shows none.
        if (entry->kind == EntryKind::Action || !entry->sinceAction)
            return {};
        if (role == Qt::ToolTipRole)
            return tr("%1 after the action began").arg(durationText(*entry->sinceAction));
        return durationText(*entry->sinceAction);
    default:
        return whatText(*found, *entry);
    }
}

QString EventLogModel::whatText(const Node& found, const LogEntry& entry) const {
    QString text = entryText(m_form, entry);
    if (entry.kind == EntryKind::Action) {
        // narrow() searches this same text, so the totals arriving can change what a search finds;
        // refresh() then works the narrowing out again.
        if (const std::optional<LogEntry> end = m_form.actionLog().find(found.end))
            text += totalsText(end->totals);
        else
            text += QStringLiteral(" \u2026"); // under way
    }
    return text;
}

QVariant EventLogModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case What:
        return tr("What happened");
    case Where:
        return tr("Where");
    default:
        return tr("Time");
    }
}

} // namespace ddl
