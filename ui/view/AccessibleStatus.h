#pragma once

// The form's status line in its accessible tree: a read-only status bar whose name is the
// status line's text.

#include "ui/view/AccessibleNode.h"

namespace ddl::accessibility {

class StatusNode : public Node {
public:
    using Node::Node;
    bool isValid() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text which) const override;
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::StatusBar; }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.readOnly = true;
        return state;
    }
};

} // namespace ddl::accessibility
