#pragma once

// The host's account (ActionLog.h) as a Qt item model: one top row per user action, oldest
// first, with its totals ("press Load from table button: 10 rows read, 10 items, 300 µs"; a
// count that is nought left out), and beneath it the events raised, the operations each method
// called (column "Where": the line of the method's source), the default handling, boxes,
// refusals, posted actions and objects created or deleted. Actions, events and refusals name
// their object by what the user sees of it, its design name in "Where"; column "Time" gives each
// entry's time since its action began. It copies no texts: a row reads its entry from the log
// when a view asks.
//
// refresh() brings the rows up to the log: new entries become new rows beneath their parents,
// and the actions the log has dropped (the oldest, or all of them after a clear) leave.
//
// A narrowing (kinds of entry, a search) marks the rows that stay: an entry of a chosen kind
// whose text, or that of a row above it, holds the search; and every row above one that stays.
// It is worked out once when set, and for each new entry as it comes; with none set, nothing is.

#include "host/form/ActionLog.h"

#include <QAbstractItemModel>

#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ddl {

class Form;

class EventLogModel : public QAbstractItemModel {
    Q_OBJECT
public:
    // Time: since the action began, for the rows beneath it.
    enum Column { What, Where, Time, Columns };

    // The kinds of entry a narrowing may keep. Data reads are the operations of the data
    // services that read a table (open, attach, switchIndex, setFilter, scan, step, locate,
    // nRecords, readRecords); every other operation a method called is an operation.
    enum Kind : std::uint8_t {
        Events = 1,
        Operations = 2,
        DefaultHandling = 4,
        DataReads = 8,
        AllKinds = 15
    };
    struct Narrowing {
        std::uint8_t kinds = AllKinds;
        QString search; // found in a row's What or Where, letter case ignored
        bool active() const { return kinds != AllKinds || !search.isEmpty(); }
    };

    explicit EventLogModel(Form& form, QObject* parent = nullptr);

    void refresh();

    // The entry behind a row: its sequence number in the log; LogEntry::none for none.
    std::uint64_t sequenceAt(const QModelIndex& index) const;
    // The source file and line of the operation behind a row; ("", 0) for a row of no
    // operation.
    std::pair<QString, int> sourceAt(const QModelIndex& index) const;
    // The row of an entry that the model shows; an invalid index for none.
    QModelIndex indexOf(std::uint64_t sequence) const;
    // Whether the action of top row `row` involves example `example` (1 to 14): its object, an
    // object whose method it ran, or one that a method worked on stands in that example's panel.
    bool involves(int row, int example) const;
    // The sequence numbers of the top row's action and all that stands beneath it, oldest
    // first: its End entry included.
    std::pair<std::uint64_t, std::uint64_t> actionRange(int row) const;
    // The names of the objects the action of top row `row` changed, as its End has them (none
    // while it is under way).
    std::vector<std::string> changedBy(int row) const;

    const Narrowing& narrowing() const { return m_narrowing; }
    void setNarrowing(Narrowing narrowing);
    // Whether the row stays under the narrowing; every row does while none is set.
    bool keeps(const QModelIndex& index) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    // The rows the narrowing keeps were worked out anew (it was set, or an action's totals came
    // while a search stands): a filter over the model must look at every row again.
    void narrowingChanged();

private:
    struct Node {
        std::uint64_t parent = LogEntry::none;
        std::uint64_t end = LogEntry::none; // an action's End entry
        std::vector<std::uint64_t> children;
        int row = 0;                // among its parent's children; for a top row, counted from the first ever
        std::uint16_t examples = 0; // a top row's: bit n for example n
        bool shown = false;         // End entries have no row
        std::uint8_t narrowed = 0;  // Narrowed's bits, while a narrowing is set
    };
    enum Narrowed : std::uint8_t { KindChosen = 1, SearchFound = 2, Kept = 4 };

    Node* node(std::uint64_t sequence);
    const Node* node(std::uint64_t sequence) const;
    int rowOf(std::uint64_t sequence) const;
    std::uint64_t topOf(std::uint64_t sequence) const;
    int exampleNamed(std::string_view object);
    int lookUpExample(std::string_view object);
    void dropTo(std::uint64_t first);
    void reset();
    QString whatText(const Node& found, const LogEntry& entry) const;
    // Marks the node's own match (its kind, the search in it or a row above it).
    void narrow(Node& found, const LogEntry& entry) const;
    void narrowAll();

    Form& m_form;
    // Entry n (from m_base) is m_nodes[n - m_base]; only entries the log keeps have one.
    std::deque<Node> m_nodes;
    std::uint64_t m_base = 0;
    std::deque<std::uint64_t> m_top;
    // Top rows removed since the first: a top node's row less this is its row now.
    int m_topRemoved = 0;
    std::unordered_map<std::string, int> m_exampleOfName;
    std::string m_lastName;
    int m_lastExample = 0;
    Narrowing m_narrowing;
};

} // namespace ddl
