#pragma once

// Inside the host's comparison: the collator itself, without the printable-ASCII shortcut that
// compareText takes. Exposed so that the shortcut can be checked against the collator it
// stands for, and so that the data layer can describe the collation it stores indexes under.

#include <cstdint>
#include <string>
#include <string_view>

struct UCollator;

namespace ddl::collation {

// The ICU collator at secondary strength, always; <0, 0 or >0.
int compareWithCollator(std::string_view a, std::string_view b);

// True when compareText may answer texts of printable ASCII (0x20..0x7E) from a table of
// per-character weights. Only an untailored (root) collator with non-ignorable punctuation
// qualifies: there every such character carries exactly one primary weight and case is a
// tertiary difference, so secondary strength compares these texts character by character.
bool asciiShortcut();

// The locale whose rules the collator uses ("root" when the process runs under C or POSIX).
std::string locale();

// The collator itself, for the host's own search structures; owned by the host.
const UCollator* collator();

// When asciiShortcut() holds: the place of each printable ASCII character in the collator's
// order, from 1, equal for the two cases of a letter (0 for the other bytes). Two printable
// ASCII texts compare as these numbers, character by character.
const std::uint8_t* asciiWeights();

// ---- Sort keys -------------------------------------------------------------------------
// See CollationKeys.cpp.

// The collator's sort key of `text` at the host's strength, appended to `key`: keys compare
// bytewise as compareText compares the texts.
void appendSortKey(std::string_view text, std::string& key);

// The bytes between which lie the sort keys of every text whose primary weights begin with
// those of `key` (a sort key from appendSortKey): `low` <= such a key < `high`; every key
// when `key` has no primary weights (a text of ignorable characters, a combining mark). Every text that
// begins with another under the host's comparison lies there when it splitsCleanly, and
// texts that only share the letters without the accents lie there too.
void primaryPrefixRange(std::string_view key, std::string& low, std::string& high);

// The primary level of `text`'s sort key, as appendSortKey gives it (the bytes before the first
// level separator), appended to `primary` when it is at most `limit` bytes long; false, and
// nothing appended, when it is longer. The text is read only as far as those bytes need: a
// long text costs what its first few characters cost, unless they are ignorable.
bool appendPrimaryWeights(std::string_view text, std::size_t limit, std::string& primary);

// True when, cut after any character but the last, the text collates as its two parts one
// after the other: no character after the first is one that normalization may reorder with
// what stands before it (a combining mark), nor one that continues a contraction or stands in
// a context of the collator's rules. Ill-formed text never splits cleanly, nor text holding a
// noncharacter with which ICU begins contractions of its own.
bool splitsCleanly(std::string_view text);

} // namespace ddl::collation
