// Lua methods as a learner writes them: attached with the script driver's `method` command to a
// form whose methods are the Lua twins, then pressed or typed, with what the form shows. Each
// bad method must end with a clear error naming the method, its file and line, leave the form
// running and the stored table as it was.

#include "app/ScriptDriver.h"
#include "app/Session.h"
#include "host/form/ActionLog.h"
#include "host/form/Form.h"
#include "host/form/TraceRecorder.h"
#include "host/text/HostError.h"
#include "script/LuaMethods.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace ddl {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

class LuaMethodsTest : public ::testing::Test {
protected:
    // Writes `text` as the Lua file `name` of the test's own directory; gives its path.
    std::string luaFile(const std::string& name, const std::string& text) {
        const std::filesystem::path file = m_dir.path() / name;
        std::ofstream(file, std::ios::binary) << text;
        return file.string();
    }

    // Runs `script` with the driver on a form whose methods are the Lua twins, the methods'
    // limits short so that an endless method ends soon, yet long enough for every example under a
    // sanitizer on a busy machine.
    std::vector<json> run(const std::string& script, ScriptDriver::Trace trace = ScriptDriver::Trace::Off,
                          ActionLog::Observer* observer = nullptr) {
        Session session(m_dir.path() / "data", MethodLanguage::Lua);
        session.scripts().setLimits({2s, std::size_t{16} << 20});
        if (observer) {
            session.form().actionLog().addObserver(*observer, ActionLog::Hearing::Actions);
            session.form().actionLog().setProgressInterval(0ns);
        }
        std::ostringstream out;
        {
            ScriptDriver::Options options;
            options.trace = trace;
            ScriptDriver driver(session, out, std::move(options));
            std::istringstream in(script);
            driver.run(in);
        }
        if (observer)
            session.form().actionLog().removeObserver(*observer);
        std::vector<json> lines;
        std::istringstream printed(out.str());
        for (std::string line; std::getline(printed, line);)
            lines.push_back(json::parse(line));
        return lines;
    }

    test::TempDir m_dir;
};

std::vector<json> withKey(const std::vector<json>& lines, const char* key) {
    std::vector<json> found;
    for (const json& line : lines)
        if (line.contains(key))
            found.push_back(line);
    return found;
}

// ---- Bad methods -------------------------------------------------------------------------------

struct BadMethod {
    const char* name;
    const char* text;
    // The line the error names; with `loads` false the `method` line itself fails to attach.
    int line;
    bool loads;
    std::vector<const char*> mentions;
};

const BadMethod badMethods[] = {
    {"DoesNotCompile", "function pushButton(eventInfo)\n    if then\nend\n", 2, false, {"unexpected symbol"}},
    {"DefinesNoFunctionForTheEvent", "function keyChar(eventInfo)\nend\n", 0, false,
     {"defines no function pushButton(eventInfo)"}},
    {"CallsAnUnknownName", "function pushButton(eventInfo)\n    frobnicate(1)\nend\n", 2, true,
     {"Example 1's method", "global 'frobnicate'"}},
    {"PassesATextWhereANumberIsDue",
     "function pushButton(eventInfo)\n    form.list(\"loadDropDownList1\").count = \"ten\"\nend\n", 2, true,
     {"Example 1's method", "list.count must be set to a whole number, not string"}},
    {"PassesANumberWhereATextIsDue", "function pushButton(eventInfo)\n    form.message(42)\nend\n", 2, true,
     {"form.message: argument 1 must be a text, not number"}},
    {"SetsTheSelectionOutOfRange",
     "function pushButton(eventInfo)\n    form.list(\"loadDropDownList1\").selection = 99\nend\n", 2, true,
     {"list.selection", "Example 1's method"}},
    {"LoopsForever", "function pushButton(eventInfo)\n    local n = 0\n    while true do n = n + 1 end\nend\n", 3,
     true, {"Example 1's method was stopped: it ran for 2 s"}},
    {"CatchesItsOwnStopAndLoopsOn",
     "function pushButton(eventInfo)\n    while true do pcall(function() while true do end end) end\nend\n", 2, true,
     {"Example 1's method was stopped: it ran for 2 s"}},
    {"RecursesWithoutEnd",
     "local function deeper(n) return 1 + deeper(n + 1) end\nfunction pushButton(eventInfo)\n    deeper(1)\nend\n",
     1, true, {"Example 1's method"}},
    {"AllocatesWithoutEnd",
     "function pushButton(eventInfo)\n    local t = {}\n    while true do t[#t + 1] = string.rep(\"x\", 4096) .. #t end\n"
     "end\n",
     3, true, {"Example 1's method was stopped: it used more than 16 MiB"}},
    {"LoopsForeverAsItsFileLoads", "while true do end\nfunction pushButton(eventInfo)\nend\n", 0, false,
     {"its top level ran for 2 s"}},
    {"ReachesForAFile", "function pushButton(eventInfo)\n    io.open(\"stolen\", \"w\")\nend\n", 2, true,
     {"global 'io'"}},
    {"RunsAProgram", "function pushButton(eventInfo)\n    os.execute(\"true\")\nend\n", 2, true, {"global 'os'"}},
    {"RunsAnotherFile", "function pushButton(eventInfo)\n    dofile(\"/etc/hostname\")\nend\n", 2, true,
     {"global 'dofile'"}},
    {"LoadsAnotherFile", "function pushButton(eventInfo)\n    loadfile(\"/etc/hostname\")\nend\n", 2, true,
     {"global 'loadfile'"}},
    {"LoadsOtherCode", "function pushButton(eventInfo)\n    load(\"return 1\")()\nend\n", 2, true,
     {"global 'load'"}},
    {"DumpsAFunction", "function pushButton(eventInfo)\n    string.dump(pushButton)\nend\n", 2, true,
     {"field 'dump'"}},
    {"CallsTheHostAsItsFileLoads", "form.message(\"too early\")\nfunction pushButton(eventInfo)\nend\n", 1, false,
     {"only while the method runs"}},
    {"CallsAnObjectsMethodWithADot",
     "function pushButton(eventInfo)\n    form.field(\"loadDropDownField1\").action(EditDropDownList)\nend\n", 2,
     true, {"call it with a colon"}},
};

class BadMethodTest : public LuaMethodsTest, public ::testing::WithParamInterface<BadMethod> {};

TEST_P(BadMethodTest, EndsWithAnErrorNamingTheMethodItsFileAndLineAndTheFormGoesOn) {
    const BadMethod& row = GetParam();
    const std::string file = luaFile("Bad.lua", row.text);
    const std::string place = file + (row.line ? ":" + std::to_string(row.line) : "");
    const std::vector<json> lines = run("table Load1\n"
                                        "method #BUTTON5 pushButton " +
                                        file +
                                        "\n"
                                        "press #BUTTON5\n"
                                        "press #BUTTON14\n"
                                        "show loadDropDownList2\n"
                                        "table Load1\n");
    const std::vector<json> errors = withKey(lines, "error");
    const std::vector<json> boxes = withKey(lines, "dialog");
    std::string said;
    if (row.loads) {
        ASSERT_EQ(boxes.size(), 1u) << json(lines).dump();
        EXPECT_TRUE(errors.empty()) << json(errors).dump();
        EXPECT_EQ(boxes[0]["dialog"]["title"], "Error");
        said = boxes[0]["dialog"]["text"];
    } else {
        // The method does not attach; the shipped one stays and fills the list without a box.
        ASSERT_EQ(errors.size(), 1u) << json(lines).dump();
        EXPECT_EQ(errors[0]["line"], 2);
        EXPECT_TRUE(boxes.empty()) << json(boxes).dump();
        said = errors[0]["error"];
    }
    EXPECT_NE(said.find(place), std::string::npos) << said;
    for (const char* mention : row.mentions)
        EXPECT_NE(said.find(mention), std::string::npos) << said;

    // The form goes on: the next example fills its list; the stored table is as it was.
    const std::vector<json> shown = withKey(lines, "items");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]["items"], json({"1: East", "2: Mid", "3: West"}));
    const std::vector<json> tables = withKey(lines, "table");
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_EQ(tables[0], tables[1]);
}

INSTANTIATE_TEST_SUITE_P(Cases, BadMethodTest, ::testing::ValuesIn(badMethods),
                         [](const ::testing::TestParamInfo<BadMethod>& row) { return std::string(row.param.name); });

// ---- Stops and what a run leaves ----------------------------------------------------------------

// Asks the method under way to stop as soon as the action's progress is told, as Escape does.
class StopAtOnce : public ActionLog::Observer {
public:
    explicit StopAtOnce(Form*& form) : m_form(form) {}
    void entryRecorded(ActionLog&, const LogEntry&) override {}
    void actionProgress(ActionLog&, const ActionProgress&) override {
        if (m_form)
            m_form->requestStop();
    }

private:
    Form*& m_form;
};

TEST_F(LuaMethodsTest, AStopByTheUserEndsAnEndlessLuaMethodAsItEndsACppOne) {
    // The stop reaches the loop though it calls no host operation, and its own pcall cannot
    // hold it.
    const std::string file = luaFile("Endless.lua", "function pushButton(eventInfo)\n"
                                                    "    form.message(\"going\")\n"
                                                    "    while true do pcall(function() end) end\n"
                                                    "end\n");
    Session session(m_dir.path() / "data", MethodLanguage::Lua);
    Form* form = &session.form();
    StopAtOnce stopper(form);
    std::ostringstream out;
    {
        ScriptDriver driver(session, out, {});
        session.form().actionLog().addObserver(stopper, ActionLog::Hearing::Actions);
        session.form().actionLog().setProgressInterval(0ns);
        std::istringstream in("method #BUTTON5 pushButton " + file + "\npress #BUTTON5\nstatus\n");
        driver.run(in);
        session.form().actionLog().removeObserver(stopper);
    }
    std::vector<json> lines;
    std::istringstream printed(out.str());
    for (std::string line; std::getline(printed, line);)
        lines.push_back(json::parse(line));
    ASSERT_EQ(lines.size(), 2u) << out.str();
    EXPECT_EQ(lines[0], json::parse(R"({"dialog":{"title":"Stopped","text":"pushButton of #BUTTON5: stopped by the user"}})"));
    // What the method wrote stays, as after a stopped C++ method.
    EXPECT_EQ(lines[1], json::parse(R"({"status":"going"})"));
}

// Asks the method under way to stop once it has shown a message, so that its next host
// operation is the one that reports the stop.
class StopAfterAMessage : public ActionLog::Observer {
public:
    explicit StopAfterAMessage(Form*& form) : m_form(form) {}
    void entryRecorded(ActionLog&, const LogEntry& entry) override {
        if (m_form && entry.name == "message" && entry.text == "going")
            m_form->requestStop();
    }
    void actionProgress(ActionLog&, const ActionProgress&) override {}

private:
    Form*& m_form;
};

TEST_F(LuaMethodsTest, AStopThatAHostOperationReportsEndsTheMethodThoughItCatchesIt) {
    // The stop comes back from form.message as its error; the method's pcall must not hold it,
    // and no later message is shown.
    const std::string file = luaFile("Caught.lua", "function pushButton(eventInfo)\n"
                                                   "    form.message(\"going\")\n"
                                                   "    for i = 1, 5 do pcall(form.message, \"held \" .. i) end\n"
                                                   "end\n");
    Session session(m_dir.path() / "data", MethodLanguage::Lua);
    Form* form = &session.form();
    StopAfterAMessage stopper(form);
    std::ostringstream out;
    {
        ScriptDriver driver(session, out, {});
        session.form().actionLog().addObserver(stopper, ActionLog::Hearing::EveryEntry);
        std::istringstream in("method #BUTTON5 pushButton " + file + "\npress #BUTTON5\nstatus\n");
        driver.run(in);
        session.form().actionLog().removeObserver(stopper);
    }
    std::vector<json> lines;
    std::istringstream printed(out.str());
    for (std::string line; std::getline(printed, line);)
        lines.push_back(json::parse(line));
    ASSERT_EQ(lines.size(), 2u) << out.str();
    EXPECT_EQ(lines[0], json::parse(R"({"dialog":{"title":"Stopped","text":"pushButton of #BUTTON5: stopped by the user"}})"));
    EXPECT_EQ(lines[1], json::parse(R"({"status":"going"})")) << "no message after the stop was shown";
}

TEST_F(LuaMethodsTest, ACursorKeptInAGlobalIsClosedWhenItsRunEnds) {
    const std::string file = luaFile("Kept.lua", "function pushButton(eventInfo)\n"
                                                 "    if kept then\n"
                                                 "        kept:RecNo()\n"
                                                 "    end\n"
                                                 "    kept = TCursor()\n"
                                                 "    kept:open(\"Load1\")\n"
                                                 "end\n");
    const std::vector<json> lines = run("method #BUTTON5 pushButton " + file + "\npress #BUTTON5\npress #BUTTON5\n");
    ASSERT_EQ(lines.size(), 1u);
    const std::string said = lines[0]["dialog"]["text"];
    EXPECT_NE(said.find("the cursor was closed when the run that made it ended"), std::string::npos) << said;
    EXPECT_NE(said.find(file + ":3"), std::string::npos) << said;
}

TEST_F(LuaMethodsTest, AFailedLuaMethodIsCleanedUpAfterAsAFailedCppOne) {
    // Example 6's steps up to its hidden field, then an error: the field goes, the data model
    // lets go of Load1, the redraw hold is released.
    const std::string file = luaFile("Half6.lua", "function pushButton(eventInfo)\n"
                                                  "    form.delayScreenUpdates(true)\n"
                                                  "    form.dmAddTable(\"Load1.DB\")\n"
                                                  "    local f = form.create(FieldTool, 1, 1, 10, 10, form.page(\"Page1_Loading\"))\n"
                                                  "    error(\"half way\")\n"
                                                  "end\n");
    const std::vector<json> lines = run("method LoadDropDownFromDataModel pushButton " + file +
                                            "\npress LoadDropDownFromDataModel\npress LoadDropDownFromDataModel\n",
                                        ScriptDriver::Trace::On);
    const std::vector<json> created = withKey(lines, "create");
    const std::vector<json> deleted = withKey(lines, "delete");
    ASSERT_EQ(created.size(), 2u);
    ASSERT_EQ(deleted.size(), 2u);
    EXPECT_EQ(created[0]["create"], deleted[0]["delete"]);
    const std::vector<json> boxes = withKey(lines, "dialog");
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0]["dialog"]["text"], "Example 6's method: " + file + ":5: half way");
    // The second press could add the table again: the first one's was taken out.
    EXPECT_EQ(boxes[1], boxes[0]);
}

// ---- A learner's edit ---------------------------------------------------------------------------

TEST_F(LuaMethodsTest, AnEditedExampleRunsInPlaceOfTheShippedOneWithTheFormAsItWas) {
    // README's walk-through: Example 9 searching from the top every time. Shipped, a second
    // "C" goes on to the next item beginning with C; edited, it finds the first again.
    std::string text(shippedLuaText("examples/lua/Example9.lua"));
    const std::string from = "        startSelection = SmallInt(list.selection)\n";
    ASSERT_NE(text.find(from), std::string::npos);
    text.replace(text.find(from), from.size(), "        startSelection = 0\n");
    const std::string file = luaFile("Example9.lua", text);
    const std::vector<json> lines = run("press #BUTTON94\n"
                                        "focus useDropDownField9\n"
                                        "type C\n"
                                        "show useDropDownField9\n"
                                        "type C\n"
                                        "show useDropDownField9\n"
                                        "method useDropDownField9 keyChar " +
                                            file +
                                            "\n"
                                            "type C\n"
                                            "show useDropDownField9\n",
                                        ScriptDriver::Trace::Operations);
    const std::vector<json> fields = withKey(lines, "value");
    ASSERT_EQ(fields.size(), 3u);
    EXPECT_EQ(fields[0]["value"], fields[2]["value"]);
    EXPECT_NE(fields[1]["value"], fields[0]["value"]);
    // The account names the Lua lines that called each operation, the edited file's at the end.
    std::vector<std::string> files;
    for (const json& op : withKey(lines, "op"))
        files.push_back(op["op"].value("file", ""));
    ASSERT_FALSE(files.empty());
    EXPECT_NE(std::find(files.begin(), files.end(), "examples/lua/Example9.lua"), files.end());
    EXPECT_EQ(files.back(), file);
}

TEST_F(LuaMethodsTest, MethodCommandErrorsNameWhatIsWrong) {
    const std::string file = luaFile("Fine.lua", "function pushButton(eventInfo)\nend\n");
    const std::vector<json> lines = run("method #BUTTON5 frobnicate " + file +
                                        "\n"
                                        "method #BUTTON5 pushButton " +
                                        (m_dir.path() / "missing.lua").string() +
                                        "\n"
                                        "method useDropDownField9 pushButton " +
                                        file +
                                        "\n"
                                        "method #BUTTON5\n");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_NE(lines[0]["error"].get<std::string>().find("unknown event \"frobnicate\""), std::string::npos);
    EXPECT_NE(lines[1]["error"].get<std::string>().find("cannot read the file"), std::string::npos);
    EXPECT_NE(lines[2]["error"].get<std::string>().find("a Field has no pushButton method"), std::string::npos);
    EXPECT_NE(lines[3]["error"].get<std::string>().find("method NAME EVENT FILE"), std::string::npos);
}

} // namespace
} // namespace ddl

namespace ddl {
namespace {

// Edits kept in the data directory are what the Lua methods run at the next start; one that does
// not load is named and its shipped method runs in its place.
TEST_F(LuaMethodsTest, KeptEditsRunWithTheLuaMethodsAndOneThatDoesNotLoadLeavesTheShippedOne) {
    const std::filesystem::path data = m_dir.path() / "data";
    {
        Session first(data);
        std::string fromTheTop(shippedLuaText("examples/lua/Example9.lua"));
        const std::string from = "        startSelection = SmallInt(list.selection)\n";
        fromTheTop.replace(fromTheTop.find(from), from.size(), "        startSelection = 0\n");
        first.keepEdit("Example9", fromTheTop);
        first.keepEdit("Example13", "function pushButton(eventInfo)\n    if then\nend\n");
    }
    Session session(data);
    const auto errors = session.useMethods(MethodLanguage::Lua);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].first, "Example13");
    EXPECT_EQ(errors[0].second.line, 2);
    session.open();
    Form& form = session.form();
    form.click("#BUTTON94");
    form.clickInto("useDropDownField9");
    form.typeChar("C");
    const std::string first = form.field("useDropDownField9").value();
    form.typeChar("C");
    EXPECT_EQ(form.field("useDropDownField9").value(), first);
    // Example 13 runs as shipped: one box.
    TraceRecorder boxes;
    form.setView(&boxes);
    form.click("#BUTTON38");
    form.click("#BUTTON54");
    form.setView(nullptr);
    ASSERT_EQ(boxes.records(TraceKind::Dialog).size(), 1u);
    EXPECT_NE(boxes.records(TraceKind::Dialog)[0].name, "Error");
    // A name that is no method of the examples reaches no file.
    EXPECT_THROW(session.keepEdit("../../outside", "x"), HostError);
    EXPECT_FALSE(std::filesystem::exists(data / "outside.lua"));
}

} // namespace
} // namespace ddl
