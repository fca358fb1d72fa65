#pragma once

#include <QAbstractListModel>

#include <cstdint>

namespace ddl {

class List;

// The items of a drop-down list as a Qt model. It reads List::items() in place, copies
// nothing, and turns rows into text only for the rows a view asks for, so a list of a million
// items is shown at once. It tells its views only what changed: a moved selection is no change
// of the model at all, a rewritten item marks its row, and only a new count resets it.
class ListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit ListModel(QObject* parent = nullptr);

    // Shows `list` (nullptr: nothing). The list must outlive the model or be replaced first.
    void setList(const List* list);
    const List* list() const { return m_list; }
    // The host changed items `first` to `last` (from 1) of the list; the views hear of it at
    // the next refresh.
    void itemsChanged(std::int64_t first, std::int64_t last);
    // Brings the views up to the list's items: a new count resets the model, rewritten items
    // mark their rows changed, and nothing else is reported. True when something was.
    bool refresh();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    int liveCount() const;

    const List* m_list = nullptr;
    // The row count last told to the views. The list may change under the model while a
    // method runs; views see the new count only at the next refresh.
    int m_rows = 0;
    // Rows (from 1) changed since the last refresh; none while m_changedFirst > m_changedLast.
    std::int64_t m_changedFirst = 1;
    std::int64_t m_changedLast = 0;
};

} // namespace ddl
