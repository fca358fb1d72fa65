#include "ui/view/AccessibleNode.h"

#include "host/text/Text.h"
#include "host/text/TextPositions.h"
#include "ui/view/AccessibleForm.h"
#include "ui/view/PagePainter.h"

#include <QStringView>

#include <algorithm>
#include <climits>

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

namespace {

// Where a child stands in the order a sighted user reads its container: on a page the title
// and other texts, then the example panels, then the page's own fields and buttons; in a panel
// its heading, note and caption, then its fields and its button.
int readingRank(const UIObject& object) {
    switch (object.kind()) {
    case ObjectKind::Text:
        switch (static_cast<const Text&>(object).style()) {
        case StyleRole::Title:
        case StyleRole::Heading:
            return 0;
        case StyleRole::Note:
            return 1;
        case StyleRole::Caption:
            return 2;
        default:
            return 3;
        }
    case ObjectKind::Box:
        return 4;
    case ObjectKind::Field:
        return 5;
    case ObjectKind::List:
        return 6;
    case ObjectKind::Button:
        return 7;
    case ObjectKind::Page:
    case ObjectKind::EditRegion:
    case ObjectKind::Form:
        break;
    }
    return 8;
}

// Panels are read a column at a time, each column from the top: a panel that starts right of
// where every panel of the current column ends begins the next column.
void inColumns(std::vector<UIObject*>& panels) {
    std::stable_sort(panels.begin(), panels.end(),
                     [](const UIObject* a, const UIObject* b) { return a->rect().x < b->rect().x; });
    std::vector<int> column(panels.size(), 0);
    int current = 0;
    int end = INT_MAX;
    for (std::size_t i = 0; i < panels.size(); ++i) {
        const Rect& at = panels[i]->rect();
        if (i > 0 && at.x >= end) {
            ++current;
            end = INT_MAX;
        }
        column[i] = current;
        end = std::min(end, at.x + at.width);
    }
    std::vector<std::size_t> order(panels.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (column[a] != column[b])
            return column[a] < column[b];
        return panels[a]->rect().y < panels[b]->rect().y;
    });
    std::vector<UIObject*> sorted;
    sorted.reserve(panels.size());
    for (const std::size_t i : order)
        sorted.push_back(panels[i]);
    panels = std::move(sorted);
}

} // namespace

std::vector<UIObject*> exposedChildren(const UIObject& object) {
    std::vector<UIObject*> shown;
    for (const auto& child : object.children())
        if (exposed(*child))
            shown.push_back(child.get());
    // Within a rank, texts, fields and buttons keep the design's order (which is also the
    // focus order); panels go by columns.
    std::stable_sort(shown.begin(), shown.end(),
                     [](const UIObject* a, const UIObject* b) { return readingRank(*a) < readingRank(*b); });
    const auto panels = std::find_if(shown.begin(), shown.end(),
                                     [](const UIObject* each) { return each->kind() == ObjectKind::Box; });
    const auto afterPanels = std::find_if(panels, shown.end(),
                                          [](const UIObject* each) { return each->kind() != ObjectKind::Box; });
    if (panels != afterPanels) {
        std::vector<UIObject*> boxes(panels, afterPanels);
        inColumns(boxes);
        std::copy(boxes.begin(), boxes.end(), panels);
    }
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
