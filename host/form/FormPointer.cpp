// The mouse: what the pointer acts on, a button held down and pressed when the mouse comes up
// over it, presses, drags and double presses in the focused field's text, a field's arrow,
// and the bare page. Pointer alone writes the button held and the drag.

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

UIObject* Pointer::target(const PointerAt& at, const char* operation) const {
    if (at.object.empty())
        return nullptr;
    UIObject* found = m_core.find(at.object);
    if (!found)
        throw HostError(operation, "no object is named " + inQuotes(at.object));
    const Page* shown = m_core.shownPage();
    if (found == shown)
        return nullptr;
    m_core.requireShown(*found, operation);
    // A button's label presses the button; a labeled field's label and edit region are the
    // field; texts and panels are as the bare page.
    for (UIObject* up = found; up && up != shown; up = up->parent()) {
        const ObjectKind kind = up->kind();
        if (kind == ObjectKind::Button || kind == ObjectKind::List || kind == ObjectKind::Field)
            return up;
    }
    return nullptr;
}

void Pointer::release() {
    if (!m_held)
        return;
    m_held = nullptr;
    m_heldOver = false;
    m_core.requestRedraw();
}

// ---- Inputs ----------------------------------------------------------------------------

void Pointer::spaceDown(Button& button) {
    // Pressed when the key comes up, as a click is when the mouse comes up.
    m_held = &button;
    m_heldBy = HeldBy::Space;
    m_heldOver = true;
    m_core.requestRedraw();
}

Button* Pointer::spaceUp() {
    if (!m_held || m_heldBy != HeldBy::Space)
        return nullptr;
    Button* button = m_held;
    release();
    return button;
}

void Pointer::keyboardLost() {
    if (m_held && m_heldBy == HeldBy::Space)
        release();
}

void Pointer::focusLeft() {
    release();
    m_dragging = nullptr;
}

// ---- The mouse -------------------------------------------------------------------------

void Pointer::mouseDown(const PointerAt& at, Clicks clicks, Extend extend) {
    UIObject* pressed = target(at, "mouseDown");
    // A button held down does nothing yet: its press, when the mouse comes up over it, is the
    // action in the account. A click on the bare page names the page.
    const ActionRecorder::Scope action =
        pressed && pressed->kind() == ObjectKind::Button
            ? ActionRecorder::Scope()
            : m_core.recorder().action("click", FormCore::nameOf(pressed ? pressed : m_core.shownPage()));
    release();
    m_dragging = nullptr;
    if (!pressed) {
        // A press beside every control cancels the open list, as Escape does.
        m_core.lists().cancel();
        return;
    }
    switch (pressed->kind()) {
    case ObjectKind::Button:
        m_held = static_cast<Button*>(pressed);
        m_heldBy = HeldBy::Mouse;
        m_heldOver = true;
        m_core.requestRedraw();
        return;
    case ObjectKind::List: {
        auto& list = static_cast<List&>(*pressed);
        if (list.isOpen()) {
            m_core.lists().cancel();
            return;
        }
        Field& field = list.field();
        if (m_core.focus() != &field && !m_core.moveFocus(&field))
            return; // refused: focus and the lists stay as they were
        if (!m_core.isDeleted(&field))
            m_core.lists().open(list);
        return;
    }
    case ObjectKind::Field:
        pressInField(static_cast<Field&>(*pressed), at, clicks, extend);
        return;
    default:
        return;
    }
}

void Pointer::pressInField(Field& field, const PointerAt& at, Clicks clicks, Extend extend) {
    if (m_core.focus() != &field) {
        // The press brings focus; arriving places the caret (after the text), and the text the
        // user pressed on may be another by then.
        m_core.moveFocus(&field);
        return;
    }
    FieldEditor& editor = FormCore::editorOf(field);
    const std::size_t gap = gapOffset(field, at.character, "mouseDown");
    if (clicks == Clicks::Double) {
        editor.selectWord(gap);
    } else {
        editor.select(gap, extend == Extend::Yes ? editor.anchor() : gap);
        m_dragging = &field;
    }
    m_core.requestRedraw();
}

void Pointer::mouseMove(const PointerAt& at) {
    if (m_held && m_heldBy == HeldBy::Mouse) {
        // Drawn pressed in only while the pointer is over it: a release elsewhere presses
        // nothing.
        const bool over = target(at, "mouseMove") == m_held;
        if (over != m_heldOver) {
            m_heldOver = over;
            m_core.requestRedraw();
        }
    }
    if (m_dragging) {
        if (m_core.isDeleted(m_dragging) || m_core.focusedField() != m_dragging) {
            m_dragging = nullptr;
            return;
        }
        FieldEditor& editor = FormCore::editorOf(*m_dragging);
        editor.select(gapOffset(*m_dragging, at.character, "mouseMove"), editor.anchor());
        m_core.requestRedraw();
    }
}

void Pointer::mouseUp(const PointerAt& at) {
    m_dragging = nullptr;
    if (!m_held || m_heldBy != HeldBy::Mouse)
        return;
    Button& button = *m_held;
    release();
    if (target(at, "mouseUp") == &button && m_core.onShownPage(button))
        m_core.pushButton(button);
}

void Form::mouseDown(const PointerAt& at, Clicks clicks, Extend extend) {
    core().input([this, at, clicks, extend] { core().pointer().mouseDown(at, clicks, extend); });
}

void Form::mouseMove(const PointerAt& at) {
    core().input([this, at] { core().pointer().mouseMove(at); });
}

void Form::mouseUp(const PointerAt& at) {
    core().input([this, at] { core().pointer().mouseUp(at); });
}

} // namespace ddl
