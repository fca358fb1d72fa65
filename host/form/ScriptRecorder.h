#pragma once

// The user's input as the form receives it from a view, written as lines of the script
// driver's language (README, "Script driver"), so that what a user did runs again with
// `--script`. A press and a release on one spot are one `click`, a press, a move and a
// release in one field a `drag`, the two clicks of a double click one `doubleclick`, the
// characters typed in a row one `type`, and a key down then up one `key`; anything else is
// written as its parts (`mousedown`, `mousemove`, `mouseup`, `keydown`, `keyup`).
//
// A line that may still join with the next input is held back; flush() writes it.

#include "host/form/Form.h"
#include "host/form/Key.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace ddl {

class ScriptRecorder {
public:
    // Told each finished line, without its line break.
    using Write = std::function<void(const std::string& line)>;
    explicit ScriptRecorder(Write write);
    ~ScriptRecorder();
    ScriptRecorder(const ScriptRecorder&) = delete;
    ScriptRecorder& operator=(const ScriptRecorder&) = delete;

    void mouseDown(const PointerAt& at, Clicks clicks, Extend extend);
    void mouseMove(const PointerAt& at);
    void mouseUp(const PointerAt& at);
    void keyDown(Key key);
    void keyUp(Key key);
    void typeChar(std::string_view character);
    void pick(std::int64_t item);
    void copy();
    void cut();
    void paste(std::string_view text);
    // The inspector's edit, as `set OBJECT.PROPERTY VALUE`.
    void set(std::string_view object, std::string_view property, std::string_view value);
    // Any other command, written as it is (`restore`, `addrecord 00011|West|5`).
    void command(std::string line);

    // Writes the line held back, if any.
    void flush();

private:
    void hold(std::string line);

    Write m_write;
    // The line that may still join with what comes next.
    std::string m_held;
    enum class Held { Nothing, Typed, Click, KeyDown } m_heldKind = Held::Nothing;
    Key m_heldKey = Key::Space;
    PointerAt m_clickAt;
    // A press not yet released: where it went down and how, and where the pointer was last.
    struct Press {
        PointerAt down;
        Clicks clicks = Clicks::Single;
        Extend extend = Extend::No;
        std::optional<PointerAt> lastMove;
    };
    std::optional<Press> m_press;
    // The press under way is the second of a double click on the held click's spot.
    bool m_doubling = false;
};

} // namespace ddl
