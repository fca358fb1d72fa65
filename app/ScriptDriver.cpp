#include "app/ScriptDriver.h"

#include "app/Session.h"
#include "data/SampleTables.h"
#include "host/data/Cursor.h"
#include "host/data/DataServices.h"
#include "host/form/AccountLines.h"
#include "host/form/Form.h"
#include "host/form/Key.h"
#include "host/text/HostError.h"
#include "host/text/Text.h"
#include "host/text/TextPositions.h"
#include "script/LuaMethods.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <istream>
#include <optional>
#include <span>
#include <ostream>
#include <stdexcept>
#include <vector>

// Sections: output lines; reading a line; the command table; running a line; the commands;
// what the form shows.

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

// U+2028, U+2029 and U+0085 end a line for many line-based readers (and for JavaScript before
// 2019), though JSON lets them stand raw in a string: written as escapes, every answer stays on
// one line for every reader. Outside strings a JSON line holds none of them.
std::string oneLine(std::string line) {
    constexpr std::array<std::pair<std::string_view, std::string_view>, 3> breaks{{
        {"\xE2\x80\xA8", "\\u2028"},
        {"\xE2\x80\xA9", "\\u2029"},
        {"\xC2\x85", "\\u0085"},
    }};
    for (const auto& [raw, escaped] : breaks)
        for (std::size_t at = 0; (at = line.find(raw, at)) != std::string::npos; at += escaped.size())
            line.replace(at, raw.size(), escaped);
    return line;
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
        json["items"] = list.items().toVector();
        json["count"] = list.count();
        json["selection"] = list.selection();
        json["open"] = list.isOpen();
        break;
    }
    case ObjectKind::Text:
        json["text"] = static_cast<Text&>(object).text();
        break;
    case ObjectKind::Button: {
        auto& button = static_cast<Button&>(object);
        json["text"] = button.label();
        json["focus"] = button.hasFocus();
        json["down"] = button.form().buttonDown() == &button;
        break;
    }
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

// "Ctrl, Alt or Shift", from the host's modifier names.
std::string chordModifiers() {
    const std::span<const std::string_view> names = modifierNames();
    std::string joined;
    for (std::size_t i = 0; i < names.size(); ++i)
        joined.append(i == 0 ? "" : i + 1 == names.size() ? " or " : ", ").append(names[i]);
    return joined;
}

// The host's key names, listed for errors and --help: the keys, the chords with names of their
// own, and how a chord is written.
std::string knownKeys() {
    std::string known;
    for (const NamedKey& entry : namedKeys())
        known += (known.empty() ? "" : ", ") + std::string(entry.name);
    return known + "; a chord joins " + chordModifiers() + " and a key with \"+\" (Ctrl+Left)";
}

Key keyNamed(std::string_view name, std::string_view command) {
    if (const std::optional<Key> key = ddl::keyNamed(name))
        return *key;
    throw ScriptError(std::string(command) + ": unknown key " + inQuotes(name) + " (keys: " + knownKeys() +
                      ")");
}

// The blank-separated words of an argument.
std::vector<std::string_view> words(std::string_view text) {
    std::vector<std::string_view> found;
    while (!(text = trimmed(text)).empty()) {
        const std::size_t end = std::min(text.find_first_of(" \t"), text.size());
        found.push_back(text.substr(0, end));
        text.remove_prefix(end);
    }
    return found;
}

// A gap between characters, from 0.
std::int64_t gapNumber(std::string_view word, std::string_view command) {
    std::int64_t gap = 0;
    const auto [end, status] = std::from_chars(word.data(), word.data() + word.size(), gap);
    if (status != std::errc() || end != word.data() + word.size() || gap < 0)
        throw ScriptError(std::string(command) + ": " + inQuotes(word) +
                          " is not a character position (0 or more)");
    return gap;
}

// "NAME" or "NAME N": the object under the pointer and the gap of the focused field's text
// nearest to it (0 when not given).
PointerAt pointerAt(std::string_view argument, std::string_view command) {
    const std::vector<std::string_view> parts = words(argument);
    if (parts.size() > 2)
        throw ScriptError(std::string(command) + ": an object name and at most one character position");
    PointerAt at;
    at.object = std::string(parts.at(0));
    if (parts.size() == 2)
        at.character = gapNumber(parts[1], command);
    return at;
}

} // namespace

// ---- The command table -----------------------------------------------------------------

struct ScriptDriver::Command {
    // How the command takes the rest of its line.
    enum class Argument {
        None,     // nothing may follow the command
        Trimmed,  // one argument, blanks around it dropped
        Verbatim, // the rest of the line after one blank, blanks included
        Optional, // as Verbatim, and it may be left out
    };

    std::string_view name;
    Argument argument;
    // The argument as --help shows it ("NAME"), and as an error names it when it is missing
    // ("a button name"); both empty for a command without one.
    std::string_view placeholder;
    std::string_view missing;
    void (ScriptDriver::*run)(std::string_view argument);
    std::string_view help;
};

std::span<const ScriptDriver::Command> ScriptDriver::commands() {
    using enum Command::Argument;
    static constexpr std::array<Command, 33> table{{
        {"press", Trimmed, "NAME", "a button name", &ScriptDriver::press, "click the button NAME"},
        {"focus", Trimmed, "NAME", "a field name", &ScriptDriver::focus,
         "click into the field NAME (its canDepart may refuse the move)"},
        {"tab", None, "", "", &ScriptDriver::tab, "Tab: the next field or button of the shown page"},
        {"backtab", None, "", "", &ScriptDriver::backtab,
         "Shift+Tab: the previous field or button of the shown page"},
        {"type", Verbatim, "TEXT", "a text", &ScriptDriver::type,
         "each character of TEXT (the rest of the line) into the focused field"},
        {"key", Trimmed, "KEY", "a key name", &ScriptDriver::key,
         "one key, down and up: to the open list, the focused field or button (keys below)"},
        {"keydown", Trimmed, "KEY", "a key name", &ScriptDriver::keydown, "the key KEY goes down"},
        {"keyup", Trimmed, "KEY", "a key name", &ScriptDriver::keyup, "the key KEY comes up"},
        {"dropdown", Trimmed, "NAME", "a field name", &ScriptDriver::dropdown,
         "click the arrow of the field NAME: focus goes there, its list opens"},
        {"pick", Trimmed, "N", "an item number", &ScriptDriver::pick,
         "click item N (from 1) of the open list"},
        {"click", Trimmed, "NAME [N]", "an object name", &ScriptDriver::click,
         "click NAME (a page: its bare ground); N: the gap of a focused field's text"},
        {"shiftclick", Trimmed, "NAME [N]", "an object name", &ScriptDriver::shiftclick,
         "Shift+click: the focused field's selection extends to gap N"},
        {"doubleclick", Trimmed, "NAME [N]", "an object name", &ScriptDriver::doubleclick,
         "double click: in a field, selects the word at gap N"},
        {"drag", Trimmed, "NAME FROM TO", "an object name", &ScriptDriver::drag,
         "in the focused field NAME, press at gap FROM, drag to TO, let go"},
        {"mousedown", Trimmed, "NAME [N]", "an object name", &ScriptDriver::mousedown,
         "the mouse button goes down over NAME (a button is drawn pressed in)"},
        {"mousemove", Trimmed, "NAME [N]", "an object name", &ScriptDriver::mousemove,
         "the pointer moves over NAME with the mouse button down"},
        {"mouseup", Trimmed, "NAME [N]", "an object name", &ScriptDriver::mouseup,
         "the mouse button comes up over NAME (a button held down presses if it is NAME)"},
        {"copy", None, "", "", &ScriptDriver::copy,
         "Ctrl+C: the focused field's selected text to the clipboard"},
        {"cut", None, "", "", &ScriptDriver::cut, "Ctrl+X: as copy, and the selected text is removed"},
        {"paste", Optional, "[TEXT]", "", &ScriptDriver::paste,
         "Ctrl+V: types TEXT (the rest of the line), or the clipboard, up to a line break"},
        {"set", Verbatim, "OBJECT.PROPERTY VALUE", "an object and a property", &ScriptDriver::set,
         "the inspector's edit: PROPERTY of OBJECT becomes VALUE (the rest of the line)"},
        {"show", Trimmed, "NAME", "an object name", &ScriptDriver::show,
         "print the object NAME, of any page"},
        {"page", None, "", "", &ScriptDriver::page, "print the shown page and its title"},
        {"status", None, "", "", &ScriptDriver::status, "print the status line"},
        {"table", Trimmed, "NAME", "a table name", &ScriptDriver::table,
         "print the fields and records of the table NAME, in key order"},
        {"addrecord", Verbatim, "V1|V2|...", "a record (its values between bars)", &ScriptDriver::addrecord,
         "as the table window's Add record: a record of Load1, its values in field order"},
        {"changerecord", Verbatim, "KEY|FIELD|VALUE", "a change (KEY|FIELD|VALUE)",
         &ScriptDriver::changerecord,
         "as an edit in the table window: FIELD of Load1's record KEY becomes VALUE"},
        {"deleterecord", Verbatim, "KEY", "a key", &ScriptDriver::deleterecord,
         "as the table window's Delete record: Load1's record KEY goes"},
        {"restore", None, "", "", &ScriptDriver::restore,
         "Data > Restore sample data: Load1 of the current size made again as first made"},
        {"sample", Trimmed, "N", "a sample size", &ScriptDriver::sample,
         "Data > Sample size: work on Load1 of N records (10, 1000, 100000, 1000000)"},
        {"screenshot", Trimmed, "FILE", "a file name", &ScriptDriver::screenshot,
         "draw the shown page, open list and status line to the PNG file FILE"},
        {"record", Trimmed, "FILE", "a file name", &ScriptDriver::record,
         "write the actions of the lines after this one to the new file FILE, as a script"},
        {"method", Trimmed, "NAME EVENT FILE", "an object name, an event and a file", &ScriptDriver::method,
         "attach the Lua method of FILE to NAME for EVENT (pushButton, keyChar, arrive, ...)"},
    }};
    return table;
}

std::string ScriptDriver::commandList() {
    constexpr std::size_t helpColumn = 24;
    std::string text = "Script commands, one a line (blank lines and lines starting with // are skipped):\n";
    for (const Command& command : commands()) {
        std::string usage = "  " + std::string(command.name);
        if (!command.placeholder.empty())
            usage.append(" ").append(command.placeholder);
        usage.resize(std::max(usage.size() + 2, helpColumn), ' ');
        text += usage + std::string(command.help) + "\n";
    }
    // The key names, wrapped to the width of the rest.
    std::string line = "Keys:";
    const std::span<const NamedKey> keys = namedKeys();
    for (const NamedKey& entry : keys) {
        if (line.size() + entry.name.size() + 2 > 88) {
            text += line + "\n";
            line = "     ";
        }
        line.append(" ").append(entry.name).append(&entry == &keys.back() ? "" : ",");
    }
    return text + line + "\n" + "A chord joins " + chordModifiers() + " and a key with \"+\": Ctrl+Left, Ctrl+Shift+End.\n";
}

// ---- Running a line --------------------------------------------------------------------

ScriptDriver::ScriptDriver(Session& session, std::ostream& out, Options options)
    : m_session(session), m_form(session.form()), m_out(out), m_options(std::move(options)) {
    if (m_options.asView)
        m_form.setView(this);
    if (m_options.trace == Trace::Operations)
        m_form.actionLog().addObserver(*this);
    else if (m_options.trace == Trace::Totals)
        m_form.actionLog().addObserver(*this, ActionLog::Hearing::Actions);
}

ScriptDriver::~ScriptDriver() {
    if (m_form.view() == this)
        m_form.setView(nullptr);
    m_form.actionLog().removeObserver(*this);
}

void ScriptDriver::print(const std::string& line) {
    // Flushed line by line, so that a reader at the other end of a pipe sees each answer as
    // it happens.
    m_out << oneLine(line) << '\n' << std::flush;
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

void ScriptDriver::runLine(std::string_view line, int lineNumber) {
    const std::optional<std::string> error = runOne(line);
    if (!error)
        return;
    m_anyError = true;
    Json json;
    json["error"] = *error;
    json["line"] = lineNumber;
    print(dumpLine(json));
}

std::optional<std::string> ScriptDriver::runOne(std::string_view line) {
    // Scripts written on another system may end their lines with a carriage return.
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    while (!line.empty() && isBlankChar(line.front()))
        line.remove_prefix(1);
    if (trimmed(line).empty() || line.starts_with("//"))
        return std::nullopt;

    const std::size_t blank = line.find_first_of(" \t");
    const std::string_view name = line.substr(0, blank);
    const std::string_view rest =
        blank == std::string_view::npos ? std::string_view() : line.substr(blank + 1);

    try {
        // A NUL is no character a user types, and C-string handling further on would cut the
        // line at it: refused, like broken UTF-8, before anything of the line runs.
        if (line.find('\0') != std::string_view::npos)
            throw ScriptError("the line holds a NUL byte: " + inQuotes(line));
        const auto all = commands();
        const auto found =
            std::find_if(all.begin(), all.end(), [name](const Command& each) { return each.name == name; });
        if (found == all.end())
            throw ScriptError("unknown command " + inQuotes(name));
        const Command& command = *found;
        const bool verbatim = command.argument == Command::Argument::Verbatim ||
                              command.argument == Command::Argument::Optional;
        const std::string_view argument = verbatim ? rest : trimmed(rest);
        if (command.argument == Command::Argument::None && !argument.empty())
            throw ScriptError(std::string(name) + " takes no argument");
        const bool required =
            command.argument == Command::Argument::Trimmed || command.argument == Command::Argument::Verbatim;
        if (required && argument.empty())
            throw ScriptError(std::string(name) + ": " + std::string(command.missing) + " is missing");
        (this->*command.run)(argument);
        if (m_recording && recordsAction(command.name))
            writeRecorded(command.name, argument);
        return std::nullopt;
    } catch (const std::exception& exception) {
        // A HostError from the form, or a line the driver cannot read.
        return std::string(exception.what());
    }
}

// ---- Recording -------------------------------------------------------------------------

bool ScriptDriver::recordsAction(std::string_view command) {
    // What a user does, as opposed to what a script asks about or writes elsewhere.
    return command != "show" && command != "page" && command != "status" && command != "table" &&
           command != "screenshot" && command != "record";
}

void ScriptDriver::record(std::string_view argument) {
    if (m_recording)
        throw ScriptError("record: the actions are written to " + inQuotes(m_recordFile) + " already");
    const std::string file(argument);
    // Made new, never over a file already there: a recording must not cost the user a script.
    const int descriptor = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (descriptor < 0)
        throw ScriptError("record: cannot make " + inQuotes(file) + ": " + std::strerror(errno));
    m_recording.reset(::fdopen(descriptor, "w"));
    if (!m_recording) {
        ::close(descriptor);
        throw ScriptError("record: cannot write " + inQuotes(file) + ": " + std::strerror(errno));
    }
    m_recordFile = file;
    writeRecordedLine("// Recorded by DropDownList; run it with dropdownlist --script FILE");
}

void ScriptDriver::writeRecorded(std::string_view command, std::string_view argument) {
    std::string line(command);
    if (!argument.empty())
        line.append(" ").append(argument);
    writeRecordedLine(line);
}

void ScriptDriver::writeRecordedLine(const std::string& line) {
    // Line by line, so that what was recorded survives a run that is stopped.
    if (std::fputs((line + "\n").c_str(), m_recording.get()) < 0 || std::fflush(m_recording.get()) != 0)
        throw HostError("record", "cannot write " + inQuotes(m_recordFile) + ": " + std::strerror(errno));
}

void ScriptDriver::FileCloser::operator()(std::FILE* file) const {
    std::fclose(file);
}

// ---- The commands ----------------------------------------------------------------------
// Each hands its argument to the form, which says when a move is not possible (no such object,
// not on the shown page, no field with focus, no list open).

void ScriptDriver::press(std::string_view argument) {
    m_form.click(argument);
}

void ScriptDriver::focus(std::string_view argument) {
    m_form.clickInto(argument);
}

void ScriptDriver::tab(std::string_view) {
    m_form.tab();
}

void ScriptDriver::backtab(std::string_view) {
    m_form.backTab();
}

void ScriptDriver::type(std::string_view argument) {
    // Nowhere to type: the form says so at the first key, naming what has focus, before the
    // rest of the line is read.
    if (!m_form.focusedField())
        m_form.typeChar(argument.substr(0, characterLength(argument)));
    // Broken UTF-8 types nothing: a stray byte is no key a user could press.
    if (!isValidText(argument))
        throw ScriptError("type: the text is not valid UTF-8");
    // One key per code point, read in place: a line of megabytes costs no copy of itself.
    std::size_t typed = 0;
    for (std::size_t at = 0; at < argument.size(); ++typed) {
        const std::size_t length = characterLength(argument.substr(at));
        try {
            m_form.typeChar(argument.substr(at, length));
        } catch (const HostError& error) {
            // A method may move focus away in the middle of the text; the error says how far
            // the text got.
            if (typed == 0)
                throw;
            throw HostError(error.operation(),
                            error.reason() + " after " + std::to_string(typed) + " characters");
        }
        at += length;
    }
}

void ScriptDriver::key(std::string_view argument) {
    m_form.key(keyNamed(argument, "key"));
}

void ScriptDriver::keydown(std::string_view argument) {
    m_form.keyDown(keyNamed(argument, "keydown"));
}

void ScriptDriver::keyup(std::string_view argument) {
    m_form.keyUp(keyNamed(argument, "keyup"));
}

void ScriptDriver::dropdown(std::string_view argument) {
    m_form.dropDown(argument);
}

void ScriptDriver::pick(std::string_view argument) {
    std::int64_t item = 0;
    const auto [end, status] = std::from_chars(argument.data(), argument.data() + argument.size(), item);
    if (status != std::errc() || end != argument.data() + argument.size() || item < 1)
        throw ScriptError("pick: " + inQuotes(argument) + " is not an item number (1 or more)");
    m_form.pick(item);
}

void ScriptDriver::click(std::string_view argument) {
    const PointerAt at = pointerAt(argument, "click");
    m_form.mouseDown(at);
    m_form.mouseUp(at);
}

void ScriptDriver::shiftclick(std::string_view argument) {
    const PointerAt at = pointerAt(argument, "shiftclick");
    m_form.mouseDown(at, Clicks::Single, Extend::Yes);
    m_form.mouseUp(at);
}

void ScriptDriver::doubleclick(std::string_view argument) {
    // As a window receives one: a press and a release, then the second press as a double one.
    const PointerAt at = pointerAt(argument, "doubleclick");
    m_form.mouseDown(at);
    m_form.mouseUp(at);
    m_form.mouseDown(at, Clicks::Double);
    m_form.mouseUp(at);
}

void ScriptDriver::drag(std::string_view argument) {
    const std::vector<std::string_view> parts = words(argument);
    if (parts.size() != 3)
        throw ScriptError("drag: an object name and two character positions, FROM and TO");
    PointerAt at{std::string(parts[0]), gapNumber(parts[1], "drag")};
    const std::int64_t to = gapNumber(parts[2], "drag");
    m_form.mouseDown(at);
    at.character = to;
    m_form.mouseMove(at);
    m_form.mouseUp(at);
}

void ScriptDriver::mousedown(std::string_view argument) {
    m_form.mouseDown(pointerAt(argument, "mousedown"));
}

void ScriptDriver::mousemove(std::string_view argument) {
    m_form.mouseMove(pointerAt(argument, "mousemove"));
}

void ScriptDriver::mouseup(std::string_view argument) {
    m_form.mouseUp(pointerAt(argument, "mouseup"));
}

void ScriptDriver::copy(std::string_view) {
    m_clipboard = m_form.selectedText();
    printClipboard();
}

void ScriptDriver::cut(std::string_view) {
    m_clipboard = m_form.cut();
    printClipboard();
}

void ScriptDriver::paste(std::string_view argument) {
    m_form.paste(argument.empty() ? std::string_view(m_clipboard) : argument);
}

void ScriptDriver::printClipboard() {
    Json json;
    json["clipboard"] = m_clipboard;
    print(dumpLine(json));
}

void ScriptDriver::set(std::string_view argument) {
    // OBJECT.PROPERTY, then the value: the rest of the line after one blank, blanks included
    // (nothing at all sets an empty value).
    const std::size_t blank = argument.find_first_of(" \t");
    const std::string_view target = argument.substr(0, blank);
    const std::string_view value = blank == std::string_view::npos ? std::string_view() : argument.substr(blank + 1);
    const std::size_t dot = target.find('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == target.size())
        throw ScriptError("set: " + inQuotes(target) + " is not OBJECT.PROPERTY (say, useDropDownField9.value)");
    m_form.setProperty(target.substr(0, dot), target.substr(dot + 1), value);
}

void ScriptDriver::show(std::string_view argument) {
    print(dumpLine(describe(m_form.object(argument))));
}

void ScriptDriver::page(std::string_view) {
    Page& shown = m_form.shownPage();
    Json json;
    json["page"] = shown.name();
    json["title"] = shown.title();
    print(dumpLine(json));
}

void ScriptDriver::status(std::string_view) {
    Json json;
    json["status"] = m_form.status();
    print(dumpLine(json));
}

void ScriptDriver::table(std::string_view argument) {
    DataServices::Dump dump = m_session.data().dump(argument);
    Json json;
    json["table"] = std::string(argument);
    json["fields"] = dump.fields;
    json["records"] = dump.records;
    print(dumpLine(json));
}

namespace {

// The parts of an argument between vertical bars, the query texts' separator, which no field
// name holds; a part keeps its blanks.
std::vector<std::string> barParts(std::string_view text) {
    std::vector<std::string> parts;
    for (std::size_t bar; (bar = text.find('|')) != std::string_view::npos; text.remove_prefix(bar + 1))
        parts.emplace_back(text.substr(0, bar));
    parts.emplace_back(text);
    return parts;
}

// Load1's record with the key `key`, located by a new cursor on it.
TCursor recordOfLoad1(DataServices& data, std::string_view key, std::string_view command) {
    TCursor tc(data);
    tc.open("Load1");
    if (!tc.locate(data.describeTable("Load1").keyField(), std::string(key)))
        throw ScriptError(std::string(command) + ": Load1 has no record with the key " + inQuotes(key));
    return tc;
}

} // namespace

void ScriptDriver::addrecord(std::string_view argument) {
    DataServices& data = m_session.data();
    const Table table = data.describeTable("Load1");
    const std::vector<std::string> values = barParts(argument);
    if (values.size() != table.fields().size())
        throw ScriptError("addrecord: Load1 has " + std::to_string(table.fields().size()) + " fields; " +
                          std::to_string(values.size()) + " values are given");
    TCursor tc(data);
    tc.open("Load1");
    tc.edit();
    tc.insertRecord();
    for (std::size_t i = 0; i < values.size(); ++i)
        if (!values[i].empty())
            tc[table.fields()[i].name] = values[i];
    tc.endEdit();
}

void ScriptDriver::changerecord(std::string_view argument) {
    const std::vector<std::string> parts = barParts(argument);
    if (parts.size() != 3)
        throw ScriptError("changerecord: " + inQuotes(argument) + " is not KEY|FIELD|VALUE");
    TCursor tc = recordOfLoad1(m_session.data(), parts[0], "changerecord");
    tc.edit();
    // An empty value leaves the field blank.
    tc[parts[1]] = parts[2].empty() ? Value{} : Value{parts[2]};
    tc.endEdit();
}

void ScriptDriver::deleterecord(std::string_view argument) {
    TCursor tc = recordOfLoad1(m_session.data(), argument, "deleterecord");
    tc.edit();
    tc.deleteRecord();
    tc.endEdit();
}

void ScriptDriver::restore(std::string_view) {
    m_session.restoreSampleData();
}

void ScriptDriver::sample(std::string_view argument) {
    std::int64_t records = 0;
    const auto [end, status] = std::from_chars(argument.data(), argument.data() + argument.size(), records);
    if (status != std::errc() || end != argument.data() + argument.size() || !isSampleSize(records))
        throw ScriptError("sample: " + inQuotes(argument) +
                          " is not a sample size; choose 10, 1000, 100000 or 1000000");
    m_session.useSample(records);
}

void ScriptDriver::screenshot(std::string_view argument) {
    if (!m_options.screenshot)
        throw ScriptError("screenshot: this build has no window to render");
    m_options.screenshot(m_form, std::string(argument));
}

void ScriptDriver::method(std::string_view argument) {
    const std::vector<std::string_view> parts = words(argument);
    if (parts.size() < 3)
        throw ScriptError("method: an object name, an event and a file are needed: method NAME EVENT FILE");
    static constexpr std::array events{EventKind::Open, EventKind::PushButton, EventKind::KeyChar,
                                       EventKind::Arrive, EventKind::Depart, EventKind::CanDepart};
    const auto event = std::find_if(events.begin(), events.end(),
                                    [&](EventKind kind) { return eventName(kind) == parts[1]; });
    if (event == events.end())
        throw ScriptError("method: unknown event " + inQuotes(parts[1]) +
                          " (events: open, pushButton, keyChar, arrive, depart, canDepart)");
    // The file is the rest of the line, blanks inside it kept.
    const std::string file(trimmed(argument.substr(parts[2].data() - argument.data())));
    std::ifstream in(file, std::ios::binary);
    if (!in || std::filesystem::is_directory(file))
        throw ScriptError("method: cannot read the file " + inQuotes(file));
    std::ostringstream text;
    text << in.rdbuf();
    if (std::optional<LoadError> error = m_session.scripts().attach(parts[0], *event, file, text.str()))
        throw ScriptError("method: " + error->message);
}

// ---- What the form shows ---------------------------------------------------------------

void ScriptDriver::recorded(TraceRecord record) {
    const std::string key(traceKindName(record.kind));
    const bool traced = m_options.trace != Trace::Off;
    Json json;
    switch (record.kind) {
    case TraceKind::Dialog:
        // Taken as dismissed as soon as it is printed.
        json[key] = {{"title", record.name}, {"text", record.detail}};
        break;
    case TraceKind::Refused:
        json[key] = record.name;
        break;
    case TraceKind::Message:
        if (!traced)
            return;
        json[key] = record.detail;
        break;
    case TraceKind::Event:
        if (!traced)
            return;
        json[key] = {{"object", record.name}, {"event", record.detail}};
        break;
    case TraceKind::Post:
        if (!traced)
            return;
        json[key] = {{"object", record.name}, {"action", record.detail}};
        break;
    case TraceKind::Create:
    case TraceKind::Delete:
        if (!traced)
            return;
        json[key] = record.name;
        break;
    // What a window would draw; a script asks for it with show, page and status.
    case TraceKind::Redraw:
    case TraceKind::Page:
    case TraceKind::Open:
    case TraceKind::Close:
    case TraceKind::Focus:
        return;
    }
    print(dumpLine(json));
}

// ---- The account ----------------------------------------------------------------------
// Boxes, refusals, posted actions and objects created or deleted have their trace lines
// already; the account adds the actions, the events raised, the operations, the default
// handling and the totals.

void ScriptDriver::entryRecorded(ActionLog&, const LogEntry& entry) {
    std::vector<std::string> lines;
    appendAccountLines(entry, AccountLines::Own, lines);
    for (const std::string& line : lines)
        print(line);
}

} // namespace ddl
