#pragma once

#include <string_view>

namespace ddl {

class Form;

// The stored design of the form DropDownList, carried inside the program.
std::string_view storedDesign();

// Builds the three pages from the stored design into an empty form and attaches the page
// buttons' methods.
void buildDropDownList(Form& form);

} // namespace ddl
