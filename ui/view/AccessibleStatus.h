#pragma once

// The form's status line in its accessible tree: a read-only status bar whose name is the
// status line's text, holding the notifications through which what just happened is spoken (a
// message, a list filled).

#include "ui/view/AccessibleNode.h"

namespace ddl::accessibility {

class StatusNode : public Node {
public:
    using Node::Node;
    bool isValid() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int index) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QString text(QAccessible::Text which) const override;
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::StatusBar; }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.readOnly = true;
        return state;
    }
};

// What was last said of what just happened; a screen reader speaks a notification as it shows,
// wherever the keyboard is.
class NewsNode : public Node {
public:
    using Node::Node;
    bool isValid() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text which) const override {
        return which == QAccessible::Name || which == QAccessible::Value ? m_news : QString();
    }
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::Notification; }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.readOnly = true;
        state.invisible = m_news.isEmpty();
        return state;
    }
    void setNews(const QString& news) { m_news = news; }

private:
    QString m_news;
};

} // namespace ddl::accessibility
