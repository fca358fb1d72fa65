#pragma once

// The form's fields and lists in its accessible tree: a drop-down field (ComboBox) or a labeled
// field (EditableText), a drop-down's list and its items, which are made only when a client
// asks for them.

#include "ui/view/AccessibleButton.h"
#include "ui/view/AccessibleNode.h"
#include "ui/view/PagePainter.h"

#include <QAccessible>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>

namespace ddl::accessibility {

// A drop-down field (ComboBox) or a labeled field (EditableText): its text, caret and
// selection, and edits that reach the host as typing.
class FieldNode : public ObjectNode,
                  public QAccessibleTextInterface,
                  public QAccessibleEditableTextInterface,
                  public QAccessibleActionInterface {
public:
    FieldNode(FormAccessible& root, Field& field)
        : ObjectNode(root, field), m_dropDown(field.list() != nullptr), m_seen(snapshot(field)) {}

    QAccessible::Role role() const override {
        return m_dropDown ? QAccessible::ComboBox : QAccessible::EditableText;
    }
    QAccessible::State state() const override;
    QRect rect() const override;
    void setText(QAccessible::Text which, const QString& text) override {
        if (which == QAccessible::Value)
            replaceText(0, characterCount(), text);
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        switch (type) {
        case QAccessible::TextInterface:
            return static_cast<QAccessibleTextInterface*>(this);
        case QAccessible::EditableTextInterface:
            return static_cast<QAccessibleEditableTextInterface*>(this);
        case QAccessible::ActionInterface:
            return static_cast<QAccessibleActionInterface*>(this);
        default:
            return nullptr;
        }
    }
    using ObjectNode::text;

    // ---- QAccessibleTextInterface, in UTF-16 positions ----
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override { setSelection(0, position, position); }
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = offset;
        return {};
    }

    // ---- QAccessibleEditableTextInterface: typing through the host ----
    void deleteText(int startOffset, int endOffset) override { replaceText(startOffset, endOffset, {}); }
    void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }
    void replaceText(int startOffset, int endOffset, const QString& text) override;

    // ---- QAccessibleActionInterface ----
    QStringList actionNames() const override;
    void doAction(const QString& action) override;
    QStringList keyBindingsForAction(const QString& action) const override;

    // Announces what changed in the text, the caret and the selection since the last call.
    void announceEdits();

protected:
    QString name() const override;
    QString description() const override;
    QString value() const override { return view::toQString(field()->value()); }

private:
    struct Seen {
        std::string text;
        std::size_t caret = 0;
        std::size_t anchor = 0;
    };
    static Seen snapshot(const Field& field) {
        return {field.value(), field.editor().caret(), field.editor().anchor()};
    }
    Field* field() const { return static_cast<Field*>(live()); }
    // Whether its list is open with a current item, which then has the keyboard.
    bool browsingList() const;

    bool m_dropDown;
    Seen m_seen;
};

// A drop-down's list, as Qt's own list views are: a one-column table whose selected row is the
// current item, and whose current item, while the list is open, has the keyboard (the field
// keeps the host's focus; a screen reader follows the item, as in a list box).
class ListNode : public ObjectNode, public QAccessibleTableInterface {
public:
    ListNode(FormAccessible& root, List& list)
        : ObjectNode(root, list), m_seen{list.count(), list.selection(), list.isOpen()},
          m_countSaid(list.count()) {}

    QAccessible::Role role() const override { return QAccessible::List; }
    QAccessible::State state() const override {
        QAccessible::State state = ObjectNode::state();
        if (const List* own = list(); own && !own->isOpen())
            state.invisible = true;
        return state;
    }
    QRect rect() const override;
    // The items, made on demand.
    QAccessibleInterface* child(int index) const override;
    int childCount() const override {
        const List* own = list();
        return own ? static_cast<int>(std::min<std::int64_t>(own->count(), INT_MAX)) : 0;
    }
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    // The current item.
    QAccessibleInterface* focusChild() const override;
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::TableInterface ? static_cast<QAccessibleTableInterface*>(this) : nullptr;
    }

    // ---- QAccessibleTableInterface: one column, a row per item ----
    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override {
        return column == 0 ? child(row) : nullptr;
    }
    int selectedCellCount() const override { return currentRow() >= 0 ? 1 : 0; }
    QList<QAccessibleInterface*> selectedCells() const override;
    QString columnDescription(int) const override { return {}; }
    QString rowDescription(int) const override { return {}; }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return currentRow() >= 0 ? 1 : 0; }
    int columnCount() const override { return childCount() > 0 ? 1 : 0; }
    int rowCount() const override { return childCount(); }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override {
        const int row = currentRow();
        return row >= 0 ? QList<int>{row} : QList<int>{};
    }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int row) const override { return row >= 0 && row == currentRow(); }
    // Selecting a row of the open list makes it the current item, as the arrow keys do.
    bool selectRow(int row) override;
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent*) override {}

    // The current item's row (from 0), or -1.
    int currentRow() const;
    // Whether the list is open and its field has the host's focus: then its current item has
    // the keyboard.
    bool browsed() const;

    List* list() const { return static_cast<List*>(live()); }
    // Announces the list dropped down or closed, refilled, or moved to another item.
    void announceChanges();

protected:
    QString name() const override;

private:
    struct Seen {
        std::int64_t count = 0;
        std::int64_t selection = 0;
        bool open = false;
    };
    Seen m_seen;
    bool m_browsing = false;
    std::int64_t m_countSaid; // the count last said, or as it was when the node was made
};

// One item of a list, by its row (from 0).
class ItemNode : public Node, public Pressable, public QAccessibleTableCellInterface {
public:
    ItemNode(FormAccessible& root, const ListNode& list, int row)
        : Node(root), m_list(const_cast<ListNode*>(&list)), m_row(row) {}

    int row() const { return m_row; }
    const List* list() const {
        const List* own = m_list->list();
        return own && m_row < own->count() ? own : nullptr;
    }
    bool isValid() const override { return list() != nullptr; }
    QAccessibleInterface* parent() const override { return m_list; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text which) const override {
        const List* own = list();
        if (!own || (which != QAccessible::Name && which != QAccessible::Value))
            return {};
        return view::toQString(own->items()[static_cast<std::size_t>(m_row)]);
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override;
    QRect rect() const override;
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TableCellInterface)
            return static_cast<QAccessibleTableCellInterface*>(this);
        return actionCast(type);
    }

    // ---- QAccessibleTableCellInterface ----
    bool isSelected() const override { return list() && m_list->currentRow() == m_row; }
    QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return 0; }
    int rowIndex() const override { return m_row; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return m_list; }

    // Choosing the item: a click on it in the open list.
    void doAction(const QString& action) override;

private:
    // Items are deleted with their list's node, never after it.
    ListNode* m_list;
    int m_row;
};

} // namespace ddl::accessibility
