// The script driver's --trace=ops: the host's account of one action of each kind, read back
// line by line, with each operation's source line found in the example's own file, so that the
// test follows the file when a comment is added above a line.

#include "tests/app/ScriptRun.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace ddl::test {
namespace {

using nlohmann::json;

// The lines of one source file of the tree.
class SourceFile {
public:
    // The path is kept relative to the source root, because outlineOf compares it with the "file"
    // of each operation.
    explicit SourceFile(std::string path) : m_path(std::move(path)) {
        std::ifstream in(std::string(DDL_TEST_SOURCE_ROOT) + "/" + m_path);
        for (std::string line; std::getline(in, line);)
            m_lines.push_back(line);
        // A constructor cannot use ASSERT, so an unreadable file is reported here and the test
        // goes on; each later search in it then fails as well.
        EXPECT_FALSE(m_lines.empty()) << "cannot read " << m_path;
    }
    const std::string& path() const { return m_path; }

    // "@N": the first line holding `text` at or after the line holding `anchor` (a method's
    // first line, so that a text two methods share is found in the one meant).
    std::string at(std::string_view anchor, std::string_view text) const {
        // One index serves both loops. The second starts on the anchor's own line, so a text on
        // that line counts. When the anchor is missing, the index is already at the end, the
        // second loop does nothing and the failure below is reported.
        std::size_t i = 0;
        while (i < m_lines.size() && m_lines[i].find(anchor) == std::string::npos)
            ++i;
        // Lines are counted from one: a match at index 6 gives "@7".
        for (; i < m_lines.size(); ++i)
            if (m_lines[i].find(text) != std::string::npos)
                return "@" + std::to_string(i + 1);
        ADD_FAILURE() << m_path << " has no line " << text << " after " << anchor;
        // No printed line number can equal this, so the comparison of outlines also shows which
        // operation was not found.
        return "@?";
    }

private:
    std::string m_path;
    std::vector<std::string> m_lines;
};

// One printed line as a line of an outline: the account's lines indented by their depth, the
// trace's own lines as they were ("message …", "dialog …") flush left. Texts are shown as JSON
// strings, so that an empty one and a query's line feeds show.
std::string outlineOf(const json& line, const SourceFile& file) {
    // A printed line is an object whose first key tells its kind and whose value is the body, so
    // it must hold at least one key.
    const std::string kind = line.begin().key();
    const json& body = line.begin().value();
    // Two spaces for each level: depth 2 gives four spaces. A body without a depth, such as a
    // message's plain string, gets none.
    const std::string indent =
        body.is_object() && body.contains("depth") ? std::string(2 * body["depth"].get<int>(), ' ') : "";
    // For keys that may be absent: nothing is added then, while a present value brings its own
    // leading space. A count of 0 is still shown, as " 0".
    const auto text = [&](const char* key) {
        return body.contains(key) ? " " + body[key].dump() : std::string();
    };
    // For keys that must be there: indexing a const json with a missing key is undefined, so use
    // the helper above for an optional one.
    const auto name = [&](const char* key) { return body[key].get<std::string>(); };
    if (kind == "action")
        return "action " + name("action") + " " + name("object") + text("text") + text("number");
    // The suffix marks an event that was raised on an object without a method for it, so no
    // "event" line is expected to follow.
    if (kind == "raised")
        return indent + "raised " + name("object") + "." + name("event") + text("text") +
               (body["method"].get<bool>() ? "" : " (no method)");
    if (kind == "op") {
        // The file is checked here because the outline shows only the line number. It follows that
        // all operations of a case must come from the one file its row names.
        EXPECT_EQ(body["file"], file.path()) << line.dump();
        return indent + "op " + name("object") + "." + name("op") + text("text") + text("number") + " @" +
               std::to_string(body["line"].get<int>());
    }
    if (kind == "default")
        return indent + "default " + name("when");
    // Only the counts are shown. The totals also carry an "ms" value, which an exact comparison
    // could not pin.
    if (kind == "totals")
        return indent + "totals rows " + body["rows"].dump() + " items " + body["items"].dump();
    if (kind == "event")
        return "event " + name("object") + "." + name("event");
    // Title and text are shown without JSON quotes here, unlike the texts of operations and
    // messages.
    if (kind == "dialog")
        return "dialog " + name("title") + ": " + name("text");
    if (kind == "post")
        return "post " + name("object") + " " + name("action");
    return kind + " " + body.dump(); // message, refused, create, delete
}

// One row of the parameterised test below: the script to run, and the outline its last action must
// give.
struct Case {
    // Shown when a case fails and, stripped to letters and digits by caseName, part of the test's
    // name; it must stay unique after the stripping.
    const char* name;
    // Relative to the source root and spelled as the trace prints it.
    const char* file;
    // The script's last action is the one whose account is read.
    const char* script;
    // A function and not a finished list, since the line numbers are known only once the source
    // file has been read, which happens when the test runs.
    std::function<std::vector<std::string>(const SourceFile&)> expected;
};

// In the expected outlines two leading spaces are one level of depth, and lines flush left are the
// action itself or the trace's own. "$field" stands for a name known only after the run.
const Case cases[] = {
    {"a press with a query", "examples/loading/LoadingExamples.cpp", "press #BUTTON25\n",
     [](const SourceFile& f) {
         // The opening parenthesis keeps a longer method name with the same beginning from
         // matching. In the raw strings below, \n is a backslash and an n, as dump() writes a line
         // feed.
         const char* method = "void loadUsingQueryAnswer(";
         return std::vector<std::string>{
             "action press #BUTTON25",
             "  raised #BUTTON25.pushButton",
             "event #BUTTON25.pushButton",
             "    op loadDropDownField4.action \"EditDropDownList\" " + f.at(method, ".action("),
             // Opening the list brings focus to its field first.
             "      raised loadDropDownField4.arrive (no method)",
             "        default after",
             "    op loadDropDownList4.count 0 " + f.at(method, ".setCount(0)"),
             R"(    op DropDownList.executeQBEString "QUERY\n\nLoad1.DB | Field 1 |\n | CHECK |\n\nENDQUERY\n" )" +
                 f.at(method, "form.executeQBEString("),
             R"(    op loadDropDownList4.dataSource "[:PRIV:Answer.Field 1]" )" +
                 f.at(method, ".setDataSource("),
             "    default after",
             // The answer's three records, read by the data source.
             "  totals rows 3 items 3",
         };
     }},
    {"a key with doDefault", "examples/using/UsingExamples.cpp",
     "press #BUTTON94\nfocus useDropDownField10\ntype T\n",
     [](const SourceFile& f) {
         // The default runs inside doDefault, one level below that operation, so no "default
         // after" closes the method. The selection goes up to 10 and back to 9. The posted
         // action's line comes after both, though postAction was called between them: it is
         // carried out once the method has ended.
         const char* method = "void autoUnique(";
         return std::vector<std::string>{
             "action type useDropDownField10 \"T\"",
             "  raised useDropDownField10.keyChar \"T\"",
             "event useDropDownField10.keyChar",
             "    op useDropDownField10.doDefault " + f.at(method, "eventInfo.doDefault();"),
             "      default doDefault",
             "    op DropDownList.message \"9:Tzatziki\" " + f.at(method, "form.message("),
             "message \"9:Tzatziki\"",
             "    op useDropDownList10.selection 10 " +
                 f.at(method, "list.setSelection(list.selection() + 1);"),
             "    op useDropDownField10.value \"Tzatziki\" " + f.at(method, "self.setValue(thisValue);"),
             "    op useDropDownField10.postAction \"DataRefresh\" " +
                 f.at("self.setValue(thisValue);", "self.postAction("),
             "    op useDropDownList10.selection 9 " +
                 f.at(method, "list.setSelection(list.selection() - 1);"),
             "post useDropDownField10 DataRefresh",
             "  totals rows 0 items 0",
         };
     }},
    {"an arrival with doDefault", "examples/using/UsingExamples.cpp",
     "press #BUTTON94\nfocus useDropDownField7\n",
     [](const SourceFile& f) {
         // The focus action has already brought focus to the field, so opening its list raises no
         // second arrive, unlike the press with a query above.
         const char* method = "void dropDownOnArrival(";
         return std::vector<std::string>{
             "action focus useDropDownField7",
             "  raised useDropDownField7.arrive",
             "event useDropDownField7.arrive",
             "    op useDropDownField7.doDefault " + f.at(method, "eventInfo.doDefault();"),
             "      default doDefault",
             "    op useDropDownField7.action \"EditDropDownList\" " + f.at(method, ".action("),
             "  totals rows 0 items 0",
         };
     }},
    {"a key with disableDefault", "examples/using/UsingExamples.cpp",
     "press #BUTTON94\nfocus useDropDownField8\ntype x\n",
     [](const SourceFile& f) {
         // The "default disabled" line stands at the method's own level, where "default after"
         // would be, since it tells how the event ended and not what the operation did.
         return std::vector<std::string>{
             "action type useDropDownField8 \"x\"",
             "  raised useDropDownField8.keyChar \"x\"",
             "event useDropDownField8.keyChar",
             "    op useDropDownField8.disableDefault " +
                 f.at("void disableTypeIn(", "eventInfo.disableDefault();"),
             "    default disabled",
             "  totals rows 0 items 0",
         };
     }},
    {"a refused departure", "examples/valchecks/ValCheckExamples.cpp",
     "press #BUTTON94\npress #BUTTON38\nfocus checkDropDownField12\ntype Kiwi\ntab\n",
     [](const SourceFile& f) {
         // Typing Kiwi is an earlier action and so is not in the outline; it shows only in the
         // dialog's text. The error code does not end the method: the list is opened and the
         // dialog shown first, and the refusal is printed after the default.
         const char* method = "void valCheckOnDepart(";
         return std::vector<std::string>{
             "action tab checkDropDownField12",
             "  raised checkDropDownField12.canDepart",
             "event checkDropDownField12.canDepart",
             "    op checkDropDownField12.setErrorCode \"CanNotDepart\" " + f.at(method, "setErrorCode("),
             "    op checkDropDownField12.action \"EditDropDownList\" " + f.at(method, ".action("),
             "    op DropDownList.msgInfo \"Cannot depart\" " + f.at(method, "form.msgInfo("),
             "dialog Cannot depart: Kiwi not on the list",
             "    default after",
             "refused \"checkDropDownField12\"",
             "  totals rows 0 items 0",
         };
     }},
    {"Example 6 with its create and delete", "examples/loading/LoadingExamples.cpp",
     "press LoadDropDownFromDataModel\n",
     [](const SourceFile& f) {
         const char* method = "void loadDropDownFromDataModel(";
         // Each message gives two lines: the operation, and the text as the form shows it. The
         // search includes the quotes and the closing parenthesis, so it finds exactly this call.
         // The text is pasted unescaped into both, so it must not need escaping.
         const auto message = [&](const std::string& text) {
             return std::vector<std::string>{"    op DropDownList.message \"" + text + "\" " +
                                                 f.at(method, "form.message(\"" + text + "\")"),
                                             "message \"" + text + "\""};
         };
         std::vector<std::string> lines{
             "action press LoadDropDownFromDataModel",
             "  raised LoadDropDownFromDataModel.pushButton",
             "event LoadDropDownFromDataModel.pushButton",
             "    op loadDropDownField6.action \"EditDropDownList\" " + f.at(method, ".action("),
             "      raised loadDropDownField6.arrive (no method)",
             "        default after",
             "    op loadDropDownList6.count 0 " + f.at(method, ".setCount(0)"),
         };
         // Takes its lines by value so that a braced list can be passed. The calls below must
         // follow the order in which the method works.
         const auto add = [&](std::vector<std::string> more) {
             lines.insert(lines.end(), more.begin(), more.end());
         };
         add(message("Adding a table to the data model"));
         add({"    op DropDownList.dmAddTable \"Load1.DB\" " + f.at(method, "form.dmAddTable(")});
         add(message("Adding a field (invisible) to the form"));
         // The "create" line is the trace's own and so flush left, directly after the operation
         // that made the field. From here on the new field is the object of operations too.
         add({"    op DropDownList.create \"Page1_Loading\" " + f.at(method, "form.create("),
              "create \"$field\"",
              "    op $field.fieldName \"Load1.DB.Field 2\" " + f.at(method, ".setFieldName(")});
         add(message("Opening a TCursor and setting a filter on it"));
         add({"    op Load1.attach \"Load1.DB.Field 2\" " + f.at(method, ".attach("),
              "    op Load1.switchIndex \"Field_2_Index\" " + f.at(method, ".switchIndex("),
              "    op Load1.setFilter \"5..150\" " + f.at(method, ".setFilter(")});
         add(message("Apply the filtered TCursor to the field on the form"));
         add({"    op $field.reSync " + f.at(method, ".reSync(")});
         add(message("Filling the drop down list from the field's table"));
         // The list gets its data source while the field and its table are still there; then the
         // field is deleted, and the table leaves the data model last.
         add({"    op loadDropDownList6.dataSource \"Load1.Field 2\" " + f.at(method, ".setDataSource("),
              "    op $field.delete " + f.at(method, ".deleteObject()"), "delete \"$field\"",
              "    op DropDownList.dmRemoveTable \"Load1.DB\" " + f.at(method, "form.dmRemoveTable(")});
         // The empty text clears the message. Searching for the empty quotes finds this call and
         // not the first form.message in the method.
         add(message(""));
         // The five amounts from 5 to 150, read through the filtered cursor's order.
         add({"    default after", "  totals rows 5 items 5"});
         return lines;
     }},
};

// Found by GoogleTest through the argument's namespace, so it must stay in the same one as Case;
// otherwise a failing row would be printed as raw bytes.
void PrintTo(const Case& row, std::ostream* out) {
    *out << row.name;
}

class AccountTraceTest : public ::testing::TestWithParam<Case> {
protected:
    // GoogleTest makes a new fixture for each case, so each script starts with a data directory of
    // its own.
    TempDir m_dir;
};

TEST_P(AccountTraceTest, PinsTheActionsTreeAndTheLinesItsOperationsCameFrom) {
    const Case& row = GetParam();
    ScriptDriver::Options options;
    options.trace = ScriptDriver::Trace::Operations;
    const ScriptResult result = runScript(m_dir.path() / "data", row.script, std::move(options));
    // Fatal, because the account of a script that failed would only give a confusing difference
    // below.
    ASSERT_EQ(result.status, 0);

    // From the last action's line on.
    std::size_t from = result.lines.size();
    // The loop does not stop at the first match, so the last action wins. Only a line's top-level
    // key is tested: an operation named "action" holds that word inside its body and is not taken.
    // With no match, the index stays at the end, which the next check catches.
    for (std::size_t i = 0; i < result.lines.size(); ++i)
        if (result.lines[i].contains("action"))
            from = i;
    ASSERT_LT(from, result.lines.size());
    const SourceFile file(row.file);
    std::vector<std::string> actual;
    // Stays empty when the action makes no object; the expected lines of such cases hold no
    // "$field" to replace.
    std::string created;
    for (std::size_t i = from; i < result.lines.size(); ++i) {
        if (result.lines[i].contains("create"))
            created = result.lines[i]["create"].get<std::string>();
        actual.push_back(outlineOf(result.lines[i], file));
    }
    // The field made at run time has the next default name, whatever the design's last one is.
    std::vector<std::string> expected = row.expected(file);
    // Searches from the start again after each replacement until none is left, so the created name
    // must not itself contain "$field". The 6 is the length of that placeholder.
    for (std::string& line : expected)
        for (std::size_t at = line.find("$field"); at != std::string::npos; at = line.find("$field"))
            line.replace(at, 6, created);
    EXPECT_EQ(actual, expected);
}

// GoogleTest does not accept spaces in a parameter's name: "a press with a query" becomes
// "apresswithaquery".
std::string caseName(const ::testing::TestParamInfo<Case>& row) {
    std::string name;
    // The cast is needed because isalnum is undefined for a negative char.
    for (const char* c = row.param.name; *c; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c)))
            name += *c;
    return name;
}

INSTANTIATE_TEST_SUITE_P(OneOfEachKind, AccountTraceTest, ::testing::ValuesIn(cases), caseName);

// Without =ops the trace prints what it always printed: no line of the account.
TEST(AccountTraceOffTest, PlainTracePrintsNoLineOfTheAccount) {
    TempDir dir;
    ScriptDriver::Options options;
    options.trace = ScriptDriver::Trace::On;
    // The first press is the one that gives a full account in the cases above, so here it is the
    // option and not the script that keeps the account out.
    const ScriptResult result =
        runScript(dir.path() / "data", "press #BUTTON25\npress #BUTTON94\n", std::move(options));
    ASSERT_EQ(result.status, 0);
    for (const json& line : result.lines)
        for (const char* kind : {"action", "raised", "op", "default", "totals"})
            EXPECT_FALSE(line.contains(kind)) << line.dump();
}

// --trace=totals: of the account, each action's line and its totals alone; the totals are those
// --trace=ops prints.
TEST(AccountTraceTotalsTest, PrintsEachActionAndItsTotalsAndNothingBetween) {
    const std::string script = "press #BUTTON5\npress #BUTTON14\n";
    // Runs the same script with a given trace and returns the account's lines as text. Each call
    // has its own temporary directory, so the second run finds nothing the first one stored.
    const auto accountLines = [&](ScriptDriver::Trace trace, const char* dir) {
        TempDir data;
        ScriptDriver::Options options;
        options.trace = trace;
        const ScriptResult result = runScript(data.path() / dir, script, std::move(options));
        EXPECT_EQ(result.status, 0);
        std::vector<std::string> lines;
        for (const json& line : result.lines)
            for (const char* kind : {"action", "raised", "op", "default", "totals"})
                if (line.contains(kind)) {
                    json shown = line;
                    // The "ms" value differs from run to run and would make the two traces
                    // unequal. It is erased from a copy, as the result is const.
                    if (shown.contains("totals"))
                        shown["totals"].erase("ms");
                    // dump() writes an object's keys in alphabetical order, which the text
                    // searches and the literal below rely on.
                    lines.push_back(shown.dump());
                }
        return lines;
    };
    const std::vector<std::string> totals = accountLines(ScriptDriver::Trace::Totals, "totals");
    std::vector<std::string> fromOps;
    // Brings the full account down to what the totals trace should print: the totals, and the
    // actions at depth 0. Lines of the kinds raised, op and default fall out because they start
    // with another key.
    for (const std::string& line : accountLines(ScriptDriver::Trace::Operations, "ops"))
        if (line.starts_with("{\"totals\"") ||
            (line.starts_with("{\"action\"") && line.find("\"depth\":0") != std::string::npos))
            fromOps.push_back(line);
    EXPECT_EQ(totals, fromOps);
    // Three actions with two lines each. Fatal, because the next check reads index 3.
    ASSERT_EQ(totals.size(), 6u) << "the opening and the two presses";
    // Indices 0 and 1 are the opening, 2 and 3 the press of #BUTTON5, so this is that press's
    // totals, one level below its action: ten rows read and ten items.
    EXPECT_EQ(totals[3],
              R"({"totals":{"action":"press","depth":1,"items":10,"object":"#BUTTON5","rows":10}})");
}

} // namespace
} // namespace ddl::test
