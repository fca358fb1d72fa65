#pragma once

// How the window words what it tells a user about the form at work: counts grouped in threes,
// times with their unit, and objects by what the user sees of them rather than their names in
// the design.

#include <QString>

#include <chrono>
#include <cstdint>

namespace ddl {

class UIObject;

// "1,000,000", whatever the user's locale, as the rest of the program writes numbers.
QString groupedNumber(std::int64_t number);
// Two significant digits in the unit that suits: "12 µs", "0.30 ms" is "300 µs", "1.5 ms",
// "150 ms", "2.0 s"; nothing at all is "0 µs".
QString durationText(std::chrono::nanoseconds elapsed);
// "Page 3 button", "Load from table button", "Test Value field", "Example 2 field", "Example 2
// list", "Page 2" (the second page); an object the user sees no word of goes by its name.
QString shownName(const UIObject& object);

} // namespace ddl
