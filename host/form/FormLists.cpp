// Drop-down lists: the one list that is open, the keys and clicks that work it, the item that
// Escape puts back, and the selection that follows a field's text. OpenList alone writes which
// list is open and what Escape puts back.

#include "host/form/internal/FormCore.h"

#include "host/form/FormView.h"
#include "host/text/HostError.h"
#include "host/text/Text.h"

#include <algorithm>

namespace ddl {

// ---- Opening and closing ---------------------------------------------------------------

void OpenList::open(List& list) {
    if (m_list == &list)
        return;
    if (m_list)
        close();
    m_list = &list;
    // The user first sees the list when the operation that opened it ends (the loading
    // methods open their list, then fill it); operationEnded takes the item current then.
    m_restoreSelection = list.selection();
    m_browsed = false;
    if (FormView* view = m_core.view())
        view->listOpened(list);
    m_core.requestRedraw(&list);
}

void OpenList::close() {
    close(Closing::Keep);
}

void OpenList::cancel() {
    close(Closing::Restore);
}

void OpenList::close(Closing closing) {
    List* open = m_list;
    if (!open)
        return;
    m_list = nullptr;
    // A user who browsed and cancelled has chosen nothing: the item current when the list
    // came up is current again (unless the list no longer has it).
    if (closing == Closing::Restore && m_restoreSelection >= 1 && m_restoreSelection <= open->count() &&
        m_restoreSelection != open->selection())
        open->setSelection(m_restoreSelection);
    if (FormView* view = m_core.view())
        view->listClosed(*open);
    m_core.requestRedraw(open);
}

void OpenList::operationEnded() {
    if (m_list && !m_browsed)
        m_restoreSelection = m_list->selection();
}

void OpenList::fieldLeft(const Field& field) {
    if (m_list && m_list->parent() == &field)
        close();
}

void OpenList::pageShown(const Page& page) {
    if (m_list && m_list->page() != &page)
        close();
}

// ---- Keys and the pointer --------------------------------------------------------------

bool OpenList::takes(Key key) {
    switch (key.code()) {
    case KeyCode::Up:
    case KeyCode::PageUp:
    case KeyCode::PageDown:
    case KeyCode::Enter:
    case KeyCode::Escape:
        return true;
    case KeyCode::Down:
        return !key.alt(); // Alt+Down is the field's, which opens the list
    case KeyCode::Home:
    case KeyCode::End:
        return key.ctrl() || !key.shift(); // Shift alone selects the field's text
    case KeyCode::F4:
        return !key.ctrl() && !key.alt(); // the window's and the desktop's chords
    default:
        return false;
    }
}

void OpenList::browseTo(std::int64_t item) {
    // Browsing moves the current item and chooses nothing; Escape can take it back.
    browsed();
    if (const std::int64_t count = m_list->count(); count > 0)
        m_list->setSelection(std::clamp(item, std::int64_t{1}, count));
}

void OpenList::key(Key key) {
    if (!m_list)
        return;
    List& list = *m_list;
    const std::int64_t count = list.count();
    const FormView* view = m_core.view();
    const std::int64_t pageRows = std::max<std::int64_t>(1, view ? view->listPageRows(list) : 8);
    switch (key.code()) {
    case KeyCode::Up:
        if (key.alt())
            cancel();
        else
            browseTo(list.selection() - 1);
        return;
    case KeyCode::Down:
        browseTo(list.selection() + 1);
        return;
    case KeyCode::PageUp:
        browseTo(list.selection() - pageRows);
        return;
    case KeyCode::PageDown:
        browseTo(list.selection() + pageRows);
        return;
    case KeyCode::Home:
        browseTo(1);
        return;
    case KeyCode::End:
        browseTo(count);
        return;
    case KeyCode::Enter:
        if (list.selection() >= 1 && list.selection() <= count)
            list.field().setValue(list.value());
        close();
        return;
    case KeyCode::Escape:
    case KeyCode::F4:
        cancel();
        return;
    default:
        return;
    }
}

void OpenList::pick(std::int64_t item) {
    List* open = m_list;
    if (!open)
        throw HostError("pick", "no list is open");
    if (item < 1 || item > open->count())
        throw HostError("pick", open->name() + " has " + std::to_string(open->count()) + " items; " +
                                    std::to_string(item) + " is out of range");
    const ActionRecorder::Scope action = m_core.recorder().action("pick", open->name(), {}, item);
    open->setSelection(item);
    open->field().setValue(open->value());
    close();
}

// ---- The form's side -------------------------------------------------------------------

void FormCore::listItemsChanged(List& list, std::int64_t first, std::int64_t last) {
    if (m_view)
        m_view->listItemsChanged(list, first, last);
}

void FormCore::dropDownFor(Field& field) {
    List& list = field.dropDownList();
    // A method opens a list for the user to choose from in its field, so focus goes there the
    // way a click would take it, unless a move of focus is under way already (an arrival that
    // opens its own list, say).
    if (focus() != &field && !m_focus.moving() && onShownPage(field))
        m_focus.moveToOpen(field);
    if (!isDeleted(&field))
        m_openList.open(list);
}

void FormCore::followSelection(Field& field) {
    List* list = field.list();
    if (!list || field.value().empty())
        return;
    const std::int64_t number = list->firstBeginningWith(field.value());
    if (number > 0 && list->selection() != number)
        list->setSelection(number);
}

void Form::dropDown(std::string_view name) {
    core().input([this, name = std::string(name)] {
        Field& target = field(name);
        core().requireShown(target, "dropDown");
        List& own = target.dropDownList();
        const ActionRecorder::Scope action = core().recorder().action("dropdown", target.name());
        if (core().focus() != &target && !core().focusOwner().moveToOpen(target))
            return; // refused: focus and the list stay as they were
        if (!core().isDeleted(&target))
            core().lists().open(own);
    });
}

void Form::pick(std::int64_t item) {
    core().input([this, item] { core().lists().pick(item); });
}

} // namespace ddl
