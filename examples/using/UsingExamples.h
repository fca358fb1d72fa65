#pragma once

namespace ddl {

class Form;

// Attaches the methods of this page's examples to their objects.
void attachUsingExamples(Form& form);

} // namespace ddl
