#pragma once

#include <functional>

namespace ddl {

class Form;
class SampleData;

// Shows `form` in the window titled "DropDownList" and runs the event loop until the window
// closes; returns the loop's exit code. Creates the QApplication from argc and argv.
// SIGTERM, SIGINT and SIGHUP end the loop as closing the window does.
// `openForm` runs once the window shows the form, so that whatever the form's opening reports
// (an information box, the status line) reaches the user. The Data menu moves the form
// between the sizes of `samples` (none: the menu has the table window alone).
int runWindow(Form& form, int argc, char** argv, const std::function<void()>& openForm,
              SampleData* samples = nullptr);

} // namespace ddl
