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

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace ddl {

class ScriptRecorder {
public:
    // Told each finished line, without its line break.
    using Write = std::function<void(const std::string& line)>;
    // Typing::Joined: characters typed in a row are one `type` line; Typing::Apart: one line
    // each, so that every typed character is a line of its own (to go back to any of them).
    enum class Typing { Joined, Apart };
    // `mark`, when given, is read as each line's first input comes; writtenMark() gives the
    // mark of the line being written (the account's next sequence number, say).
    explicit ScriptRecorder(Write write, Typing typing = Typing::Joined,
                            std::function<std::uint64_t()> mark = {});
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
    static std::string setLine(std::string_view object, std::string_view property, std::string_view value);
    // Any other command, written as it is (`restore`, `addrecord 00011|West|5`).
    void command(std::string line);

    // Writes the line held back, if any.
    void flush();
    // While a line is written: the mark read when its first input came.
    std::uint64_t writtenMark() const { return m_writtenMark; }

private:
    void hold(std::string line);
    // Writes a line whose first input came when `mark` was read.
    void write(const std::string& line, std::uint64_t mark);
    std::uint64_t markNow() const { return m_mark ? m_mark() : 0; }

    Write m_write;
    Typing m_typing;
    std::function<std::uint64_t()> m_mark;
    std::uint64_t m_heldMark = 0;
    std::uint64_t m_writtenMark = 0;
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
        std::uint64_t mark = 0;
    };
    std::optional<Press> m_press;
    // The press under way is the second of a double click on the held click's spot.
    bool m_doubling = false;
};

} // namespace ddl
