// The mouse: what the pointer acts on, a button held down and pressed when the mouse comes up
// over it, presses, drags and double presses in the focused field's text, a field's arrow,
// and the bare page.

#include "host/form/internal/FormCore.h"

#include "host/text/HostError.h"
#include "host/text/Text.h"
#include "host/text/TextPositions.h"

namespace ddl {

namespace {

// The byte offset of the gap `character` (from 0) in the field's text; a HostError naming the
// field when the text has no such gap.
std::size_t gapOffset(const Field& field, std::int64_t character, const char* operation) {
    const std::string& text = field.value();
    const std::int64_t length = size(text);
    if (character < 0 || character > length)
        throw HostError(operation, field.name() + " holds " + std::to_string(length) + " characters; " +
                                       std::to_string(character) + " is out of range");
    return byteOffset(text, character);
}

} // namespace

UIObject* FormCore::pointerTarget(const PointerAt& at, const char* operation) const {
    if (at.object.empty())
        return nullptr;
    UIObject* found = find(at.object);
    if (!found)
        throw HostError(operation, "no object is named " + inQuotes(at.object));
    if (found == m_shown)
        return nullptr;
    requireShown(*found, operation);
    // A button's label presses the button; a labeled field's label and edit region are the
    // field; texts and panels are as the bare page.
    for (UIObject* up = found; up && up != m_shown; up = up->parent()) {
        const ObjectKind kind = up->kind();
        if (kind == ObjectKind::Button || kind == ObjectKind::List || kind == ObjectKind::Field)
            return up;
    }
    return nullptr;
}

void FormCore::releaseHeld() {
    if (!m_held)
        return;
    m_held = nullptr;
    m_heldOver = false;
    requestRedraw();
}

void FormCore::mouseDown(const PointerAt& at, Clicks clicks, Extend extend) {
    UIObject* target = pointerTarget(at, "mouseDown");
    // A button held down does nothing yet: its press, when the mouse comes up over it, is the
    // action in the account. A click on the bare page names the page.
    const ActionRecorder::Scope action = target && target->kind() == ObjectKind::Button
                                             ? ActionRecorder::Scope()
                                             : m_recorder.action("click", nameOf(target ? target : m_shown));
    releaseHeld();
    m_dragging = nullptr;
    if (!target) {
        // A press beside every control cancels the open list, as Escape does.
        closeList(Closing::Restore);
        return;
    }
    switch (target->kind()) {
    case ObjectKind::Button:
        m_held = static_cast<Button*>(target);
        m_heldBy = HeldBy::Mouse;
        m_heldOver = true;
        requestRedraw();
        return;
    case ObjectKind::List: {
        auto& list = static_cast<List&>(*target);
        if (list.isOpen()) {
            closeList(Closing::Restore);
            return;
        }
        Field& field = list.field();
        if (m_focus != &field && !moveFocus(&field))
            return; // refused: focus and the lists stay as they were
        if (!isDeleted(&field))
            openList(list);
        return;
    }
    case ObjectKind::Field:
        pressInField(static_cast<Field&>(*target), at, clicks, extend);
        return;
    default:
        return;
    }
}

void FormCore::pressInField(Field& field, const PointerAt& at, Clicks clicks, Extend extend) {
    if (m_focus != &field) {
        // The press brings focus; arriving places the caret (after the text), and the text the
        // user pressed on may be another by then.
        moveFocus(&field);
        return;
    }
    FieldEditor& editor = field.m_editor;
    const std::size_t gap = gapOffset(field, at.character, "mouseDown");
    if (clicks == Clicks::Double) {
        editor.selectWord(gap);
    } else {
        editor.select(gap, extend == Extend::Yes ? editor.anchor() : gap);
        m_dragging = &field;
    }
    requestRedraw();
}

void FormCore::mouseMove(const PointerAt& at) {
    if (m_held && m_heldBy == HeldBy::Mouse) {
        // Drawn pressed in only while the pointer is over it: a release elsewhere presses
        // nothing.
        const bool over = pointerTarget(at, "mouseMove") == m_held;
        if (over != m_heldOver) {
            m_heldOver = over;
            requestRedraw();
        }
    }
    if (m_dragging) {
        if (isDeleted(m_dragging) || focusedField() != m_dragging) {
            m_dragging = nullptr;
            return;
        }
        FieldEditor& editor = m_dragging->m_editor;
        editor.select(gapOffset(*m_dragging, at.character, "mouseMove"), editor.anchor());
        requestRedraw();
    }
}

void FormCore::mouseUp(const PointerAt& at) {
    m_dragging = nullptr;
    if (!m_held || m_heldBy != HeldBy::Mouse)
        return;
    Button& button = *m_held;
    releaseHeld();
    if (pointerTarget(at, "mouseUp") == &button && onShownPage(button))
        pushButton(button);
}

void Form::mouseDown(const PointerAt& at, Clicks clicks, Extend extend) {
    core().input([this, at, clicks, extend] { core().mouseDown(at, clicks, extend); });
}

void Form::mouseMove(const PointerAt& at) {
    core().input([this, at] { core().mouseMove(at); });
}

void Form::mouseUp(const PointerAt& at) {
    core().input([this, at] { core().mouseUp(at); });
}

} // namespace ddl
