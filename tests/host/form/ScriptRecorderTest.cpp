// The user's input written as script lines: what joins into one line and what stays as parts.

#include "host/form/ScriptRecorder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace ddl {
namespace {

// Runs a table of input sequences through a ScriptRecorder and compares the script lines it hands
// out with the expected ones. Each row's function makes mouse, key and edit calls on a recorder of
// its own, whose callback appends every finished line to a vector. The comparison waits until the
// recorder is destroyed, because a line that later input might still join is held back until then.
TEST(ScriptRecorderTest, InputBecomesTheLinesThatDoTheSame) {
    const PointerAt field{"loadDropDownField1", 3};
    const PointerAt elsewhere{"loadDropDownField1", 7};
    const PointerAt button{"#BUTTON5", 0};
    struct Row {
        const char* what;
        // The functions capture the pointer positions by reference, so the rows must not outlive
        // this test body.
        std::function<void(ScriptRecorder&)> input;
        std::vector<std::string> lines;
    };
    const std::vector<Row> rows{
        {"a press and a release on one spot",
         [&](ScriptRecorder& r) {
             r.mouseDown(button, Clicks::Single, Extend::No);
             r.mouseUp(button);
         },
         {"click #BUTTON5"}},
        {"with Shift",
         [&](ScriptRecorder& r) {
             r.mouseDown(field, Clicks::Single, Extend::Yes);
             r.mouseUp(field);
         },
         {"shiftclick loadDropDownField1 3"}},
        {"the two clicks of a double click",
         [&](ScriptRecorder& r) {
             r.mouseDown(field, Clicks::Single, Extend::No);
             r.mouseUp(field);
             // Only one line is expected, so the finished first click must still be held back when
             // this press arrives and turns it into a double click.
             r.mouseDown(field, Clicks::Double, Extend::No);
             r.mouseUp(field);
         },
         {"doubleclick loadDropDownField1 3"}},
        {"a drag within a field, its last move where it is let go",
         [&](ScriptRecorder& r) {
             r.mouseDown(field, Clicks::Single, Extend::No);
             // The stop at 5 leaves no trace: the drag line keeps just the press at 3 and the
             // release at 7.
             r.mouseMove(PointerAt{"loadDropDownField1", 5});
             r.mouseMove(elsewhere);
             r.mouseUp(elsewhere);
         },
         {"drag loadDropDownField1 3 7"}},
        {"a press moved off its button, let go elsewhere",
         [&](ScriptRecorder& r) {
             r.mouseDown(button, Clicks::Single, Extend::No);
             // Leaving the pressed target rules out both click and drag, so press, move and
             // release each get a line.
             r.mouseMove(field);
             r.mouseUp(field);
         },
         {"mousedown #BUTTON5", "mousemove loadDropDownField1 3", "mouseup loadDropDownField1 3"}},
        {"characters typed in a row, then a key",
         [&](ScriptRecorder& r) {
             r.typeChar("K");
             r.typeChar("i");
             r.typeChar(" ");
             // A key ends the run of characters, so "Ki " is written with its trailing blank and
             // "é" starts a new type line.
             r.keyDown(Key::Backspace);
             r.typeChar("é");
         },
         {"type Ki ", "key Backspace", "type é"}},
        {"Space down and up is one key; up alone its part",
         [&](ScriptRecorder& r) {
             r.keyDown(Key::Space);
             r.keyUp(Key::Space);
             // The press before it is already paired, so this release stands alone.
             r.keyUp(Key::Space);
         },
         {"key Space", "keyup Space"}},
        {"Tab and Shift+Tab are the driver's own commands",
         [&](ScriptRecorder& r) {
             r.keyDown(Key::Tab);
             r.keyDown(Key::BackTab);
         },
         {"tab", "backtab"}},
        {"a paste up to its first line break, a pick, an edit",
         [&](ScriptRecorder& r) {
             r.paste("one\ntwo");
             // An empty paste writes nothing: five calls, four lines.
             r.paste("");
             r.pick(3);
             r.set("useDropDownList9", "list.selection", "7");
             // An empty value leaves no blank after the property name.
             r.set("useDropDownField9", "value", "");
         },
         {"paste one", "pick 3", "set useDropDownList9.list.selection 7", "set useDropDownField9.value"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Declared outside the block because the recorder's destructor can still append to it.
        std::vector<std::string> lines;
        {
            ScriptRecorder recorder([&](const std::string& line) { lines.push_back(line); });
            row.input(recorder);
        } // the line held back is written at the end
        EXPECT_EQ(lines, row.lines);
    }
}

} // namespace
} // namespace ddl
