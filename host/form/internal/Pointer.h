#pragma once

// The pointer and buttons held down: what the pointer acts on, a button held by the mouse or
// by Space (pressed when it comes up over it), and the drag that selects a field's text. This
// class alone writes that state; the rest of the form tells it what happened.

#include "host/form/Form.h"

namespace ddl {

class FormCore;
class UIObject;
class Button;
class Field;

class Pointer {
public:
    explicit Pointer(FormCore& core) : m_core(core) {}
    Pointer(const Pointer&) = delete;
    Pointer& operator=(const Pointer&) = delete;

    // The button drawn pressed in: held, with the pointer over it.
    Button* buttonDown() const { return m_held && m_heldOver ? m_held : nullptr; }

    void mouseDown(const PointerAt& at, Clicks clicks, Extend extend);
    void mouseMove(const PointerAt& at);
    void mouseUp(const PointerAt& at);

    // Inputs. Space went down on a focused button: it is held until Space comes up (spaceUp
    // hands back the button it held, or nullptr). The keyboard went elsewhere. The focused
    // field is departing: a drag in it ends. Focus left the object that had it: a held button
    // lets go and a drag ends.
    void spaceDown(Button& button);
    Button* spaceUp();
    void keyboardLost();
    void fieldDeparting() { m_dragging = nullptr; }
    void focusLeft();

private:
    enum class HeldBy { Mouse, Space };
    // What the pointer at `at` acts on: a button, a list's arrow, a field, or nothing (the
    // bare page, or off the page).
    UIObject* target(const PointerAt& at, const char* operation) const;
    void pressInField(Field& field, const PointerAt& at, Clicks clicks, Extend extend);
    // Lets go of a button held down, pressing nothing.
    void release();

    FormCore& m_core;
    Button* m_held = nullptr;
    HeldBy m_heldBy = HeldBy::Mouse;
    bool m_heldOver = false;
    // The focused field whose text the mouse is selecting by dragging.
    Field* m_dragging = nullptr;
};

} // namespace ddl
