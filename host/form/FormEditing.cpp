// Keys and typed characters: which object a key goes to, the keyChar event with its inline
// completion, and the editing keys of the focused field. The text itself is edited by the
// field's FieldEditor.

#include "host/form/internal/FormCore.h"

#include "host/text/HostError.h"
#include "host/text/Text.h"

namespace ddl {

namespace {

// True when `text` is exactly one well-formed UTF-8 character that a user can type. Overlong
// forms, UTF-16 surrogates and numbers beyond U+10FFFF are not characters: letting them into a
// field would hand broken text to every comparison and to the window.
bool isOneTypedCharacter(std::string_view text) {
    const std::size_t length = characterLength(text);
    if (length == 0 || text.size() != length)
        return false;
    // Control characters arrive as keys (Enter, Tab, Backspace), never as typed text.
    return !(length == 1 && isControlCharacter(static_cast<unsigned char>(text[0])));
}

bool isListKey(Key key) {
    return key == Key::Up || key == Key::Down || key == Key::Enter || key == Key::Escape;
}

} // namespace

void FormCore::typeChar(Field& field, std::string_view character) {
    if (!isOneTypedCharacter(character))
        throw HostError("type", inQuotes(character) + " is not one character that can be typed");
    KeyEvent event(field, std::string(character),
                   [this, &field, character] { defaultKeyChar(field, character); });
    const Methods* own = methodsOf(field);
    if (own && own->keyChar) {
        KeyMethod call = own->keyChar; // a copy: the method may replace what it was attached to
        FieldEditor& editor = field.m_editor;
        editor.clearCompletion();
        runMethod(field, EventKind::KeyChar, [&] { call(m_form, event); });
        // Inline completion: a value the method set that begins with the field's text keeps
        // the typed part and selects the rest, before a default that runs after the method.
        if (editor.completeInline())
            requestRedraw(&field);
    }
    finishEvent(event);
}

void FormCore::fieldKey(Field& field, Key key) {
    if (key == Key::AltDown) {
        if (List* own = field.list())
            openList(*own);
        return;
    }
    switch (field.m_editor.key(key)) {
    case FieldEditor::Change::None:
        return;
    case FieldEditor::Change::Moved:
        // Moving the caret or extending a selection changes no text, so the list's selection
        // stays where it is.
        requestRedraw(&field);
        return;
    case FieldEditor::Change::Edited:
        requestRedraw(&field);
        followSelection(field);
        return;
    }
}

void Form::typeChar(std::string_view character) {
    core().input(
        [this, typed = std::string(character)] { core().typeChar(core().focusedOrFail("type"), typed); });
}

void Form::key(Key pressed) {
    core().input([this, pressed] {
        if (pressed == Key::Tab || pressed == Key::BackTab) {
            core().tabStep(pressed == Key::Tab ? +1 : -1);
        } else if (isListKey(pressed)) {
            // A dropped-down list takes these keys, whichever field it belongs to; with none
            // open they do nothing.
            if (List* open = core().openList())
                core().listKey(*open, pressed);
        } else {
            core().fieldKey(core().focusedOrFail("key"), pressed);
        }
    });
}

} // namespace ddl
