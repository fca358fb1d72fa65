// Drop-down lists: the one list that is open, the keys and clicks that work it, and the
// selection that follows a field's text.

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
    if (m_view)
        m_view->listOpened(list);
    requestRedraw(&list);
}

void FormCore::listItemsChanged(List& list, std::int64_t first, std::int64_t last) {
    if (m_view)
        m_view->listItemsChanged(list, first, last);
}

void FormCore::closeList() {
    List* open = m_openList;
    if (!open)
        return;
    m_openList = nullptr;
    if (m_view)
        m_view->listClosed(*open);
    requestRedraw(open);
}

void FormCore::listKey(List& list, Key key) {
    switch (key) {
    case Key::Up:
    case Key::Down:
        if (list.count() > 0) {
            const std::int64_t step = key == Key::Down ? 1 : -1;
            list.setSelection(std::clamp(list.selection() + step, std::int64_t{1}, list.count()));
        }
        return;
    case Key::Enter:
        if (list.selection() >= 1 && list.selection() <= list.count())
            list.field().setValue(list.value());
        closeList();
        return;
    case Key::Escape:
        closeList();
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
    open->setSelection(item);
    open->field().setValue(open->value());
    closeList();
}

void Form::dropDown(std::string_view name) {
    core().input([this, name = std::string(name)] {
        Field& target = field(name);
        core().requireShown(target, "dropDown");
        List& own = target.dropDownList();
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
