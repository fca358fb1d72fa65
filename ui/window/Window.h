#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace ddl {

class Form;
class MethodEdits;
class SampleData;

// Shows `form` in the window titled "DropDownList" and runs the event loop until the window
// closes; returns the loop's exit code. Creates the QApplication from argc and argv.
// SIGTERM, SIGINT and SIGHUP end the loop as closing the window does.
// `openForm` runs once the window shows the form, so that whatever the form's opening reports
// (an information box, the status line) reaches the user. The Data menu moves the form
// between the sizes of `samples` (none: the menu has the table window alone).
// `runLine` runs one line of a script against the form (the script driver), for the Actions
// menu's Replay: the error's text when the line cannot run. Without it, Replay is not offered.
using ScriptLineRunner = std::function<std::optional<std::string>(std::string_view line)>;
// With `methods` the source pane edits the examples' Lua methods and View > Methods chooses the
// twin that runs.
int runWindow(Form& form, int argc, char** argv, const std::function<void()>& openForm,
              SampleData* samples = nullptr, ScriptLineRunner runLine = {}, MethodEdits* methods = nullptr);

// The form as the program starts it: the form, its sample sizes, what runs a script's line on
// it, what opens it (run once the window shows it), and whether Load1 changed since it opened.
struct FormStart {
    Form* form = nullptr;
    SampleData* samples = nullptr;
    MethodEdits* methods = nullptr;
    ScriptLineRunner runLine;
    std::function<void()> open;
    std::function<bool()> tableChanged;
};
// Makes the form again from its start state, the one before it gone: a new private directory
// and answer, Load1 of the size it started on, put back as the sample data first when
// `restoreTable`. Not yet opened.
using FormRestart = std::function<FormStart(bool restoreTable)>;
// As above, and the event log's Run to here starts the form again through `restart` and
// replays the actions up to the one chosen, in a window made anew where the old one stood.
int runWindow(int argc, char** argv, FormStart start, FormRestart restart);

// Says in a modal box with the critical icon why the window could not open (`reason`: a data
// directory it cannot use, say), for a program started from the desktop's menu, whose standard
// error nobody reads. Returns when the user closes the box.
void showCannotStart(const std::string& reason);

} // namespace ddl
