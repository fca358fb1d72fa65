#pragma once

namespace ddl {

class Form;

// Attaches the pushButton methods of the four page buttons: each shows the page its label
// names. Page 1 and page 3 are linked only through page 2.
void attachPageButtons(Form& form);

} // namespace ddl
