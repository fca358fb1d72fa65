#include "ui/view/AccessibleForm.h"

#include <vector>

namespace ddl::accessibility {

QAccessible::State PageNode::state() const {
    QAccessible::State state = ObjectNode::state();
    if (live()) {
        state.focusable = true;
        state.focused = focusedObject(m_root.form()) == nullptr && m_root.shownPage() == m_object &&
                        m_root.hasKeyboard();
    }
    return state;
}

QAccessibleInterface* FormAccessible::focusNode() const {
    if (const UIObject* focused = focusedObject(m_form)) {
        if (focused->kind() == ObjectKind::Field)
            if (const List* list = static_cast<const Field*>(focused)->list())
                if (const auto* node = dynamic_cast<const ListNode*>(nodeFor(*const_cast<List*>(list)));
                    node && node->browsed() && node->currentRow() >= 0)
                    return node->focusChild();
        return nodeFor(const_cast<UIObject&>(*focused));
    }
    const Page* shown = shownPage();
    return shown ? nodeFor(const_cast<Page&>(*shown)) : nullptr;
}

QAccessibleInterface* FormAccessible::nodeFor(UIObject& object) const {
    if (const auto found = m_objects.find(&object); found != m_objects.end()) {
        QAccessibleInterface* node = QAccessible::accessibleInterface(found->second);
        if (node && node->isValid())
            return node;
        // Another object now stands at the address of one that is gone.
        dropItems(&object, 0);
        QAccessible::deleteAccessibleInterface(found->second);
        m_objects.erase(found);
    }
    auto& root = const_cast<FormAccessible&>(*this);
    ObjectNode* node = nullptr;
    switch (object.kind()) {
    case ObjectKind::Page:
        node = new PageNode(root, object);
        break;
    case ObjectKind::Box:
        node = new PanelNode(root, object);
        break;
    case ObjectKind::Text:
        node = new TextNode(root, object);
        break;
    case ObjectKind::Button:
        node = new ButtonNode(root, object);
        break;
    case ObjectKind::Field:
        node = new FieldNode(root, static_cast<Field&>(object));
        break;
    case ObjectKind::List:
        node = new ListNode(root, static_cast<List&>(object));
        break;
    case ObjectKind::EditRegion:
    case ObjectKind::Form:
        return nullptr; // never exposed on their own
    }
    m_objects[&object] = QAccessible::registerAccessibleInterface(node);
    return node;
}

ItemNode* FormAccessible::itemNode(const ListNode& list, int row) const {
    if (ItemNode* known = existingItem(list, row))
        return known;
    auto* item = new ItemNode(const_cast<FormAccessible&>(*this), list, row);
    m_items[{list.key(), row}] = QAccessible::registerAccessibleInterface(item);
    return item;
}

void FormAccessible::prune() {
    for (auto it = m_objects.begin(); it != m_objects.end();) {
        QAccessibleInterface* node = QAccessible::accessibleInterface(it->second);
        if (node && node->isValid()) {
            ++it;
            continue;
        }
        dropItems(it->first, 0);
        QAccessible::deleteAccessibleInterface(it->second);
        it = m_objects.erase(it);
    }
}

void FormAccessible::announceTree() {
    prune();
    bool pageChanged = false;
    if (const Page* shown = shownPage(); shown != m_shown) {
        // The page that was shown leaves the tree and the one now shown joins it.
        if (const auto before = m_objects.find(m_shown); before != m_objects.end()) {
            if (QAccessibleInterface* node = QAccessible::accessibleInterface(before->second);
                node && node->isValid()) {
                QAccessibleEvent gone(node, QAccessible::ObjectDestroyed);
                QAccessible::updateAccessibility(&gone);
            }
            QAccessible::deleteAccessibleInterface(before->second);
            m_objects.erase(before);
        }
        m_shown = shown;
        if (shown) {
            QAccessibleEvent added(nodeFor(const_cast<Page&>(*shown)), QAccessible::ObjectCreated);
            QAccessible::updateAccessibility(&added);
            pageChanged = true;
        }
    }
    // Only nodes a client has seen have something to announce. Announcing may make nodes (an
    // item that became current), so the walk goes over the ids as they stood.
    std::vector<QAccessible::Id> ids;
    ids.reserve(m_objects.size());
    for (const auto& [object, id] : m_objects)
        ids.push_back(id);
    // Lists first: a list that closed gives the keyboard back to its field before the field
    // says its new text.
    for (const QAccessible::Id id : ids)
        if (auto* list = dynamic_cast<ListNode*>(QAccessible::accessibleInterface(id)))
            list->announceChanges();
    for (const QAccessible::Id id : ids)
        if (auto* field = dynamic_cast<FieldNode*>(QAccessible::accessibleInterface(id)))
            field->announceEdits();
    const UIObject* focused = focusedObject(m_form);
    const std::string focusedName = focused ? focused->name() : std::string();
    // A new page is announced as it takes the keyboard (its title), or with the object the
    // host focused on it.
    if (pageChanged) {
        announceFocus();
        return;
    }
    if (focused == m_focus && focusedName == m_focusName)
        return;
    const UIObject* before = m_focus;
    const std::string beforeName = m_focusName;
    if (focused) {
        announceFocus();
        return;
    }
    // Focus left every object: the one that had it says so, if it is still shown, and the
    // page takes the keyboard.
    const auto known = m_objects.find(before);
    if (known != m_objects.end() && m_form.find(beforeName) == before)
        if (QAccessibleInterface* node = QAccessible::accessibleInterface(known->second);
            node && node->isValid()) {
            QAccessible::State changed;
            changed.focused = true;
            QAccessibleStateChangeEvent event(node, changed);
            QAccessible::updateAccessibility(&event);
        }
    announceFocus();
}

} // namespace ddl::accessibility
