#pragma once

#include "host/text/Money.h"

#include <cstdint>
#include <string>
#include <variant>

namespace ddl {

// One field value as the form sees it: blank, text, an integer (SmallInt or LongInt), a
// floating-point number, or money. Numbers assigned to a field convert to the field's type.
using Value = std::variant<std::monostate, std::string, std::int64_t, double, Money>;

// The host's `String` applied to a field value: text unchanged, numbers as the text rules say,
// blank as "".
std::string String(const Value& value);
// The same for a value read just now (`String(TC["Field 1"])`): its text is moved out, not
// copied.
std::string String(Value&& value);

} // namespace ddl
