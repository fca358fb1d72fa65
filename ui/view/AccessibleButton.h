#pragma once

// The form's buttons and texts in its accessible tree: a button (a push button named by its
// label) and a text (static, read-only), and the one action a button or a list item offers.

#include "ui/view/AccessibleNode.h"

namespace ddl::accessibility {

class TextNode : public ObjectNode {
public:
    using ObjectNode::ObjectNode;
    QAccessible::Role role() const override { return QAccessible::StaticText; }
    QAccessible::State state() const override {
        QAccessible::State state = ObjectNode::state();
        state.readOnly = true;
        return state;
    }

protected:
    QString name() const override { return spoken(static_cast<Text*>(m_object)->text()); }
};

// The one action of a button or a list item: pressing it.
class Pressable : public QAccessibleActionInterface {
public:
    QStringList actionNames() const override { return {pressAction()}; }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

protected:
    void* actionCast(QAccessible::InterfaceType type) {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }
};

class ButtonNode : public ObjectNode, public Pressable {
public:
    using ObjectNode::ObjectNode;
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override { return actionCast(type); }

    void doAction(const QString& action) override;

protected:
    QString name() const override { return spoken(static_cast<Button*>(m_object)->label()); }
};

} // namespace ddl::accessibility
