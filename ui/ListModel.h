#pragma once

#include <QAbstractListModel>

namespace ddl {

class List;

// The items of a drop-down list as a Qt model. It reads List::items() in place, copies
// nothing, and turns rows into text only for the rows a view asks for, so a list of a million
// items is shown at once.
class ListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit ListModel(QObject* parent = nullptr);

    // Shows `list` (nullptr: nothing). The list must outlive the model or be replaced first.
    void setList(const List* list);
    const List* list() const { return m_list; }
    // Brings the model up to the list's items: a new count resets it, the same count marks
    // every row changed (a view repaints only the rows it shows).
    void refresh();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    int liveCount() const;

    const List* m_list = nullptr;
    // The row count last told to the views. The list may change under the model while a
    // method runs; views see the new count only at the next refresh.
    int m_rows = 0;
};

} // namespace ddl
