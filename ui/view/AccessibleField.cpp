/*
 * Exposes fields, drop-down lists and their items to accessibility clients and reports changes in
 * them. Qt's offsets count UTF-16 units, the editor keeps its caret and selection as byte offsets,
 * and setCaret takes characters, so positions are converted on the way in and out. Requests passed
 * to m_root.later find their field again by name when they run. The announcing methods compare the
 * present state with m_seen, send events for the difference and store the new state last. Focus is
 * reported for the current item while its list is browsed, otherwise for the field.
 */
#include "ui/view/AccessibleField.h"

#include "host/text/Text.h"
#include "host/text/TextPositions.h"
#include "ui/view/AccessibleForm.h"
#include "ui/view/FormWidget.h"
#include "ui/view/ListPopup.h"

#include <QAbstractItemModel>
#include <QLocale>

#include <utility>

namespace ddl::accessibility {

// ---- Fields ----

QString FieldNode::name() const {
    // A drop-down field goes by its panel, as it reads no label; without a panel its own name is
    // spoken.
    const UIObject* panel = panelOf(*m_object);
    if (m_dropDown)
        return panel ? exampleName(*panel) : spoken(m_name);
    // A labeled field is named by its label, as it is shown ("Test Value :" is read "Test
    // Value"); its panel's name describes it.
    const Text* label = nullptr;
    for (const auto& child : m_object->children())
        if (child->kind() == ObjectKind::Text && !label)
            label = static_cast<const Text*>(child.get());
    QString name = label ? spoken(label->text()) : spoken(m_name);
    while (name.endsWith(u':') || name.endsWith(u' '))
        name.chop(1);
    return name;
}

QString FieldNode::description() const {
    const UIObject* panel = panelOf(*m_object);
    // Empty for a drop-down, whose name is already the panel's, so that a reader does not hear it
    // twice.
    return !m_dropDown && panel ? exampleName(*panel) : QString();
}

QAccessible::State FieldNode::state() const {
    QAccessible::State state = ObjectNode::state();
    const Field* own = field();
    if (!own)
        return state;
    state.focusable = takesFocus(*own);
    // While an item of the open list counts as having the keyboard, the field gives up its focused
    // state, so that a client does not find two focused nodes.
    state.focused = focusedObject(m_root.form()) == own && !browsingList() && m_root.hasKeyboard();
    state.editable = true;
    state.selectableText = true;
    if (m_dropDown) {
        state.hasPopup = true;
        state.expandable = true;
        const bool open = own->list() && own->list()->isOpen();
        state.expanded = open;
        state.collapsed = !open;
    }
    return state;
}

bool FieldNode::browsingList() const {
    const Field* own = field();
    if (!own || !own->list())
        return false;
    // The list must be open under the focused field and have a current row; an open list with
    // nothing selected leaves the focus on the field. nodeFor takes a non-const object, hence the
    // cast.
    const auto* node = dynamic_cast<const ListNode*>(m_root.nodeFor(*const_cast<List*>(own->list())));
    return node && node->browsed() && node->currentRow() >= 0;
}

QRect FieldNode::rect() const {
    const Field* own = field();
    if (!own)
        return {};
    // A labeled field's text stands in its edit region, right of the label.
    const UIObject* area = own;
    if (!m_dropDown)
        for (const auto& child : own->children())
            if (child->kind() == ObjectKind::EditRegion)
                area = child.get();
    return m_root.onScreen(view::pixelRect(area->pageRect()));
}

void FieldNode::selection(int selectionIndex, int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = 0;
    const Field* own = field();
    // Qt numbers selections from 0 and a field has at most one, so another index, or a caret
    // without a range, leaves both offsets at 0.
    if (!own || selectionIndex != 0 || own->editor().selectionStart() == own->editor().selectionEnd())
        return;
    *startOffset = utf16At(own->value(), own->editor().selectionStart());
    *endOffset = utf16At(own->value(), own->editor().selectionEnd());
}

int FieldNode::selectionCount() const {
    const Field* own = field();
    return own && own->editor().selectionStart() != own->editor().selectionEnd() ? 1 : 0;
}

void FieldNode::removeSelection(int selectionIndex) {
    // Setting the caret to where it already stands, without an anchor, is how the selection is
    // dropped.
    if (selectionIndex == 0)
        setCursorPosition(cursorPosition());
}

void FieldNode::setSelection(int selectionIndex, int startOffset, int endOffset) {
    Field* own = field();
    if (!own || selectionIndex != 0)
        return;
    // The start becomes the anchor and the end the caret, so a client that passes 5 and 2 gets a
    // selection with its caret at 2.
    const std::int64_t anchor = charactersAt(own->value(), startOffset);
    const std::int64_t caret = charactersAt(own->value(), endOffset);
    m_root.now([own, caret, anchor](Form&) { own->setCaret(caret, anchor); });
}

int FieldNode::cursorPosition() const {
    const Field* own = field();
    return own ? utf16At(own->value(), own->editor().caret()) : 0;
}

QString FieldNode::text(int startOffset, int endOffset) const {
    const Field* own = field();
    if (!own)
        return {};
    const QString whole = view::toQString(own->value());
    const qsizetype from = std::clamp<qsizetype>(startOffset, 0, whole.size());
    // A negative end means the end of the text. The end is never let below the start, so text(5,
    // 2) gives an empty string, not a negative length.
    const qsizetype to = endOffset < 0 ? whole.size() : std::clamp<qsizetype>(endOffset, from, whole.size());
    return whole.mid(from, to - from);
}

int FieldNode::characterCount() const {
    const Field* own = field();
    // Counted in UTF-16 units to match the offsets Qt passes in: a character outside the basic
    // plane counts as two.
    return own ? static_cast<int>(utf16Length(own->value())) : 0;
}

QRect FieldNode::characterRect(int offset) const {
    const Field* own = field();
    if (!own)
        return {};
    const QRect box = view::characterRect(*own, charactersAt(own->value(), offset), &m_root.formWidget());
    return box.isNull() ? QRect() : m_root.onScreen(box);
}

int FieldNode::offsetAtPoint(const QPoint& point) const {
    const Field* own = field();
    if (!own || !rect().contains(point))
        return -1;
    const QPoint onWidget = m_root.formWidget().mapFromGlobal(point);
    // The popup and zoom do not matter to the text's layout, so the position is brought back to
    // page units first: x 300 at zoom 1.5 is 200. Only x is used, as the point is already known to
    // lie in the field.
    const int onPage = qRound(onWidget.x() / m_root.formWidget().zoom());
    const std::int64_t characters = view::caretAt(*own, onPage, &m_root.formWidget());
    // The hit is a count of characters; it becomes a byte offset and then the UTF-16 offset Qt
    // expects.
    return utf16At(own->value(), byteOffset(own->value(), characters));
}

void FieldNode::replaceText(int startOffset, int endOffset, const QString& text) {
    if (!field())
        return;
    // Positions are taken against the text as it stands when the edit runs.
    m_root.later([name = m_name, startOffset, endOffset, typed = text.toStdString()](Form& form) {
        // The field has to have the focus before keys are sent, since key and typeChar name no
        // field and would otherwise reach another one.
        Field& target = form.field(name);
        if (form.focusedField() != &target)
            form.clickInto(name);
        if (form.focusedField() != &target)
            return; // the focused field refused to be departed, and has said so
        const std::int64_t from = charactersAt(target.value(), startOffset);
        // An end before the start is raised to the start, which makes the call a plain insertion
        // there.
        const std::int64_t to = charactersAt(target.value(), std::max(startOffset, endOffset));
        // The old range is selected, so that the Delete or the characters that follow act on it.
        target.setCaret(to, from);
        if (typed.empty()) {
            // With an empty range there is nothing to remove, and Delete would take the character
            // after the caret.
            if (from != to)
                form.key(Key::Delete);
            return;
        }
        // Each character is one keyChar, as if typed, so that a field's method sees and may
        // refuse each of them; a line break ends the text, as it ends a paste.
        const auto keys = typedCharacters(typed);
        if (!keys)
            return;
        // For "ab\ncd" only "a" and "b" are typed. Other control characters are skipped and the
        // text after them still goes in.
        for (const std::string& key : *keys) {
            if (key == "\n" || key == "\r")
                break;
            if (key.size() == 1 && isControlCharacter(static_cast<unsigned char>(key[0])))
                continue;
            form.typeChar(key);
        }
    });
}

QStringList FieldNode::actionNames() const {
    if (m_dropDown)
        return {showMenuAction(), setFocusAction()};
    return {setFocusAction()};
}

void FieldNode::doAction(const QString& action) {
    if (!field())
        return;
    if (action == setFocusAction())
        m_root.later([name = m_name](Form& form) { form.clickInto(name); });
    else if (action == showMenuAction() && m_dropDown)
        m_root.later([name = m_name](Form& form) { form.dropDown(name); });
}

QStringList FieldNode::keyBindingsForAction(const QString& action) const {
    if (action == showMenuAction())
        return {QStringLiteral("Alt+Down")};
    return {};
}

void FieldNode::announceEdits() {
    const Field* own = field();
    if (!own)
        return;
    // `before` refers into m_seen and `after` into `now`, so m_seen may be replaced only after the
    // last event is sent.
    Seen now = snapshot(*own);
    const std::string& before = m_seen.text;
    const std::string& after = now.text;
    if (before != after) {
        // The changed part alone: what stands before and after it is common to both texts,
        // each cut on a character boundary.
        const auto continuation = [](char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; };
        std::size_t head = 0;
        while (head < before.size() && head < after.size() && before[head] == after[head])
            ++head;
        // UTF-8 continuation bytes have the form 10xxxxxx. From "é" (C3 A9) to "è" (C3 A8) the
        // first byte matches, so head is 1 and steps back to 0; the whole letter then counts as
        // changed, not half of it.
        while (head > 0 && head < after.size() && continuation(after[head]))
            --head;
        std::size_t tail = 0;
        // The tail may not reach into the head: from "aa" to "aaa" the head takes both letters,
        // which leaves a tail of 0 and one "a" inserted at 2.
        while (tail < before.size() - head && tail < after.size() - head &&
               before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
            ++tail;
        // The same care at the other end: "é" (C3 A9) and "ĩ" (C4 A9) share their last byte, and
        // the tail of 1 goes back to 0.
        while (tail > 0 && continuation(after[after.size() - tail]))
            --tail;
        const QString removed = view::toQString(before.substr(head, before.size() - head - tail));
        const QString inserted = view::toQString(after.substr(head, after.size() - head - tail));
        // The head is common to both texts, so its offset holds for the removed part as well as
        // the inserted one.
        const int at = utf16At(after, head);
        if (removed.isEmpty()) {
            QAccessibleTextInsertEvent event(this, at, inserted);
            QAccessible::updateAccessibility(&event);
        } else if (inserted.isEmpty()) {
            QAccessibleTextRemoveEvent event(this, at, removed);
            QAccessible::updateAccessibility(&event);
        } else {
            QAccessibleTextUpdateEvent event(this, at, removed, inserted);
            QAccessible::updateAccessibility(&event);
        }
        if (m_dropDown) {
            QAccessibleValueChangeEvent event(this, view::toQString(after));
            QAccessible::updateAccessibility(&event);
        }
        // A character typed or text deleted is heard as it is; a text a method set (a
        // completion, an item that typing picked, a value filled in) is heard whole.
        const bool typed = (removed.isEmpty() && inserted.toUcs4().size() <= 1) || inserted.isEmpty();
        if (!typed && !after.empty())
            m_root.sayValue(*own, m_object == focusedObject(m_root.form())
                                      ? view::toQString(after)
                                      : name() + QStringLiteral(": ") + view::toQString(after));
    }
    // A changed text sends the caret again even if its byte offset is the same, since the
    // characters around it may differ.
    if (now.caret != m_seen.caret || before != after) {
        QAccessibleTextCursorEvent event(this, utf16At(after, now.caret));
        QAccessible::updateAccessibility(&event);
    }
    // Caret and anchor are put in order, so a selection that only swaps its ends is not announced
    // again. The pair refers into the Seen it was given, which must outlive it.
    const auto range = [](const Seen& seen) { return std::minmax(seen.caret, seen.anchor); };
    if (range(now) != range(m_seen)) {
        const auto [from, to] = range(now);
        QAccessibleTextSelectionEvent event(this, utf16At(after, from), utf16At(after, to));
        QAccessible::updateAccessibility(&event);
    }
    m_seen = std::move(now);
}

// ---- Lists and items ----

QString ListNode::name() const {
    // The list is named as its field is.
    const UIObject* field = m_object->parent();
    QAccessibleInterface* node = field ? m_root.nodeFor(*const_cast<UIObject*>(field)) : nullptr;
    return node ? node->text(QAccessible::Name) : spoken(m_name);
}

QRect ListNode::rect() const {
    const List* own = list();
    if (!own)
        return {};
    const ListPopup* popup = m_root.popup();
    // The popup is shared, so it counts only while it is visible and shows this very list.
    if (own->isOpen() && popup && popup->list() == own && popup->isVisible())
        return QRect(popup->mapToGlobal(QPoint(0, 0)), popup->size());
    return m_root.onScreen(view::pixelRect(own->pageRect())); // the arrow
}

QAccessibleInterface* ListNode::child(int index) const {
    return index >= 0 && index < childCount() ? m_root.itemNode(*this, index) : nullptr;
}

int ListNode::indexOfChild(const QAccessibleInterface* child) const {
    const auto* item = dynamic_cast<const ItemNode*>(child);
    // An item of another list, or one no longer valid, is not a child here and gives -1.
    return item && item->parent() == this && item->isValid() ? item->row() : -1;
}

QAccessibleInterface* ListNode::childAt(int x, int y) const {
    const List* own = list();
    const ListPopup* popup = m_root.popup();
    if (!own || !own->isOpen() || !popup || popup->list() != own || !popup->isVisible())
        return nullptr;
    const QModelIndex index = popup->indexAt(popup->viewport()->mapFromGlobal(QPoint(x, y)));
    return index.isValid() ? m_root.itemNode(*this, index.row()) : nullptr;
}

QAccessibleInterface* ListNode::focusChild() const {
    const int row = currentRow();
    return row >= 0 ? m_root.itemNode(*this, row) : nullptr;
}

int ListNode::currentRow() const {
    const List* own = list();
    // Selections count from 1 and rows from 0: selection 3 is row 2. Selection 0, one past the
    // last item, or one beyond what an int row can hold gives -1.
    if (!own || own->selection() < 1 || own->selection() > own->count() || own->selection() > INT_MAX)
        return -1;
    return static_cast<int>(own->selection() - 1);
}

bool ListNode::browsed() const {
    const List* own = list();
    // An open list is browsed only while its own field has the form's focus.
    return own && own->isOpen() && focusedObject(m_root.form()) == &own->field();
}

QList<QAccessibleInterface*> ListNode::selectedCells() const {
    QAccessibleInterface* current = focusChild();
    return current ? QList<QAccessibleInterface*>{current} : QList<QAccessibleInterface*>{};
}

bool ListNode::selectRow(int row) {
    const List* own = list();
    if (!own || !own->isOpen() || row < 0 || row >= childCount())
        return false;
    // The answer true means the request was passed on. By the time it runs the list may have
    // closed, so it is checked again before the selection is set. The row is widened before 1 is
    // added.
    m_root.later([field = own->field().name(), item = std::int64_t{row} + 1](Form& form) {
        List& target = form.field(field).dropDownList();
        if (form.openList() == &target)
            target.setSelection(item);
    });
    return true;
}

void ListNode::announceChanges() {
    const List* own = list();
    if (!own)
        return;
    const Seen now{own->count(), own->selection(), own->isOpen()};
    // A list that shrank has its nodes cut to the new count first, before any event below refers
    // to an item.
    if (now.count < m_seen.count)
        m_root.dropItems(m_object, static_cast<int>(std::min<std::int64_t>(now.count, INT_MAX)));
    if (now.open != m_seen.open) {
        QAccessibleEvent event(this, now.open ? QAccessible::ObjectShow : QAccessible::ObjectHide);
        QAccessible::updateAccessibility(&event);
        // Its field is expanded or collapsed with it.
        if (QAccessibleInterface* field = parent()) {
            // The event carries which states changed, not their new values, so both bits are set
            // whether the list opened or closed.
            QAccessible::State changed;
            changed.expanded = true;
            changed.collapsed = true;
            QAccessibleStateChangeEvent state(field, changed);
            QAccessible::updateAccessibility(&state);
        }
    }
    const bool browsing = browsed();
    // A list filled again (a loading example's press) says how many items it holds now, once it
    // is shown (not at each stage of a long fill); its current item follows, as the item that
    // has the keyboard.
    if (now.open && now.count != m_countSaid) {
        m_countSaid = now.count;
        m_root.say(now.count == 1 ? QStringLiteral("1 item")
                                  : QStringLiteral("%1 items").arg(QLocale().toString(now.count)));
    }
    if (now.selection != m_seen.selection) {
        const auto row = [](std::int64_t selection) {
            return static_cast<int>(std::min<std::int64_t>(selection - 1, INT_MAX));
        };
        // The old selection is tested against the new count, as its row may be gone after a
        // refill. Only a node that already exists is told that it lost the selection.
        if (m_seen.selection >= 1 && m_seen.selection <= now.count)
            if (ItemNode* before = m_root.existingItem(*this, row(m_seen.selection))) {
                QAccessibleEvent event(before, QAccessible::SelectionRemove);
                QAccessible::updateAccessibility(&event);
            }
        if (now.selection >= 1 && now.selection <= now.count) {
            QAccessibleEvent event(m_root.itemNode(*this, row(now.selection)), QAccessible::Selection);
            QAccessible::updateAccessibility(&event);
        }
    }
    // The item that has the keyboard: announced as it is reached, by a key, by typing or by a
    // method, and when the list drops down; its field again when the list closes.
    if (browsing && currentRow() >= 0 &&
        (now.selection != m_seen.selection || !m_browsing || now.count != m_seen.count)) {
        QAccessibleEvent descendant(this, QAccessible::ActiveDescendantChanged);
        descendant.setChild(currentRow());
        QAccessible::updateAccessibility(&descendant);
        QAccessibleEvent focus(m_root.itemNode(*this, currentRow()), QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
    } else if (m_browsing && !browsing) {
        m_root.announceFocus();
    }
    m_browsing = browsing;
    m_seen = now;
}

QAccessible::State ItemNode::state() const {
    QAccessible::State state;
    const List* own = list();
    if (!own) {
        state.invalid = true;
        return state;
    }
    state.selectable = true;
    state.selected = own->selection() == m_row + 1;
    state.focusable = own->isOpen();
    state.focused = state.selected && m_list->browsed() && m_root.hasKeyboard();
    if (!own->isOpen())
        state.invisible = true;
    else if (!rect().isValid())
        state.offscreen = true;
    return state;
}

QRect ItemNode::rect() const {
    const List* own = list();
    const ListPopup* popup = m_root.popup();
    if (!own || !own->isOpen() || !popup || popup->list() != own || !popup->isVisible())
        return {};
    // Cut to the viewport, so a row that is half scrolled out reports only the part that shows.
    const QRect row = popup->visualRect(popup->model()->index(m_row, 0)) & popup->viewport()->rect();
    return row.isValid() ? QRect(popup->viewport()->mapToGlobal(row.topLeft()), row.size()) : QRect();
}

void ItemNode::doAction(const QString& action) {
    const List* own = list();
    if (action != pressAction() || !own)
        return;
    // A press on an item of a closed list drops the list down first, then picks by the 1-based
    // number: row 0 is item 1.
    m_root.later([field = own->field().name(), item = std::int64_t{m_row} + 1](Form& form) {
        List& target = form.field(field).dropDownList();
        if (form.openList() != &target)
            form.dropDown(field);
        if (form.openList() == &target) // else the focused field refused to be departed
            form.pick(item);
    });
}

} // namespace ddl::accessibility
