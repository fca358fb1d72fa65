#include "ui/view/AccessibleNode.h"

#include "host/text/Text.h"
#include "host/text/TextPositions.h"
#include "ui/view/AccessibleForm.h"
#include "ui/view/PagePainter.h"

#include <QStringView>

#include <algorithm>

namespace ddl::accessibility {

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

// ---- The bases of the nodes ------------------------------------------------------------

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

} // namespace ddl::accessibility
