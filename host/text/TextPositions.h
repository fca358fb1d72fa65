#pragma once

// Positions in UTF-8 text, in one place: where the caret may stand, how far a key moves it,
// which bytes a character index means, and how a text splits into the keys that type it.
// Every editor, painter and driver of the host asks these functions rather than counting
// bytes itself.
//
// Offsets are bytes into the text. A character is a code point, as `size` and `substr` count
// them; an ill-formed byte counts as one, as it does there. The caret steps over what a user
// sees as one character (a grapheme cluster: "e" followed by U+0301 is one step, as is a flag
// made of two regional indicators).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ddl {

// The byte offset at which character `characters` (from 0) begins; the text's size when it
// has no more characters than that, 0 for a count below 1.
std::size_t byteOffset(std::string_view text, std::int64_t characters);

// One code point on from `offset`, or back from it; text.size() and 0 at the ends.
std::size_t nextCodePoint(std::string_view text, std::size_t offset);
std::size_t previousCodePoint(std::string_view text, std::size_t offset);

// The next and the previous place the caret may stand: one user-perceived character on or
// back. From inside a cluster they go to the cluster's end or start.
std::size_t nextCaretPosition(std::string_view text, std::size_t offset);
std::size_t previousCaretPosition(std::string_view text, std::size_t offset);

// The word at caret position `offset`, as the byte offsets of its start and end: the word that
// begins or goes on after `offset`, else the one that ends there; where no word touches
// `offset`, the run of blanks or punctuation around it. Words are as ICU's word break rules
// find them (letters with their accents, numbers such as "12.22", a word with an apostrophe).
// A double click selects it.
std::pair<std::size_t, std::size_t> wordAt(std::string_view text, std::size_t offset);

// Where Ctrl+Right and Ctrl+Left take the caret from `offset`: the start of the next word (past
// the rest of the word the caret is in, and the blanks and punctuation after it), or the start
// of the word before the caret (the one it is in, else the one before the blanks); the text's
// end and start when there is none. Words are as wordAt finds them.
std::size_t nextWordStart(std::string_view text, std::size_t offset);
std::size_t previousWordStart(std::string_view text, std::size_t offset);

// The text as the keys that type it, one code point each; nullopt when the text is not
// well-formed UTF-8 (a stray byte is no key a user could press).
std::optional<std::vector<std::string>> typedCharacters(std::string_view text);

// The text's length in UTF-16 code units, for views whose toolkits count positions in them.
std::int64_t utf16Length(std::string_view text);

} // namespace ddl
