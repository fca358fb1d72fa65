// The script driver run in this process: each test opens the form on a fresh data directory,
// runs a short script and compares the printed lines with the expected JSON.

#include "tests/app/ScriptRun.h"

#include "host/form/Form.h"
#include "host/form/Key.h"
#include "host/text/HostError.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string_view>

namespace ddl::test {
namespace {

using nlohmann::json;

// Each test owns a fresh temporary directory, so the form always opens as on a first start and no
// test sees another's records. A test gives a whole script at once and then checks the exit status
// and the parsed lines. Nothing can be checked in the middle of a run, so scripts use show, page,
// status or table to report the state at a given point.
class ScriptDriverTest : public ::testing::Test {
protected:
    // The data goes into a subdirectory of the test's directory. The session has ended when this
    // returns, so a test can then look at the files it left. A second run in the same test would
    // open the data of the first, not a fresh directory.
    ScriptResult run(const std::string& script, ScriptDriver::Options options = {}) {
        return runScript(m_dir.path() / "data", script, std::move(options));
    }
    // With the trace on, the opening of the form prints lines too. Expected output therefore
    // starts with the three opening lines, before anything the script causes.
    ScriptResult trace(const std::string& script) {
        ScriptDriver::Options options;
        options.trace = ScriptDriver::Trace::On;
        return run(script, std::move(options));
    }

    // Made anew for each test and outlives every session run in it, which lets a test look for
    // stored files after the script has ended.
    TempDir m_dir;
};

// Every key of `expected` is in `actual` with that value; other keys may be there too.
void expectSubset(const json& actual, const json& expected) {
    // A key that is absent reads as null and so fails against any expected value but null itself.
    // `actual` must be a JSON object, since value() throws on other kinds.
    for (const auto& [key, value] : expected.items())
        EXPECT_EQ(actual.value(key, json()), value) << "key " << key << " of " << actual.dump();
}

TEST_F(ScriptDriverTest, PageButtonsMakeTheRoundTripAndEachPageShowsItsTitle) {
    // The presses print nothing without the trace, so the five page commands give exactly five
    // lines: page 1, 2, 3, then back through 2 to 1.
    const ScriptResult result = run("page\n"
                                    "press #BUTTON94\n"
                                    "page\n"
                                    "press #BUTTON38\n"
                                    "page\n"
                                    "press #BUTTON86\n"
                                    "page\n"
                                    "press #button99\n" // names are found without regard to case
                                    "page\n");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.lines, jsonLines({
                                R"({"page": "Page1_Loading", "title": "Drop-Down Lists: Loading"})",
                                R"({"page": "Page2_Uses", "title": "Drop-Down Lists: Using"})",
                                R"({"page": "Page3_ValChecks", "title": "Drop-Down Lists: ValChecks"})",
                                R"({"page": "Page2_Uses", "title": "Drop-Down Lists: Using"})",
                                R"({"page": "Page1_Loading", "title": "Drop-Down Lists: Loading"})",
                            }));
}

TEST_F(ScriptDriverTest, ShowDescribesEachKindOfObject) {
    const ScriptResult result = run("show loadDropDownField1\n"
                                    "show loadDropDownList1\n"
                                    "show #BUTTON5\n"
                                    "show #TEXT3\n"
                                    "show checkTestValue13\n" // on a page that is not shown
                                    "show example1\n");
    // A fatal check, since differences in the lines mean little once a command of the script has
    // failed.
    ASSERT_EQ(result.status, 0);
    // Whole objects are compared, so a key added to the output of show fails here, while the tests
    // that use expectSubset let it pass. The items are those of the opening, with the amounts
    // rounded to whole numbers: 328.50 shows as 329 and 17.01 as 17. The last command asks for
    // example1, but the answer carries the object's own spelling, Example1.
    EXPECT_EQ(result.lines,
              jsonLines({
                  R"({"name": "loadDropDownField1", "kind": "Field", "x": 210, "y": 420, "w": 2100, "h": 420,
            "visible": true, "value": "", "focus": false, "list": "loadDropDownList1"})",
                  R"({"name": "loadDropDownList1", "kind": "List", "x": 1770, "y": 15, "w": 255, "h": 330,
            "visible": true, "count": 10, "selection": 1, "open": false,
            "items": ["1: West, 874", "2: West, 329", "3: West, 17", "4: West, 4", "5: West, 22",
                      "6: West, 8", "7: East, 100", "8: East, 12", "9: East, 450", "10: Mid, 450"]})",
                  R"({"name": "#BUTTON5", "kind": "Button", "x": 2535, "y": 405, "w": 2250, "h": 345,
            "visible": true, "text": "Load from table", "focus": false, "down": false})",
                  R"({"name": "#TEXT3", "kind": "Text", "x": 420, "y": 60, "w": 10305, "h": 780,
            "visible": true, "text": "Drop-Down Lists: Loading"})",
                  R"({"name": "checkTestValue13", "kind": "Field", "x": 2460, "y": 60, "w": 2700, "h": 430,
            "visible": true, "value": "", "focus": false, "list": null})",
                  R"({"name": "Example1", "kind": "Box", "x": 495, "y": 1170, "w": 4905, "h": 945,
            "visible": true})",
              }));
}

TEST_F(ScriptDriverTest, PressFillsAndOpensTheListAsShown) {
    // Pressing the button replaces the items of the opening, so the same ten records now show
    // their amounts with two decimals: 329 becomes 328.50. The selection moves from item 1 to item
    // 10 and the list stays open after the press.
    const ScriptResult result = run("press #BUTTON5\n"
                                    "show loadDropDownList1\n");
    ASSERT_EQ(result.status, 0);
    ASSERT_EQ(result.lines.size(), 1u);
    expectSubset(result.lines[0], json::parse(R"({
        "items": ["1: West, 874.00", "2: West, 328.50", "3: West, 17.01", "4: West, 4.00",
                  "5: West, 22.40", "6: West, 8.00", "7: East, 100.10", "8: East, 12.22",
                  "9: East, 450.00", "10: Mid, 450.00"],
        "count": 10, "selection": 10, "open": true})"));
}

TEST_F(ScriptDriverTest, DropdownAndPickChooseAnItem) {
    // The pick command names no list: it acts on the one that dropdown opened. The list is shown
    // before and after, to see that picking closes it as well as selecting the item.
    const ScriptResult result = run("dropdown loadDropDownField2\n"
                                    "show loadDropDownList2\n"
                                    "pick 3\n"
                                    "show loadDropDownField2\n"
                                    "show loadDropDownList2\n");
    ASSERT_EQ(result.status, 0);
    ASSERT_EQ(result.lines.size(), 3u);
    expectSubset(result.lines[0], json::parse(R"({"open": true})"));
    // Picking copies the text of the item into the field and leaves the focus there, so a script
    // can type on without a focus command.
    expectSubset(result.lines[1], json::parse(R"({"value": "3: West", "focus": true})"));
    expectSubset(result.lines[2], json::parse(R"({"selection": 3, "open": false})"));
}

TEST_F(ScriptDriverTest, TypeSendsEveryCharacterOfTheRestOfTheLine) {
    // Blanks after "type " belong to the text, and a character outside ASCII is one key.
    const ScriptResult result = run("press #BUTTON94\n"
                                    "press #BUTTON38\n"
                                    "focus checkTestValue13\n"
                                    "type  Café ö \n"
                                    "show checkTestValue13\n"
                                    "key Backspace\n"
                                    "key home\n"
                                    "type X\n"
                                    "show checkTestValue13\n");
    // On failure the first output line is shown, which is normally the error that stopped the
    // script from doing its work.
    ASSERT_EQ(result.status, 0) << result.lines.front().dump();
    ASSERT_EQ(result.lines.size(), 2u);
    expectSubset(result.lines[0], json::parse(R"({"value": " Café ö ", "focus": true})"));
    expectSubset(result.lines[1], json::parse(R"({"value": "X Café ö"})"));
}

TEST_F(ScriptDriverTest, SelectionKeysSelectTextThatTheNextKeyReplaces) {
    // From "Café ö" two ShiftLeft select the blank and the ö, and the typed ! replaces both:
    // "Café!". After Home, two ShiftRight select "Ca" and Backspace leaves "fé!" with the cursor
    // at the front. Left has nowhere to go, so ShiftEnd selects the whole text and é replaces it.
    // ShiftHome with Delete then empties the field, and SelectAll lets Z replace "ab".
    const ScriptResult result = run("press #BUTTON94\n"
                                    "press #BUTTON38\n"
                                    "focus checkTestValue13\n"
                                    "type Café ö\n"
                                    "key ShiftLeft\n"
                                    "key ShiftLeft\n"
                                    "type !\n"
                                    "show checkTestValue13\n"
                                    "key Home\n"
                                    "key ShiftRight\n"
                                    "key shiftright\n"
                                    "key Backspace\n"
                                    "show checkTestValue13\n"
                                    "key Left\n"
                                    "key ShiftEnd\n"
                                    "type é\n"
                                    "key ShiftHome\n"
                                    "key Delete\n"
                                    "show checkTestValue13\n"
                                    "type ab\n"
                                    "key SelectAll\n"
                                    "type Z\n"
                                    "show checkTestValue13\n");
    ASSERT_EQ(result.status, 0) << result.lines.front().dump();
    ASSERT_EQ(result.lines.size(), 4u);
    expectSubset(result.lines[0], json::parse(R"({"value": "Café!"})"));
    expectSubset(result.lines[1], json::parse(R"({"value": "fé!"})"));
    expectSubset(result.lines[2], json::parse(R"({"value": ""})"));
    expectSubset(result.lines[3], json::parse(R"({"value": "Z"})"));
}

TEST_F(ScriptDriverTest, ChordsAreNamedByTheirModifiersAndTabIsAKey) {
    const ScriptResult result = run("press #BUTTON94\n"
                                    "press #BUTTON38\n"
                                    "focus checkTestValue13\n"
                                    "type green tea leaves\n"
                                    "key Ctrl+Backspace\n"
                                    "show checkTestValue13\n"
                                    "key ctrl+left\n"
                                    "key Ctrl+Shift+Right\n"
                                    "type X\n"
                                    "show checkTestValue13\n"
                                    "key CtrlHome\n"
                                    "key Ctrl+Delete\n"
                                    "key Shift+End\n"
                                    "key Delete\n"
                                    "show checkTestValue13\n"
                                    "key Tab\n"
                                    "show checkTestValue13\n"
                                    "key Ctrl+Ctrl+Left\n"
                                    "key Ctrl+\n");
    ASSERT_EQ(result.lines.size(), 6u);
    expectSubset(result.lines[0], json::parse(R"({"value": "green tea "})"));
    expectSubset(result.lines[1], json::parse(R"({"value": "green X"})"));
    expectSubset(result.lines[2], json::parse(R"({"value": ""})"));
    expectSubset(result.lines[3], json::parse(R"({"focus": false})"));
    for (const json& error : {result.lines[4], result.lines[5]}) {
        SCOPED_TRACE(error.dump());
        // The error lists the names and says how a chord is written.
        EXPECT_NE(error.value("error", std::string()).find("unknown key"), std::string::npos);
        EXPECT_NE(error.value("error", std::string()).find("Ctrl+Left"), std::string::npos);
        EXPECT_NE(error.value("error", std::string()).find("AltDown"), std::string::npos);
    }
}

// The script fuzzer's dictionary holds every name the host gives a key, and each modifier.
TEST_F(ScriptDriverTest, TheFuzzDictionaryHoldsEveryKeyName) {
    std::ifstream in(std::filesystem::path(DDL_TEST_SOURCE_ROOT) / "fuzz" / "script.dict");
    ASSERT_TRUE(in) << "fuzz/script.dict";
    std::set<std::string> entries;
    for (std::string line; std::getline(in, line);)
        if (line.size() >= 2 && line.front() == '"' && line.back() == '"')
            entries.insert(line.substr(1, line.size() - 2));
    for (const NamedKey& entry : namedKeys())
        EXPECT_TRUE(entries.contains(std::string(entry.name))) << entry.name;
    for (const std::string_view modifier : modifierNames())
        EXPECT_TRUE(entries.contains(std::string(modifier) + "+")) << modifier;
}

TEST_F(ScriptDriverTest, InformationBoxesAndRefusedMovesArePrintedAsTheyHappen) {
    // Carrot passes the button's check and brings up a box. Kiwi is not on the list, so tab cannot
    // leave the field: first the box appears, then the refused line, and the two show commands
    // find the focus still in the field and its list open.
    const ScriptResult result = run("press #BUTTON94\n"
                                    "press #BUTTON38\n"
                                    "focus checkTestValue13\n"
                                    "type Carrot\n"
                                    "press #BUTTON54\n"
                                    "focus checkDropDownField12\n"
                                    "type Kiwi\n"
                                    "tab\n"
                                    "show checkDropDownField12\n"
                                    "show checkDropDownList12\n");
    // A refused move is an answer of the form, not an error of the script, so the status stays 0.
    ASSERT_EQ(result.status, 0);
    ASSERT_EQ(result.lines.size(), 5u);
    EXPECT_EQ(result.lines[0],
              json::parse(R"({"dialog": {"title": "Yes", "text": "Carrot is in the list"}})"));
    EXPECT_EQ(result.lines[1],
              json::parse(R"({"dialog": {"title": "Cannot depart", "text": "Kiwi not on the list"}})"));
    EXPECT_EQ(result.lines[2], json::parse(R"({"refused": "checkDropDownField12"})"));
    expectSubset(result.lines[3], json::parse(R"({"value": "Kiwi", "focus": true})"));
    expectSubset(result.lines[4], json::parse(R"({"open": true})"));
}

TEST_F(ScriptDriverTest, LinesThatCannotRunPrintErrorsAndTheRunGoesOn) {
    struct Row {
        int line;
        std::string_view mentions; // a word the error text must name
    };
    constexpr std::array rows{
        Row{3, "frobnicate"},   // unknown command
        Row{4, "noSuchButton"}, // no such object
        Row{5, "focus"},        // type with no focused field
        Row{6, "0"},            // not an item number
        Row{7, "open"},         // pick with no open list
        Row{8, "#BUTTON54"},    // a button of a page that is not shown
        Row{9, "nothingHere"},  // show of no object
        Row{10, "Sideways"},    // unknown key
        Row{11, "../x"},        // a table name that is not allowed
        Row{13, "tab"},         // an argument where none belongs
        Row{14, "screenshot"},  // no window in this run
        Row{15, "a text is missing"},
        Row{17, "loadDropDownList2 has 3 items; 4 is out of range"}, // the form's own words
    };
    const ScriptResult result = run("// a comment, then a blank line\n"
                                    "\n"
                                    "frobnicate\n"
                                    "press noSuchButton\n"
                                    "type x\n"
                                    "pick 0\n"
                                    "pick 1\n"
                                    "press #BUTTON54\n"
                                    "show nothingHere\n"
                                    "key Sideways\n"
                                    "table ../x\n"
                                    "page\n"
                                    "tab now\n"
                                    "screenshot page.png\n"
                                    "type\n"
                                    "dropdown loadDropDownField2\n"
                                    "pick 4\n");
    // One failed line is enough for status 2, even though the run went on to the end.
    EXPECT_EQ(result.status, 2);
    // Thirteen error lines and the one answer of the page command; the successful dropdown prints
    // nothing.
    ASSERT_EQ(result.lines.size(), rows.size() + 1);
    for (std::size_t i = 0, row = 0; i < result.lines.size(); ++i) {
        const json& line = result.lines[i];
        // The page line has no row, so it is compared here and `row` does not advance. It also
        // shows that a good command between bad ones still runs.
        if (line.contains("page")) {
            EXPECT_EQ(line, json::parse(R"({"page": "Page1_Loading", "title": "Drop-Down Lists: Loading"})"));
            continue;
        }
        SCOPED_TRACE(line.dump());
        // Keeps the indexing below inside the table if the output holds more errors than expected.
        ASSERT_LT(row, rows.size());
        // The defaults, 0 and an empty text, match no row, so an error line that lacks a key fails
        // instead of throwing.
        EXPECT_EQ(line.value("line", 0), rows[row].line);
        EXPECT_NE(line.value("error", std::string()).find(rows[row].mentions), std::string::npos);
        ++row;
    }
}

TEST_F(ScriptDriverTest, TraceShowsMessagesEventsCreatedAndDeletedObjects) {
    const ScriptResult result = trace("press LoadDropDownFromDataModel\n");
    ASSERT_EQ(result.status, 0);
    // The form's own opening on a fresh directory comes first.
    ASSERT_GE(result.lines.size(), 3u);
    // The opening fills the empty directory: it announces the source table it creates and then
    // clears the status line with an empty message. These three lines are the offset that other
    // traced tests skip.
    EXPECT_EQ(result.lines[0], json::parse(R"({"event": {"object": "DropDownList", "event": "open"}})"));
    EXPECT_EQ(result.lines[1], json::parse(R"({"message": "Creating source table"})"));
    EXPECT_EQ(result.lines[2], json::parse(R"({"message": ""})"));

    const std::vector<json> press(result.lines.begin() + 3, result.lines.end());
    // Must hold before press[3] is read, and guarantees that the creation line is where the next
    // check expects it.
    ASSERT_EQ(press.size(), 9u);
    ASSERT_TRUE(press[3].contains("create")) << press[3].dump();
    // The description of the created field is taken from the output, not fixed in the test.
    // Putting the same value into the expected create and delete lines proves that the object
    // deleted at the end is the one created for this press.
    const json created = press[3]["create"];
    // The order shows the life of the temporary field: it is created, given the filtered records,
    // used to fill the list, and deleted only after that. The empty message at the end clears the
    // status line.
    EXPECT_EQ(press, jsonLines({
                         R"({"event": {"object": "LoadDropDownFromDataModel", "event": "pushButton"}})",
                         R"({"message": "Adding a table to the data model"})",
                         R"({"message": "Adding a field (invisible) to the form"})",
                         ("{\"create\": " + created.dump() + "}").c_str(),
                         R"({"message": "Opening a TCursor and setting a filter on it"})",
                         R"({"message": "Apply the filtered TCursor to the field on the form"})",
                         R"({"message": "Filling the drop down list from the field's table"})",
                         ("{\"delete\": " + created.dump() + "}").c_str(),
                         R"({"message": ""})",
                     }));
}

TEST_F(ScriptDriverTest, TraceShowsPostedRefreshWhenCarriedOut) {
    // Typing U raises the key event, and the handling of that key posts a refresh. The post line
    // comes after the event because it is printed when the action is carried out. The show command
    // already sees the completed value "Unagi", so the posted work is done before the next script
    // line runs. The focus command adds no line, even with the trace on.
    const ScriptResult result = trace("press #BUTTON94\n"
                                      "focus useDropDownField9\n"
                                      "type U\n"
                                      "show useDropDownField9\n");
    ASSERT_EQ(result.status, 0);
    // After the opening's three lines: the page button's press, then the typed key.
    ASSERT_EQ(result.lines.size(), 3u + 4u);
    EXPECT_EQ(result.lines[3], json::parse(R"({"event": {"object": "#BUTTON94", "event": "pushButton"}})"));
    EXPECT_EQ(result.lines[4],
              json::parse(R"({"event": {"object": "useDropDownField9", "event": "keyChar"}})"));
    EXPECT_EQ(result.lines[5],
              json::parse(R"({"post": {"object": "useDropDownField9", "action": "DataRefresh"}})"));
    expectSubset(result.lines[6], json::parse(R"({"value": "Unagi"})"));
}

TEST_F(ScriptDriverTest, WithoutTraceOnlyAnswersAreprinted) {
    // The same press prints nine lines with the trace on and none here. The status is empty
    // because the press ends by clearing its own messages.
    const ScriptResult result = run("press LoadDropDownFromDataModel\n"
                                    "status\n");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.lines, jsonLines({R"({"status": ""})"}));
}

TEST_F(ScriptDriverTest, TableShowsTheSeedRecordsOfAFreshOpening) {
    // Every value is printed as text, the amounts with two decimals, and the records come in key
    // order. The table is there without any press, since the opening creates it.
    const ScriptResult result = run("table Load1\n");
    ASSERT_EQ(result.status, 0);
    EXPECT_EQ(result.lines, jsonLines({R"({"table": "Load1", "fields": ["Key", "Field 1", "Field 2"],
        "records": [["00001", "West", "874.00"], ["00002", "West", "328.50"],
                    ["00003", "West", "17.01"], ["00004", "West", "4.00"],
                    ["00005", "West", "22.40"], ["00006", "West", "8.00"],
                    ["00007", "East", "100.10"], ["00008", "East", "12.22"],
                    ["00009", "East", "450.00"], ["00010", "Mid", "450.00"]]})"}));
}

TEST_F(ScriptDriverTest, ScreenshotHandsTheFileToTheRenderer) {
    std::vector<std::string> files;
    ScriptDriver::Options options;
    // The callback stands in for a window. It notes the file and the shown page before it may
    // throw, so the failing second call is recorded too. It holds a reference to `files`, which is
    // fine because the run ends before `files` goes out of scope.
    options.screenshot = [&files](Form& form, const std::string& file) {
        files.push_back(file + " of " + form.shownPage().name());
        if (files.size() > 1)
            throw HostError("screenshot", "disk full");
    };
    const ScriptResult result = run("screenshot first.png\n"
                                    "screenshot second.png\n",
                                    std::move(options));
    // Both calls arrived with the file name as written in the script, and the form handed over was
    // showing its first page.
    EXPECT_EQ(files, (std::vector<std::string>{"first.png of Page1_Loading", "second.png of Page1_Loading"}));
    EXPECT_EQ(result.status, 2);
    // A screenshot that works prints nothing. The HostError thrown by the callback becomes an
    // error line with its context, its reason and the number of the script line, and does not end
    // the run with an exception.
    EXPECT_EQ(result.lines, jsonLines({R"({"error": "screenshot: disk full", "line": 2})"}));
}

TEST_F(ScriptDriverTest, LinesEndingInCarriageReturnRunAsTheirText) {
    // Scripts saved with Windows line ends must run alike: the carriage return may not become part
    // of the command word.
    const ScriptResult result = run("page\r\n"
                                    "status\r\n");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.lines, jsonLines({R"({"page": "Page1_Loading", "title": "Drop-Down Lists: Loading"})",
                                       R"({"status": ""})"}));
}

TEST_F(ScriptDriverTest, BrokenUtf8InTypeIsAnErrorLine) {
    // The byte C3 begins a two-byte sequence, but the line ends after it. The text is checked as a
    // whole before the first key is sent, so not even the valid "a" in front of it reaches the
    // field.
    const ScriptResult result = run("press #BUTTON94\n"
                                    "press #BUTTON38\n"
                                    "focus checkTestValue13\n"
                                    "type a\xC3\n"
                                    "show checkTestValue13\n");
    EXPECT_EQ(result.status, 2);
    ASSERT_EQ(result.lines.size(), 2u);
    EXPECT_EQ(result.lines[0].value("line", 0), 4);
    expectSubset(result.lines[1], json::parse(R"({"value": ""})")); // nothing typed from that line
}

// Regression: a long `type` or `paste` line was split into one string per character before
// the focus was asked for. The focus comes first: with nowhere to type, the line fails at once
// and says so, even where its text would have been refused too (a broken byte at its end).
TEST_F(ScriptDriverTest, TypeAndPasteWithNoFieldFocusedFailBeforeTheTextIsRead) {
    struct Row {
        const char* what;
        std::string script;
        const char* error;
    };
    const std::string longBroken = std::string(100'000, 'x') + "\xC3";
    const std::array rows{
        Row{"type, nothing focused", "type " + longBroken + "\n", "type: no field has focus"},
        Row{"paste, nothing focused", "paste " + longBroken + "\n", "paste: no field has focus"},
        Row{"type, a button focused", "tab\ntab\ntype " + longBroken + "\n",
            "type: no field has focus (the button #BUTTON5 has it)"},
        Row{"paste, a button focused", "tab\ntab\npaste " + longBroken + "\n",
            "paste: no field has focus (the button #BUTTON5 has it)"},
        Row{"type, a field focused", "focus loadDropDownField1\ntype " + longBroken + "\n",
            "type: the text is not valid UTF-8"},
        Row{"paste, a field focused", "focus loadDropDownField1\npaste " + longBroken + "\n",
            "paste: the text is not valid UTF-8"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const ScriptResult result = run(row.script + "show loadDropDownField1\n");
        ASSERT_EQ(result.lines.size(), 2u);
        EXPECT_EQ(result.lines[0].value("error", std::string()), row.error);
        expectSubset(result.lines[1], json::parse(R"({"value": ""})")); // nothing typed
    }
}

// Regression: the driver split a line into code points without checking the second byte of a
// sequence, so surrogates, overlong forms and numbers beyond U+10FFFF reached the field.
TEST_F(ScriptDriverTest, TypeRefusesSurrogatesOverlongFormsAndNumbersBeyondUnicode) {
    // ED A0 80 would be U+D800, a surrogate; E0 80 AF is a three-byte form of U+002F, which needs
    // one byte; F4 90 80 80 would be U+110000, one past the last code point. The fourth type line
    // is valid, with U+1F600 in four bytes and U+20AC in three, so the check must not refuse long
    // sequences as such.
    const ScriptResult result = run("press #BUTTON94\n"
                                    "press #BUTTON38\n"
                                    "focus checkTestValue13\n"
                                    "type a\xED\xA0\x80\n"
                                    "type b\xE0\x80\xAF\n"
                                    "type c\xF4\x90\x80\x80\n"
                                    "type \xF0\x9F\x98\x80\xE2\x82\xAC\n"
                                    "show checkTestValue13\n");
    EXPECT_EQ(result.status, 2);
    // The field holds only the text of the valid line, so none of the letters a, b and c were
    // typed. The JSON escapes write U+1F600 as a surrogate pair, which the parser joins into one
    // character.
    EXPECT_EQ(result.lines, jsonLines({
                                R"({"error": "type: the text is not valid UTF-8", "line": 4})",
                                R"({"error": "type: the text is not valid UTF-8", "line": 5})",
                                R"({"error": "type: the text is not valid UTF-8", "line": 6})",
                                R"({"name": "checkTestValue13", "kind": "Field", "x": 2460, "y": 60,
                                    "w": 2700, "h": 430, "visible": true, "value": "\ud83d\ude00\u20ac",
                                    "focus": true, "list": null})",
                            }));
}

// Regression: a NUL cut the error text at the NUL (a name that exists was reported missing,
// the closing quote lost), and `type a<NUL>b` typed "a" before failing.
TEST_F(ScriptDriverTest, ALineHoldingANulIsRefusedWholeAndShowsIt) {
    using namespace std::string_literals;
    // The s suffix keeps the length of the literal. As a plain character pointer the script would
    // end at its first NUL and the lines after it would never run.
    const ScriptResult result = run("press #BUTTON94\n"
                                    "press #BUTTON38\n"
                                    "focus checkTestValue13\n"
                                    "show loadDropDownList1\0\n"s
                                    "type a\0b\n"s
                                    "show checkTestValue13\n");
    EXPECT_EQ(result.status, 2);
    ASSERT_EQ(result.lines.size(), 3u);
    // The doubled backslash is JSON's own escape, so the error text holds the four visible
    // characters \x00 where the byte was, and the closing quote follows it.
    EXPECT_EQ(
        result.lines[0],
        json::parse(R"({"error": "the line holds a NUL byte: \"show loadDropDownList1\\x00\"", "line": 4})"));
    EXPECT_EQ(result.lines[1],
              json::parse(R"({"error": "the line holds a NUL byte: \"type a\\x00b\"", "line": 5})"));
    expectSubset(result.lines[2], json::parse(R"({"value": ""})")); // nothing typed from that line
}

// Regression: an error about an object or key name repeated the whole name, so a name of a
// million characters gave a line of a million characters.
TEST_F(ScriptDriverTest, ErrorsCutLongNamesAndShowControlCharacters) {
    // Far above the 200 characters that an error repeats, so an uncut name cannot pass the length
    // check below.
    const std::string longName(1'000'000, 'x');
    const ScriptResult result = run("show " + longName + "\n" + "key " + longName + "\n" + "press a\tb\n");
    EXPECT_EQ(result.status, 2);
    ASSERT_EQ(result.lines.size(), 3u);
    for (const json& line : result.lines) {
        // Cut as well, or a failure would print a million characters into the test log.
        SCOPED_TRACE(line.dump().substr(0, 300));
        EXPECT_LT(line.value("error", std::string()).size(), 600u);
    }
    // The first 200 characters are quoted, and the length of the whole name follows outside the
    // quotes, so a reader can tell a cut name from a complete one.
    const std::string cut = "\"" + std::string(200, 'x') + "\"… (1000000 bytes in all)";
    EXPECT_EQ(result.lines[0].value("error", std::string()), "object: no object is named " + cut);
    // Searched for, not compared whole, so that the error may say more around the name.
    EXPECT_NE(result.lines[1].value("error", std::string()).find("unknown key " + cut), std::string::npos);
    // The tab belongs to the name, as only the command word is split off. It appears as the four
    // characters \x09 in the error.
    EXPECT_EQ(result.lines[2].value("error", std::string()), "button: no object is named \"a\\x09b\"");
}

// Each page's examples as a user meets them, traced: the events that run, the boxes, refusals,
// status-line messages and posted actions, in the order they happen, with the answers between.
class ExampleScriptTest : public ScriptDriverTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ExampleScriptTest, PrintsItsExpectedLines) {
    const std::filesystem::path scripts = DDL_TEST_SCRIPTS;
    // A file that cannot be opened gives an empty text and no error, which is why the expected
    // lines are checked for being there at all.
    auto read = [](const std::filesystem::path& path) {
        std::ifstream in(path);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    };
    const std::string name = GetParam();
    // Traced, so each expected file must begin with the lines of the opening on a fresh directory.
    const ScriptResult result = trace(read(scripts / (name + ".script")));
    EXPECT_EQ(result.status, 0);
    const std::vector<json> expected = parseLines(read(scripts / (name + ".expected")));
    ASSERT_FALSE(expected.empty());
    // Runs to the end of the longer side. A line that one side lacks reads as null, so missing and
    // surplus lines are reported by number instead of being passed over.
    for (std::size_t i = 0; i < std::max(result.lines.size(), expected.size()); ++i) {
        const json actual = i < result.lines.size() ? result.lines[i] : json();
        const json wanted = i < expected.size() ? expected[i] : json();
        EXPECT_EQ(actual, wanted) << "output line " << i + 1;
    }
}

// Names each case after its script instead of its index, so a single page can be picked with a
// test filter. GoogleTest allows only letters, digits and underscores here, which limits how the
// script files may be named.
std::string scriptName(const ::testing::TestParamInfo<const char*>& row) {
    return row.param;
}

// A new name in this list needs both a .script and an .expected file in the scripts directory.
INSTANTIATE_TEST_SUITE_P(Pages, ExampleScriptTest, ::testing::Values("loading", "using", "valchecks"),
                         scriptName);

// The example script of README, with its output beside it.
TEST_F(ScriptDriverTest, TheTourScriptPrintsItsExpectedLines) {
    const std::filesystem::path scripts = DDL_TEST_SCRIPTS;
    auto read = [](const std::filesystem::path& path) {
        std::ifstream in(path);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    };
    // Run without the trace, unlike the page examples, so the expected file holds no event,
    // message or post lines.
    const ScriptResult result = run(read(scripts / "tour.script"));
    EXPECT_EQ(result.status, 2); // its last line presses a button of another page
    EXPECT_EQ(result.lines, parseLines(read(scripts / "tour.expected")));
}

// What the Data menu and the table window do, from a script: a change refused by the host is an
// error line and changes nothing; the examples read every accepted change at their next press;
// Restore sample data puts the ten records back; another size is its own table.
TEST_F(ScriptDriverTest, RecordEditsRestoreAndSampleSizesReachTheExamplesAtTheirNextPress) {
    const ScriptResult result = run("deleterecord 00002\n"
                                    "changerecord 00003|Field 2|0.285\n"
                                    "changerecord 00004|Field 1|Northwest\n"
                                    "changerecord 00004|Key|00001\n"
                                    "addrecord 00011|North|5\n"
                                    "addrecord 00012|North\n"
                                    "deleterecord 00099\n"
                                    "press #BUTTON5\n"
                                    "show loadDropDownList1\n"
                                    "restore\n"
                                    "press #BUTTON5\n"
                                    "show loadDropDownList1\n"
                                    "sample 1000\n"
                                    "press #BUTTON5\n"
                                    "sample 100\n"
                                    "sample 10\n"
                                    "table Load1\n");
    EXPECT_EQ(result.status, 2);
    // Five errors, two shown lists and one table; the accepted edits, the presses, restore and the
    // accepted sample commands print nothing.
    ASSERT_EQ(result.lines.size(), 8u);
    // In script order, each with a part of its text. Northwest has nine characters for a field of
    // five, and 100 is refused as a size while 1000 and 10 are accepted.
    const std::array<std::pair<int, const char*>, 5> errors{{{3, "at most 5 characters"},
                                                             {4, "\"00001\" is stored already"},
                                                             {6, "Load1 has 3 fields; 2 values"},
                                                             {7, "no record with the key \"00099\""},
                                                             {15, "\"100\" is not a sample size"}}};
    std::vector<json> shown;
    std::size_t error = 0;
    for (const json& line : result.lines) {
        if (!line.contains("error")) {
            shown.push_back(line);
            continue;
        }
        // Stops before an unexpected extra error could read past the end of the array.
        ASSERT_LT(error, errors.size()) << line.dump();
        EXPECT_EQ(line["line"], errors[error].first);
        EXPECT_NE(line["error"].get<std::string>().find(errors[error].second), std::string::npos)
            << line.dump();
        ++error;
    }
    ASSERT_EQ(shown.size(), 3u);
    // 0.285 is kept as an amount with two decimals and shows as 0.29. Key 00004 still shows West
    // and 4.00 after its two refused changes, and the added 5 shows as 5.00 at the end.
    EXPECT_EQ(shown[0]["items"],
              json::parse(R"(["1: West, 874.00", "2: West, 0.29", "3: West, 4.00", "4: West, 22.40",
                              "5: West, 8.00", "6: East, 100.10", "7: East, 12.22", "8: East, 450.00",
                              "9: Mid, 450.00", "10: North, 5.00"])"));
    EXPECT_EQ(shown[1]["count"], 10);
    // The second item is the record 00002 that the first line of the script deleted.
    EXPECT_EQ(shown[1]["items"][1], "2: West, 328.50");
    EXPECT_EQ(shown[2]["records"].size(), 10u) << "back on the ten records, restored";
    // The larger table has its own directory under the data directory, and it stays there after
    // the switch back to ten records.
    EXPECT_TRUE(std::filesystem::exists(m_dir.path() / "data" / "samples" / "1000" / "Load1.DB"));
}

// A record command refuses what an edit refuses and says which command lacks what; a change to
// nothing after the bar blanks the field. Regressions: `addrecord` stored control characters
// that `paste` leaves out, and a missing record was "the values is missing".
TEST_F(ScriptDriverTest, RecordCommandsRefuseWhatAnEditRefusesAndAnEmptyValueBlanksTheField) {
    const ScriptResult result = run("addrecord\n"
                                    "changerecord\n"
                                    "addrecord 00011|We\tst|1\n"
                                    "addrecord 00012|West|1\x7F\n"
                                    "changerecord 00002|Field 1|Ea\x0Bst\n"
                                    "changerecord 00002|Field 2|\n"
                                    "changerecord 00003|Field 1|\n"
                                    "table Load1\n");
    EXPECT_EQ(result.status, 2);
    const std::array<std::pair<int, const char*>, 5> errors{{
        {1, "addrecord: a record (its values between bars) is missing"},
        {2, "changerecord: a change (KEY|FIELD|VALUE) is missing"},
        {3, "\"Field 1\" holds text without control characters: \"We\\x09st\" has one"},
        {4, "\"Field 2\" holds money: \"1\\x7F\" is not a number"},
        {5, "\"Field 1\" holds text without control characters: \"Ea\\x0Bst\" has one"},
    }};
    ASSERT_EQ(result.lines.size(), errors.size() + 1) << result.lines.back().dump();
    for (std::size_t i = 0; i < errors.size(); ++i) {
        SCOPED_TRACE(result.lines[i].dump());
        EXPECT_EQ(result.lines[i].value("line", 0), errors[i].first);
        EXPECT_NE(result.lines[i].value("error", std::string()).find(errors[i].second), std::string::npos);
    }
    const json& records = result.lines.back()["records"];
    ASSERT_EQ(records.size(), 10u) << "nothing refused was stored";
    EXPECT_EQ(records[1], json::parse(R"(["00002", "West", ""])")) << "the amount blanked";
    EXPECT_EQ(records[2], json::parse(R"(["00003", "", "17.01"])"));
}

// U+2028, U+2029 and U+0085 end a line for many line-based readers: the output has them as JSON
// escapes, never raw, and reads back as the text that holds them.
TEST_F(ScriptDriverTest, OutputLinesEscapeTheCharactersThatOtherReadersTakeForLineEnds) {
    const std::string text = "a\u2028b\u2029c\u0085d";
    Session session(m_dir.path() / "data");
    std::ostringstream out;
    {
        ScriptDriver driver(session, out, {});
        std::istringstream script("focus loadDropDownField1\ntype " + text + "\nshow loadDropDownField1\n");
        EXPECT_EQ(driver.run(script), 0);
    }
    const std::string printed = out.str();
    for (const char* raw : {"\u2028", "\u2029", "\u0085"})
        EXPECT_EQ(printed.find(raw), std::string::npos) << printed;
    EXPECT_NE(printed.find("a\\u2028b\\u2029c\\u0085d"), std::string::npos) << printed;
    const std::vector<json> lines = parseLines(printed);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["value"], text);
}

} // namespace
} // namespace ddl::test
