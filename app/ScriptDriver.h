#pragma once

// The program's headless mode: a script of user actions and queries, one command a line, run
// against an open form, with one JSON object a line printed for every answer and every thing
// the form shows (information boxes, refused moves, and with tracing the status line, event
// methods, posted actions and objects created or deleted).

#include "host/form/FormView.h"

#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

namespace ddl {

class Form;
class Session;

class ScriptDriver : public FormView {
public:
    // Renders the shown page to a PNG file; a HostError when it cannot.
    using Screenshot = std::function<void(Form& form, const std::string& file)>;

    enum class Trace { Off, On };

    struct Options {
        Trace trace = Trace::Off;
        // Empty in a build without the window: `screenshot` is then an error line.
        Screenshot screenshot;
    };

    // Prints to `out`. The driver is the form's view for as long as it lives.
    ScriptDriver(Session& session, std::ostream& out, Options options);
    ~ScriptDriver() override;
    ScriptDriver(const ScriptDriver&) = delete;
    ScriptDriver& operator=(const ScriptDriver&) = delete;

    // Opens the form, then runs every line of `script`. Returns the exit status: 2 when any
    // line printed an error, else 0.
    int run(std::istream& script);

    // Runs one line (numbered from 1 for error lines). False when it printed an error.
    bool runLine(std::string_view line, int lineNumber);

    // ---- FormView ----------------------------------------------------------------------
    void msgInfo(const std::string& title, const std::string& text) override;
    void refused(Field& field) override;
    void statusChanged(const std::string& text) override;
    void eventRun(UIObject& object, std::string_view event) override;
    void actionCarriedOut(Field& field, std::string_view action) override;
    void objectCreated(UIObject& object) override;
    void objectDeleted(const std::string& name) override;

private:
    void print(const std::string& line);
    void runCommand(std::string_view command, std::string_view argument);

    Session& m_session;
    Form& m_form;
    std::ostream& m_out;
    Options m_options;
    bool m_anyError = false;
};

} // namespace ddl
