// The object tree: geometry, styles, and the list and field operations that methods call.
//
// Sections: kind and style names; UIObject; Button and Page; List; Field.

#include "host/form/Object.h"

#include "host/data/DataServices.h"
#include "host/form/Form.h"
#include "host/form/internal/FormCore.h"
#include "host/form/internal/ItemSearch.h"
#include "host/text/HostError.h"
#include "host/text/NameTable.h"
#include "host/text/Text.h"
#include "host/text/TextPositions.h"

#include <algorithm>
#include <array>
#include <limits>

namespace ddl {

// ---- Kind and style names --------------------------------------------------------------

namespace {

constexpr NameTable<ObjectKind, 8> kindNames{{{
    {ObjectKind::Form, "Form"},
    {ObjectKind::Page, "Page"},
    {ObjectKind::Text, "Text"},
    {ObjectKind::Box, "Box"},
    {ObjectKind::Field, "Field"},
    {ObjectKind::List, "List"},
    {ObjectKind::Button, "Button"},
    {ObjectKind::EditRegion, "EditRegion"},
}}};
static_assert(kindNames.complete(ObjectKind::EditRegion));

} // namespace

std::string_view kindName(ObjectKind kind) {
    return kindNames.name(kind);
}

namespace {

constexpr NameTable<StyleRole, 7> styleRoleNames{{{
    {StyleRole::None, ""},
    {StyleRole::Title, "title"},
    {StyleRole::Heading, "heading"},
    {StyleRole::Caption, "caption"},
    {StyleRole::Note, "note"},
    {StyleRole::Label, "label"},
    {StyleRole::PageLabel, "pageLabel"},
}}};
static_assert(styleRoleNames.complete(StyleRole::PageLabel));

} // namespace

std::string_view styleRoleName(StyleRole role) {
    return styleRoleNames.name(role);
}

namespace {

constexpr NameTable<FieldAction, 2> fieldActionNames{{{
    {FieldAction::EditDropDownList, "EditDropDownList"},
    {FieldAction::DataRefresh, "DataRefresh"},
}}};
static_assert(fieldActionNames.complete(FieldAction::DataRefresh));

} // namespace

std::string_view fieldActionName(FieldAction action) {
    return fieldActionNames.name(action);
}

namespace {

constexpr Color black{0, 0, 0};
constexpr Color cyan{0, 255, 255};
constexpr Color purple{128, 0, 128};
constexpr int twipsPerPoint = 20;

// Takes the size in points and stores twips: 28 becomes 560. Without a fill argument the style has
// no background colour.
TextStyle style(const char* font, int points, bool bold, bool italic, Color color,
                std::optional<Color> fill = std::nullopt) {
    return TextStyle{font, points * twipsPerPoint, bold, italic, color, fill};
}

} // namespace

const TextStyle& textStyle(StyleRole role) {
    // Indexed by StyleRole; a Text without a role is drawn like a label.
    static const std::array<TextStyle, 7> styles{
        style("Arial", 10, false, false, black),                 // None
        style("Times New Roman", 28, true, false, black),        // Title
        style("Times New Roman", 16, true, false, cyan, purple), // Heading
        style("Arial", 10, true, false, black),                  // Caption
        style("Arial", 10, false, true, black),                  // Note
        style("Arial", 10, false, false, black),                 // Label
        style("Times New Roman", 10, true, true, black),         // PageLabel
    };
    // The rows must stay in the order of StyleRole, since the role's value picks the row; at()
    // throws for a value beyond the last one. The reference stays good because the array is
    // static.
    return styles.at(static_cast<std::size_t>(role));
}

const TextStyle& fieldValueStyle() {
    static const TextStyle value = style("Arial", 12, false, false, black);
    return value;
}

// ---- The account -----------------------------------------------------------------------

namespace {

// The account's entry for an operation on `object` that a method called; an empty scope for
// the host's own calls, and for an object on no form.
ActionRecorder::Scope recorded(const UIObject& object, std::string_view operation,
                               std::optional<std::string_view> text, std::optional<std::int64_t> number,
                               const CallSite& where) {
    // Callers keep the returned scope in a local, so it lasts until their method returns or throws
    // and spans the work done in between. They open it before checking their arguments, so a value
    // that is then refused has already been passed to the recorder.
    FormCore* core = FormCore::coreOf(object);
    if (!core || !core->recorder().takesOperation())
        return {};
    return core->recorder().operation(operation, object.name(), text, number, where);
}

void countItemsWritten(const UIObject& list, std::int64_t count) {
    if (FormCore* core = FormCore::coreOf(list))
        core->recorder().itemsWritten(count);
}

} // namespace

// ---- UIObject --------------------------------------------------------------------------

UIObject::UIObject(ObjectKind kind, std::string name) : m_kind(kind), m_name(std::move(name)) {}

UIObject::~UIObject() = default;

// Takes ownership and sets the back link, which is a plain pointer that owns nothing. The child's
// m_core stays as it was until attach runs.
void UIObject::adopt(std::unique_ptr<UIObject> child, FormPass) {
    child->m_parent = this;
    m_children.push_back(std::move(child));
}

// Gives ownership of a direct child back to the caller, or nullptr when the object is not among
// the children. The object's m_core is left alone here; attach with a null core clears it for the
// whole subtree.
std::unique_ptr<UIObject> UIObject::release(const UIObject& child, FormPass) {
    auto found = std::find_if(m_children.begin(), m_children.end(),
                              [&](const auto& each) { return each.get() == &child; });
    if (found == m_children.end())
        return nullptr;
    // Moved out before the erase, which would otherwise destroy the object along with its slot.
    std::unique_ptr<UIObject> removed = std::move(*found);
    m_children.erase(found);
    removed->m_parent = nullptr;
    return removed;
}

// Every object in the subtree gets the core pointer itself, so none has to climb to the form to
// find it. A null core detaches the subtree.
void UIObject::attach(FormCore* core, FormPass pass) {
    m_core = core;
    for (const auto& child : m_children)
        child->attach(core, pass);
}

void UIObject::setRect(const Rect& rect) {
    m_rect = rect;
    // Where the object stood must be drawn again as well as where it stands now.
    if (m_core)
        m_core->requestRedraw();
}

// Adds up the offsets of the parents below the page or form, whose own position is left out. A
// list at (10, 20) in a field at (100, 200) that stands directly on a page gives (110, 220); width
// and height stay the same.
Rect UIObject::pageRect() const {
    Rect onPage = m_rect;
    for (const UIObject* up = m_parent;
         up && up->m_kind != ObjectKind::Page && up->m_kind != ObjectKind::Form; up = up->m_parent) {
        onPage.x += up->m_rect.x;
        onPage.y += up->m_rect.y;
    }
    return onPage;
}

void UIObject::setVisible(bool visible) {
    m_visible = visible;
    changed();
}

Form& UIObject::form() const {
    return core().form();
}

// The way to the form for work that cannot be done without one: it throws when the object is on
// none. Code that must also run off a form tests m_core or onForm() first.
FormCore& UIObject::core() const {
    if (!m_core)
        throw HostError("form", m_name + " is not on a form");
    return *m_core;
}

void UIObject::changed() const {
    if (m_core)
        m_core->requestRedraw(this);
}

// Gives the nearest page above the object, and nullptr for a form or a page itself. The kind tag
// is what makes the cast valid, so a Page kind must belong to a Page object.
Page* UIObject::page() const {
    if (m_kind == ObjectKind::Form || m_kind == ObjectKind::Page)
        return nullptr;
    for (UIObject* up = m_parent; up; up = up->m_parent)
        if (up->m_kind == ObjectKind::Page)
            return static_cast<Page*>(up);
    return nullptr;
}

// ---- Button and Page -------------------------------------------------------------------

std::string Button::label() const {
    // Looks at direct children only, and the first Text wins; one nested deeper, in a box for
    // instance, does not become the label.
    for (const auto& child : children())
        if (child->kind() == ObjectKind::Text)
            return static_cast<const Text&>(*child).text();
    return "";
}

bool Button::hasFocus() const {
    return onForm() && core().focus() == this;
}

std::string Page::title() const {
    for (const auto& child : children())
        if (child->kind() == ObjectKind::Text && static_cast<const Text&>(*child).style() == StyleRole::Title)
            return static_cast<const Text&>(*child).text();
    return "";
}

bool Page::moveTo(CallSite where) {
    const ActionRecorder::Scope operation = recorded(*this, "moveTo", {}, std::nullopt, where);
    return core().moveToPage(*this);
}

// ---- List ------------------------------------------------------------------------------

List::List(std::string name) : UIObject(ObjectKind::List, std::move(name)) {}

List::~List() = default;

// Each change to the items must end here. The positions count from 1 and include both ends, and
// they may reach past the present count when items were dropped. The search index goes before the
// core is told, so a lookup made from there cannot use the old one.
void List::itemsChanged(std::int64_t first, std::int64_t last) {
    m_search.reset(); // it answers for items that are gone; its memory goes back now
    if (onForm())
        core().listItemsChanged(*this, first, last);
    changed();
}

void List::setCount(std::int64_t count, CallSite where) {
    const ActionRecorder::Scope operation = recorded(*this, "count", {}, count, where);
    if (count < 0)
        throw HostError("list.count", name() + ": a count of " + std::to_string(count) + " is below 0");
    const std::int64_t before = this->count();
    // The same count leaves the items and the search index as they are and only asks for a redraw.
    if (count == before) {
        changed();
        return;
    }
    if (count == 0) {
        m_items.clear(); // an emptied list gives its memory back
        m_selection = 0;
    } else {
        // A list that gains its first item selects it; a dropped tail that took the current
        // item leaves the last one current.
        m_items.resize(static_cast<std::size_t>(count));
        // Cutting 5 items to 3 moves a selection of 5 to 3 and leaves a selection of 2 alone. When
        // the list grows, a selection one past the old end stays put and now falls on a real item.
        if (before == 0 || m_selection == 0)
            m_selection = 1;
        else if (count < before)
            m_selection = std::min(m_selection, count);
    }
    // Reports just the tail that came or went: going from 3 to 5 items and from 5 to 3 both give 4
    // to 5.
    itemsChanged(std::min(before, count) + 1, std::max(before, count));
}

void List::setSelection(std::int64_t selection, CallSite where) {
    const ActionRecorder::Scope operation = recorded(*this, "selection", {}, selection, where);
    const std::int64_t last = count();
    // 0 stands for "no item" on an empty list; writing back what was read must work.
    const bool noItem = selection == 0 && last == 0;
    // One past the last item is allowed, since setValue appends from there: with 3 items, 1 to 4
    // pass. An empty list takes 0 and 1.
    if (!noItem && (selection < 1 || selection > last + 1))
        throw HostError("list.selection", name() + " has " + std::to_string(last) + " items; " +
                                              std::to_string(selection) + " is out of range");
    m_selection = selection;
    changed();
}

ItemText List::value() const {
    // With the selection at 0 or one past the end there is no current item, and the value is
    // empty.
    if (m_selection >= 1 && m_selection <= count())
        return m_items[static_cast<std::size_t>(m_selection - 1)];
    return {};
}

void List::setValue(std::string_view text, CallSite where) {
    const ActionRecorder::Scope operation = recorded(*this, "value", text, std::nullopt, where);
    // Counted before the comparison below, so writing the text an item already holds counts as
    // well.
    countItemsWritten(*this, 1);
    if (m_selection >= 1 && m_selection <= count()) {
        const auto index = static_cast<std::size_t>(m_selection - 1);
        // An equal text returns early, which keeps the search index and spares the core an item
        // change.
        if (m_items[index] == text) {
            changed();
            return;
        }
        m_items.set(index, text);
    } else {
        // One past the last (or no item on an empty list): the value becomes a new last item.
        m_items.append(text);
        // Set after the append, so the new item becomes the current one: with 3 items and a
        // selection of 4 it is item 4, and on an empty list it is item 1.
        m_selection = count();
    }
    itemsChanged(m_selection, m_selection);
}

// Shared by the ways of filling the whole list; fill puts the new items into the store. The old
// count is taken before it runs, so that going from 10 items to 4 reports 1 to 10 and covers the
// rows that vanished. The selection returns to the first item, or to 0 when nothing came.
template <class Fill> void List::replaceItems(std::size_t newCount, const Fill& fill) {
    countItemsWritten(*this, static_cast<std::int64_t>(newCount));
    const std::int64_t before = count();
    fill(m_items);
    m_selection = m_items.empty() ? 0 : 1;
    itemsChanged(1, std::max(before, count()));
}

void List::setItems(const std::vector<std::string>& items) {
    replaceItems(items.size(), [&items](ItemStore& store) { store.assign(items); });
}

namespace {

// Short lists are read from the top; positions in the search are 32 bits.
bool searchable(const ItemStore& items) {
    return items.size() >= ItemSearch::worthBuilding &&
           items.size() < std::numeric_limits<std::uint32_t>::max();
}

} // namespace

// Gives a position counted from 1, with 0 for no match. The index counts from 0, hence the added
// 1.
std::int64_t List::firstBeginningWith(std::string_view text) const {
    if (searchable(m_items)) {
        prepareSearch();
        const auto found = m_search->firstBeginningWith(m_items, text);
        return found ? static_cast<std::int64_t>(*found) + 1 : 0;
    }
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (textStartsWith(m_items[i], text))
            return static_cast<std::int64_t>(i) + 1;
    return 0;
}

// Builds the index at most once between item changes, and does nothing for a list that is read
// from the top. Calling it ahead of a lookup only moves the cost forward.
void List::prepareSearch() const {
    if (searchable(m_items) && !m_search)
        m_search = std::make_unique<ItemSearch>(m_items);
}

void List::setDataSource(std::string source, CallSite where) {
    const ActionRecorder::Scope operation = recorded(*this, "dataSource", source, std::nullopt, where);
    // form() throws here for a list on no form, before any item is touched.
    DataServices& data = form().data();
    // The values packed one after another as they are read, then taken into the list at once:
    // no string of their own per item on the way.
    std::string packed;
    // Holds the running end of each value in packed: "ab" and "cde" give "abcde" with ends 2 and
    // 5. An empty value repeats the end before it, so it still counts as an item.
    std::vector<std::size_t> ends;
    const auto take = [&packed, &ends](std::string_view value) {
        packed += value;
        ends.push_back(packed.size());
    };
    // Brackets choose the source: a bracketed reference is read through DataServices, a bare one
    // through the data model. Either way the list is replaced only after reading has finished, so
    // a read that throws leaves the old items and the old m_dataSource.
    if (!source.empty() && source.front() == '[') {
        if (source.size() < 2 || source.back() != ']')
            throw HostError("dataSource", name() + ": " + inQuotes(source) + " lacks its closing bracket");
        const FieldReference ref = splitFieldReference(std::string_view(source).substr(1, source.size() - 2));
        data.eachFieldValue(ref.table, ref.field, take);
        replaceItems(ends.size(), [&packed, &ends](ItemStore& store) { store.assign(packed, ends); });
    } else {
        // The data model hands its values over in strings of their own already.
        const FieldReference ref = splitFieldReference(source);
        setItems(data.dataModel().presentedValues(ref.table, ref.field));
    }
    // The items are a copy: later changes to the source do not reach the list.
    m_dataSource = std::move(source);
}

bool List::isOpen() const {
    return onForm() && core().openList() == this;
}

Field& List::field() const {
    // Only the direct parent counts, and its kind is checked before the cast.
    if (!parent() || parent()->kind() != ObjectKind::Field)
        throw HostError("list", name() + " is not in a field");
    return static_cast<Field&>(*parent());
}

// ---- Field -----------------------------------------------------------------------------

void Field::setValue(std::string value, CallSite where) {
    // Recorded first, while value still holds its text; the next line moves it away.
    const ActionRecorder::Scope operation = recorded(*this, "value", value, std::nullopt, where);
    m_editor.setText(std::move(value));
    changed();
}

List* Field::list() const {
    for (const auto& child : children())
        if (child->kind() == ObjectKind::List)
            return static_cast<List*>(child.get());
    return nullptr;
}

List& Field::dropDownList() const {
    if (List* own = list())
        return *own;
    throw HostError("list", name() + " has no drop-down list");
}

std::int64_t Field::caret() const {
    // The editor keeps byte offsets, while callers work in characters. Behind a single character
    // that takes two bytes the editor's caret is 2 and this gives 1.
    return size(std::string_view(m_editor.text()).substr(0, m_editor.caret()));
}

std::int64_t Field::selectionAnchor() const {
    return size(std::string_view(m_editor.text()).substr(0, m_editor.anchor()));
}

void Field::setCaret(std::int64_t caret, std::int64_t anchor) {
    const std::string& text = m_editor.text();
    const std::int64_t length = size(text);
    // Both ends are checked before the editor is touched, so a refused call leaves the selection
    // as it was. The anchor may lie on either side of the caret, and the position behind the last
    // character is valid.
    if (caret < 0 || caret > length || anchor < 0 || anchor > length)
        throw HostError("caret", name() + " holds " + std::to_string(length) + " characters; " +
                                     std::to_string(caret) + ".." + std::to_string(anchor) +
                                     " is out of range");
    m_editor.select(byteOffset(text, caret), byteOffset(text, anchor));
    changed();
}

bool Field::hasFocus() const {
    return onForm() && core().focus() == this;
}

void Field::action(FieldAction action, CallSite where) {
    const ActionRecorder::Scope operation =
        recorded(*this, "action", fieldActionName(action), std::nullopt, where);
    // Carried out during the call, whereas postAction hands the action to the core. DataRefresh
    // asks only for a redraw and reads no data here.
    switch (action) {
    case FieldAction::EditDropDownList:
        core().dropDownFor(*this);
        break;
    case FieldAction::DataRefresh:
        core().requestRedraw(this);
        break;
    }
}

void Field::postAction(FieldAction action, CallSite where) {
    const ActionRecorder::Scope operation =
        recorded(*this, "postAction", fieldActionName(action), std::nullopt, where);
    core().post(*this, action);
}

void Field::setFieldName(std::string binding, CallSite where) {
    const ActionRecorder::Scope operation = recorded(*this, "fieldName", binding, std::nullopt, where);
    // An empty binding unbinds the field and needs no form. Any other is checked before it is
    // stored, so a check that throws leaves the old binding in place.
    if (!binding.empty())
        form().data().dataModel().checkBinding(binding);
    m_fieldName = std::move(binding);
}

void Field::reSync(const TCursor& cursor, CallSite where) {
    const ActionRecorder::Scope operation = recorded(*this, "reSync", {}, std::nullopt, where);
    // Checked before the form is asked for, so an unbound field gets this error even when it is on
    // no form.
    if (m_fieldName.empty())
        throw HostError("reSync", name() + " is not bound to a table field");
    form().data().dataModel().reSync(*this, cursor);
}

void Field::deleteObject(CallSite where) {
    const ActionRecorder::Scope operation = recorded(*this, "delete", {}, std::nullopt, where);
    // Keep this the last use of the field, which may no longer exist once the core has deleted it.
    core().deleteField(*this);
}

} // namespace ddl
