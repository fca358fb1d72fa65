#include "ui/view/Accessibility.h"

#include "host/form/Form.h"
#include "host/text/Text.h"
#include "host/text/TextPositions.h"
#include "ui/view/FormWidget.h"
#include "ui/view/ListPopup.h"
#include "ui/view/PagePainter.h"

#include <QAbstractItemModel>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>
#include <QPointer>
#include <QWindow>
#include <QtMath>

#include <algorithm>
#include <climits>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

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
//
// Sections: what the nodes show; the nodes; the root; installing and announcing.

namespace ddl::accessibility {

namespace {

// ---- What the nodes show ---------------------------------------------------------------

// As a screen reader says it: blanks at the ends dropped and runs of blanks made one, so that
// the heading " Example 12 " is read "Example 12".
QString spoken(const std::string& text) {
    return view::toQString(text).simplified();
}

const Text* firstText(const UIObject& container, StyleRole style) {
    for (const auto& child : container.children())
        if (child->kind() == ObjectKind::Text && static_cast<const Text&>(*child).style() == style)
            return static_cast<const Text*>(child.get());
    return nullptr;
}

const Button* firstButton(const UIObject& container) {
    for (const auto& child : container.children())
        if (child->kind() == ObjectKind::Button)
            return static_cast<const Button*>(child.get());
    return nullptr;
}

// The example panel an object stands in, if any.
const UIObject* panelOf(const UIObject& object) {
    for (const UIObject* up = object.parent(); up; up = up->parent())
        if (up->kind() == ObjectKind::Box)
            return up;
    return nullptr;
}

// What names an example: its heading and what names its technique, which is the caption where
// the panel has one ("Example 9, Browser picks") and else its button's label ("Example 1, Load
// from table").
QString exampleName(const UIObject& panel) {
    const Text* heading = firstText(panel, StyleRole::Heading);
    QString name = heading ? spoken(heading->text()) : spoken(panel.name());
    QString technique;
    if (const Text* caption = firstText(panel, StyleRole::Caption))
        technique = spoken(caption->text());
    else if (const Button* button = firstButton(panel))
        technique = spoken(button->label());
    if (!technique.isEmpty())
        name += QStringLiteral(", ") + technique;
    return name;
}

// The Text that labels a button or a labeled field is part of that object.
bool isLabel(const UIObject& object) {
    const UIObject* parent = object.parent();
    return object.kind() == ObjectKind::Text && parent &&
           (parent->kind() == ObjectKind::Button || parent->kind() == ObjectKind::Field);
}

bool exposed(const UIObject& object) {
    if (!object.visible())
        return false;
    switch (object.kind()) {
    case ObjectKind::Text:
        return !isLabel(object);
    case ObjectKind::Page:
    case ObjectKind::Box:
    case ObjectKind::Field:
    case ObjectKind::List:
    case ObjectKind::Button:
        return true;
    case ObjectKind::EditRegion: // the text area of its labeled field
    case ObjectKind::Form:       // the root stands for it
        return false;
    }
    return false;
}

std::vector<UIObject*> exposedChildren(const UIObject& object) {
    std::vector<UIObject*> shown;
    for (const auto& child : object.children())
        if (exposed(*child))
            shown.push_back(child.get());
    return shown;
}

// The one object of the form that has the keyboard focus, and whether an object can take it,
// as the host decides them. Every focus state and focus announcement of the tree asks these
// two; the host puts fields and buttons in its focus order.
const UIObject* focusedObject(const Form& form) {
    return form.focusedObject();
}

bool takesFocus(const UIObject& object) {
    return object.kind() == ObjectKind::Field || object.kind() == ObjectKind::Button;
}

bool standsOnShownPage(const Form& form, const UIObject& object) {
    if (form.pages().empty())
        return false;
    const Page& shown = form.shownPage();
    if (object.kind() == ObjectKind::Page)
        return &object == &shown;
    if (object.page() != &shown)
        return false;
    for (const UIObject* up = &object; up && up != &shown; up = up->parent())
        if (!up->visible())
            return false;
    return true;
}

// Positions in a field's text: Qt's text interfaces count UTF-16 units, the host characters
// (code points) and its editor bytes.
int utf16At(const std::string& text, std::size_t bytes) {
    return static_cast<int>(utf16Length(std::string_view(text).substr(0, std::min(bytes, text.size()))));
}

std::int64_t charactersAt(const std::string& text, int utf16) {
    const QString whole = view::toQString(text);
    qsizetype at = std::clamp<qsizetype>(utf16, 0, whole.size());
    // A position inside a surrogate pair stands before the pair.
    if (at > 0 && at < whole.size() && whole[at].isLowSurrogate() && whole[at - 1].isHighSurrogate())
        --at;
    return static_cast<std::int64_t>(QStringView(whole).left(at).toUcs4().size());
}

// ---- The nodes -------------------------------------------------------------------------

class FormAccessible;

// What every node below the root shares: it belongs to the root's window and has no QObject
// of its own.
class Node : public QAccessibleInterface {
public:
    explicit Node(FormAccessible& root) : m_root(root) {}
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    void setText(QAccessible::Text, const QString&) override {}
    // The topmost child whose rectangle holds the point (screen coordinates).
    QAccessibleInterface* childAt(int x, int y) const override {
        for (int i = childCount() - 1; i >= 0; --i)
            if (QAccessibleInterface* each = child(i); each && each->rect().contains(x, y))
                return each;
        return nullptr;
    }

protected:
    FormAccessible& m_root; // the root deletes its nodes before it goes
};

// A node for one object of the form.
class ObjectNode : public Node {
public:
    ObjectNode(FormAccessible& root, UIObject& object)
        : Node(root), m_object(&object), m_name(object.name()) {}

    // The object, while the form still finds it under its name on the shown page; nullptr
    // once it is gone or hidden. Nothing else reads the object.
    UIObject* live() const;
    const UIObject* key() const { return m_object; }

    bool isValid() const override { return live() != nullptr; }
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int index) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QString text(QAccessible::Text which) const override {
        if (!live())
            return {};
        switch (which) {
        case QAccessible::Name:
            return name();
        case QAccessible::Description:
            return description();
        case QAccessible::Value:
            return value();
        default:
            return {};
        }
    }
    QRect rect() const override;
    QAccessible::State state() const override {
        QAccessible::State state;
        if (!live())
            state.invalid = true;
        return state;
    }

protected:
    virtual QString name() const = 0;
    virtual QString description() const { return {}; }
    virtual QString value() const { return {}; }

    UIObject* m_object;
    std::string m_name;
};

class PageNode : public ObjectNode {
public:
    using ObjectNode::ObjectNode;
    QAccessible::Role role() const override { return QAccessible::Pane; }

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

    bool m_dropDown;
    Seen m_seen;
};

class ListNode : public ObjectNode {
public:
    ListNode(FormAccessible& root, List& list)
        : ObjectNode(root, list), m_seen{list.count(), list.selection(), list.isOpen()} {}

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
};

// One item of a list, by its row (from 0).
class ItemNode : public Node, public Pressable {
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
    void* interface_cast(QAccessible::InterfaceType type) override { return actionCast(type); }

    // Choosing the item: a click on it in the open list.
    void doAction(const QString& action) override;

private:
    // Items are deleted with their list's node, never after it.
    ListNode* m_list;
    int m_row;
};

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

// ---- The root --------------------------------------------------------------------------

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
    }

    Form& form() const { return m_form; }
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
    QAccessibleInterface* focusChild() const override {
        const UIObject* focused = focusedObject(m_form);
        return focused ? nodeFor(const_cast<UIObject&>(*focused)) : nullptr;
    }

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

    // ---- Announcing ----
    void announceChanges();
    void announceStatus() {
        QAccessibleEvent changed(statusNode(), QAccessible::NameChanged);
        QAccessible::updateAccessibility(&changed);
    }
    void announceFocus() {
        const UIObject* focused = focusedObject(m_form);
        m_focus = focused;
        m_focusName = focused ? focused->name() : std::string();
        if (focused) {
            QAccessibleEvent event(nodeFor(const_cast<UIObject&>(*focused)), QAccessible::Focus);
            QAccessible::updateAccessibility(&event);
        }
    }

private:
    // Deletes the nodes whose objects left the shown page or the form.
    void prune();

    Form& m_form;
    QPointer<const ListPopup> m_popup;
    // The registry's ids of the nodes made so far: one per object, one per item asked for (by
    // the list and the row), and the status line's.
    mutable std::map<const UIObject*, QAccessible::Id> m_objects;
    mutable std::map<std::pair<const UIObject*, int>, QAccessible::Id> m_items;
    mutable QAccessible::Id m_status = 0;
    // What was last announced.
    const Page* m_shown = nullptr;
    const UIObject* m_focus = nullptr;
    std::string m_focusName;
};

QWindow* Node::window() const {
    return m_root.window();
}

// ---- Object nodes ----

UIObject* ObjectNode::live() const {
    const Form& form = m_root.form();
    if (form.find(m_name) != m_object)
        return nullptr;
    // A page that is no longer shown stays valid until the root has said it is gone.
    if (m_object->kind() == ObjectKind::Page)
        return m_object;
    return standsOnShownPage(form, *m_object) && exposed(*m_object) ? m_object : nullptr;
}

QAccessibleInterface* ObjectNode::parent() const {
    if (!live())
        return nullptr;
    for (UIObject* up = m_object->parent(); up; up = up->parent())
        if (exposed(*up))
            return m_root.nodeFor(*up);
    return &m_root;
}

QAccessibleInterface* ObjectNode::child(int index) const {
    if (!live() || index < 0)
        return nullptr;
    const std::vector<UIObject*> shown = exposedChildren(*m_object);
    return index < static_cast<int>(shown.size()) ? m_root.nodeFor(*shown[static_cast<std::size_t>(index)])
                                                  : nullptr;
}

int ObjectNode::childCount() const {
    return live() ? static_cast<int>(exposedChildren(*m_object).size()) : 0;
}

int ObjectNode::indexOfChild(const QAccessibleInterface* child) const {
    const auto* node = dynamic_cast<const ObjectNode*>(child);
    if (!live() || !node)
        return -1;
    const std::vector<UIObject*> shown = exposedChildren(*m_object);
    const auto at = std::find(shown.begin(), shown.end(), node->key());
    return at == shown.end() ? -1 : static_cast<int>(at - shown.begin());
}

QRect ObjectNode::rect() const {
    return live() ? m_root.onScreen(view::pixelRect(m_object->pageRect())) : QRect();
}

// ---- Buttons ----

QAccessible::State ButtonNode::state() const {
    QAccessible::State state = ObjectNode::state();
    if (live()) {
        state.focusable = takesFocus(*m_object);
        state.focused = focusedObject(m_root.form()) == m_object;
    }
    return state;
}

void ButtonNode::doAction(const QString& action) {
    if (action != pressAction() || !live())
        return;
    m_root.later([name = m_name](Form& form) { form.click(name); });
}

// ---- Fields ----

QString FieldNode::name() const {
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
    return !m_dropDown && panel ? exampleName(*panel) : QString();
}

QAccessible::State FieldNode::state() const {
    QAccessible::State state = ObjectNode::state();
    const Field* own = field();
    if (!own)
        return state;
    state.focusable = takesFocus(*own);
    state.focused = focusedObject(m_root.form()) == own;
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
    if (selectionIndex == 0)
        setCursorPosition(cursorPosition());
}

void FieldNode::setSelection(int selectionIndex, int startOffset, int endOffset) {
    Field* own = field();
    if (!own || selectionIndex != 0)
        return;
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
    const qsizetype to = endOffset < 0 ? whole.size() : std::clamp<qsizetype>(endOffset, from, whole.size());
    return whole.mid(from, to - from);
}

int FieldNode::characterCount() const {
    const Field* own = field();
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
    const int onPage = qRound(onWidget.x() / m_root.formWidget().zoom());
    const std::int64_t characters = view::caretAt(*own, onPage, &m_root.formWidget());
    return utf16At(own->value(), byteOffset(own->value(), characters));
}

void FieldNode::replaceText(int startOffset, int endOffset, const QString& text) {
    if (!field())
        return;
    // Positions are taken against the text as it stands when the edit runs.
    m_root.later([name = m_name, startOffset, endOffset, typed = text.toStdString()](Form& form) {
        Field& target = form.field(name);
        if (form.focusedField() != &target)
            form.clickInto(name);
        if (form.focusedField() != &target)
            return; // the focused field refused to be departed, and has said so
        const std::int64_t from = charactersAt(target.value(), startOffset);
        const std::int64_t to = charactersAt(target.value(), std::max(startOffset, endOffset));
        target.setCaret(to, from);
        if (typed.empty()) {
            if (from != to)
                form.key(Key::Delete);
            return;
        }
        // Each character is one keyChar, as if typed, so that a field's method sees and may
        // refuse each of them; a line break ends the text, as it ends a paste.
        const auto keys = typedCharacters(typed);
        if (!keys)
            return;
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
        while (head > 0 && head < after.size() && continuation(after[head]))
            --head;
        std::size_t tail = 0;
        while (tail < before.size() - head && tail < after.size() - head &&
               before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
            ++tail;
        while (tail > 0 && continuation(after[after.size() - tail]))
            --tail;
        const QString removed = view::toQString(before.substr(head, before.size() - head - tail));
        const QString inserted = view::toQString(after.substr(head, after.size() - head - tail));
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
    }
    if (now.caret != m_seen.caret || before != after) {
        QAccessibleTextCursorEvent event(this, utf16At(after, now.caret));
        QAccessible::updateAccessibility(&event);
    }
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
    if (own->isOpen() && popup && popup->list() == own && popup->isVisible())
        return QRect(popup->mapToGlobal(QPoint(0, 0)), popup->size());
    return m_root.onScreen(view::pixelRect(own->pageRect())); // the arrow
}

QAccessibleInterface* ListNode::child(int index) const {
    return index >= 0 && index < childCount() ? m_root.itemNode(*this, index) : nullptr;
}

int ListNode::indexOfChild(const QAccessibleInterface* child) const {
    const auto* item = dynamic_cast<const ItemNode*>(child);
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
    const List* own = list();
    if (!own || own->selection() < 1 || own->selection() > own->count() || own->selection() > INT_MAX)
        return nullptr;
    return m_root.itemNode(*this, static_cast<int>(own->selection() - 1));
}

void ListNode::announceChanges() {
    const List* own = list();
    if (!own)
        return;
    const Seen now{own->count(), own->selection(), own->isOpen()};
    if (now.count < m_seen.count)
        m_root.dropItems(m_object, static_cast<int>(std::min<std::int64_t>(now.count, INT_MAX)));
    if (now.open != m_seen.open) {
        QAccessibleEvent event(this, now.open ? QAccessible::ObjectShow : QAccessible::ObjectHide);
        QAccessible::updateAccessibility(&event);
    }
    if (now.selection != m_seen.selection) {
        const auto row = [](std::int64_t selection) {
            return static_cast<int>(std::min<std::int64_t>(selection - 1, INT_MAX));
        };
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
    const QRect row = popup->visualRect(popup->model()->index(m_row, 0)) & popup->viewport()->rect();
    return row.isValid() ? QRect(popup->viewport()->mapToGlobal(row.topLeft()), row.size()) : QRect();
}

void ItemNode::doAction(const QString& action) {
    const List* own = list();
    if (action != pressAction() || !own)
        return;
    m_root.later([field = own->field().name(), item = std::int64_t{m_row} + 1](Form& form) {
        List& target = form.field(field).dropDownList();
        if (form.openList() != &target)
            form.dropDown(field);
        if (form.openList() == &target) // else the focused field refused to be departed
            form.pick(item);
    });
}

// ---- The status line ----

bool StatusNode::isValid() const {
    return m_root.isValid();
}

QAccessibleInterface* StatusNode::parent() const {
    return &m_root;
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
    return m_root.onScreen(view::statusLineRect(m_root.form()));
}

// ---- The root's registry and announcements ----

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

void FormAccessible::announceChanges() {
    prune();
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
        }
    }
    // Only nodes a client has seen have something to announce. Announcing may make nodes (an
    // item that became current), so the walk goes over the ids as they stood.
    std::vector<QAccessible::Id> ids;
    ids.reserve(m_objects.size());
    for (const auto& [object, id] : m_objects)
        ids.push_back(id);
    for (const QAccessible::Id id : ids) {
        QAccessibleInterface* node = QAccessible::accessibleInterface(id);
        if (auto* field = dynamic_cast<FieldNode*>(node))
            field->announceEdits();
        else if (auto* list = dynamic_cast<ListNode*>(node))
            list->announceChanges();
    }
    const UIObject* focused = focusedObject(m_form);
    const std::string focusedName = focused ? focused->name() : std::string();
    if (focused == m_focus && focusedName == m_focusName)
        return;
    const UIObject* before = m_focus;
    const std::string beforeName = m_focusName;
    if (focused) {
        announceFocus();
        return;
    }
    m_focus = nullptr;
    m_focusName.clear();
    // Focus left every object: the one that had it says so, if it is still shown.
    const auto known = m_objects.find(before);
    if (known == m_objects.end() || m_form.find(beforeName) != before)
        return;
    if (QAccessibleInterface* node = QAccessible::accessibleInterface(known->second);
        node && node->isValid()) {
        QAccessible::State changed;
        changed.focused = true;
        QAccessibleStateChangeEvent event(node, changed);
        QAccessible::updateAccessibility(&event);
    }
}

FormAccessible* rootOf(FormWidget& widget) {
    if (!QAccessible::isActive())
        return nullptr;
    return dynamic_cast<FormAccessible*>(QAccessible::queryAccessibleInterface(&widget));
}

QAccessibleInterface* makeInterface(const QString&, QObject* object) {
    if (auto* widget = qobject_cast<FormWidget*>(object))
        return new FormAccessible(*widget);
    return nullptr;
}

} // namespace

// ---- Installing and announcing ---------------------------------------------------------

void install() {
    static const bool installed = [] {
        QAccessible::installFactory(makeInterface);
        return true;
    }();
    (void)installed;
}

void announceChanges(FormWidget& widget) {
    if (FormAccessible* root = rootOf(widget))
        root->announceChanges();
}

void announceStatus(FormWidget& widget) {
    if (FormAccessible* root = rootOf(widget))
        root->announceStatus();
}

void announceFocus(FormWidget& widget) {
    if (FormAccessible* root = rootOf(widget))
        root->announceFocus();
}

} // namespace ddl::accessibility
