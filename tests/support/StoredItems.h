#pragma once

// The items a list of the form DropDownList holds in its stored design, read from the design
// that the program carries, so that a test expecting "the stored items" follows the design.

#include <string>
#include <string_view>
#include <vector>

namespace ddl::test {

// The stored items of the list named `list`; a list the design does not have is a
// std::invalid_argument naming it.
std::vector<std::string> storedItems(std::string_view list);

} // namespace ddl::test
