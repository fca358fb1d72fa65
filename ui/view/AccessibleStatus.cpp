/*
 * Answers accessibility clients about the status line and its notifications by asking the root on
 * each call, so the nodes hold no links to one another and validity follows the root's.
 */
#include "ui/view/AccessibleStatus.h"

#include "ui/view/AccessibleForm.h"
#include "ui/view/FormWidget.h"
#include "ui/view/PagePainter.h"

#include <QLabel>

namespace ddl::accessibility {

bool StatusNode::isValid() const {
    return m_root.isValid();
}

QAccessibleInterface* StatusNode::parent() const {
    return &m_root;
}

// The index is a slot, not an age: the root reuses its eight slots in turn, so a ninth message
// lands in child 0. An index out of range gives nullptr.
QAccessibleInterface* StatusNode::child(int index) const {
    return m_root.newsNode(index);
}

int StatusNode::childCount() const {
    return m_root.newsCount();
}

int StatusNode::indexOfChild(const QAccessibleInterface* child) const {
    for (int i = 0; i < m_root.newsCount(); ++i)
        if (child && child == m_root.newsNode(i))
            return i;
    return -1;
}

QString StatusNode::text(QAccessible::Text which) const {
    if (!isValid() || (which != QAccessible::Name && which != QAccessible::Value))
        return {};
    return view::toQString(m_root.form().status());
}

QRect StatusNode::rect() const {
    if (!isValid())
        return {};
    // In the window the status shows in its status bar's label, not below the page.
    if (const QLabel* label = m_root.formWidget().statusLabel())
        return QRect(label->mapToGlobal(QPoint(0, 0)), label->size());
    // Without a label, the line's page rectangle is scaled by the widget's zoom and moved to
    // screen coordinates.
    return m_root.onScreen(view::statusLineRect(m_root.form()));
}

bool NewsNode::isValid() const {
    return m_root.isValid();
}

// The root makes the status node on first use, so a notification has a parent even before a client
// asks for the status line.
QAccessibleInterface* NewsNode::parent() const {
    return m_root.statusNode();
}

QRect NewsNode::rect() const {
    return m_root.statusNode()->rect();
}

} // namespace ddl::accessibility
