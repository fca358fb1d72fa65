#pragma once

#include <QHash>
#include <QListView>
#include <QString>

#include <cstdint>
#include <unordered_map>

namespace ddl {

class Form;
class List;
class ListModel;

// The open drop-down list, shown below its field. It only shows: the current item is the
// list's selection, and a click on an item is handed to the host (Form::pick) through
// itemClicked. It never takes the keyboard focus, so Up, Down, Enter and Escape reach the
// form's window and go to the host from there.
class ListPopup : public QListView {
    Q_OBJECT
public:
    explicit ListPopup(QWidget* parent = nullptr);

    // Shows `list` with its current item in view, placed inside a view of `viewSize` pixels
    // drawn at `zoom`: below the field, up to `maxRows` rows high, above the field when too
    // few rows fit below; as wide as its widest item needs (measured on a sample of a long
    // list), at least as wide as the field and at most as wide as the view, moved left to
    // stay inside it. nullptr empties the popup.
    void present(const List* list, QSize viewSize, qreal zoom = 1.0);
    const List* list() const;
    // The host changed items `first` to `last` (from 1) of the shown list; the next present()
    // shows them.
    void itemsChanged(std::int64_t first, std::int64_t last);
    static constexpr int maxRows = 8;
    // The rows shown at once: Page Up and Page Down move by that many.
    int visibleRows() const;

signals:
    // The user clicked item `item` (from 1).
    void itemClicked(std::int64_t item);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The list view would announce its rows to assistive technology as focused and selected;
    // the form's accessible tree (Accessibility.h) announces the list itself, with the host's
    // focus, so the view's own announcements are left out.
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;

private:
    QRect placeFor(const List& list, QSize viewSize) const;
    // The width in pixels that the widest of the measured items needs, frame, margins and
    // scroll bar included.
    int widthNeeded(const List& list) const;
    // The width row `row` (from 0) needs, margins included; remembered while the items and the
    // font stay as they are.
    int itemWidth(int row) const;
    void forgetWidths();
    void followSelection(const List& list);

    ListModel* m_model;
    qreal m_zoom = 1.0;
    // The widest of the items spread over a long list, measured once for the items and the
    // font (-1: not yet); a key that only moves the current item measures just the rows
    // around it again.
    mutable int m_sampledWidth = -1;
    mutable std::unordered_map<int, int> m_itemWidths;
    // The same by text, for the font: they stay while the items change.
    mutable QHash<QString, int> m_textWidths;
    // What the delegate puts around a row's text, for the font (-1: not yet measured).
    mutable int m_textMargin = -1;
};

} // namespace ddl
