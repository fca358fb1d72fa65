// Keys and typed characters: which object a key goes to (the open list, the focused field or
// the focused button), the keyChar event with its inline completion, the editing keys of the
// focused field, and the field's side of the clipboard. The text itself is edited by the
// field's FieldEditor.

#include "host/form/internal/FormCore.h"

#include "host/text/HostError.h"
#include "host/text/Text.h"
#include "host/text/TextPositions.h"

#include <memory>
#include <string>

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

// The characters that end a line: a paste stops at the first of them, as a field holds one
// line. CR, LF, NEL, and the Unicode line and paragraph separators.
bool isLineBreak(std::string_view character) {
    return character == "\r" || character == "\n" || character == "\u0085" || character == "\u2028" ||
           character == "\u2029";
}

} // namespace

void FormCore::typeChar(Field& field, std::string_view character) {
    if (!isOneTypedCharacter(character))
        throw HostError("type", inQuotes(character) + " is not one character that can be typed");
    const ActionRecorder::Scope action = m_recorder.action("type", field.name(), character);
    // The text changes, and the list's selection follows it: that is the item Escape keeps.
    m_openList.textChanged();
    KeyEvent event(field, std::string(character),
                   [this, &field, character] { defaultKeyChar(field, character); });
    const Methods* own = methodsOf(field);
    const bool hasMethod = own && own->keyChar;
    {
        const ActionRecorder::Scope recorded = recordEvent(event, hasMethod, character);
        if (hasMethod) {
            KeyMethod call = own->keyChar; // a copy: the method may replace what it was attached to
            FieldEditor& editor = editorOf(field);
            editor.clearCompletion();
            runMethod(field, EventKind::KeyChar, [&] { call(m_form, event); });
            // Inline completion: once the key has gone in (the method ran the default), a value
            // the method set that begins with the field's text keeps the typed part and selects
            // the rest. A method that never let the key in picks a value rather than completing
            // what was typed, and the caret stays at the end of it.
            if (event.defaultRan() && editor.completeInline())
                requestRedraw(&field);
            editor.clearCompletion();
        }
        event.finish();
    }
    afterEvent();
}

void FormCore::fieldKey(Field& field, Key key) {
    if ((key.code() == KeyCode::Down && key.alt()) || key.code() == KeyCode::F4) {
        if (List* own = field.list())
            m_openList.open(*own);
        return;
    }
    switch (editorOf(field).key(key)) {
    case FieldEditor::Change::None:
        return;
    case FieldEditor::Change::Moved:
        // Moving the caret or extending a selection changes no text, so the list's selection
        // stays where it is.
        requestRedraw(&field);
        return;
    case FieldEditor::Change::Edited:
        m_openList.textChanged();
        requestRedraw(&field);
        followSelection(field);
        return;
    }
}

namespace {

// The chords with Ctrl or Alt on F4 and Space are the window's and the desktop's (Alt+F4 closes
// the window), not a field's or a button's.
bool commandChord(Key key) {
    return (key.code() == KeyCode::F4 || key.code() == KeyCode::Space) && (key.ctrl() || key.alt());
}

} // namespace

FormCore::KeyRoute FormCore::routeKey(Key key) const {
    if (key.code() == KeyCode::Tab)
        return {KeyRoute::To::Focus, focus()};
    // A dropped-down list takes its keys, whichever field it belongs to.
    if (List* open = openList(); open && OpenList::takes(key))
        return {KeyRoute::To::List, open};
    UIObject* focused = focus();
    if (commandChord(key))
        return {KeyRoute::To::Nobody, focused};
    // Space and Enter press a focused button, which has no text for the other keys.
    if (focused && focused->kind() == ObjectKind::Button) {
        const bool presses = key.code() == KeyCode::Enter || key.code() == KeyCode::Space;
        return {presses ? KeyRoute::To::Button : KeyRoute::To::Nobody, focused};
    }
    return {KeyRoute::To::Field, focused};
}

bool FormCore::reaches(const KeyRoute& route, Repeat repeat) {
    if (repeat == Repeat::No) {
        m_pressedRoute = route;
        return true;
    }
    // A key held on a button stays held (or, let go, stays let go); held Tab goes on round the
    // focus order; any other repeat only into the object its press went to.
    if (route.to == KeyRoute::To::Button || route.to != m_pressedRoute.to)
        return false;
    return route.to == KeyRoute::To::Focus || route.object == m_pressedRoute.object;
}

void FormCore::keyDown(Key key, Repeat repeat) {
    const KeyRoute route = routeKey(key);
    if (!reaches(route, repeat))
        return;
    const ActionRecorder::Scope action = m_recorder.action("key", nameOf(route.object), keyName(key));
    switch (route.to) {
    case KeyRoute::To::Focus:
        m_focus.tabStep(key.shift() ? -1 : +1);
        return;
    case KeyRoute::To::List:
        m_openList.key(key);
        return;
    case KeyRoute::To::Button:
        // Enter presses within the key; Space when it comes up, as a click does with the mouse.
        if (key.code() == KeyCode::Enter)
            pushButton(static_cast<Button&>(*route.object));
        else
            m_pointer.spaceDown(static_cast<Button&>(*route.object));
        return;
    case KeyRoute::To::Nobody:
        return;
    case KeyRoute::To::Field:
        break;
    }
    // Space typed into a field is a typed character. The field's keys need a field with focus.
    switch (key.code()) {
    case KeyCode::Up:
    case KeyCode::PageUp:
    case KeyCode::PageDown:
    case KeyCode::Enter:
    case KeyCode::Escape:
        return; // keys for an open list, and none is open
    case KeyCode::Down:
        if (!key.alt())
            return;
        break;
    case KeyCode::Space:
        typeChar(focusedOrFail("key"), " ");
        return;
    default:
        break;
    }
    fieldKey(focusedOrFail("key"), key);
}

void FormCore::keyUp(Key key) {
    if (key.code() != KeyCode::Space)
        return;
    Button* button = m_pointer.spaceUp();
    if (button && focus() == button && onShownPage(*button))
        pushButton(*button);
}

void FormCore::keyboardLost() {
    m_pointer.keyboardLost();
}

void Form::typeChar(std::string_view character, Repeat repeat) {
    core().input([this, typed = std::string(character), repeat] {
        Field& field = core().focusedOrFail("type");
        if (core().reaches({FormCore::KeyRoute::To::Field, &field}, repeat))
            core().typeChar(field, typed);
    });
}

void Form::key(Key pressed) {
    keyDown(pressed);
    keyUp(pressed);
}

void Form::keyDown(Key pressed, Repeat repeat) {
    core().input([this, pressed, repeat] { core().keyDown(pressed, repeat); });
}

bool Form::takesKey(Key key) const {
    const FormCore::KeyRoute route = core().routeKey(key);
    switch (route.to) {
    case FormCore::KeyRoute::To::Nobody:
        return false;
    case FormCore::KeyRoute::To::Field:
        return route.object != nullptr;
    default:
        return true;
    }
}

void Form::keyUp(Key released) {
    core().input([this, released] { core().keyUp(released); });
}

void Form::keyboardLost() {
    core().input([this] { core().keyboardLost(); });
}

// ---- The clipboard ---------------------------------------------------------------------

std::string Form::selectedText() const {
    const Field* field = core().focusedField();
    return field ? std::string(field->editor().selectedText()) : std::string();
}

std::string Form::cut() {
    Field* field = core().focusedField();
    std::string taken = selectedText();
    if (!field || taken.empty())
        return taken;
    core().input([this, field] {
        // Delete removes the selection, and the list's selection follows what is left. The
        // field may have gone while the cut waited for a method to end.
        if (!core().isDeleted(field) && core().focusedField() == field) {
            const ActionRecorder::Scope action = core().recorder().action("cut", field->name());
            core().fieldKey(*field, Key::Delete);
        }
    });
    return taken;
}

void Form::paste(std::string_view text) {
    // Nowhere to paste fails at once, whatever the text; then broken text types nothing. Both
    // come before the text is walked, in place: a paste costs no copy per character.
    core().input([this] { core().focusedOrFail("paste"); });
    if (!isValidText(text))
        throw HostError("paste", "the text is not valid UTF-8");
    // Each character is typed as the user types it, as an input of its own: a keyChar method
    // may move focus on the way, and the rest then goes to the field that has focus, and
    // nowhere once none has. Input that waits for a method to end keeps one copy of the text.
    std::shared_ptr<const std::string> waiting;
    if (core().busy())
        waiting = std::make_shared<const std::string>(text);
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = characterLength(text.substr(at));
        const std::string_view character = text.substr(at, length);
        const std::size_t from = at;
        at += length;
        // A field holds one line.
        if (isLineBreak(character))
            break;
        // A tab, say: no key of it is typed into a one-line field.
        if (isControlCharacter(static_cast<unsigned char>(character.front())))
            continue;
        if (!waiting) {
            core().input([this, character] {
                if (Field* field = core().focusedField())
                    core().typeChar(*field, character);
            });
        } else {
            core().input([this, waiting, from, length] {
                if (Field* field = core().focusedField())
                    core().typeChar(*field, std::string_view(*waiting).substr(from, length));
            });
        }
    }
}

} // namespace ddl
