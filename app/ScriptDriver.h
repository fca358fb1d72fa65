#pragma once

// The program's headless mode: a script of user actions and queries, one command a line, run
// against an open form, with one JSON object a line printed for every answer and every thing
// the form shows (information boxes, refused moves, and with tracing the status line, event
// methods, posted actions and objects created or deleted; with the operations traced too, the
// host's account of each action: the events raised, each operation a method called with its
// source line, the default handling, and the action's totals).

#include "host/form/ActionLog.h"
#include "host/form/TraceRecorder.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>

namespace ddl {

class Form;
class Session;

class ScriptDriver : public TraceRecorder, private ActionLog::Observer {
public:
    // Renders the shown page to a PNG file; a HostError when it cannot.
    using Screenshot = std::function<void(Form& form, const std::string& file)>;

    // On: --trace; Operations: --trace=ops, the same and the account's lines; Totals:
    // --trace=totals, the same as --trace and of the account each action's line and its totals
    // alone, which costs the methods' operations nothing (for measuring).
    enum class Trace { Off, On, Operations, Totals };

    struct Options {
        Trace trace = Trace::Off;
        // Empty in a build without the window: `screenshot` is then an error line.
        Screenshot screenshot;
        // Whether the driver is the form's view (its boxes and refusals printed). Not so for
        // the window's replay, where the window is the view and shows them itself.
        bool asView = true;
    };

    // Prints to `out`. The driver is the form's view for as long as it lives.
    ScriptDriver(Session& session, std::ostream& out, Options options);
    ~ScriptDriver() override;
    ScriptDriver(const ScriptDriver&) = delete;
    ScriptDriver& operator=(const ScriptDriver&) = delete;

    // Opens the form, then runs every line of `script`. Returns the exit status: 2 when any
    // line printed an error, else 0.
    int run(std::istream& script);

    // Runs one line of a script against the form as it stands (for the window's replay):
    // nullopt when it ran (a blank line and a comment run as nothing), else the error's text,
    // which is not printed.
    std::optional<std::string> runOne(std::string_view line);

    // The commands with their arguments and what each does, and the key names, for --help.
    static std::string commandList();

protected:
    // Prints what the form showed as it happens; keeps nothing.
    void recorded(TraceRecord record) override;

private:
    // One command of the script language: its name, its argument, what runs it, its help line.
    struct Command;
    static std::span<const Command> commands();

    // Prints the account's entries that the trace's own lines do not already show.
    void entryRecorded(ActionLog& log, const LogEntry& entry) override;

    // Runs one line, numbered from 1 for its error line, and prints its error.
    void runLine(std::string_view line, int lineNumber);
    void print(const std::string& line);

    // The commands, in the order of the table in ScriptDriver.cpp.
    void press(std::string_view argument);
    void focus(std::string_view argument);
    void tab(std::string_view argument);
    void backtab(std::string_view argument);
    void type(std::string_view argument);
    void key(std::string_view argument);
    void keydown(std::string_view argument);
    void keyup(std::string_view argument);
    void dropdown(std::string_view argument);
    void pick(std::string_view argument);
    void click(std::string_view argument);
    void shiftclick(std::string_view argument);
    void doubleclick(std::string_view argument);
    void drag(std::string_view argument);
    void mousedown(std::string_view argument);
    void mousemove(std::string_view argument);
    void mouseup(std::string_view argument);
    void copy(std::string_view argument);
    void cut(std::string_view argument);
    void paste(std::string_view argument);
    void set(std::string_view argument);
    void show(std::string_view argument);
    void page(std::string_view argument);
    void status(std::string_view argument);
    void table(std::string_view argument);
    void addrecord(std::string_view argument);
    void changerecord(std::string_view argument);
    void deleterecord(std::string_view argument);
    void restore(std::string_view argument);
    void sample(std::string_view argument);
    void screenshot(std::string_view argument);
    void record(std::string_view argument);
    // Whether `record` keeps a line of this command: every action, no question.
    static bool recordsAction(std::string_view command);
    void writeRecorded(std::string_view command, std::string_view argument);
    void writeRecordedLine(const std::string& line);
    void method(std::string_view argument);
    // {"clipboard": TEXT}, after a copy or a cut.
    void printClipboard();

    Session& m_session;
    Form& m_form;
    std::ostream& m_out;
    Options m_options;
    bool m_anyError = false;
    // What the last copy or cut took, for a paste without text: the script's own clipboard.
    std::string m_clipboard;
    // Where `record` writes the lines that ran, from the line after it on.
    struct FileCloser {
        void operator()(std::FILE* file) const;
    };
    std::unique_ptr<std::FILE, FileCloser> m_recording;
    std::string m_recordFile;
};

} // namespace ddl
