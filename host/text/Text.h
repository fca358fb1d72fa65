#pragma once

// The host's text rules, in one place: every character count, case mapping, comparison and
// number-to-text conversion of the host and of the form goes through these functions.
//
// Text is UTF-8 throughout. Counting and cutting work on characters (code points), never bytes.

#include "host/text/Money.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ddl {

// Number of characters.
std::int64_t size(std::string_view text);
// Taken over std::size, which argument-dependent lookup would otherwise pick for a std::string
// and which counts bytes.
inline std::int64_t size(const std::string& text) {
    return size(std::string_view(text));
}
// True when `text` is well-formed UTF-8. The built-ins never fail on ill-formed text: size
// counts each ill-formed sequence as one character, and substr and upper give it as U+FFFD.
bool isValidText(std::string_view text);
// Bytes in the well-formed UTF-8 character that `text` begins with; 0 when it begins with none
// (empty text, a stray or missing continuation byte, an overlong form, a UTF-16 surrogate, a
// number beyond U+10FFFF).
std::size_t characterLength(std::string_view text);
// Characters from `start` (1-based) for `length`, clipped at the end. A start below 1 counts
// from 1; a length of 0 or less gives "".
std::string substr(std::string_view text, std::int64_t start, std::int64_t length);
// Unicode upper-casing.
std::string upper(std::string_view text);
// True for "" and for a text of blanks only.
bool isBlank(std::string_view text);
// The ASCII control characters, U+0000..U+001F and U+007F: they arrive as keys (Enter, Tab,
// Backspace) rather than as typed text, no field name holds one, and a message shows them
// escaped. In UTF-8 each is one byte, and no byte of a longer character has those values, so
// a byte of a text (as unsigned char) can be tested as well as a code point.
constexpr bool isControlCharacter(char32_t c) {
    return c < 0x20 || c == 0x7F;
}
// For names and marks of ASCII letters ("Load1.DB", "CHECK", "Backspace"): only A..Z and a..z
// fold; every other byte stands for itself.
bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b);
std::string lowerAscii(std::string_view text);

// A text as an error message shows it: in double quotes, control characters and bytes that
// are not UTF-8 as \xNN (so that a NUL or a line feed in a bad name stays visible and the
// message stays valid text), other characters that show as nothing or as a bare blank as
// \uNNNN (U+200C, U+00A0, U+2028; \UNNNNNNNN beyond U+FFFF), and cut after 200 characters. Named so that std::quoted, which
// argument-dependent lookup finds for a std::string, can never be taken for it.
std::string inQuotes(std::string_view text);

// The host's comparison: letter case ignored, accents respected ("carrot" = "Carrot",
// "cafe" <> "café"). Returns <0, 0 or >0. The same function orders every case-insensitive
// index and every sorted query answer.
int compareText(std::string_view a, std::string_view b);
inline bool textEqual(std::string_view a, std::string_view b) {
    return compareText(a, b) == 0;
}
// True when `text` begins with `prefix` under the host's comparison.
bool textStartsWith(std::string_view text, std::string_view prefix);
// The text's collation key under the host's comparison: bytes whose plain byte order (memcmp,
// then length) is compareText's order, equal exactly when the texts compare equal. Table files
// store these beside their texts, so that any SQLite reader orders them as the host does.
std::string collationKey(std::string_view text);
// Version of the collator behind compareText, stored with every table so that an ICU upgrade
// or another locale rebuilds the stored collation keys.
std::string collatorVersion();

// The host's `String` built-in.
std::string String(std::int64_t number); // plain decimal digits: "6"
std::string String(double number);       // shortest text that reads back the same: "328.5"
std::string String(Money amount);        // two decimals, no symbol or grouping: "874.00"
inline std::string String(int number) {
    return String(static_cast<std::int64_t>(number));
}

// The host's `SmallInt` built-in: a value outside -32768..32767 is a HostError.
std::int16_t SmallInt(std::int64_t number);

} // namespace ddl
