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
    // Where a move goes: by a character, or by a word with Ctrl; Shift keeps the anchor, so
    // that the text between it and the caret is selected.
    const auto moveTo = [&](std::size_t to) {
        moveCaret(to, key.shift() ? m_anchor : to);
        return Change::Moved;
    };
    const auto remove = [&](std::size_t from, std::size_t to) {
        if (from == to)
            return Change::None;
        replace(from, to, "");
        return Change::Edited;
    };
    switch (key.code()) {
    case KeyCode::Backspace:
        // The selection, or what is before the caret: a word with Ctrl, else one code point,
        // so that an accent typed after its letter can be taken back alone.
        if (selected)
            return remove(start, end);
        return remove(key.ctrl() ? previousWordStart(m_text, m_caret) : previousCodePoint(m_text, m_caret), m_caret);
    case KeyCode::Delete:
        // The selection, or what is after the caret: up to the next word with Ctrl, else one
        // character as the user sees it, whole.
        if (selected)
            return remove(start, end);
        return remove(m_caret, key.ctrl() ? nextWordStart(m_text, m_caret) : nextCaretPosition(m_text, m_caret));
    case KeyCode::Left:
        if (key.ctrl())
            return moveTo(previousWordStart(m_text, m_caret));
        // A selection collapses to its start; else the caret steps back.
        return moveTo(selected && !key.shift() ? start : previousCaretPosition(m_text, m_caret));
    case KeyCode::Right:
        if (key.ctrl())
            return moveTo(nextWordStart(m_text, m_caret));
        return moveTo(selected && !key.shift() ? end : nextCaretPosition(m_text, m_caret));
    case KeyCode::Home:
        return moveTo(0);
    case KeyCode::End:
        return moveTo(last);
    case KeyCode::SelectAll:
        moveCaret(last, 0);
        return Change::Moved;
    case KeyCode::Up:
    case KeyCode::Down:
    case KeyCode::PageUp:
    case KeyCode::PageDown:
    case KeyCode::Enter:
    case KeyCode::Escape:
    case KeyCode::Tab:
    case KeyCode::Space:
    case KeyCode::F4:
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
