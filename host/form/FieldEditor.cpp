/*
 * Keeps a field's text, caret and anchor in step while keys, typing and methods change them. Edits
 * by key or typing end in replace and caret moves in moveCaret, and both drop the completion mark.
 * Only setText sets that mark, and completeInline uses it up by selecting the added rest, so it
 * has to follow setText with no other edit or move in between.
 */
#include "host/form/FieldEditor.h"

#include "host/text/Text.h"
#include "host/text/TextPositions.h"

namespace ddl {

void FieldEditor::setText(std::string text) {
    // Worked out before m_text is overwritten, because the old text's length gives the mark. The
    // offset is taken in the new text, whose matching part need not have the same bytes.
    std::optional<std::size_t> typedPart;
    // An empty field has nothing typed to keep: a method that fills it (a pick) leaves the
    // caret at the end.
    if (!m_text.empty() && textStartsWith(text, m_text))
        typedPart = byteOffset(text, size(m_text));
    m_text = std::move(text);
    m_caret = m_anchor = m_text.size();
    m_typedPart = typedPart;
}

void FieldEditor::select(std::size_t caret, std::size_t anchor) {
    // Offsets past the end are pulled back to it; one inside a code point is not corrected.
    moveCaret(std::min(caret, m_text.size()), std::min(anchor, m_text.size()));
}

void FieldEditor::insert(std::string_view text) {
    replace(selectionStart(), selectionEnd(), text);
}

void FieldEditor::selectWord(std::size_t offset) {
    const auto [start, end] = wordAt(m_text, std::min(offset, m_text.size()));
    moveCaret(end, start);
}

void FieldEditor::replace(std::size_t from, std::size_t to, std::string_view text) {
    // Needs from <= to, since the unsigned subtraction would wrap. Replacing 1 to 3 of "abcd" with
    // "x" gives "axd" and a caret at 2.
    m_text.replace(from, to - from, text);
    m_caret = m_anchor = from + text.size();
    m_typedPart.reset();
}

void FieldEditor::moveCaret(std::size_t caret, std::size_t anchor) {
    m_caret = caret;
    m_anchor = anchor;
    m_typedPart.reset();
}

FieldEditor::Change FieldEditor::key(Key key) {
    const std::size_t start = selectionStart();
    const std::size_t end = selectionEnd();
    const bool selected = start != end;
    const std::size_t last = m_text.size();
    switch (key) {
    case Key::Backspace:
        // The caret can stand at 0 with text selected after it, as ShiftHome leaves it, and then
        // there is still something to remove.
        if (!selected && m_caret == 0)
            return Change::None;
        replace(selected ? start : previousCodePoint(m_text, m_caret), selected ? end : m_caret, "");
        return Change::Edited;
    case Key::Delete:
        if (!selected && m_caret == last)
            return Change::None;
        replace(selected ? start : m_caret, selected ? end : nextCaretPosition(m_text, m_caret), "");
        return Change::Edited;
    case Key::Left: {
        const std::size_t to = selected ? start : previousCaretPosition(m_text, m_caret);
        moveCaret(to, to);
        return Change::Moved;
    }
    case Key::Right: {
        const std::size_t to = selected ? end : nextCaretPosition(m_text, m_caret);
        moveCaret(to, to);
        return Change::Moved;
    }
    case Key::Home:
    case Key::CtrlHome:
        moveCaret(0, 0);
        return Change::Moved;
    case Key::End:
    case Key::CtrlEnd:
        moveCaret(last, last);
        return Change::Moved;
    case Key::ShiftLeft:
        moveCaret(previousCaretPosition(m_text, m_caret), m_anchor);
        return Change::Moved;
    case Key::ShiftRight:
        moveCaret(nextCaretPosition(m_text, m_caret), m_anchor);
        return Change::Moved;
    case Key::ShiftHome:
        moveCaret(0, m_anchor);
        return Change::Moved;
    case Key::ShiftEnd:
        moveCaret(last, m_anchor);
        return Change::Moved;
    case Key::SelectAll:
        moveCaret(last, 0);
        return Change::Moved;
    // These leave the completion mark as it is, since neither replace nor moveCaret is reached.
    case Key::Up:
    case Key::Down:
    case Key::Enter:
    case Key::Escape:
    case Key::AltDown:
    case Key::AltUp:
    case Key::F4:
    case Key::PageUp:
    case Key::PageDown:
    case Key::Space:
    case Key::Tab:
    case Key::BackTab:
        return Change::None;
    }
    return Change::None;
}

bool FieldEditor::completeInline() {
    if (!m_typedPart)
        return false;
    // When "ab" was replaced by "abcd" the mark is 2: the caret goes to 2 and the anchor to 4, so
    // "cd" is selected and the next typed character replaces it.
    m_caret = *m_typedPart;
    m_anchor = m_text.size();
    m_typedPart.reset();
    return true;
}

} // namespace ddl
