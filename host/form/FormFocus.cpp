// Focus and pages: which objects the user reaches (those of the shown page), moves of focus
// with their canDepart, depart and arrive, the tab order of fields and buttons, and moves
// between pages. Focus alone writes which object has focus and which page is shown.

#include "host/form/internal/FormCore.h"

#include "host/form/FormView.h"
#include "host/text/HostError.h"
#include "host/text/TemporaryChange.h"

#include <algorithm>
#include <utility>

namespace ddl {

bool Focus::onShown(const UIObject& object) const {
    if (!m_shown || object.page() != m_shown || m_core.isDeleted(&object))
        return false;
    for (const UIObject* up = &object; up && up != m_shown; up = up->parent())
        if (!up->visible())
            return false;
    return true;
}

void Focus::requireShown(const UIObject& object, const char* operation) const {
    if (!onShown(object))
        throw HostError(operation, object.name() + " is not on the shown page");
}

Field* Focus::field() const {
    return m_object && m_object->kind() == ObjectKind::Field ? static_cast<Field*>(m_object) : nullptr;
}

Field& Focus::fieldOrFail(const char* operation) const {
    if (Field* focused = field())
        return *focused;
    if (m_object)
        throw HostError(operation, "no field has focus (the button " + m_object->name() + " has it)");
    throw HostError(operation, "no field has focus");
}

void Focus::drop() {
    m_core.pointer().focusLeft();
    m_object = nullptr;
    if (FormView* view = m_core.view())
        view->focusChanged(nullptr);
}

// ---- Inputs ----------------------------------------------------------------------------

void Focus::arrived(Field& field) {
    m_object = &field;
}

void Focus::departed(Field& field) {
    m_core.lists().fieldLeft(field);
    if (m_object == &field)
        m_object = nullptr;
}

void Focus::pageAdded(Page& page) {
    if (!m_shown)
        m_shown = &page;
}

void Focus::fieldDeleted(Field& field) {
    m_core.lists().fieldLeft(field);
    if (m_object == &field)
        drop();
}

// ---- Moving focus ----------------------------------------------------------------------

bool Focus::depart() {
    if (m_object && m_object->kind() == ObjectKind::Button) {
        // A button has no departure of its own to run or refuse.
        m_core.pointer().focusLeft();
        m_object = nullptr;
        return true;
    }
    Field* from = field();
    if (!from)
        return true;
    m_core.pointer().fieldDeparting();
    const FormCore::Methods* own = m_core.methodsOf(*from);

    MoveEvent canDepart(EventKind::CanDepart, *from, [this, from] { m_core.defaultCanDepart(*from); });
    m_core.raise(canDepart, own ? own->canDepart : MoveMethod{});
    if (canDepart.errorCode() == ErrorCode::CanNotDepart) {
        m_core.refused(*from);
        return false;
    }
    if (m_core.isDeleted(from) || m_object != from)
        return true; // the method itself took focus away

    own = m_core.methodsOf(*from);
    MoveEvent depart(EventKind::Depart, *from, [this, from] { m_core.defaultDepart(*from); });
    m_core.raise(depart, own ? own->depart : MoveMethod{});
    // Whatever the method did with the default, focus has left and the list goes with it.
    departed(*from);
    return true;
}

bool Focus::move(UIObject* target) {
    UIObject* before = m_object;
    if (target == before)
        return true;
    if (target && target->kind() != ObjectKind::Field && target->kind() != ObjectKind::Button)
        throw HostError("focus", target->name() + " is a " + std::string(kindName(target->kind())) +
                                     "; only fields and buttons take focus");
    if (target && !onShown(*target))
        throw HostError("focus", target->name() + " is not on the shown page " +
                                     (m_shown ? m_shown->name() : std::string("(none)")));
    const bool moved = [&] {
        // Restored however the move ends, so that a later list opening moves focus again.
        const TemporaryChange moving(m_moving, true);
        if (!depart())
            return false;
        if (target && onShown(*target)) {
            if (target->kind() == ObjectKind::Button) {
                m_object = target;
            } else {
                auto* arriving = static_cast<Field*>(target);
                const FormCore::Methods* own = m_core.methodsOf(*arriving);
                MoveEvent arrive(EventKind::Arrive, *arriving,
                                 [this, arriving] { m_core.defaultArrive(*arriving); });
                m_core.raise(arrive, own ? own->arrive : MoveMethod{});
            }
        }
        return true;
    }();
    if (m_object != before)
        if (FormView* view = m_core.view())
            view->focusChanged(m_object);
    m_core.requestRedraw();
    return moved;
}

bool Focus::moveToOpen(Field& target) {
    const TemporaryChange arriving(m_arrivingToOpen, true);
    return move(&target);
}

bool Focus::leave() {
    UIObject* before = m_object;
    if (!depart())
        return false;
    if (before && !m_object)
        if (FormView* view = m_core.view())
            view->focusChanged(nullptr);
    return true;
}

namespace {

// The fields and buttons under `object` that the user reaches, in design order (as the tree
// holds them, depth first). Buttons that stand on the page itself (the page buttons) are
// gathered apart, to come last.
void reachable(const Focus& focus, const UIObject& object, std::vector<UIObject*>& into,
               std::vector<UIObject*>& pageButtons) {
    const ObjectKind kind = object.kind();
    if ((kind == ObjectKind::Field || kind == ObjectKind::Button) && focus.onShown(object)) {
        auto* reached = const_cast<UIObject*>(&object);
        if (kind == ObjectKind::Button && object.parent() && object.parent()->kind() == ObjectKind::Page)
            pageButtons.push_back(reached);
        else
            into.push_back(reached);
    }
    // A field's list and a button's label take no focus of their own.
    if (kind == ObjectKind::Field || kind == ObjectKind::Button)
        return;
    for (const auto& child : object.children())
        reachable(focus, *child, into, pageButtons);
}

} // namespace

void Focus::tabStep(int step) {
    std::vector<UIObject*> order;
    std::vector<UIObject*> pageButtons;
    if (m_shown)
        reachable(*this, *m_shown, order, pageButtons);
    order.insert(order.end(), pageButtons.begin(), pageButtons.end());
    if (order.empty())
        return;
    const auto count = static_cast<std::ptrdiff_t>(order.size());
    const auto at = std::find(order.begin(), order.end(), m_object);
    std::ptrdiff_t next = 0;
    if (at == order.end())
        next = step > 0 ? 0 : count - 1;
    else
        next = ((at - order.begin()) + step + count) % count;
    move(order[static_cast<std::size_t>(next)]);
}

void Form::clickInto(std::string_view name) {
    core().input([this, name = std::string(name)] {
        Field& target = field(name);
        core().requireShown(target, "clickInto");
        const ActionRecorder::Scope action = core().recorder().action("focus", target.name());
        core().moveFocus(&target);
    });
}

void Form::tab() {
    core().input([this] {
        const ActionRecorder::Scope action =
            core().recorder().action("tab", FormCore::nameOf(core().focus()));
        core().focusOwner().tabStep(+1);
    });
}

void Form::backTab() {
    core().input([this] {
        const ActionRecorder::Scope action =
            core().recorder().action("backtab", FormCore::nameOf(core().focus()));
        core().focusOwner().tabStep(-1);
    });
}

bool Form::moveFocus(Field* target) {
    if (core().busy()) {
        // Like any input during an operation, the move waits for its end; the field may be
        // gone by then.
        core().input([this, target] {
            if (!core().isDeleted(target)) {
                const ActionRecorder::Scope action =
                    core().recorder().action("focus", FormCore::nameOf(target));
                core().moveFocus(target);
            }
        });
        return false;
    }
    return core().operation([&] {
        const ActionRecorder::Scope action = core().recorder().action("focus", FormCore::nameOf(target));
        return core().moveFocus(target);
    });
}

// ---- Pages -----------------------------------------------------------------------------

void Focus::showPage(Page& page) {
    if (m_object)
        drop();
    m_shown = &page;
    for (Page* each : m_core.pages())
        each->setVisible(each == &page);
    // A list dropped down on a page that is no longer seen closes with it.
    m_core.lists().pageShown(page);
    if (FormView* view = m_core.view())
        view->pageShown(page);
    m_core.requestRedraw();
}

void Form::showPage(std::string_view name) {
    core().input([this, name = std::string(name)] {
        Page& target = page(name);
        const ActionRecorder::Scope action = core().recorder().action("page", target.name());
        core().moveToPage(target);
    });
}

bool FormCore::moveToPage(Page& page) {
    return operation([&] {
        if (!m_focus.leave())
            return false;
        m_focus.showPage(page);
        return true;
    });
}

} // namespace ddl
