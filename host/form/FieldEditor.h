#pragma once

// A field's text with its caret and the anchor of its selection, and the edits a user makes
// with the keys. Positions are byte offsets, so that an edit costs the size of the edit, not
// of the text: a key typed at the end of a long value is appended in place.
//
// The editor knows nothing of focus, lists or drawing: the form's key handling calls it, then
// asks for the redraw and lets the list's selection follow the text.

#include "host/form/Key.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace ddl {

class FieldEditor {
public:
    // What a key did: nothing, moved the caret or the selection, or changed the text.
    enum class Change { None, Moved, Edited };

    const std::string& text() const { return m_text; }
    // Byte offsets into text(). The selection runs from the anchor to the caret, on either
    // side of it.
    std::size_t caret() const { return m_caret; }
    std::size_t anchor() const { return m_anchor; }
    std::size_t selectionStart() const { return std::min(m_caret, m_anchor); }
    std::size_t selectionEnd() const { return std::max(m_caret, m_anchor); }
    std::string_view selectedText() const {
        return std::string_view(m_text).substr(selectionStart(), selectionEnd() - selectionStart());
    }

    // Replaces the whole text; the caret goes to the end and nothing is selected.
    void setText(std::string text);
    // Places the caret and the anchor, each on a code-point boundary of text() (the caller
    // has checked them).
    void select(std::size_t caret, std::size_t anchor);
    // Typed text replaces the selection, or goes in at the caret; the caret follows it.
    void insert(std::string_view text);
    // Selects the word at `offset` (a code-point boundary), as a double click does; the caret
    // goes to its end.
    void selectWord(std::size_t offset);

    // The editing keys. Left and Right step over one character as the user sees it ("e" with
    // a combining accent is one step), or with Ctrl to the start of the next or the previous
    // word; without Shift or Ctrl they collapse a selection to its start or its end. Home and
    // End go to the ends; SelectAll selects the whole text. With Shift a move keeps the anchor,
    // so that the text between it and the caret is selected.
    // Delete removes the selection, or the character after the caret whole (with Ctrl, up to
    // the next word); Backspace removes the selection, or the one code point before the caret,
    // so that an accent typed after its letter can be taken back alone (with Ctrl, back to the
    // start of the word). The other keys change nothing here.
    Change key(Key key);

    // Inline completion. When a keyChar method that let its key in replaces the whole text by
    // one that begins with what the field held (host comparison, as the list's items are
    // matched), the typed part stays and the added rest is selected: the next key replaces the
    // rest and Backspace removes it. setText marks where the typed part ends; every other change
    // clears the mark. The key handling clears it before the method and calls completeInline
    // after; true when that moved the caret.
    void clearCompletion() { m_typedPart.reset(); }
    bool completeInline();

private:
    void replace(std::size_t from, std::size_t to, std::string_view text);
    void moveCaret(std::size_t caret, std::size_t anchor);

    std::string m_text;
    std::size_t m_caret = 0;
    std::size_t m_anchor = 0;
    // The end of the text that the last setText replaced, when the new text begins with it.
    std::optional<std::size_t> m_typedPart;
};

} // namespace ddl
