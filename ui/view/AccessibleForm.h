#pragma once

// The root of the form's accessible tree, and its pages and panels.
//
// The tree, from the top: the form widget (role Form) holds the shown page (Pane) and the
// status line (StatusBar). A page holds its title and other texts (StaticText), its example
// panels (Grouping) and its buttons (Button, a push button); a panel holds its heading,
// caption and note, its fields and its button. A drop-down field is an editable ComboBox
// holding its List, whose items (ListItem) are made only when a client asks for them, one by
// one, so that a list of a million items costs what is read of it. A labeled field is an
// EditableText. The label of a button or of a labeled field is that object's name, not a node
// of its own.
//
// Nodes are made when a client asks and kept by Qt's registry until the object leaves the shown
// page or the form: each node keeps its object's address and name and reads the object only
// after the form still finds it by that name there, so a node outliving its object reads
// nothing.

#include "ui/view/AccessibleField.h"
#include "ui/view/AccessibleNode.h"
#include "ui/view/AccessibleStatus.h"
#include "ui/view/FormWidget.h"
#include "ui/view/ListPopup.h"
#include "ui/view/PagePainter.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QPointer>
#include <QtMath>

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace ddl::accessibility {

class PageNode : public ObjectNode {
public:
    using ObjectNode::ObjectNode;
    QAccessible::Role role() const override { return QAccessible::Pane; }
    // The page has the keyboard while the host focuses none of its objects.
    QAccessible::State state() const override;

protected:
    QString name() const override { return spoken(static_cast<Page*>(m_object)->title()); }
};

class PanelNode : public ObjectNode {
public:
    using ObjectNode::ObjectNode;
    QAccessible::Role role() const override { return QAccessible::Grouping; }

protected:
    QString name() const override { return exampleName(*m_object); }
};

class FormAccessible : public QAccessibleWidget {
public:
    explicit FormAccessible(FormWidget& widget)
        : QAccessibleWidget(&widget, QAccessible::Form), m_form(widget.form()), m_popup(&widget.listPopup()),
          m_shown(shownPage()) {}
    ~FormAccessible() override {
        // Qt's registry owns the nodes; they go with the widget they belong to.
        for (const auto& [key, id] : m_items)
            QAccessible::deleteAccessibleInterface(id);
        for (const auto& [key, id] : m_objects)
            QAccessible::deleteAccessibleInterface(id);
        if (m_status)
            QAccessible::deleteAccessibleInterface(m_status);
        for (int i = 0; i < m_newsMade; ++i)
            QAccessible::deleteAccessibleInterface(m_news[static_cast<std::size_t>(i)]);
    }

    Form& form() const { return m_form; }
    // Whether the keyboard is in the form at all: not while a pane, a box or another window of
    // the program has it (then nothing on the page says it is focused). With no widget of the
    // program focused (the window not yet active), the form's focus stands.
    bool hasKeyboard() const {
        const QWidget* focus = QApplication::focusWidget();
        const QWidget* own = widget();
        return !focus || focus == own || own->isAncestorOf(focus) ||
               (m_popup && focus == static_cast<const QWidget*>(m_popup.data()));
    }
    const Page* shownPage() const { return m_form.pages().empty() ? nullptr : &m_form.shownPage(); }
    FormWidget& formWidget() const { return *static_cast<FormWidget*>(widget()); }
    // The open list's popup, until it is destroyed with the widget.
    const ListPopup* popup() const { return m_popup; }

    // Page pixels (the design's rectangles at one pixel to 15 twips) on the screen, where the
    // widget draws them at its zoom.
    QRect onScreen(const QRect& pagePixels) const {
        const qreal zoom = formWidget().zoom();
        const QRect drawn(
            QPoint(qFloor(pagePixels.left() * zoom), qFloor(pagePixels.top() * zoom)),
            QPoint(qCeil((pagePixels.right() + 1) * zoom) - 1, qCeil((pagePixels.bottom() + 1) * zoom) - 1));
        return QRect(widget()->mapToGlobal(drawn.topLeft()), drawn.size());
    }

    // Runs a client's request as the user's input, after the call that asked for it has
    // returned: a press may bring up a modal box, which must not hold the client's call.
    void later(std::function<void(Form&)> input) {
        FormWidget* target = &formWidget();
        QMetaObject::invokeMethod(
            target, [target, input = std::move(input)] { target->forward([&] { input(target->form()); }); },
            Qt::QueuedConnection);
    }
    // Runs a client's request that cannot bring up a box (placing the caret) at once.
    void now(const std::function<void(Form&)>& input) {
        formWidget().forward([&] { input(m_form); });
    }

    // ---- The tree ----
    QString text(QAccessible::Text which) const override {
        return which == QAccessible::Name ? spoken(m_form.name()) : QAccessibleWidget::text(which);
    }
    int childCount() const override { return shownPage() ? 2 : 1; }
    QAccessibleInterface* child(int index) const override {
        const Page* shown = shownPage();
        const int pages = shown ? 1 : 0;
        if (index == 0 && shown)
            return nodeFor(const_cast<Page&>(*shown));
        if (index == pages)
            return statusNode();
        return nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (int i = 0; i < childCount(); ++i)
            if (this->child(i) == child)
                return i;
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        for (int i = childCount() - 1; i >= 0; --i)
            if (QAccessibleInterface* each = child(i); each->rect().contains(x, y))
                return each;
        return nullptr;
    }
    QAccessibleInterface* focusChild() const override { return focusNode(); }
    // The node that has the keyboard: the focused object's, or the current item of the list
    // its field is browsing; the shown page's while the host focuses nothing (at the start, and
    // after a page change, until the first Tab).
    QAccessibleInterface* focusNode() const;

    // The node of an object of the shown page, made on first use.
    QAccessibleInterface* nodeFor(UIObject& object) const;
    ItemNode* itemNode(const ListNode& list, int row) const;
    // The node of an item when a client has already asked for it.
    ItemNode* existingItem(const ListNode& list, int row) const {
        const auto found = m_items.find({list.key(), row});
        return found == m_items.end()
                   ? nullptr
                   : static_cast<ItemNode*>(QAccessible::accessibleInterface(found->second));
    }
    // Items of a list from row `from` on are gone (the list shrank, or the list itself went).
    void dropItems(const UIObject* list, int from) const {
        auto it = m_items.lower_bound({list, from});
        while (it != m_items.end() && it->first.first == list) {
            QAccessible::deleteAccessibleInterface(it->second);
            it = m_items.erase(it);
        }
    }
    QAccessibleInterface* statusNode() const {
        if (!m_status)
            m_status =
                QAccessible::registerAccessibleInterface(new StatusNode(const_cast<FormAccessible&>(*this)));
        return QAccessible::accessibleInterface(m_status);
    }

    // The notifications said so far, in turn: a client reads one's name after it was shown, so
    // each keeps its text until a few others have been said.
    int newsCount() const { return m_newsMade; }
    NewsNode* newsNode(int index) const {
        return index >= 0 && index < m_newsMade
                   ? static_cast<NewsNode*>(QAccessible::accessibleInterface(m_news[static_cast<std::size_t>(index)]))
                   : nullptr;
    }

    // ---- Announcing ----
    void announceChanges() {
        m_values.clear();
        m_focusAnnounced.clear();
        announceTree();
        for (const auto& [field, value] : m_values)
            if (std::find(m_focusAnnounced.begin(), m_focusAnnounced.end(), field) == m_focusAnnounced.end())
                say(value);
        m_values.clear();
    }
    void announceStatus() {
        QAccessibleEvent changed(statusNode(), QAccessible::NameChanged);
        QAccessible::updateAccessibility(&changed);
        const std::string& status = m_form.status();
        if (!status.empty() && status != m_said)
            say(spoken(status));
        m_said = status;
    }
    // Has a screen reader speak what just happened, wherever the keyboard is.
    void say(const QString& news) {
        if (m_newsMade < static_cast<int>(m_news.size()))
            m_news[static_cast<std::size_t>(m_newsMade++)] =
                QAccessible::registerAccessibleInterface(new NewsNode(const_cast<FormAccessible&>(*this)));
        NewsNode* node = newsNode(m_nextNews);
        m_nextNews = (m_nextNews + 1) % static_cast<int>(m_news.size());
        node->setNews(news);
        QAccessibleEvent shown(node, QAccessible::ObjectShow);
        QAccessible::updateAccessibility(&shown);
    }
    // A field's new text, said once the focus is announced, unless the focus announcement
    // itself says it (the field just took the keyboard or got it back from its list).
    void sayValue(const UIObject& field, const QString& value) { m_values.emplace_back(&field, value); }
    void announceFocus() {
        const UIObject* focused = focusedObject(m_form);
        m_focusAnnounced.push_back(focused);
        m_focus = focused;
        m_focusName = focused ? focused->name() : std::string();
        if (QAccessibleInterface* node = focusNode()) {
            QAccessibleEvent event(node, QAccessible::Focus);
            QAccessible::updateAccessibility(&event);
        }
    }

private:
    // Deletes the nodes whose objects left the shown page or the form.
    void prune();
    // Announces the page shown, the nodes' changes and the focus.
    void announceTree();

    Form& m_form;
    QPointer<const ListPopup> m_popup;
    // The registry's ids of the nodes made so far: one per object, one per item asked for (by
    // the list and the row), and the status line's.
    mutable std::map<const UIObject*, QAccessible::Id> m_objects;
    mutable std::map<std::pair<const UIObject*, int>, QAccessible::Id> m_items;
    mutable QAccessible::Id m_status = 0;
    std::array<QAccessible::Id, 8> m_news{};
    int m_newsMade = 0;
    int m_nextNews = 0;
    std::string m_said; // the status line's text as last said
    // During announceChanges: the fields' new texts to say, and the objects whose focus was
    // announced.
    std::vector<std::pair<const UIObject*, QString>> m_values;
    std::vector<const UIObject*> m_focusAnnounced;
    // What was last announced.
    const Page* m_shown = nullptr;
    const UIObject* m_focus = nullptr;
    std::string m_focusName;
};

} // namespace ddl::accessibility
