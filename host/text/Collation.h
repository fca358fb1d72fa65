#pragma once

// Inside the host's comparison: the collator itself, without the printable-ASCII shortcut that
// compareText takes. Exposed so that the shortcut can be checked against the collator it
// stands for, and so that the data layer can describe the collation it stores indexes under.

#include <string>
#include <string_view>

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

} // namespace ddl::collation
