// The object tree and its names: adding objects under their containers, default names,
// lookup by name with case ignored, fields created and deleted at run time.

#include "host/form/internal/FormCore.h"

#include "host/form/FormView.h"
#include "host/text/HostError.h"
#include "host/text/Text.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace ddl {

// Only the form's own name is entered here. Every object below it gets its entry through
// registerNames when it is added.
FormCore::FormCore(Form& form, DataServices& data) : m_form(form), m_data(data) {
    form.attach(this, FormPass());
    m_names.emplace(nameKey(form.name()), &form);
}

FormCore::~FormCore() = default;

// Registration and lookup both go through this key, so "Total" and "TOTAL" are the same name and
// cannot stand on one form together.
std::string FormCore::nameKey(std::string_view name) {
    return upper(name);
}

namespace {

// "#BUTTON99" gives 99; a name of one's own gives nothing.
std::optional<std::int64_t> defaultNameNumber(std::string_view name) {
    // The shortest name that qualifies has a '#', one capital letter and one digit, such as "#A1".
    if (name.size() < 3 || name.front() != '#')
        return std::nullopt;
    std::size_t i = 1;
    while (i < name.size() && name[i] >= 'A' && name[i] <= 'Z')
        ++i;
    // Both the letters and something after them are required: "#12" and "#FIELD" give nothing.
    if (i == 1 || i == name.size())
        return std::nullopt;
    std::int64_t number = 0;
    const auto [end, error] = std::from_chars(name.data() + i, name.data() + name.size(), number);
    // The digits must run to the end of the name and fit 64 bits, so "#FIELD12A" gives nothing.
    if (error != std::errc() || end != name.data() + name.size())
        return std::nullopt;
    return number;
}

void collect(UIObject& object, std::vector<UIObject*>& into) {
    into.push_back(&object);
    for (const auto& child : object.children())
        collect(*child, into);
}

} // namespace

// Works in two passes: every name of the subtree is checked before any is entered, so a duplicate
// throws with m_names and the highest number unchanged.
void FormCore::registerNames(UIObject& object) {
    std::vector<UIObject*> subtree;
    collect(object, subtree);
    std::vector<std::string> keys;
    for (UIObject* each : subtree) {
        std::string key = nameKey(each->name());
        // The search through keys catches two objects of the same new subtree sharing a name,
        // which m_names cannot know yet.
        if (m_names.contains(key) || std::find(keys.begin(), keys.end(), key) != keys.end())
            throw HostError("add", "an object named " + inQuotes(each->name()) + " is already on the form");
        keys.push_back(std::move(key));
    }
    for (std::size_t i = 0; i < subtree.size(); ++i) {
        m_names.emplace(std::move(keys[i]), subtree[i]);
        // One counter serves all kinds of object and only rises here: once "#BUTTON99" is
        // registered, the next default name ends in 100, even for a field.
        if (auto number = defaultNameNumber(subtree[i]->name()))
            m_highestDefaultNumber = std::max(m_highestDefaultNumber, *number);
    }
}

// Must run while the subtree is still whole, since it walks the children. The highest default
// number stays as it is, so the number of a deleted object is not handed out again.
void FormCore::unregisterNames(UIObject& object) {
    std::vector<UIObject*> subtree;
    collect(object, subtree);
    for (UIObject* each : subtree) {
        auto found = m_names.find(nameKey(each->name()));
        // The entry goes only if it leads to this very object; another object registered under the
        // same key keeps its entry.
        if (found != m_names.end() && found->second == each)
            m_names.erase(found);
        m_methods.erase(each);
    }
}

// All placement rules are checked before the tree changes. The child is owned by this call from
// the start, so a refused child is destroyed when the error leaves.
UIObject& FormCore::add(UIObject& container, std::unique_ptr<UIObject> child) {
    if (!child)
        throw HostError("add", "no object given");
    if (coreOf(container) != this || isDeleted(&container))
        throw HostError("add", container.name() + " is not on the form " + m_form.name());
    const ObjectKind kind = child->kind();
    const ObjectKind into = container.kind();
    if (kind == ObjectKind::Form)
        throw HostError("add", "the form " + child->name() + " cannot stand in another object");
    // The two sides must agree: a page in the form or a field in a page passes, while a page in a
    // field or a field directly in the form is refused.
    if ((kind == ObjectKind::Page) != (into == ObjectKind::Form))
        throw HostError("add", std::string(kindName(kind)) + " " + child->name() + " cannot stand in " +
                                   std::string(kindName(into)) + " " + container.name() +
                                   ": the form holds pages, and pages stand only on the form");
    if (kind == ObjectKind::List) {
        if (into != ObjectKind::Field)
            throw HostError("add", "the list " + child->name() + " must stand in a field, not in " +
                                       container.name());
        if (static_cast<Field&>(container).list())
            throw HostError("add", "the field " + container.name() + " already holds a list");
    }
    // The name must be settled before registerNames, which files the object under it and raises
    // the counter from it.
    if (child->name().empty()) {
        // Built by appending: GCC's release build reads "#" + text as a possible overlapping copy.
        std::string name = "#";
        name.append(upper(kindName(kind))).append(std::to_string(m_highestDefaultNumber + 1));
        child->rename(std::move(name), FormPass());
    }
    // A duplicate name throws here, before the child is attached or adopted, so the tree never
    // holds an object whose name was refused.
    registerNames(*child);

    child->attach(this, FormPass());
    // The reference is taken before the move, because child is null once the container has adopted
    // the object.
    UIObject& added = *child;
    container.adopt(std::move(child), FormPass());
    if (added.kind() == ObjectKind::Page)
        m_focus.pageAdded(static_cast<Page&>(added));
    requestRedraw();
    return added;
}

UIObject* FormCore::find(std::string_view name) const {
    auto found = m_names.find(nameKey(name));
    return found == m_names.end() ? nullptr : found->second;
}

std::vector<Page*> FormCore::pages() const {
    std::vector<Page*> all;
    for (const auto& child : m_form.children())
        if (child->kind() == ObjectKind::Page)
            all.push_back(static_cast<Page*>(child.get()));
    return all;
}

// The field starts out hidden, and a width or height of zero is accepted. Since it is named here
// from the shared counter, add() keeps that name and applies its usual checks.
Field& FormCore::create(int x, int y, int width, int height, Page& container) {
    if (width < 0 || height < 0)
        throw HostError("create", "a field cannot be " + std::to_string(width) + " by " +
                                      std::to_string(height) + " twips");
    auto made = std::make_unique<Field>("#FIELD" + std::to_string(m_highestDefaultNumber + 1));
    made->setRect(Rect{x, y, width, height});
    made->setVisible(false);
    Field& field = static_cast<Field&>(add(container, std::move(made)));
    // Only the innermost run records the field; one created while nothing runs is not recorded.
    if (!m_runs.empty())
        m_runs.back()->created.emplace_back(&field, field.name());
    created(field);
    return field;
}

// Focus, posted entries and names let go of the field first, while it still stands in the tree;
// only then is it released from its parent. A second call for a field waiting in the graveyard
// does nothing.
void FormCore::deleteField(Field& field) {
    if (isDeleted(&field))
        return;
    m_focus.fieldDeleted(field);
    // Posted entries hold the field's address, which would outlive the field if they stayed
    // queued.
    std::erase_if(m_posted, [&](const auto& entry) { return entry.first == &field; });
    unregisterNames(field);

    // The name is copied because the field may already be destroyed when deleted() reports it.
    const std::string name = field.name();
    std::vector<UIObject*> subtree;
    collect(field, subtree);
    std::unique_ptr<UIObject> removed = field.parent()->release(field, FormPass());
    if (m_busy > 0) {
        // Someone up the stack may still hold the field: it goes when the operation ends.
        m_deleted.insert(subtree.begin(), subtree.end());
        m_graveyard.push_back(std::move(removed));
    } else {
        // With no operation running the field dies at once, and the caller's reference is no
        // longer usable.
        removed.reset();
    }
    deleted(name);
    requestRedraw();
}

} // namespace ddl
