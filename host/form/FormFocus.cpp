// Focus and pages: which objects the user reaches (those of the shown page), moves of focus
// with their canDepart, depart and arrive, the tab order of fields and buttons, and moves
// between pages.

#include "host/form/internal/FormCore.h"

#include "host/form/FormView.h"
#include "host/text/HostError.h"
#include "host/text/TemporaryChange.h"

#include <algorithm>
#include <utility>

namespace ddl {

bool FormCore::onShownPage(const UIObject& object) const {
    if (!m_shown || object.page() != m_shown || isDeleted(&object))
        return false;
    for (const UIObject* up = &object; up && up != m_shown; up = up->parent())
        if (!up->visible())
            return false;
    return true;
}

void FormCore::requireShown(const UIObject& object, const char* operation) const {
    if (!onShownPage(object))
        throw HostError(operation, object.name() + " is not on the shown page");
}

Field* FormCore::focusedField() const {
    return m_focus && m_focus->kind() == ObjectKind::Field ? static_cast<Field*>(m_focus) : nullptr;
}

Field& FormCore::focusedOrFail(const char* operation) const {
    if (Field* field = focusedField())
        return *field;
    if (m_focus)
        throw HostError(operation, "no field has focus (the button " + m_focus->name() + " has it)");
    throw HostError(operation, "no field has focus");
}

void FormCore::dropFocus() {
    releaseHeld();
    m_dragging = nullptr;
    m_focus = nullptr;
    if (m_view)
        m_view->focusChanged(nullptr);
}

// ---- Moving focus ----------------------------------------------------------------------

bool FormCore::departFocus() {
    if (m_focus && m_focus->kind() == ObjectKind::Button) {
        // A button has no departure of its own to run or refuse.
        releaseHeld();
        m_focus = nullptr;
        return true;
    }
    Field* from = focusedField();
    if (!from)
        return true;
    m_dragging = nullptr;
    const Methods* own = methodsOf(*from);

    MoveEvent canDepart(EventKind::CanDepart, *from, [this, from] { defaultCanDepart(*from); });
    raise(canDepart, own ? own->canDepart : MoveMethod{});
    if (canDepart.errorCode() == ErrorCode::CanNotDepart) {
        m_recorder.note(EntryKind::Refused, from->name());
        if (m_view)
            m_view->refused(*from);
        return false;
    }
    if (isDeleted(from) || m_focus != from)
        return true; // the method itself took focus away

    own = methodsOf(*from);
    MoveEvent depart(EventKind::Depart, *from, [this, from] { defaultDepart(*from); });
    raise(depart, own ? own->depart : MoveMethod{});
    // Whatever the method did with the default, focus has left and the list goes with it.
    if (m_openList && m_openList->parent() == from)
        closeList();
    if (m_focus == from)
        m_focus = nullptr;
    return true;
}

bool FormCore::moveFocus(UIObject* target) {
    UIObject* before = m_focus;
    if (target == before)
        return true;
    if (target && target->kind() != ObjectKind::Field && target->kind() != ObjectKind::Button)
        throw HostError("focus", target->name() + " is a " + std::string(kindName(target->kind())) +
                                     "; only fields and buttons take focus");
    if (target && !onShownPage(*target))
        throw HostError("focus", target->name() + " is not on the shown page " +
                                     (m_shown ? m_shown->name() : std::string("(none)")));
    const bool moved = [&] {
        // Restored however the move ends, so that a later list opening moves focus again.
        const TemporaryChange moving(m_movingFocus, true);
        if (!departFocus())
            return false;
        if (target && onShownPage(*target)) {
            if (target->kind() == ObjectKind::Button) {
                m_focus = target;
            } else {
                auto* field = static_cast<Field*>(target);
                const Methods* own = methodsOf(*field);
                MoveEvent arrive(EventKind::Arrive, *field, [this, field] { defaultArrive(*field); });
                raise(arrive, own ? own->arrive : MoveMethod{});
            }
        }
        return true;
    }();
    if (m_focus != before && m_view)
        m_view->focusChanged(m_focus);
    requestRedraw();
    return moved;
}

namespace {

// The fields and buttons under `object` that the user reaches, in design order (as the tree
// holds them, depth first). Buttons that stand on the page itself (the page buttons) are
// gathered apart, to come last.
void reachable(const FormCore& core, const UIObject& object, std::vector<UIObject*>& into,
               std::vector<UIObject*>& pageButtons) {
    const ObjectKind kind = object.kind();
    if ((kind == ObjectKind::Field || kind == ObjectKind::Button) && core.onShownPage(object)) {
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
        reachable(core, *child, into, pageButtons);
}

} // namespace

bool FormCore::moveFocusToOpen(Field& target) {
    const TemporaryChange arriving(m_arrivingToOpen, true);
    return moveFocus(&target);
}

void FormCore::tabStep(int step) {
    std::vector<UIObject*> order;
    std::vector<UIObject*> pageButtons;
    if (m_shown)
        reachable(*this, *m_shown, order, pageButtons);
    order.insert(order.end(), pageButtons.begin(), pageButtons.end());
    if (order.empty())
        return;
    const auto count = static_cast<std::ptrdiff_t>(order.size());
    const auto at = std::find(order.begin(), order.end(), m_focus);
    std::ptrdiff_t next = 0;
    if (at == order.end())
        next = step > 0 ? 0 : count - 1;
    else
        next = ((at - order.begin()) + step + count) % count;
    moveFocus(order[static_cast<std::size_t>(next)]);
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
        core().tabStep(+1);
    });
}

void Form::backTab() {
    core().input([this] {
        const ActionRecorder::Scope action =
            core().recorder().action("backtab", FormCore::nameOf(core().focus()));
        core().tabStep(-1);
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

void FormCore::showPage(Page& page) {
    if (m_focus)
        dropFocus();
    m_shown = &page;
    for (Page* each : pages())
        each->setVisible(each == &page);
    // A list dropped down on a page that is no longer seen closes with it.
    if (m_openList && m_openList->page() != &page)
        closeList();
    if (m_view)
        m_view->pageShown(page);
    requestRedraw();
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
        UIObject* before = m_focus;
        if (!departFocus())
            return false;
        if (before && !m_focus && m_view)
            m_view->focusChanged(nullptr);
        showPage(page);
        return true;
    });
}

} // namespace ddl
