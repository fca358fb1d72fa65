#include "form/Navigation.h"

#include "host/form/Form.h"

namespace ddl {

// Each method is the one call moveTo on its target page, named directly. None calls doDefault
// or disableDefault: the default handling of the push runs after it as usual.
void attachPageButtons(Form& form) {
    // Page 1: "Page 2".
    form.onPushButton("#BUTTON94", [](Form& self, Event&) { self.page("Page2_Uses").moveTo(); });
    // Page 2: "Page 1" and "Page 3".
    form.onPushButton("#BUTTON99", [](Form& self, Event&) { self.page("Page1_Loading").moveTo(); });
    form.onPushButton("#BUTTON38", [](Form& self, Event&) { self.page("Page3_ValChecks").moveTo(); });
    // Page 3: "Page 2".
    form.onPushButton("#BUTTON86", [](Form& self, Event&) { self.page("Page2_Uses").moveTo(); });
}

} // namespace ddl
