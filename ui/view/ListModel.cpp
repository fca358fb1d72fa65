#include "ui/view/ListModel.h"

#include "host/form/Object.h"
#include "ui/view/PagePainter.h"

#include <algorithm>
#include <limits>

namespace ddl {

ListModel::ListModel(QObject* parent) : QAbstractListModel(parent) {}

void ListModel::setList(const List* list) {
    beginResetModel();
    m_list = list;
    m_rows = liveCount();
    m_changedFirst = 1;
    m_changedLast = 0;
    endResetModel();
}

void ListModel::itemsChanged(std::int64_t first, std::int64_t last) {
    if (m_changedFirst > m_changedLast) {
        m_changedFirst = first;
        m_changedLast = last;
    } else {
        m_changedFirst = std::min(m_changedFirst, first);
        m_changedLast = std::max(m_changedLast, last);
    }
}

bool ListModel::refresh() {
    const std::int64_t first = std::max<std::int64_t>(m_changedFirst, 1);
    const std::int64_t last = std::min<std::int64_t>(m_changedLast, m_rows);
    m_changedFirst = 1;
    m_changedLast = 0;
    const int rows = liveCount();
    if (rows != m_rows) {
        beginResetModel();
        m_rows = rows;
        endResetModel();
        return true;
    }
    if (first <= last) {
        emit dataChanged(index(static_cast<int>(first - 1)), index(static_cast<int>(last - 1)),
                         {Qt::DisplayRole});
        return true;
    }
    return false;
}

int ListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_rows;
}

QVariant ListModel::data(const QModelIndex& index, int role) const {
    if (!m_list || !index.isValid() || role != Qt::DisplayRole)
        return {};
    // Between a change and the next refresh the list may be shorter than the rows the view
    // knows of; those rows read as empty.
    const ListItems items = m_list->items();
    const auto row = static_cast<std::size_t>(index.row());
    if (row >= items.size())
        return QString();
    return view::toQString(items[row]);
}

int ListModel::liveCount() const {
    if (!m_list)
        return 0;
    // A Qt model counts rows in int; a longer list shows its first 2^31 - 1 items.
    return static_cast<int>(std::min<std::int64_t>(m_list->count(), std::numeric_limits<int>::max()));
}

} // namespace ddl
