// dropdownlist: opens the form DropDownList in its window, or runs a script against it without
// one (see README, "Usage" and "Script driver").

#include "app/ScriptDriver.h"
#include "app/Session.h"
#include "data/SampleTables.h"
#include "host/text/Text.h"
#include "script/LuaMethods.h"

#if defined(DDL_WITH_UI) && __has_include("ui/window/Window.h")
#include "ui/window/Window.h"
#define DDL_HAS_WINDOW 1
#endif
#if defined(DDL_WITH_UI) && __has_include("ui/view/Screenshot.h")
#include "ui/view/Screenshot.h"
#define DDL_HAS_SCREENSHOT 1
#endif

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace {

// Exit statuses: 0 done; 1 the program could not start (data directory, script file, window);
// 2 a usage error, or a script with at least one error line.
constexpr int exitCannotStart = 1;
constexpr int exitUsage = 2;

constexpr std::string_view usageText =
    "Usage: dropdownlist [--data-dir DIR] [--sample N] [--methods=cpp|lua] [--script FILE [--trace[=ops|=totals]]]\n"
    "\n"
    "Opens the form DropDownList in a window, or with --script runs a script against it\n"
    "without one and prints one JSON object a line.\n"
    "\n"
    "  --data-dir DIR  where the table Load1 lives (default: $XDG_DATA_HOME/dropdownlist,\n"
    "                  or ~/.local/share/dropdownlist)\n"
    "  --sample N      work on the sample table Load1 of N records: 10 (the data\n"
    "                  directory's own), 1000, 100000 or 1000000 (in DIR/samples/N,\n"
    "                  generated there first when missing)\n"
    "  --methods=LANG  run every example's method from its C++ twin (cpp, the default) or\n"
    "                  from its Lua twin (lua), the learner's edits in DIR/methods applied\n"
    "  --script FILE   run the commands of FILE (\"-\": standard input) and exit;\n"
    "                  the status is 2 when a line could not be run, else 0\n"
    "  --trace         with --script, also print status-line changes, event methods run,\n"
    "                  posted actions, and objects created or deleted\n"
    "  --trace=ops     the same, and for every action the events raised, each operation\n"
    "                  a method called with its source line, the default handling, and\n"
    "                  the records read, items written and time taken\n"
    "  --trace=totals  the same as --trace, and of the account only each action and its\n"
    "                  totals, which leaves the methods' time as it is without a trace\n"
    "  --help          show this text and the script commands, and exit\n";

struct Arguments {
    std::optional<std::string> dataDirectory;
    std::optional<std::string> script;
    std::optional<std::int64_t> sample;
    std::optional<ddl::MethodLanguage> methods;
    ddl::ScriptDriver::Trace trace = ddl::ScriptDriver::Trace::Off;
    bool help = false;
};

class UsageError : public std::exception {
public:
    explicit UsageError(std::string message) : m_message(std::move(message)) {}
    const char* what() const noexcept override { return m_message.c_str(); }

private:
    std::string m_message;
};

// The N of --sample: one of the sample sizes, written in plain digits.
std::int64_t sampleSize(const std::string& text) {
    std::int64_t records = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), records);
    if (error != std::errc() || end != text.data() + text.size() || text.front() == '-' ||
        !ddl::isSampleSize(records))
        throw UsageError("--sample " + ddl::inQuotes(text) +
                         " is not a sample size; choose 10, 1000, 100000 or 1000000");
    return records;
}

Arguments parseArguments(int argc, char** argv) {
    Arguments arguments;
    for (int i = 1; i < argc; ++i) {
        std::string_view option = argv[i];
        std::optional<std::string> inlineValue;
        if (option.starts_with("--") && option.find('=') != std::string_view::npos) {
            inlineValue = std::string(option.substr(option.find('=') + 1));
            option = option.substr(0, option.find('='));
        }
        auto value = [&]() -> std::string {
            if (inlineValue)
                return *inlineValue;
            if (i + 1 >= argc)
                throw UsageError(std::string(option) + " needs a value");
            return argv[++i];
        };
        auto once = [&](std::optional<std::string>& slot) {
            if (slot)
                throw UsageError(std::string(option) + " is given twice");
            slot = value();
            if (slot->empty())
                throw UsageError(std::string(option) + " needs a non-empty value");
        };
        if (option == "--data-dir") {
            once(arguments.dataDirectory);
        } else if (option == "--script") {
            once(arguments.script);
        } else if (option == "--sample") {
            std::optional<std::string> text;
            if (arguments.sample)
                throw UsageError("--sample is given twice");
            once(text);
            arguments.sample = sampleSize(*text);
        } else if (option == "--methods") {
            std::optional<std::string> text;
            if (arguments.methods)
                throw UsageError("--methods is given twice");
            once(text);
            if (*text != "cpp" && *text != "lua")
                throw UsageError("--methods takes cpp or lua, not " + ddl::inQuotes(*text));
            arguments.methods = *text == "lua" ? ddl::MethodLanguage::Lua : ddl::MethodLanguage::Cpp;
        } else if (option == "--trace" && !inlineValue) {
            arguments.trace = ddl::ScriptDriver::Trace::On;
        } else if (option == "--trace") {
            if (*inlineValue != "ops" && *inlineValue != "totals")
                throw UsageError("--trace takes no value but ops or totals, not " +
                                 ddl::inQuotes(*inlineValue));
            arguments.trace = *inlineValue == "ops" ? ddl::ScriptDriver::Trace::Operations
                                                    : ddl::ScriptDriver::Trace::Totals;
        } else if ((option == "--help" || option == "-h") && !inlineValue) {
            arguments.help = true;
        } else {
            throw UsageError("unknown option " + std::string(argv[i]));
        }
    }
    if (arguments.trace != ddl::ScriptDriver::Trace::Off && !arguments.script)
        throw UsageError("--trace goes with --script");
    return arguments;
}

// The script to run: a file, or standard input for "-". Empty, with the reason on standard
// error, when it cannot be read, so that the program stops before it touches any data.
std::unique_ptr<std::istream> openScript(const std::string& file) {
    auto cannotRead = [&](const std::string& why) {
        std::cerr << "dropdownlist: cannot read the script " << file << ": " << why << '\n';
        return nullptr;
    };
    // A directory opens like a file but reads as nothing, which would run an empty script.
    std::error_code error;
    if (std::filesystem::is_directory(file == "-" ? std::string("/dev/stdin") : file, error))
        return cannotRead(std::strerror(EISDIR));
    if (file == "-")
        return std::make_unique<std::istream>(std::cin.rdbuf());
    auto script = std::make_unique<std::ifstream>(file);
    if (!*script)
        return cannotRead(std::strerror(errno));
    return script;
}

// Runs the form's methods from the twin named. An edit that does not load is said, and its
// shipped method runs in its place.
void useMethods(ddl::Session& session, ddl::MethodLanguage language) {
    for (const auto& [name, error] : session.useMethods(language))
        std::cerr << "dropdownlist: the edited method " << name << " does not load, so the shipped one runs: "
                  << error.message << '\n';
}

int runScript(ddl::Session& session, std::istream& script, ddl::ScriptDriver::Trace trace) {
    ddl::ScriptDriver::Options options;
    options.trace = trace;
#ifdef DDL_HAS_SCREENSHOT
    options.screenshot = ddl::renderScreenshot;
#endif
    ddl::ScriptDriver driver(session, std::cout, std::move(options));
    return driver.run(script);
}

#ifdef DDL_HAS_WINDOW
// Without a display Qt's default platform aborts the program; the program says what to do
// instead, before anything is touched.
bool displayAvailable() {
    auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    return set("DISPLAY") || set("WAYLAND_DISPLAY") || set("QT_QPA_PLATFORM");
}

// Whether a user sees what the window shows: not so on Qt's platforms that draw nowhere, where
// a box would wait for ever.
bool displayIsSeen() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    const std::string_view chosen = platform ? platform : "";
    return !chosen.starts_with("offscreen") && !chosen.starts_with("minimal");
}
#endif

#ifdef DDL_HAS_WINDOW
// The form in the window, and started again from its start state for the event log's Run to
// here: a new session (a new private directory and answer) on the same data directory and
// sample size, and a driver of its own for the window's Replay, which is not the form's view
// (the window is) and prints nothing.
class WindowedRun {
public:
    WindowedRun(std::unique_ptr<ddl::Session> first, std::filesystem::path dataDirectory)
        : m_dataDirectory(std::move(dataDirectory)), m_sample(first->sampleSize()) {
        adopt(std::move(first));
    }

    ddl::FormStart start() {
        ddl::FormStart start;
        start.form = &m_session->form();
        start.samples = m_session.get();
        start.methods = m_session.get();
        start.runLine = [this](std::string_view line) { return m_lines->runOne(line); };
        start.open = [this] {
            m_session->open();
            m_stamp = tableStamp();
        };
        start.tableChanged = [this] { return tableStamp() != m_stamp; };
        return start;
    }

    ddl::FormStart restart(bool restoreTable) {
        // The form starts again on the methods it ran, the learner's edits among them.
        const ddl::MethodLanguage methods = m_session->methods();
        m_lines.reset();
        m_session.reset(); // its private directory goes with it
        auto session = std::make_unique<ddl::Session>(m_dataDirectory);
        session->useSample(m_sample);
        if (restoreTable)
            session->restoreSampleData();
        useMethods(*session, methods);
        adopt(std::move(session));
        return start();
    }

private:
    void adopt(std::unique_ptr<ddl::Session> session) {
        m_session = std::move(session);
        ddl::ScriptDriver::Options options;
        options.asView = false;
#ifdef DDL_HAS_SCREENSHOT
        options.screenshot = ddl::renderScreenshot;
#endif
        m_lines = std::make_unique<ddl::ScriptDriver>(*m_session, m_nowhere, std::move(options));
    }

    // Load1's file as the start left it: its time of last change and its size.
    std::pair<std::filesystem::file_time_type, std::uintmax_t> tableStamp() const {
        const std::filesystem::path file = ddl::sampleDirectory(m_dataDirectory, m_sample) / "Load1.DB";
        std::error_code error;
        const auto when = std::filesystem::last_write_time(file, error);
        const auto size = std::filesystem::file_size(file, error);
        return {when, error ? 0 : size};
    }

    std::filesystem::path m_dataDirectory;
    std::int64_t m_sample;
    std::unique_ptr<ddl::Session> m_session;
    std::ostream m_nowhere{nullptr};
    std::unique_ptr<ddl::ScriptDriver> m_lines;
    std::pair<std::filesystem::file_time_type, std::uintmax_t> m_stamp{};
};
#endif

int runWindowed(std::unique_ptr<ddl::Session> session, const std::filesystem::path& dataDirectory, int argc,
                char** argv) {
#ifdef DDL_HAS_WINDOW
    WindowedRun run(std::move(session), dataDirectory);
    return ddl::runWindow(argc, argv, run.start(), [&run](bool restoreTable) { return run.restart(restoreTable); });
#else
    (void)session, (void)dataDirectory, (void)argc, (void)argv;
    std::cerr << "dropdownlist: this build has no window; run a script with --script FILE\n";
    return exitCannotStart;
#endif
}

} // namespace

int main(int argc, char** argv) {
    Arguments arguments;
    try {
        arguments = parseArguments(argc, argv);
    } catch (const UsageError& error) {
        std::cerr << "dropdownlist: " << error.what() << "\n\n" << usageText;
        return exitUsage;
    }
    if (arguments.help) {
        std::cout << usageText << '\n' << ddl::ScriptDriver::commandList();
        return 0;
    }

#ifdef DDL_HAS_WINDOW
    if (!arguments.script && !displayAvailable()) {
        std::cerr << "dropdownlist: there is no display to open the window on (neither DISPLAY nor "
                     "WAYLAND_DISPLAY is set); run a script with --script FILE, or choose a Qt "
                     "platform with QT_QPA_PLATFORM\n";
        return exitCannotStart;
    }
#endif

    std::unique_ptr<std::istream> script;
    if (arguments.script) {
        script = openScript(*arguments.script);
        if (!script)
            return exitCannotStart;
    }

    try {
        const std::filesystem::path dataDirectory = arguments.dataDirectory
                                                        ? std::filesystem::path(*arguments.dataDirectory)
                                                        : ddl::Session::defaultDataDirectory();
        auto session = std::make_unique<ddl::Session>(dataDirectory);
        // Moved there before the form opens, so that its open method finds the table there.
        if (arguments.sample)
            session->useSample(*arguments.sample);
        if (arguments.methods)
            useMethods(*session, *arguments.methods);
        if (script)
            return runScript(*session, *script, arguments.trace);
        return runWindowed(std::move(session), dataDirectory, argc, argv);
    } catch (const std::exception& error) {
        // A HostError (a data directory it cannot use, no HOME) or any other failure to start.
        std::cerr << "dropdownlist: " << error.what() << '\n';
#ifdef DDL_HAS_WINDOW
        // Started from the desktop's menu, the program has no terminal to say it in.
        if (!script && displayIsSeen())
            ddl::showCannotStart(error.what());
#endif
        return exitCannotStart;
    }
}
