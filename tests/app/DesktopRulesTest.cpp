// The form as a desktop user drives it, through the script driver on the whole form: focus on
// buttons, presses on release, the open list's keys and what Escape puts back, text chosen with
// the mouse, and the clipboard. Each row is a short script and what it prints; a printed object
// is compared on the keys the row names.

#include "tests/app/ScriptRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace ddl::test {
namespace {

using nlohmann::json;

// Each row is one test. gtest puts the name at the end of the test's own name, so it must be
// unique in the table and hold only letters, digits and underscores. The pointers refer to string
// literals, so copies of a row stay valid for the whole run.
struct Rule {
    const char* name;
    // Commands separated by newlines, run from top to bottom. Adjacent literals join with nothing
    // between them, so the newline that ends a command must be written out. A command may also run
    // on into the next literal, as "show " and "loadDropDownList2" do in
    // F4OpensAndClosesAltUpCloses.
    const char* script;
    // What the script prints, in order. A line with "name" (a shown object) must hold these
    // keys with these values; any other line must be exactly this.
    std::vector<const char*> prints;
};

// The table is built at the first call and lives until the program ends, so the returned reference
// stays valid. No row may lean on another: each script brings the form to the state it needs,
// which is why the rows on checkTestValue13 begin by pressing #BUTTON94 and #BUTTON38. Order
// matters only inside a row, where the printed lines are matched by position.
const std::vector<Rule>& rules() {
    static const std::vector<Rule> all{
        // ---- Focus and buttons ---------------------------------------------------------
        {"TabReachesAButtonAndSpacePressesItOnRelease",
         "press #BUTTON94\npress #BUTTON38\n"
         "focus checkTestValue13\ntype Carrot\ntab\nshow #BUTTON54\nkeydown Space\nshow #BUTTON54\n"
         "keyup Space\nshow #BUTTON54\nshow checkTestValue13\n",
         {R"({"name": "#BUTTON54", "focus": true, "down": false})",
          R"({"name": "#BUTTON54", "focus": true, "down": true})",
          R"({"dialog": {"title": "Yes", "text": "Carrot is in the list"}})",
          R"({"name": "#BUTTON54", "focus": true, "down": false})",
          R"({"name": "checkTestValue13", "focus": false, "value": "Carrot"})"}},
        {"EnterPressesAFocusedButtonAtOnce",
         "press #BUTTON94\npress #BUTTON38\nfocus checkTestValue13\ntype Kiwi\ntab\nkeydown Enter\n",
         {R"({"dialog": {"title": "No", "text": "Kiwi is not in the list"}})"}},
        {"ShiftTabFromTheFirstFieldWrapsToTheLastPageButton",
         "focus loadDropDownField1\nbacktab\nshow #BUTTON94\nbacktab\nshow LoadDropDownFromDataModel\n",
         {R"({"name": "#BUTTON94", "focus": true})",
          R"({"name": "LoadDropDownFromDataModel", "focus": true})"}},
        {"TabbingToAButtonIsADepartureThatCanDepartRefuses",
         "press #BUTTON94\npress #BUTTON38\nfocus checkDropDownField12\ntype Kiwi\ntab\n"
         "show checkDropDownField12\n",
         {R"({"dialog": {"title": "Cannot depart", "text": "Kiwi not on the list"}})",
          R"({"refused": "checkDropDownField12"})", R"({"name": "checkDropDownField12", "focus": true})"}},
        {"AClickOnAButtonPressesItAndLeavesFocusInTheField",
         "press #BUTTON94\npress #BUTTON38\nfocus checkTestValue13\ntype Apple\nclick #TEXT55\n"
         "show checkTestValue13\n",
         {R"({"dialog": {"title": "Yes", "text": "Apple is in the list"}})",
          R"({"name": "checkTestValue13", "focus": true})"}},
        {"AButtonPressesOnlyWhenTheMouseComesUpOverIt",
         "press #BUTTON94\npress #BUTTON38\nmousedown #TEXT55\nshow #BUTTON54\nmousemove Example13\n"
         "show #BUTTON54\nmouseup Page3_ValChecks\nshow #BUTTON54\nmousedown #BUTTON54\n"
         "mousemove Page3_ValChecks\nmousemove #TEXT55\nshow #BUTTON54\nmouseup #BUTTON54\n",
         {R"({"name": "#BUTTON54", "down": true, "focus": false})", R"({"name": "#BUTTON54", "down": false})",
          R"({"name": "#BUTTON54", "down": false})", R"({"name": "#BUTTON54", "down": true})",
          R"({"dialog": {"title": "No", "text": " is not in the list"}})"}},

        // ---- The open list -------------------------------------------------------------
        {"EscapeAfterLoadFromTableKeepsTheItemTheListOpenedOn",
         "press #BUTTON5\nkey Up\nkey Up\nkey Escape\nshow loadDropDownList1\n",
         {R"({"name": "loadDropDownList1", "selection": 10, "open": false})"}},
        {"BrowsingThenEscapeInExample12ChoosesNothing",
         "press #BUTTON94\npress #BUTTON38\ndropdown checkDropDownField12\npick 4\nkey AltDown\nkey Down\n"
         "key Escape\ntab\nshow checkDropDownField12\nshow checkDropDownList12\n",
         {R"({"name": "checkDropDownField12", "value": "Carrot", "focus": false})",
          R"({"name": "checkDropDownList12", "selection": 4, "open": false})"}},
        {"BrowsingThenLeavingInExample12IsRefused",
         "press #BUTTON94\npress #BUTTON38\ndropdown checkDropDownField12\npick 4\nkey AltDown\nkey Down\n"
         "tab\n",
         {R"({"dialog": {"title": "Cannot depart", "text": "Carrot not on the list"}})",
          R"({"refused": "checkDropDownField12"})"}},
        {"AClickOnTheBarePageCancelsLikeEscape",
         "press #BUTTON5\nkey Home\nclick Page1_Loading\nshow loadDropDownList1\n",
         {R"({"name": "loadDropDownList1", "selection": 10, "open": false})"}},
        {"AClickOnTheArrowOfTheOpenListClosesIt",
         "dropdown loadDropDownField2\nkey Down\nclick loadDropDownList2\nshow loadDropDownList2\n"
         "click loadDropDownList2\nshow loadDropDownList2\n",
         {R"({"name": "loadDropDownList2", "selection": 1, "open": false})",
          R"({"name": "loadDropDownList2", "open": true})"}},
        {"F4OpensAndClosesAltUpCloses",
         "focus loadDropDownField2\nkey F4\nshow loadDropDownList2\nkey Down\nkey F4\nshow "
         "loadDropDownList2\n"
         "key AltDown\nkey End\nkey AltUp\nshow loadDropDownList2\n",
         {R"({"name": "loadDropDownList2", "open": true, "selection": 1})",
          R"({"name": "loadDropDownList2", "open": false, "selection": 1})",
          R"({"name": "loadDropDownList2", "open": false, "selection": 1})"}},
        {"PagingKeysMoveByTheRowsShownAndStopAtTheEnds",
         "press #BUTTON94\npress #BUTTON38\ndropdown checkDropDownField13\nkey PageDown\n"
         "show checkDropDownList13\nkey PageDown\nshow checkDropDownList13\nkey PageUp\n"
         "show checkDropDownList13\nkey CtrlEnd\nshow checkDropDownList13\nkey Home\n"
         "show checkDropDownList13\nkey End\nshow checkDropDownList13\nkey CtrlHome\n"
         "show checkDropDownList13\nkey Enter\nshow checkDropDownField13\n",
         {R"({"name": "checkDropDownList13", "selection": 9})",
          R"({"name": "checkDropDownList13", "selection": 10})",
          R"({"name": "checkDropDownList13", "selection": 2})",
          R"({"name": "checkDropDownList13", "selection": 10})",
          R"({"name": "checkDropDownList13", "selection": 1})",
          R"({"name": "checkDropDownList13", "selection": 10})",
          R"({"name": "checkDropDownList13", "selection": 1})",
          R"({"name": "checkDropDownField13", "value": "Apple"})"}},
        {"ALoadingButtonTakesFocusToItsField",
         "focus loadDropDownField2\npress #BUTTON5\nshow loadDropDownField1\n",
         {R"({"name": "loadDropDownField1", "focus": true})"}},
        {"ARefusedDepartureStillOpensTheListAndKeysGoToIt",
         "press #BUTTON94\npress #BUTTON38\nfocus checkDropDownField12\ntype Kiwi\npress #BUTTON62\n"
         "show checkDropDownList14\nkey Down\nshow checkDropDownList14\nshow checkDropDownField12\n",
         {R"({"dialog": {"title": "Cannot depart", "text": "Kiwi not on the list"}})",
          R"({"refused": "checkDropDownField12"})",
          R"({"name": "checkDropDownList14", "open": true, "selection": 1})",
          R"({"name": "checkDropDownList14", "selection": 2})",
          R"({"name": "checkDropDownField12", "focus": true})"}},

        // ---- Text and the clipboard ----------------------------------------------------
        {"ClicksDragsAndDoubleClicksChooseTextThatCopyAndCutTake",
         "press #BUTTON94\npress #BUTTON38\nclick checkTestValue13 0\ntype Mirugai maki\n"
         "click checkTestValue13 3\ntype X\ndoubleclick checkTestValue13 10\ncopy\n"
         "shiftclick checkTestValue13 0\ncopy\ndrag checkTestValue13 0 3\ncut\nshow checkTestValue13\n"
         "paste\nshow checkTestValue13\n",
         {R"({"clipboard": "maki"})", R"({"clipboard": "MirXugai "})", R"({"clipboard": "Mir"})",
          R"({"name": "checkTestValue13", "value": "Xugai maki"})",
          R"({"name": "checkTestValue13", "value": "MirXugai maki"})"}},
        {"AClickThatBringsFocusLeavesTheCaretWhereArrivingPutIt",
         "press #BUTTON94\npress #BUTTON38\nfocus checkTestValue13\ntype ab\nfocus checkAddValue14\n"
         "click checkTestValue13 0\ntype c\nshow checkTestValue13\n",
         {R"({"name": "checkTestValue13", "value": "abc"})"}},
        {"APasteIntoExample8IsRefusedAsTypingIs",
         "press #BUTTON94\nfocus useDropDownField8\npaste Apple\nshow useDropDownField8\n",
         {R"({"name": "useDropDownField8", "value": ""})"}},
        {"APasteIntoExample10CompletesAsTypingDoes",
         "press #BUTTON94\nfocus useDropDownField10\npaste mirugai m\nshow useDropDownField10\nstatus\n",
         {R"({"name": "useDropDownField10", "value": "Mirugai maki"})", R"({"status": "8:Mirugai maki"})"}},
        {"CopyWithNothingSelectedTakesNothing",
         "press #BUTTON94\npress #BUTTON38\nfocus checkTestValue13\ntype Kiwi\ncopy\n",
         {R"({"clipboard": ""})"}},
    };
    return all;
}

// The test's parameter is a whole Rule, so a new case needs only a new row in rules() and no new
// test body.
class DesktopRule : public ::testing::TestWithParam<Rule> {
protected:
    // gtest makes a new fixture object for each row, so each script gets its own directory and no
    // table or file carries over from one row to the next.
    TempDir m_dir;
};

// Runs the row's script to its end first and compares afterwards, so a failure can show what was
// really printed. The checks go from coarse to fine: no error lines, then the number of lines,
// then each line against its pattern.
TEST_P(DesktopRule, PrintsWhatTheUserSees) {
    const Rule& rule = GetParam();
    const ScriptResult result = runScript(m_dir.path() / "data", rule.script);
    // Checked before the count, because a mistyped command would otherwise show up only as a wrong
    // number of lines. The expectation does not stop the test, so every error line is reported
    // with its text.
    for (const json& line : result.lines)
        EXPECT_FALSE(line.contains("error")) << line.dump();
    // This has to be an ASSERT: the loop below uses one index for both lists, and a shorter result
    // would be read past its end. It also means that a command printing an extra line fails the
    // row, even when the expected lines are all there.
    ASSERT_EQ(result.lines.size(), rule.prints.size());
    for (std::size_t i = 0; i < rule.prints.size(); ++i) {
        // The expected text is parsed rather than compared as a string, so spacing and the order
        // of keys in the table do not matter. A malformed pattern throws here, and gtest reports
        // that as a failure of the row.
        const json expected = json::parse(rule.prints[i]);
        const json& actual = result.lines[i];
        // The "name" key decides how strict the match is. A dialog, refused, clipboard or status
        // line has none and must be equal as a whole, so a further key in the printed object would
        // fail it.
        if (!expected.contains("name")) {
            EXPECT_EQ(actual, expected) << "line " << i + 1;
            continue;
        }
        // Only the keys the row names are looked at. With the pattern {"name": "#BUTTON54",
        // "down": false} the loop runs twice and a printed "focus" is ignored, whatever its value.
        // A key that the printed object lacks comes back as null, so it fails as a mismatch with a
        // message instead of throwing.
        for (const auto& [key, value] : expected.items())
            EXPECT_EQ(actual.value(key, json()), value)
                << "line " << i + 1 << ", key " << key << " of " << actual.dump();
    }
}

// Makes one test per row, with names such as
// Scripts/DesktopRule.PrintsWhatTheUserSees/F4OpensAndClosesAltUpCloses, so that a single script
// can be run with a gtest filter.
INSTANTIATE_TEST_SUITE_P(Scripts, DesktopRule, ::testing::ValuesIn(rules()),
                         [](const ::testing::TestParamInfo<Rule>& row) {
                             // Without this function gtest would number the rows, and a row added
                             // in the middle would rename all those after it.
                             return std::string(row.param.name);
                         });

// Commands that cannot run say what was wrong, and the form goes on.
TEST(DesktopRuleErrors, BadPositionsAndNamesAreErrorLines) {
    // A plain TEST has no fixture, so the directory is a local. It must be declared before the run
    // and outlive it.
    TempDir dir;
    // The first four commands print nothing, the next seven each fail in their own way, and the
    // last one shows the field. The paste ends in the byte C3, which opens a two-byte UTF-8
    // sequence; the newline after it cannot continue one, so the text is invalid. In the source
    // the backslash of \n also ends the hex escape, which would swallow a following hex digit.
    const ScriptResult result = runScript(
        dir.path() / "data", "press #BUTTON94\npress #BUTTON38\nfocus checkTestValue13\ntype ab\n"
                             "click checkTestValue13 3\nclick checkTestValue13 x\ndrag checkTestValue13 1\n"
                             "mousedown #BUTTON5\nkeydown Sideways\npaste a\xC3\nclick checkTestValue13 2 1\n"
                             "show checkTestValue13\n");
    // One failed command is enough for status 2, even though the run goes on and its last command
    // succeeds.
    EXPECT_EQ(result.status, 2);
    // In the order of the failing commands, since entry i is looked for in line i. The first
    // follows from the script: "ab" was typed, so the field holds 2 characters and position 3 lies
    // beyond them.
    const std::vector<std::string> mentions{"checkTestValue13 holds 2 characters; 3 is out of range",
                                            "\"x\" is not a character position",
                                            "drag: an object name and two character positions",
                                            "#BUTTON5 is not on the shown page",
                                            "keydown: unknown key \"Sideways\"",
                                            "paste: the text is not valid UTF-8",
                                            "at most one character position"};
    // Seven errors and the one line of the closing show make eight. An ASSERT again, because the
    // loop indexes the lines by the entries of mentions.
    ASSERT_EQ(result.lines.size(), mentions.size() + 1);
    // Each entry need only occur somewhere in the message, so the words around it may change. A
    // line without an "error" key yields an empty string, which fails the search rather than
    // throwing.
    for (std::size_t i = 0; i < mentions.size(); ++i)
        EXPECT_NE(result.lines[i].value("error", std::string()).find(mentions[i]), std::string::npos)
            << result.lines[i].dump();
    // The field still holds just what was typed, so neither the refused paste nor the failed
    // clicks and drag left a partial change behind.
    EXPECT_EQ(result.lines.back().value("value", std::string()), "ab");
}

} // namespace
} // namespace ddl::test
