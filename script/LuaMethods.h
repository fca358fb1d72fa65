#pragma once

// Methods written in Lua: the examples' methods as the learner may read, change and run them,
// beside their C++ twins. Each method is its own Lua state, a sandbox with the host's operations
// bound under the names the C++ methods use (README, "Methods in Lua"), and every call goes
// through the same host operation as the C++ method's, so the account, the redraws and the
// clean-up after a failed method are the same.
//
// A method's file defines one global function named after its event (pushButton, keyChar,
// arrive, depart, canDepart, open), which the host calls with the event, eventInfo.
//
// Sections: the shipped methods; what a stop at a line shows; the methods of one form.

#include "host/form/Event.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ddl {

class Form;

// Which twin of each example's method is attached: the C++ one or the Lua one.
enum class MethodLanguage { Cpp, Lua };

// ---- The shipped methods ---------------------------------------------------------------

struct ScriptedMethod {
    // "Example9": the stem of its file and the name its edit is kept under.
    std::string_view name;
    // How an error names it: "Example 9's method", "The form's open method".
    std::string_view title;
    EventKind event;
    // The button or field it is attached to; "" for the form's open method.
    std::string_view object;
    // "examples/lua/Example9.lua", as the account names it.
    std::string_view file;
    // Files loaded into the method's state first: the form's custom methods it calls.
    std::span<const std::string_view> uses;
};

// The fourteen examples' methods and the form's open method, in the examples' order.
std::span<const ScriptedMethod> scriptedMethods();
// The shipped method of that name ("Example9", case ignored), or nullptr.
const ScriptedMethod* scriptedMethod(std::string_view name);
// The shipped method attached to `object` for `event` (names compared case ignored), or nullptr.
const ScriptedMethod* scriptedMethodOn(std::string_view object, EventKind event);
// The text of a shipped Lua file ("examples/lua/Example9.lua"), carried inside the program;
// empty when there is none.
std::string_view shippedLuaText(std::string_view file);

// ---- What a stop at a line shows -------------------------------------------------------

struct LocalValue {
    std::string name;
    // As the Locals view shows it: a text in double quotes, a number, true, false, nil, or
    // what an object is ("list useDropDownList9").
    std::string value;
};

struct LineStop {
    std::string_view title; // the method's
    const char* file;       // as the account names it
    int line;
    // The local variables of the running function, then those it reaches from the functions
    // around it (`list`, `self` in a function local to the method).
    std::vector<LocalValue> locals;
};

// Hears a Lua method before each line it runs, when it asks to: the window's stepping and
// breakpoints. The hook that asks costs nothing while linesWanted() is false.
class LineObserver {
public:
    virtual ~LineObserver() = default;
    // Whether a method should stop before its lines at all (a step, a breakpoint, slow motion).
    // Asked when a method starts, every 20 ms while it runs, and after each stop.
    virtual bool linesWanted() const = 0;
    // Whether to stop before `line` of `file`.
    virtual bool stopsAt(const char* file, int line) = 0;
    // The method stands before the line; it goes on when this returns. The time spent here is
    // not the method's (the host's clock is paused).
    virtual void stopped(const LineStop& stop) = 0;
};

// A file that does not load: where, and why (Lua's own words).
struct LoadError {
    std::string file;
    int line = 0; // 0 when the error names no line
    std::string message;
};

// ---- The methods of one form ------------------------------------------------------------

class ScriptMethods {
public:
    explicit ScriptMethods(Form& form);
    ~ScriptMethods();
    ScriptMethods(const ScriptMethods&) = delete;
    ScriptMethods& operator=(const ScriptMethods&) = delete;

    // What stops a method: its own time (waits in boxes and at stops left out) and the memory of
    // its state. Either ends it with a HostError naming it, its file and line.
    struct Limits {
        std::chrono::nanoseconds time = std::chrono::seconds(10);
        std::size_t memory = std::size_t{64} << 20;
    };
    const Limits& limits() const { return m_limits; }
    // Takes effect at each method's next run.
    void setLimits(const Limits& limits) { m_limits = limits; }

    // Attaches every shipped method from its Lua text, or from `edited(name)` where that gives
    // a text. An edited text that does not load leaves the shipped one attached; its error is
    // returned, named by the method.
    std::vector<std::pair<std::string, LoadError>>
    attachAll(const std::function<std::optional<std::string>(std::string_view name)>& edited = {});

    // Attaches `text` as the method `method`, in place of the one attached now. A text that
    // does not load (a syntax error, no function for the event) changes nothing and is
    // returned; so is one given while a method runs, which must end first.
    std::optional<LoadError> attach(const ScriptedMethod& method, std::string_view text);
    // Any object's method from a Lua text that stands in the file `file`: for the script
    // driver. The object must have the event (a button for pushButton, a field for the others,
    // the form for open); else a HostError.
    std::optional<LoadError> attach(std::string_view object, EventKind event, std::string_view file,
                                    std::string_view text);

    // Whether a Lua method of this form is running now.
    bool running() const;

    // Who hears the methods' lines; nullptr: nobody.
    void setLineObserver(LineObserver* observer) { m_lineObserver = observer; }
    LineObserver* lineObserver() const { return m_lineObserver; }

    class LuaMethod;

private:
    std::optional<LoadError> attachText(std::string title, EventKind event, UIObject& object,
                                        std::vector<std::pair<std::string, std::string>> files);

    Form& m_form;
    Limits m_limits;
    LineObserver* m_lineObserver = nullptr;
    // Every method attached now, by the object and event it is attached to.
    std::map<std::pair<const UIObject*, EventKind>, std::shared_ptr<LuaMethod>> m_methods;
    int m_running = 0;
    friend class LuaMethod;
};

} // namespace ddl
