#pragma once

#include <string_view>

namespace ddl {

class Form;

// Builds the objects of a stored design (JSON) into an empty form. A malformed design is a
// HostError naming the object and the property at fault.
void loadDesign(Form& form, std::string_view designJson);

} // namespace ddl
