// One host operation at a time: input that arrives during one waits for its end, actions that
// methods post are carried out after them, the changes of an operation show in one redraw
// (none while a method holds redraws), boxes and the status line are shown to the view, and
// the facts that both the account and the view hear are told to both in one place.

#include "host/form/internal/FormCore.h"

#include "host/form/FormView.h"
#include "host/text/TemporaryChange.h"

namespace ddl {

// ---- Queued input ----------------------------------------------------------------------

bool FormCore::input(std::function<void()> body) {
    if (m_busy > 0) {
        m_pendingInput.push_back(std::move(body));
        return false;
    }
    operation(body);
    return true;
}

void FormCore::settle() {
    m_openList.operationEnded();
    while (!m_pendingInput.empty()) {
        std::function<void()> next = std::move(m_pendingInput.front());
        m_pendingInput.pop_front();
        {
            const TemporaryChange busy(m_busy, m_busy + 1);
            reportHostErrors(m_form, next);
        }
        m_openList.operationEnded();
    }
    carryOutPosted();
    if (m_hold && m_holdFromOperation) {
        // A method that held redraws and ended without releasing them must not freeze the
        // window.
        m_hold = false;
        m_holdFromOperation = false;
        m_dirty = true;
    }
    m_graveyard.clear();
    m_deleted.clear();
    flushRedraw();
}

// ---- Posted actions --------------------------------------------------------------------

void FormCore::post(Field& field, FieldAction action) {
    if (m_methodDepth == 0 && m_busy == 0)
        carryOut(field, action);
    else
        m_posted.emplace_back(&field, action);
}

void FormCore::carryOutPosted() {
    while (!m_posted.empty()) {
        auto batch = std::move(m_posted);
        m_posted.clear();
        for (auto& [field, action] : batch)
            if (!isDeleted(field))
                carryOut(*field, action);
    }
}

void FormCore::carryOut(Field& field, FieldAction action) {
    m_recorder.note(EntryKind::Posted, field.name(), fieldActionName(action));
    switch (action) {
    case FieldAction::EditDropDownList:
        dropDownFor(field);
        if (m_view)
            m_view->actionCarriedOut(field, fieldActionName(action));
        break;
    case FieldAction::DataRefresh:
        if (m_view)
            m_view->actionCarriedOut(field, fieldActionName(action));
        requestRedraw(&field);
        break;
    }
}

// ---- Redraws ---------------------------------------------------------------------------

void FormCore::requestRedraw(const UIObject* changed) {
    m_dirty = true;
    if (changed)
        m_recorder.objectChanged(*changed);
    if (m_view && !m_reportedAll && (changed == nullptr || changed != m_lastReported)) {
        m_view->objectChanged(changed);
        m_lastReported = changed;
        m_reportedAll = changed == nullptr;
    }
    if (m_busy == 0)
        flushRedraw();
}

void FormCore::flushRedraw() {
    if (!m_dirty || m_hold)
        return;
    m_dirty = false;
    m_lastReported = nullptr;
    m_reportedAll = false;
    if (m_view)
        m_view->redraw();
}

void FormCore::delayScreenUpdates(Hold hold) {
    if (hold == Hold::Yes) {
        m_hold = true;
        if (m_busy > 0)
            m_holdFromOperation = true;
        return;
    }
    const bool wasHeld = m_hold;
    m_hold = false;
    m_holdFromOperation = false;
    // What changed under the hold is shown at once, in one redraw.
    if (wasHeld)
        requestRedraw();
}

// ---- Facts told to the account and the view ------------------------------------------

void FormCore::refused(Field& field) {
    m_recorder.note(EntryKind::Refused, field.name());
    if (m_view)
        m_view->refused(field);
}

void FormCore::created(Field& field) {
    m_recorder.note(EntryKind::Created, field.name());
    if (m_view)
        m_view->objectCreated(field);
}

void FormCore::deleted(const std::string& name) {
    m_recorder.note(EntryKind::Deleted, name);
    if (m_view)
        m_view->objectDeleted(name);
}

// ---- Boxes and the status line ---------------------------------------------------------

void FormCore::showBox(std::string_view title, std::string_view text, BoxKind kind) {
    operation([&] {
        m_recorder.note(EntryKind::Box, {}, title, text);
        // The window behind the box shows the state so far, unless redraws are held.
        flushRedraw();
        if (m_view) {
            // The user's time in the box is not the host's.
            const ActionLog::ClockPause pause(m_log);
            m_view->msgInfo(std::string(title), std::string(text), kind);
        }
    });
}

void FormCore::message(std::string_view text) {
    m_status = std::string(text);
    if (m_view)
        m_view->statusChanged(m_status);
}

} // namespace ddl
