/*
 * Fills the form from the stored design, then attaches the page buttons.
 */
#include "form/DropDownListForm.h"

#include "form/Navigation.h"
#include "host/form/Design.h"
#include "host/form/Form.h"

namespace ddl {

void buildDropDownList(Form& form) {
    loadDesign(form, storedDesign());
    attachPageButtons(form);
}

} // namespace ddl
