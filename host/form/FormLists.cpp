// Drop-down lists: the one list that is open, the keys and clicks that work it, the item that
// Escape puts back, and the selection that follows a field's text.

#include "host/form/internal/FormCore.h"

#include "host/form/FormView.h"
#include "host/text/HostError.h"
#include "host/text/Text.h"

#include <algorithm>

namespace ddl {

void FormCore::openList(List& list) {
    if (m_openList == &list)
        return;
    if (m_openList)
        closeList();
    m_openList = &list;
    // The user first sees the list when the operation that opened it ends (the loading
    // methods open their list, then fill it); noteRestorePoint takes the item current then.
    m_restoreSelection = list.selection();
    m_browsed = false;
    if (m_view)
        m_view->listOpened(list);
    requestRedraw(&list);
}

void FormCore::listItemsChanged(List& list, std::int64_t first, std::int64_t last) {
    if (m_view)
        m_view->listItemsChanged(list, first, last);
}

void FormCore::dropDownFor(Field& field) {
    List& list = field.dropDownList();
    // A method opens a list for the user to choose from in its field, so focus goes there the
    // way a click would take it, unless a move of focus is under way already (an arrival that
    // opens its own list, say).
    if (m_focus != &field && !m_movingFocus && onShownPage(field))
        moveFocusToOpen(field);
    if (!isDeleted(&field))
        openList(list);
}

void FormCore::closeList(Closing closing) {
    List* open = m_openList;
    if (!open)
        return;
    m_openList = nullptr;
    // A user who browsed and cancelled has chosen nothing: the item current when the list
    // came up is current again (unless the list no longer has it).
    if (closing == Closing::Restore && m_restoreSelection >= 1 && m_restoreSelection <= open->count() &&
        m_restoreSelection != open->selection())
        open->setSelection(m_restoreSelection);
    if (m_view)
        m_view->listClosed(*open);
    requestRedraw(open);
}

void FormCore::noteRestorePoint() {
    if (m_openList && !m_browsed)
        m_restoreSelection = m_openList->selection();
}

bool FormCore::isListKey(Key key) {
    switch (key) {
    case Key::Up:
    case Key::Down:
    case Key::PageUp:
    case Key::PageDown:
    case Key::Home:
    case Key::End:
    case Key::CtrlHome:
    case Key::CtrlEnd:
    case Key::Enter:
    case Key::Escape:
    case Key::AltUp:
    case Key::F4:
        return true;
    default:
        return false;
    }
}

void FormCore::listKey(List& list, Key key) {
    const std::int64_t count = list.count();
    // Browsing moves the current item and chooses nothing; Escape can take it back.
    const auto browseTo = [&](std::int64_t item) {
        m_browsed = true;
        if (count > 0)
            list.setSelection(std::clamp(item, std::int64_t{1}, count));
    };
    const std::int64_t pageRows = std::max<std::int64_t>(1, m_view ? m_view->listPageRows(list) : 8);
    switch (key) {
    case Key::Up:
        browseTo(list.selection() - 1);
        return;
    case Key::Down:
        browseTo(list.selection() + 1);
        return;
    case Key::PageUp:
        browseTo(list.selection() - pageRows);
        return;
    case Key::PageDown:
        browseTo(list.selection() + pageRows);
        return;
    case Key::Home:
    case Key::CtrlHome:
        browseTo(1);
        return;
    case Key::End:
    case Key::CtrlEnd:
        browseTo(count);
        return;
    case Key::Enter:
        if (list.selection() >= 1 && list.selection() <= count)
            list.field().setValue(list.value());
        closeList();
        return;
    case Key::Escape:
    case Key::AltUp:
    case Key::F4:
        closeList(Closing::Restore);
        return;
    default:
        return;
    }
}

void FormCore::followSelection(Field& field) {
    List* list = field.list();
    if (!list || field.value().empty())
        return;
    const std::int64_t number = list->firstBeginningWith(field.value());
    if (number > 0 && list->selection() != number)
        list->setSelection(number);
}

void FormCore::pick(std::int64_t item) {
    List* open = m_openList;
    if (!open)
        throw HostError("pick", "no list is open");
    if (item < 1 || item > open->count())
        throw HostError("pick", open->name() + " has " + std::to_string(open->count()) + " items; " +
                                    std::to_string(item) + " is out of range");
    const ActionRecorder::Scope action = m_recorder.action("pick", open->name(), {}, item);
    open->setSelection(item);
    open->field().setValue(open->value());
    closeList();
}

void Form::dropDown(std::string_view name) {
    core().input([this, name = std::string(name)] {
        Field& target = field(name);
        core().requireShown(target, "dropDown");
        List& own = target.dropDownList();
        const ActionRecorder::Scope action = core().recorder().action("dropdown", target.name());
        if (core().focus() != &target && !core().moveFocusToOpen(target))
            return; // refused: focus and the list stay as they were
        if (!core().isDeleted(&target))
            core().openList(own);
    });
}

void Form::pick(std::int64_t item) {
    core().input([this, item] { core().pick(item); });
}

} // namespace ddl
