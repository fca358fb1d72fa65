#include "app/ScriptDriver.h"

#include "app/Session.h"
#include "host/data/DataServices.h"
#include "host/form/Form.h"
#include "host/text/HostError.h"
#include "host/text/Text.h"

#include <nlohmann/json.hpp>

#include <array>
#include <charconv>
#include <istream>
#include <ostream>
#include <stdexcept>
#include <vector>

// Sections: output lines; reading a line; the commands; the view callbacks.

namespace ddl {

namespace {

using Json = nlohmann::ordered_json;

// A line the driver itself cannot run (as opposed to a HostError from the form).
class ScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// ---- Output lines ----------------------------------------------------------------------

// Texts from the form are UTF-8, but a script may carry broken bytes into a field; those are
// replaced rather than allowed to abort the run.
std::string dumpLine(const Json& json) {
    return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

Json describe(UIObject& object) {
    const Rect& rect = object.rect();
    Json json;
    json["name"] = object.name();
    json["kind"] = std::string(kindName(object.kind()));
    json["x"] = rect.x;
    json["y"] = rect.y;
    json["w"] = rect.width;
    json["h"] = rect.height;
    json["visible"] = object.visible();
    switch (object.kind()) {
    case ObjectKind::Field: {
        auto& field = static_cast<Field&>(object);
        json["value"] = field.value();
        json["focus"] = field.hasFocus();
        if (List* list = field.list())
            json["list"] = list->name();
        else
            json["list"] = nullptr;
        break;
    }
    case ObjectKind::List: {
        auto& list = static_cast<List&>(object);
        json["items"] = list.items();
        json["count"] = list.count();
        json["selection"] = list.selection();
        json["open"] = list.isOpen();
        break;
    }
    case ObjectKind::Text:
        json["text"] = static_cast<Text&>(object).text();
        break;
    case ObjectKind::Button:
        json["text"] = static_cast<Button&>(object).label();
        break;
    case ObjectKind::Page:
        json["title"] = static_cast<Page&>(object).title();
        break;
    case ObjectKind::Form:
    case ObjectKind::Box:
    case ObjectKind::EditRegion:
        break;
    }
    return json;
}

// ---- Reading a line --------------------------------------------------------------------

bool isBlankChar(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlankChar(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlankChar(text.back()))
        text.remove_suffix(1);
    return text;
}

// Splits UTF-8 text into its characters (code points), one text each. Broken UTF-8 is an
// error: a stray byte is no key a user could press.
std::vector<std::string> characters(std::string_view text) {
    std::vector<std::string> result;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t length = characterLength(text.substr(at));
        if (length == 0)
            throw ScriptError("type: the text is not valid UTF-8");
        result.emplace_back(text.substr(at, length));
        at += length;
    }
    return result;
}

struct KeyName {
    std::string_view name;
    Key key;
};
constexpr std::array keyNames{
    KeyName{"Backspace", Key::Backspace},
    KeyName{"Delete", Key::Delete},
    KeyName{"Left", Key::Left},
    KeyName{"Right", Key::Right},
    KeyName{"Home", Key::Home},
    KeyName{"End", Key::End},
    KeyName{"Up", Key::Up},
    KeyName{"Down", Key::Down},
    KeyName{"Enter", Key::Enter},
    KeyName{"Escape", Key::Escape},
    KeyName{"AltDown", Key::AltDown},
    KeyName{"ShiftLeft", Key::ShiftLeft},
    KeyName{"ShiftRight", Key::ShiftRight},
    KeyName{"ShiftHome", Key::ShiftHome},
    KeyName{"ShiftEnd", Key::ShiftEnd},
    KeyName{"SelectAll", Key::SelectAll},
};

Key keyNamed(std::string_view name) {
    for (const KeyName& entry : keyNames)
        if (equalsIgnoringAsciiCase(entry.name, name))
            return entry.key;
    std::string known;
    for (const KeyName& entry : keyNames)
        known += (known.empty() ? "" : ", ") + std::string(entry.name);
    throw ScriptError("key: unknown key \"" + std::string(name) + "\" (keys: " + known + ")");
}

void needArgument(std::string_view command, std::string_view argument, std::string_view what) {
    if (argument.empty())
        throw ScriptError(std::string(command) + ": " + std::string(what) + " is missing");
}

void needNoArgument(std::string_view command, std::string_view argument) {
    if (!argument.empty())
        throw ScriptError(std::string(command) + " takes no argument");
}

Field& focusedField(Form& form, std::string_view command) {
    Field* field = form.focusedField();
    if (!field)
        throw ScriptError(std::string(command) + ": no field has focus");
    return *field;
}

} // namespace

ScriptDriver::ScriptDriver(Session& session, std::ostream& out, Options options)
    : m_session(session), m_form(session.form()), m_out(out), m_options(std::move(options)) {
    m_form.setView(this);
}

ScriptDriver::~ScriptDriver() {
    if (m_form.view() == this)
        m_form.setView(nullptr);
}

void ScriptDriver::print(const std::string& line) {
    // Flushed line by line, so that a reader at the other end of a pipe sees each answer as
    // it happens.
    m_out << line << '\n' << std::flush;
}

int ScriptDriver::run(std::istream& script) {
    // An error while opening (say, a damaged table) is shown like any host error, as a box
    // titled "Error"; the script goes on with the form as it stands.
    reportHostErrors(m_form, [this] { m_session.open(); });

    std::string line;
    int lineNumber = 0;
    while (std::getline(script, line)) {
        ++lineNumber;
        runLine(line, lineNumber);
    }
    return m_anyError ? 2 : 0;
}

bool ScriptDriver::runLine(std::string_view line, int lineNumber) {
    // Scripts written on another system may end their lines with a carriage return.
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    while (!line.empty() && isBlankChar(line.front()))
        line.remove_prefix(1);
    if (trimmed(line).empty() || line.starts_with("//"))
        return true;

    const std::size_t blank = line.find_first_of(" \t");
    const std::string_view command = line.substr(0, blank);
    // `type` keeps its text exactly, blanks included; every other argument is trimmed.
    std::string_view argument;
    if (blank != std::string_view::npos)
        argument = command == "type" ? line.substr(blank + 1) : trimmed(line.substr(blank + 1));

    std::string error;
    try {
        runCommand(command, argument);
        return true;
    } catch (const HostError& hostError) {
        error = hostError.what();
    } catch (const std::exception& exception) {
        error = exception.what();
    }
    m_anyError = true;
    Json json;
    json["error"] = error;
    json["line"] = lineNumber;
    print(dumpLine(json));
    return false;
}

// ---- The commands ----------------------------------------------------------------------

void ScriptDriver::runCommand(std::string_view command, std::string_view argument) {
    if (command == "press") {
        needArgument(command, argument, "a button name");
        m_form.click(argument);
    } else if (command == "focus") {
        needArgument(command, argument, "a field name");
        m_form.clickInto(argument);
    } else if (command == "tab") {
        needNoArgument(command, argument);
        m_form.tab();
    } else if (command == "backtab") {
        needNoArgument(command, argument);
        m_form.backTab();
    } else if (command == "type") {
        focusedField(m_form, command);
        std::size_t typed = 0;
        for (const std::string& character : characters(argument)) {
            // A method may move focus away in the middle of the text; what is left has nowhere
            // to go.
            if (!m_form.focusedField())
                throw ScriptError("type: no field has focus after " + std::to_string(typed) + " characters");
            m_form.typeChar(character);
            ++typed;
        }
    } else if (command == "key") {
        needArgument(command, argument, "a key name");
        // Up, Down, Enter and Escape work on an open list even with no field focused; the
        // form says when a key needs focus.
        m_form.key(keyNamed(argument));
    } else if (command == "dropdown") {
        needArgument(command, argument, "a field name");
        m_form.dropDown(argument);
    } else if (command == "pick") {
        needArgument(command, argument, "an item number");
        std::int64_t item = 0;
        const auto [end, status] = std::from_chars(argument.data(), argument.data() + argument.size(), item);
        if (status != std::errc() || end != argument.data() + argument.size() || item < 1)
            throw ScriptError("pick: \"" + std::string(argument) + "\" is not an item number (1 or more)");
        List* list = m_form.openList();
        if (!list)
            throw ScriptError("pick: no list is open");
        if (item > list->count())
            throw ScriptError("pick: " + list->name() + " has " + std::to_string(list->count()) +
                              " items, not " + std::to_string(item));
        m_form.pick(item);
    } else if (command == "show") {
        needArgument(command, argument, "an object name");
        print(dumpLine(describe(m_form.object(argument))));
    } else if (command == "page") {
        needNoArgument(command, argument);
        Page& page = m_form.shownPage();
        Json json;
        json["page"] = page.name();
        json["title"] = page.title();
        print(dumpLine(json));
    } else if (command == "status") {
        needNoArgument(command, argument);
        Json json;
        json["status"] = m_form.status();
        print(dumpLine(json));
    } else if (command == "table") {
        needArgument(command, argument, "a table name");
        DataServices::Dump dump = m_session.data().dump(argument);
        Json json;
        json["table"] = std::string(argument);
        json["fields"] = dump.fields;
        json["records"] = dump.records;
        print(dumpLine(json));
    } else if (command == "screenshot") {
        needArgument(command, argument, "a file name");
        if (!m_options.screenshot)
            throw ScriptError("screenshot: this build has no window to render");
        m_options.screenshot(m_form, std::string(argument));
    } else {
        throw ScriptError("unknown command \"" + std::string(command) + "\"");
    }
}

// ---- The view callbacks ----------------------------------------------------------------

void ScriptDriver::msgInfo(const std::string& title, const std::string& text) {
    // Taken as dismissed as soon as it is printed.
    Json json;
    json["dialog"] = {{"title", title}, {"text", text}};
    print(dumpLine(json));
}

void ScriptDriver::refused(Field& field) {
    Json json;
    json["refused"] = field.name();
    print(dumpLine(json));
}

void ScriptDriver::statusChanged(const std::string& text) {
    if (m_options.trace == Trace::Off)
        return;
    Json json;
    json["message"] = text;
    print(dumpLine(json));
}

void ScriptDriver::eventRun(UIObject& object, std::string_view event) {
    if (m_options.trace == Trace::Off)
        return;
    Json json;
    json["event"] = {{"object", object.name()}, {"event", std::string(event)}};
    print(dumpLine(json));
}

void ScriptDriver::actionCarriedOut(Field& field, std::string_view action) {
    if (m_options.trace == Trace::Off)
        return;
    Json json;
    json["post"] = {{"object", field.name()}, {"action", std::string(action)}};
    print(dumpLine(json));
}

void ScriptDriver::objectCreated(UIObject& object) {
    if (m_options.trace == Trace::Off)
        return;
    Json json;
    json["create"] = object.name();
    print(dumpLine(json));
}

void ScriptDriver::objectDeleted(const std::string& name) {
    if (m_options.trace == Trace::Off)
        return;
    Json json;
    json["delete"] = name;
    print(dumpLine(json));
}

} // namespace ddl
