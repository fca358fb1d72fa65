#pragma once

namespace ddl {

class Form;

// Shows `form` in the window titled "DropDownList" and runs the event loop until the window
// closes; returns the loop's exit code. Creates the QApplication from argc and argv.
int runWindow(Form& form, int argc, char** argv);

} // namespace ddl
