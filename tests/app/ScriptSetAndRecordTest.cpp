// The script driver's `set` (the inspector's edit, headless) and `record` (the actions of a
// script written out as a script of their own), each run in this process on a fresh data
// directory.

#include "tests/app/ScriptRun.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace ddl::test {
namespace {

using nlohmann::json;

// Each test writes a script as text, hands it to `run`, and checks the exit status, the JSON lines
// that came back and, for `record`, the file left on disk. Every run opens a new session, so edits
// to the form do not carry over to the next run. Runs within one test do share the directory
// "data" under `m_dir`, while recordings go beside it. The tests count output lines exactly: an
// accepted `set` or `record` prints nothing, a question prints one line, and a refused line prints
// one error.
class ScriptSetAndRecordTest : public ::testing::Test {
protected:
    // Tracing is off unless a test asks for it, because trace lines would mix with the answers and
    // upset the line counts and indexes.
    ScriptResult run(const std::string& script, ScriptDriver::Trace trace = ScriptDriver::Trace::Off) {
        ScriptDriver::Options options;
        options.trace = trace;
        return runScript(m_dir.path() / "data", script, std::move(options));
    }
    // A file that cannot be opened reads as empty text, so comparing it with non-empty text also
    // catches a recording that was never made.
    std::string fileText(const std::filesystem::path& file) const {
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // GoogleTest builds a new fixture for each test, so this directory is shared by the runs of
    // one test but not between tests.
    TempDir m_dir;
};

// Only the keys in `expected` are compared, so `show` may hold more. A key missing from `actual`
// reads as null and fails against any value that is not null. `actual` must be a JSON object,
// since `value` throws on anything else.
void expectSubset(const json& actual, const json& expected) {
    for (const auto& [key, value] : expected.items())
        EXPECT_EQ(actual.value(key, json()), value) << "key " << key << " of " << actual.dump();
}

TEST_F(ScriptSetAndRecordTest, SetEditsEachPropertyThroughTheHost) {
    struct Row {
        std::string_view lines; // the edits, then `show` of the object
        std::string_view shown; // what `show` must hold
    };
    // Positions count from 1 and refer to the list as the previous edit left it. With item 5
    // (Cookie) current, removing item 2 moves Cookie to 4 and leaves nine items, so `remove.9`
    // then takes Unagi, the last. An insertion may name one place past the end: after `insert.1`
    // there are eleven items, and `insert.12` appends.
    constexpr std::array rows{
        // The value keeps its blanks: the rest of the line after one blank.
        Row{"set useDropDownField9.value  Carrot \nshow useDropDownField9", R"({"value": " Carrot "})"},
        Row{"set useDropDownField9.value\nshow useDropDownField9", R"({"value": ""})"},
        Row{"set useDropDownField9.visible false\nshow useDropDownField9", R"({"visible": false})"},
        Row{"set useDropDownList9.list.selection 7\nshow useDropDownList9", R"({"selection": 7})"},
        // An item's text, edited in place; the selection stays where it was.
        Row{"set useDropDownList9.list.item.2 Bagel\nshow useDropDownList9",
            R"({"selection": 1, "items": ["Apple", "Bagel", "Cantalope", "Carrot", "Cookie", "Maguro",
                "Mirugai", "Mirugai maki", "Tzatziki", "Unagi"]})"},
        // Inserted before item 1, and after the last: the current item stays the same item.
        Row{"set useDropDownList9.list.selection 3\nset useDropDownList9.list.insert.1 Aioli\n"
            "set useDropDownList9.list.insert.12 Zucchini\nshow useDropDownList9",
            R"({"selection": 4, "count": 12, "items": ["Aioli", "Apple", "Bagle", "Cantalope", "Carrot",
                "Cookie", "Maguro", "Mirugai", "Mirugai maki", "Tzatziki", "Unagi", "Zucchini"]})"},
        // Inserted before the current item itself: that item moves down and stays current.
        Row{"set useDropDownList9.list.selection 3\nset useDropDownList9.list.insert.3 Cake\nshow useDropDownList9",
            R"({"selection": 4, "count": 11, "items": ["Apple", "Bagle", "Cake", "Cantalope", "Carrot",
                "Cookie", "Maguro", "Mirugai", "Mirugai maki", "Tzatziki", "Unagi"]})"},
        // The current item removed: the one after it, now in its place, becomes current.
        Row{"set useDropDownList9.list.selection 5\nset useDropDownList9.list.remove.5\nshow useDropDownList9",
            R"({"selection": 5, "count": 9, "items": ["Apple", "Bagle", "Cantalope", "Carrot", "Maguro",
                "Mirugai", "Mirugai maki", "Tzatziki", "Unagi"]})"},
        // Removed: those after it move up, and so does the current item.
        Row{"set useDropDownList9.list.selection 5\nset useDropDownList9.list.remove.2\n"
            "set useDropDownList9.list.remove.9\nshow useDropDownList9",
            R"({"selection": 4, "count": 8, "items": ["Apple", "Cantalope", "Carrot", "Cookie", "Maguro",
                "Mirugai", "Mirugai maki", "Tzatziki"]})"},
        Row{"set useDropDownList9.list.count 2\nshow useDropDownList9",
            R"({"count": 2, "items": ["Apple", "Bagle"]})"},
        Row{"set #BUTTON5.caption Load it\nshow #BUTTON5", R"({"text": "Load it"})"},
        // Case is ignored in object names, as everywhere in a script.
        Row{"set usedropdownfield9.value x\nshow useDropDownField9", R"({"value": "x"})"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.lines);
        const ScriptResult result = run(std::string(row.lines) + "\n");
        // A refused edit reports itself in the first output line, so that line is shown on
        // failure. The check for empty is needed because `front` on an empty vector is undefined.
        ASSERT_EQ(result.status, 0) << (result.lines.empty() ? "" : result.lines.front().dump());
        // One line means the edits were silent and only `show` answered; it also makes the index
        // below valid.
        ASSERT_EQ(result.lines.size(), 1u);
        expectSubset(result.lines[0], json::parse(row.shown));
    }
}

// Carrot is item 4, so with 4 current the field and the list agree and "c" moves on to Cookie,
// item 5. With 7 current they disagree, and the search from the top meets Cantalope, item 3,
// first.
TEST_F(ScriptSetAndRecordTest, AStateSetUpByHandDecidesWhatTheNextKeyDoes) {
    // Example 9 picks the next item with the typed letter after the current one only while
    // the field shows that item; "Carrot" shown with item 7 current starts from the top.
    struct Row {
        int selection;
        std::string_view picked;
    };
    for (const Row row : {Row{4, "Cookie"}, Row{7, "Cantalope"}}) {
        // Both edits come before `focus` and `type`, so the typed letter meets the state they set
        // up. Only `show` prints, hence the single line expected.
        const ScriptResult result = run("press #BUTTON94\n"
                                        "set useDropDownField9.value Carrot\n"
                                        "set useDropDownList9.list.selection " +
                                        std::to_string(row.selection) +
                                        "\n"
                                        "focus useDropDownField9\n"
                                        "type c\n"
                                        "show useDropDownField9\n");
        ASSERT_EQ(result.status, 0);
        ASSERT_EQ(result.lines.size(), 1u);
        EXPECT_EQ(result.lines[0]["value"], row.picked) << "item " << row.selection << " current";
    }
}

TEST_F(ScriptSetAndRecordTest, SetRefusesWhatTheObjectOrItsSetterDoesNotTakeAndChangesNothing) {
    struct Row {
        std::string_view line;
        std::string_view mentions;
    };
    // Row order matters, as each row's index gives its line number in the script. The range for
    // `insert` is one longer than the list, which is why its message speaks of 11 items where
    // `item` speaks of 10.
    constexpr std::array rows{
        Row{"set useDropDownField9", "is not OBJECT.PROPERTY"},
        Row{"set .value x", "is not OBJECT.PROPERTY"},
        Row{"set noSuchField.value x", "noSuchField"},
        Row{"set useDropDownField9.caption x", "useDropDownField9.caption: a Field has no such property"},
        Row{"set useDropDownList9.value x", "a List has no such property"},
        Row{"set useDropDownList9.list.colour red", "a list has no such property"},
        Row{"set useDropDownField9.visible maybe", "\"maybe\" is neither true nor false"},
        Row{"set useDropDownList9.list.selection seven", "\"seven\" is not a number"},
        // The host's own refusal, in its own words.
        Row{"set useDropDownList9.list.selection 12", "useDropDownList9 has 10 items; 12 is out of range"},
        Row{"set useDropDownList9.list.count -1", "below 0"},
        Row{"set useDropDownList9.list.item.11 x", "the list has 10 items; 11 is out of range"},
        Row{"set useDropDownList9.list.insert.0 x", "the list has 11 items; 0 is out of range"},
        Row{"set useDropDownList9.list.remove.1 x", "takes no value"},
        Row{"set useDropDownField9.value a\tb", "control character"},
        Row{"set useDropDownField9.value \xff", "not valid UTF-8"},
    };
    std::string script;
    for (const Row& row : rows)
        script += std::string(row.line) + "\n";
    // All the bad lines go into one script, so this also shows that a refusal does not end the
    // run. The output must parse as JSON even for the row with the byte \xff, since the parser
    // throws on invalid UTF-8.
    const ScriptResult result = run(script + "show useDropDownField9\nshow useDropDownList9\n");
    EXPECT_EQ(result.status, 2);
    // One error per row, then the two `show` answers: with 15 rows, the answers are at indexes 15
    // and 16.
    ASSERT_EQ(result.lines.size(), rows.size() + 2);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].line);
        // Script lines count from 1, so the default of 0 for a missing "line" can never match.
        EXPECT_EQ(result.lines[i].value("line", 0), static_cast<int>(i) + 1);
        EXPECT_NE(result.lines[i].value("error", std::string()).find(rows[i].mentions), std::string::npos)
            << result.lines[i].dump();
    }
    // These are the opening values, so none of the refused edits took effect, not even in part.
    expectSubset(result.lines[rows.size()], json::parse(R"({"value": "", "visible": true})"));
    expectSubset(result.lines[rows.size() + 1], json::parse(R"({"count": 10, "selection": 1})"));
}

TEST_F(ScriptSetAndRecordTest, EachEditIsAnActionOfItsOwnInTheAccount) {
    const ScriptResult result =
        run("set useDropDownList9.list.selection 7\nset useDropDownList9.list.remove.2\n",
            ScriptDriver::Trace::Operations);
    ASSERT_EQ(result.status, 0);
    std::vector<json> actions;
    // The trace holds other lines too. `contains` must come first, because `[]` on a const object
    // needs the key to exist.
    for (const json& line : result.lines)
        if (line.contains("action") && line["action"]["action"] == "inspector")
            actions.push_back(line["action"]);
    // Whole vectors are compared, so an extra, missing or reordered action fails. The order of
    // keys within an object does not matter.
    EXPECT_EQ(actions, jsonLines({
                           R"({"action": "inspector", "object": "useDropDownList9",
                               "text": "list.selection = 7", "depth": 0})",
                           R"({"action": "inspector", "object": "useDropDownList9",
                               "text": "list.remove.2", "depth": 0})",
                       }));
}

TEST_F(ScriptSetAndRecordTest, ARecordingRunsAloneToTheSameState) {
    const std::filesystem::path file = m_dir.path() / "case.script";
    // Questions are left out of the recording, and so are lines that could not run.
    const std::string actions = "press #BUTTON5\n"
                                "pick 3\n"
                                "press #BUTTON94\n"
                                "set useDropDownField9.value Carrot \n"
                                "focus useDropDownField9\n"
                                "type c\n"
                                "key Backspace\n"
                                "type  x y\n";
    // Recorded from the form's opening, the file starts where a run of it starts.
    const ScriptResult recorded = run("record " + file.string() +
                                      "\n"
                                      "press #BUTTON94\n"
                                      "press #BUTTON99\n" +
                                      actions +
                                      "show useDropDownField9\n"
                                      "pick 99\n"
                                      "show loadDropDownList1\n");
    // The run goes on after the failed line, so `recorded.lines` holds the field, the error for
    // `pick 99`, and the list, in that order.
    EXPECT_EQ(recorded.status, 2) << "pick 99 has no open list";
    // The text must match exactly, including the blank after "Carrot" and the two blanks after
    // `type`, since blanks are part of the value.
    EXPECT_EQ(fileText(file), "// Recorded by DropDownList; run it with dropdownlist --script FILE\n"
                              "press #BUTTON94\n"
                              "press #BUTTON99\n" +
                                  actions);

    // The replay gets a directory of its own, so nothing the recorded run left in its data can
    // help it reach the same state.
    TempDir other;
    std::ifstream in(file);
    std::stringstream script;
    // The recording holds no questions, so they are added here to make the replayed state visible.
    script << in.rdbuf() << "show useDropDownField9\nshow loadDropDownList1\n";
    const ScriptResult replayed = runScript(other.path() / "data", script.str());
    ASSERT_EQ(replayed.status, 0);
    ASSERT_EQ(replayed.lines.size(), 2u);
    ASSERT_EQ(recorded.lines.size(), 3u);
    EXPECT_EQ(replayed.lines[0], recorded.lines[0]);
    // Index 1 pairs with 2 because the error for `pick 99` sits between the two answers in the
    // recorded run only.
    EXPECT_EQ(replayed.lines[1], recorded.lines[2]);
}

TEST_F(ScriptSetAndRecordTest, ARecordingKeepsTheActionsAndNoneOfTheQuestions) {
    const std::filesystem::path file = m_dir.path() / "asked.script";
    const ScriptResult result = run("record " + file.string() +
                                    "\n"
                                    "show loadDropDownList1\n"
                                    "page\n"
                                    "status\n"
                                    "table Load1\n"
                                    "press #BUTTON5\n");
    ASSERT_EQ(result.status, 0);
    // `show`, `page`, `status` and `table` give one line each; `record` and `press` give none.
    EXPECT_EQ(result.lines.size(), 4u) << "each question answered";
    EXPECT_EQ(fileText(file), "// Recorded by DropDownList; run it with dropdownlist --script FILE\n"
                              "press #BUTTON5\n");
}

TEST_F(ScriptSetAndRecordTest, RecordNeverWritesOverAFileAndRecordsIntoOneFileAtATime) {
    const std::filesystem::path kept = m_dir.path() / "kept.script";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // script runs.
    std::ofstream(kept) << "press #BUTTON5\n";
    const std::filesystem::path file = m_dir.path() / "new.script";
    const ScriptResult result = run("record " + kept.string() + "\nrecord " + file.string() +
                                    "\nrecord " + (m_dir.path() / "third.script").string() +
                                    "\nrecord " + (m_dir.path() / "no" / "dir.script").string() + "\n");
    EXPECT_EQ(result.status, 2);
    ASSERT_EQ(result.lines.size(), 3u);
    EXPECT_NE(result.lines[0]["error"].get<std::string>().find("File exists"), std::string::npos);
    EXPECT_NE(result.lines[1]["error"].get<std::string>().find("written to"), std::string::npos);
    EXPECT_EQ(result.lines[1]["line"], 3);
    EXPECT_EQ(fileText(kept), "press #BUTTON5\n");
    // The file is there although no action followed `record`, whereas the refused third name
    // leaves no file behind.
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_FALSE(std::filesystem::exists(m_dir.path() / "third.script"));
}

} // namespace
} // namespace ddl::test
