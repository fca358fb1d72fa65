// The program itself: its options, its exit statuses, and the data directory it works in. Each
// test runs the built `dropdownlist` as a child process in a fresh temporary directory.

#include "app/Session.h"
#include "host/text/HostError.h"
#include "tests/app/ScriptRun.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <sys/wait.h>

namespace ddl::test {
namespace {

// The status stays -1 unless the shell exited normally, so a shell ended by a signal, or one that
// could not be started, never matches the 0, 1 or 2 the tests expect.
struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// Makes one shell word of any text. Nothing is special inside single quotes except the quote
// itself, so each one closes the string, adds an escaped quote and opens it again: it's becomes
// 'it'\''s'. Empty text becomes '', which still counts as an argument.
std::string quoted(const std::string& text) {
    std::string result = "'";
    for (char c : text)
        result += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return result + "'";
}

// A file that does not exist gives the same empty string as an empty one, so a test that needs the
// file itself to be there has to check for more than the text.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// googletest builds a new fixture object for each test, so tests share no files. Launches within
// one test do share the directory: each overwrites the stdin, stdout and stderr files of the one
// before, while the data directory stays.
class ProgramTest : public ::testing::Test {
protected:
    // Runs the program with `arguments`, `input` on its standard input, in the temporary
    // directory; `environment` is put before it (as in "env -u HOME"). `standardInput`, when
    // given, is read in place of `input`.
    Outcome launch(const std::vector<std::string>& arguments, const std::string& input = "",
                   const std::string& environment = "", const std::filesystem::path& standardInput = {}) {
        // The command changes directory before it starts the program, so a relative path here
        // would be looked up inside the temporary directory.
        const std::filesystem::path program = DDL_TEST_PROGRAM;
        // The stream is a temporary, destroyed at the end of this statement, so the text is
        // flushed and the file closed before the shell opens it.
        std::ofstream(m_dir.path() / "stdin") << input;

        // Appended piece by piece: a literal before a temporary string draws a false -Wrestrict
        // from g++ 12 in a release build.
        std::string command;
        // With && a failed cd keeps the program from running in the wrong directory. The
        // environment prefix is left unquoted so that the shell splits "env -u HOME" into a
        // command and its arguments.
        command.append("cd ").append(quoted(m_dir.path().string())).append(" && ").append(environment);
        command.append(" ").append(quoted(program.string()));
        // Quoting keeps each argument whole, including the trailing blank of "1000 " that one of
        // the option tests depends on.
        for (const std::string& argument : arguments)
            command.append(" ").append(quoted(argument));
        // The redirections belong to the command after &&, so the shell opens these relative names
        // once cd has taken effect, and they land in the temporary directory.
        command.append(" <").append(standardInput.empty() ? "stdin" : quoted(standardInput.string()));
        command.append(" >stdout 2>stderr");
        // system() returns a wait status, not an exit code: an exit with 2 has to be unpacked with
        // WEXITSTATUS, which has a meaning only when WIFEXITED holds.
        const int raw = std::system(command.c_str());
        Outcome outcome;
        outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        outcome.out = readFile(m_dir.path() / "stdout");
        outcome.err = readFile(m_dir.path() / "stderr");
        return outcome;
    }

    // Only names the path and creates nothing, so a test can tell from its existence whether the
    // program got as far as making it.
    std::string data() const { return (m_dir.path() / "data").string(); }

    TempDir m_dir;
};

TEST_F(ProgramTest, HelpPrintsTheUsageAndEveryScriptCommand) {
    const Outcome outcome = launch({"--help"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_NE(outcome.out.find("Usage: dropdownlist [--data-dir DIR] [--sample N] [--methods=cpp|lua] "
                               "[--script FILE [--trace[=ops|=totals]]]"),
              std::string::npos);
    // Each command with its argument at the start of a line, and the key names.
    for (const char* command :
         {"press NAME", "focus NAME", "tab ", "backtab ", "type TEXT", "key KEY", "dropdown NAME", "pick N",
          "show NAME", "page ", "status ", "table NAME", "screenshot FILE", "method NAME EVENT FILE"}) {
        // The line break and two blanks pin the name to the start of an indented line, so a
        // mention in running text does not count. The blank that ends "tab " or "page " keeps a
        // longer word from matching.
        EXPECT_NE(outcome.out.find(std::string("\n  ") + command), std::string::npos) << command;
    }
    for (const char* key : {"Backspace", "AltDown", "ShiftHome", "SelectAll"})
        EXPECT_NE(outcome.out.find(key), std::string::npos) << key;
    EXPECT_EQ(outcome.err, "");
}

TEST_F(ProgramTest, BadOptionsPrintTheUsageAndExitWithTwo) {
    struct Row {
        std::vector<std::string> arguments;
        std::string_view mentions;
    };
    // Most rows add a valid "--script -" so that the option under test is the only thing wrong.
    // "--sample" comes last in its row because a following word would be taken as its value, and
    // "--sample=" has a message of its own: an empty value is not a missing one.
    const std::array rows{
        Row{{"--frobnicate"}, "unknown option --frobnicate"},
        Row{{"--script"}, "--script needs a value"},
        Row{{"--data-dir", "a", "--data-dir", "b", "--script", "-"}, "--data-dir is given twice"},
        Row{{"--trace"}, "--trace goes with --script"},
        Row{{"--trace=ops"}, "--trace goes with --script"},
        Row{{"--script", "-", "--trace=all"}, "--trace takes no value but ops or totals, not \"all\""},
        Row{{"--script", "-", "extra"}, "unknown option extra"},
        Row{{"--sample", "5", "--script", "-"}, "--sample \"5\" is not a sample size"},
        Row{{"--sample", "1e3", "--script", "-"}, "--sample \"1e3\" is not a sample size"},
        Row{{"--sample", "-1000", "--script", "-"}, "--sample \"-1000\" is not a sample size"},
        Row{{"--sample", "1000 ", "--script", "-"}, "--sample \"1000 \" is not a sample size"},
        Row{{"--sample=lots", "--script", "-"}, "--sample \"lots\" is not a sample size"},
        Row{{"--sample=", "--script", "-"}, "--sample needs a non-empty value"},
        Row{{"--script", "-", "--sample"}, "--sample needs a value"},
        Row{{"--sample", "1000", "--sample", "10", "--script", "-"}, "--sample is given twice"},
        Row{{"--methods=python", "--script", "-"}, "--methods takes cpp or lua, not \"python\""},
        Row{{"--methods=lua", "--methods=cpp", "--script", "-"}, "--methods is given twice"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.mentions));
        const Outcome outcome = launch(row.arguments);
        EXPECT_EQ(outcome.status, 2);
        // The usage goes to standard error here, whereas --help prints it on standard output.
        EXPECT_EQ(outcome.out, "");
        EXPECT_NE(outcome.err.find(row.mentions), std::string::npos) << outcome.err;
        EXPECT_NE(outcome.err.find("Usage:"), std::string::npos);
    }
}

TEST_F(ProgramTest, ScriptFromStandardInputPrintsLinesAndTheStatusTellsOfErrors) {
    const Outcome outcome = launch({"--data-dir", data(), "--script", "-"}, "page\nfrobnicate\nstatus\n");
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(parseLines(outcome.out),
              jsonLines({
                  R"({"page": "Page1_Loading", "title": "Drop-Down Lists: Loading"})",
                  R"({"error": "unknown command \"frobnicate\"", "line": 2})",
                  R"({"status": ""})",
              }));
}

TEST_F(ProgramTest, ScriptFromAFileWithTraceExitsWithZero) {
    std::ofstream(m_dir.path() / "tour.script") << "// the first page button\npress #BUTTON94\npage\n";
    // The options are joined to their values with "=" here, where the test above passes them as
    // separate words. The script's relative name is found because the program runs in the
    // temporary directory.
    const Outcome outcome = launch({"--script=tour.script", "--trace", "--data-dir=" + data()});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    const std::vector<nlohmann::json> lines = parseLines(outcome.out);
    // The size is unsigned, so with fewer than two lines the index size() - 2 would wrap round to
    // a huge number; the assertion ends the test first.
    ASSERT_GE(lines.size(), 2u);
    // Counted from the end, because opening the form prints trace lines of its own before those of
    // the press.
    EXPECT_EQ(lines[lines.size() - 2],
              nlohmann::json::parse(R"({"event": {"object": "#BUTTON94", "event": "pushButton"}})"));
    EXPECT_EQ(lines.back(),
              nlohmann::json::parse(R"({"page": "Page2_Uses", "title": "Drop-Down Lists: Using"})"));
}

// Each --trace value, as the program reads it, reaches the driver: the kinds of line each
// prints for a page button's press on a fresh data directory (the form's opening, which makes
// Load1, is an action of its own).
TEST_F(ProgramTest, EachTraceValuePrintsItsKindsOfLine) {
    struct Row {
        std::vector<std::string> option;
        std::map<std::string, int> lines; // kind of line: how many
    };
    const std::vector<Row> rows{
        {{}, {{"page", 1}}},
        {{"--trace"}, {{"event", 2}, {"message", 2}, {"page", 1}}},
        {{"--trace=totals"}, {{"action", 2}, {"event", 2}, {"message", 2}, {"totals", 2}, {"page", 1}}},
    };
    auto kinds = [](const Outcome& outcome) {
        std::map<std::string, int> counted;
        // A JSON object keeps its keys sorted, so the first key is the alphabetically smallest:
        // {"page": ..., "title": ...} counts as "page". Each line has to be an object with at
        // least one key.
        for (const nlohmann::json& line : parseLines(outcome.out))
            ++counted[line.begin().key()];
        return counted;
    };
    int run = 0;
    // Gives data1, data2 and so on, a new path at each call. A directory used before would already
    // hold Load1, so the opening would do less and the counts would differ.
    auto fresh = [&] { return (m_dir.path() / ("data" + std::to_string(++run))).string(); };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.option.empty() ? "no --trace" : row.option[0]);
        std::vector<std::string> arguments{"--data-dir", fresh(), "--script", "-"};
        arguments.insert(arguments.end(), row.option.begin(), row.option.end());
        const Outcome outcome = launch(arguments, "press #BUTTON94\npage\n");
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        // Comparing whole maps also fails on a kind of line that the row does not list, not just
        // on a wrong count.
        EXPECT_EQ(kinds(outcome), row.lines);
    }
    // With the operations: every operation of the methods too, each with its source line.
    const Outcome ops = launch({"--data-dir", fresh(), "--script", "-", "--trace=ops"}, "press #BUTTON94\npage\n");
    EXPECT_EQ(ops.status, 0) << ops.err;
    std::map<std::string, int> counted = kinds(ops);
    // Indexing adds a zero entry when there is no such line, so a missing kind fails here. The
    // number of operations is not fixed, so the entry is removed before the other kinds are
    // compared exactly.
    EXPECT_GT(counted["op"], 0);
    counted.erase("op");
    EXPECT_EQ(counted, (std::map<std::string, int>{{"action", 2}, {"raised", 2}, {"event", 2}, {"message", 2},
                                                   {"default", 2}, {"totals", 2}, {"page", 1}}));
    for (const nlohmann::json& line : parseLines(ops.out))
        if (line.contains("op")) {
            EXPECT_TRUE(line["op"].contains("line")) << line.dump();
        }
}

TEST_F(ProgramTest, TheDataDirectoryKeepsTheTableForTheNextRun) {
    // The first run creates Load1 in the chosen directory; the second finds it there and
    // only clears the status line while opening.
    const std::string opening = "status\n";
    const Outcome first = launch({"--data-dir", data(), "--script", "-", "--trace"}, opening);
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_NE(first.out.find("Creating source table"), std::string::npos);
    // is_empty throws when the path does not exist, so this also fails if the directory was never
    // made.
    EXPECT_FALSE(std::filesystem::is_empty(data()));

    const Outcome second = launch({"--data-dir", data(), "--script", "-", "--trace"}, opening);
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(second.out.find("Creating source table"), std::string::npos);
    // This matches the raw output, so it depends on the JSON being printed without blanks.
    EXPECT_NE(second.out.find(R"({"status":""})"), std::string::npos);
}

// The 1,000-record table is made once, beside the data directory's own Load1, and the presses
// read it; standard output holds the script's answers only.
TEST_F(ProgramTest, SampleRunsOnTheGeneratedTableBuiltOnce) {
    // Without --trace a press prints nothing, so the three "show" commands account for the three
    // lines expected below.
    const std::string script = "press #BUTTON14\nshow loadDropDownList2\npress LoadDropDownFromDataModel\n"
                               "show loadDropDownList6\npress #BUTTON31\nshow loadDropDownList5\n";
    const std::filesystem::path table = std::filesystem::path(data()) / "samples" / "1000" / "Load1.DB";
    // Empty until the first run has stored the table's modification time; the second run then
    // compares with it, and a rewritten file would show a different time.
    std::optional<std::filesystem::file_time_type> built;
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        const Outcome outcome = launch({"--data-dir", data(), "--sample", "1000", "--script", "-"}, script);
        EXPECT_EQ(outcome.status, 0) << outcome.out;
        EXPECT_EQ(outcome.err, "");
        const std::vector<nlohmann::json> lines = parseLines(outcome.out);
        ASSERT_EQ(lines.size(), 3u) << outcome.out;
        EXPECT_EQ(lines[0]["items"], nlohmann::json::parse(R"(["1: East", "2: Mid", "3: West"])"))
            << "Example 2: one item a region, whatever its case";
        // These exact figures hold only while the generator makes the same rows every time, so a
        // change to the generated data means working them out again.
        EXPECT_EQ(lines[1]["count"], 155) << "Example 6: the amounts from 5 to 150";
        EXPECT_EQ(lines[1]["items"][0], "5.63");
        EXPECT_EQ(lines[2]["count"], 288) << "Example 5: the amounts of East, in any case";
        // A sample run leaves the data directory's own table unmade, as well as keeping its rows
        // elsewhere.
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(data()) / "Load1.DB"));
        ASSERT_TRUE(std::filesystem::exists(table));
        if (!built)
            built = std::filesystem::last_write_time(table);
        else
            EXPECT_EQ(std::filesystem::last_write_time(table), *built) << "the table was built again";
    }
}

TEST_F(ProgramTest, SampleTenIsTheDataDirectorysOwnTable) {
    // Size 10 takes the ordinary path: the form creates Load1 in the data directory as it does
    // without --sample, and no samples directory appears.
    const Outcome outcome =
        launch({"--data-dir", data(), "--sample", "10", "--script", "-", "--trace"}, "status\n");
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_NE(outcome.out.find("Creating source table"), std::string::npos) << "the form's open made it";
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(data()) / "Load1.DB"));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(data()) / "samples"));
}

TEST_F(ProgramTest, ASampleDirectoryThatCannotBeMadeStopsTheStart) {
    std::filesystem::create_directories(data());
    // A plain file holds the name the program needs for a directory. Unlike removed permissions,
    // this makes the creation fail even for the root user.
    std::ofstream(std::filesystem::path(data()) / "samples") << "not a directory";
    const Outcome outcome = launch({"--data-dir", data(), "--sample", "100000", "--script", "-"}, "status\n");
    // Status 1 is for a start that failed, while 2 is for bad options or errors within a script.
    // The size 100000 is accepted, so the failure comes from the directory.
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, "");
    EXPECT_NE(outcome.err.find("samples"), std::string::npos) << outcome.err;
}

TEST_F(ProgramTest, ADataDirectoryThatCannotBeUsedStopsTheStart) {
    std::ofstream(m_dir.path() / "plain-file") << "not a directory";
    const Outcome outcome =
        launch({"--data-dir", (m_dir.path() / "plain-file").string(), "--script", "-"}, "table Load1\n");
    EXPECT_EQ(outcome.status, 1);
    // The script asks for a table, so empty output shows that no command was run.
    EXPECT_EQ(outcome.out, "");
    EXPECT_NE(outcome.err.find("plain-file"), std::string::npos) << outcome.err;
}

TEST_F(ProgramTest, AScriptThatCannotBeReadStopsTheStart) {
    const Outcome outcome = launch({"--data-dir", data(), "--script", "missing.script"});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(outcome.err.find("missing.script"), std::string::npos) << outcome.err;
}

// Regression: a directory given as the script opened like a file and read as nothing, so the
// program ran an empty script, made the data directory and exited with 0.
TEST_F(ProgramTest, AScriptThatIsADirectoryStopsTheStartBeforeAnyDataIsTouched) {
    const std::filesystem::path scripts = m_dir.path() / "scripts";
    std::filesystem::create_directory(scripts);
    // Both cases must end alike. The missing data directory proves the order of the start: the
    // script is read before any data is set up.
    auto expectStopped = [&](const Outcome& outcome) {
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.out, "");
        EXPECT_NE(outcome.err.find("Is a directory"), std::string::npos) << outcome.err;
        EXPECT_FALSE(std::filesystem::exists(data())) << "the data directory was made";
    };
    {
        SCOPED_TRACE("named as the script file");
        expectStopped(launch({"--data-dir", data(), "--script", scripts.string()}));
    }
    {
        SCOPED_TRACE("as standard input");
        // The shell can open a directory for reading, so the redirection succeeds and only the
        // program's first read fails. The program has to notice that itself.
        expectStopped(launch({"--data-dir", data(), "--script", "-"}, "", "", scripts));
    }
}

TEST_F(ProgramTest, WithoutHomeOrDataDirectoryTheProgramSaysWhatToDo) {
    // Both variables are removed because either one alone is enough to give a default data
    // directory.
    const Outcome outcome = launch({"--script", "-"}, "page\n", "env -u HOME -u XDG_DATA_HOME");
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, "");
    EXPECT_NE(outcome.err.find("--data-dir"), std::string::npos) << outcome.err;
}

// Regression: Qt's notice that XDG_RUNTIME_DIR is not set came on standard error with every
// screenshot, where a script's reader expects only real errors.
TEST_F(ProgramTest, ScreenshotWritesAPngWhenTheWindowIsBuiltAndPrintsNothingElse) {
    const Outcome outcome =
        launch({"--data-dir", data(), "--script", "-"}, "press #BUTTON5\nscreenshot shot.png\n",
               "env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR");
#ifdef DDL_TEST_WITH_UI
    EXPECT_EQ(outcome.status, 0) << outcome.out;
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, "");
    // On POSIX systems a text-mode stream changes no bytes, so the carriage return and line feed
    // in the PNG signature arrive intact.
    const std::string png = readFile(m_dir.path() / "shot.png");
    EXPECT_TRUE(png.starts_with("\x89PNG\r\n")) << "not a PNG file";
#else
    EXPECT_EQ(outcome.status, 2);
    EXPECT_NE(outcome.out.find(R"("line":2)"), std::string::npos) << outcome.out;
#endif
}

TEST_F(ProgramTest, WithoutADisplayTheWindowSaysToRunAScript) {
    const Outcome outcome =
        launch({"--data-dir", data()}, "", "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM");
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(outcome.err.find("--script FILE"), std::string::npos) << outcome.err;
#ifdef DDL_TEST_WITH_UI
    EXPECT_FALSE(std::filesystem::exists(data())) << "nothing is touched before the window can open";
#endif
}

// ---- The default data directory --------------------------------------------------------

// Sets or unsets one environment variable for the life of the object.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, std::optional<std::string> value) : m_name(name) {
        // The old value is copied before the change, since setenv may invalidate the pointer that
        // getenv returned. If the variable was not set, m_old stays empty and the destructor
        // unsets it again.
        if (const char* old = std::getenv(name))
            m_old = old;
        set(value);
    }
    ~ScopedEnvironment() { set(m_old); }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    // An empty string and no value are different: the first sets the variable to nothing, the
    // second removes it. The rows below use both.
    void set(const std::optional<std::string>& value) {
        if (value)
            setenv(m_name, value->c_str(), 1);
        else
            unsetenv(m_name);
    }
    const char* m_name;
    std::optional<std::string> m_old;
};

// Calls the function directly, with no child process, so it is this process's own environment that
// has to be changed and put back.
TEST(DefaultDataDirectory, FollowsXdgDataHomeThenHome) {
    struct Row {
        std::optional<std::string> xdgDataHome;
        std::optional<std::string> home;
        std::optional<std::string> expected; // nullopt: a HostError
    };
    const std::array rows{
        Row{"/srv/xdg", "/home/ann", "/srv/xdg/dropdownlist"},
        Row{std::nullopt, "/home/ann", "/home/ann/.local/share/dropdownlist"},
        Row{"", "/home/ann", "/home/ann/.local/share/dropdownlist"},
        Row{"relative/xdg", "/home/ann", "/home/ann/.local/share/dropdownlist"}, // not absolute: ignored
        Row{"/srv/xdg", std::nullopt, "/srv/xdg/dropdownlist"},
        Row{std::nullopt, std::nullopt, std::nullopt},
        Row{std::nullopt, "", std::nullopt},
    };
    for (const Row& row : rows) {
        // Writes "(unset)" for a missing value, so that a failing row can be told from one with an
        // empty string.
        SCOPED_TRACE(row.xdgDataHome.value_or("(unset)") + " " + row.home.value_or("(unset)"));
        // Both objects need names: an unnamed temporary would restore the variable at the end of
        // its own statement. They are destroyed at the end of each pass, so every row starts from
        // the original environment.
        ScopedEnvironment xdg("XDG_DATA_HOME", row.xdgDataHome);
        ScopedEnvironment home("HOME", row.home);
        if (row.expected)
            EXPECT_EQ(Session::defaultDataDirectory(), std::filesystem::path(*row.expected));
        else
            EXPECT_THROW(Session::defaultDataDirectory(), HostError);
    }
}

} // namespace
} // namespace ddl::test
