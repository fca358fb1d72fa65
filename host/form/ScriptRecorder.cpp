/*
 * Turns pointer, key and edit input into script lines, joining inputs that belong together. One
 * line at most is held back, with m_heldKind telling what may still join it; input that cannot
 * join flushes it before writing a line of its own. A press waits apart in m_press until its
 * release decides between a click, a drag and separate parts. Each line leaves through write()
 * with its mark.
 */
#include "host/form/ScriptRecorder.h"

#include <utility>

namespace ddl {

namespace {

bool samePlace(const PointerAt& a, const PointerAt& b) {
    return a.object == b.object && a.character == b.character;
}

// "NAME" or "NAME N": the gap is left out where it is 0, as the driver takes it then.
std::string placeText(const PointerAt& at) {
    return at.character == 0 ? at.object : at.object + " " + std::to_string(at.character);
}

} // namespace

ScriptRecorder::ScriptRecorder(Write write, Typing typing, std::function<std::uint64_t()> mark)
    : m_write(std::move(write)), m_typing(typing), m_mark(std::move(mark)) {}

// The mark is stored before the callback runs, so m_write can ask writtenMark() about the very
// line it is given.
void ScriptRecorder::write(const std::string& line, std::uint64_t mark) {
    m_writtenMark = mark;
    m_write(line);
}

// The held line goes out through m_write here, so whatever that function uses must still be alive.
ScriptRecorder::~ScriptRecorder() {
    flush();
}

void ScriptRecorder::flush() {
    if (m_heldKind != Held::Nothing) {
        m_heldKind = Held::Nothing;
        write(m_held, m_heldMark);
    }
    m_held.clear();
}

// Leaves m_heldKind at Nothing; the caller must set it afterwards, because flush() drops a text of
// that kind unwritten.
void ScriptRecorder::hold(std::string line) {
    flush();
    m_held = std::move(line);
    m_heldMark = markNow();
}

void ScriptRecorder::command(std::string line) {
    flush();
    write(line, markNow());
}

void ScriptRecorder::mouseDown(const PointerAt& at, Clicks clicks, Extend extend) {
    // The second press of a double click, on the spot of the click before it, may make that
    // click a double click once it is released there.
    m_doubling = clicks == Clicks::Double && extend == Extend::No && m_heldKind == Held::Click &&
                 m_held.starts_with("click ") && samePlace(m_clickAt, at);
    if (!m_doubling)
        flush();
    m_press = Press{at, clicks, extend, std::nullopt, markNow()};
}

void ScriptRecorder::mouseMove(const PointerAt& at) {
    if (!m_press)
        return command("mousemove " + placeText(at));
    // Moving away and back still counts as a move: from character 3 to 5 and back leaves lastMove
    // at 3, so no click results.
    if (!samePlace(at, m_press->lastMove.value_or(m_press->down)))
        m_press->lastMove = at;
}

void ScriptRecorder::mouseUp(const PointerAt& at) {
    if (!m_press)
        return command("mouseup " + placeText(at));
    const Press press = *m_press;
    m_press.reset();
    const bool stayed = !press.lastMove && samePlace(at, press.down);
    // A double click that moved before its release falls through: the held click is written as it
    // was, and the second press as parts.
    if (std::exchange(m_doubling, false) && stayed) {
        m_held = "doubleclick " + placeText(at);
        return flush();
    }
    flush();
    if (stayed && press.clicks == Clicks::Single) {
        hold((press.extend == Extend::Yes ? "shiftclick " : "click ") + placeText(at));
        // hold() has just read the mark at the release, but the click's first input was the press.
        m_heldMark = press.mark;
        m_heldKind = Held::Click;
        m_clickAt = at;
        return;
    }
    // A press at F 2, moved to and released at F 5, becomes "drag F 2 5". A release away from the
    // last reported move, or on another object, goes out as parts.
    if (press.lastMove && samePlace(at, *press.lastMove) && at.object == press.down.object &&
        press.clicks == Clicks::Single && press.extend == Extend::No) {
        write("drag " + press.down.object + " " + std::to_string(press.down.character) + " " +
                  std::to_string(at.character),
              press.mark);
        return;
    }
    write("mousedown " + placeText(press.down), press.mark);
    if (press.lastMove)
        write("mousemove " + placeText(*press.lastMove), press.mark);
    write("mouseup " + placeText(at), press.mark);
}

void ScriptRecorder::keyDown(Key key) {
    if (key == Key::Tab || key == Key::BackTab)
        return command(key == Key::Tab ? "tab" : "backtab");
    // Space does its work when it comes up, on a button; every other key when it goes down,
    // so its release adds nothing.
    if (key != Key::Space)
        return command("key " + std::string(keyName(key)));
    hold("keydown Space");
    m_heldKind = Held::KeyDown;
    m_heldKey = key;
}

void ScriptRecorder::keyUp(Key key) {
    // If another line came between, the held "keydown Space" is already written and this release
    // becomes "keyup Space".
    if (m_heldKind == Held::KeyDown && m_heldKey == key) {
        m_heldKind = Held::Nothing;
        m_held.clear();
        return write("key " + std::string(keyName(key)), m_heldMark);
    }
    command("keyup " + std::string(keyName(key)));
}

void ScriptRecorder::typeChar(std::string_view character) {
    // "type a" followed by b becomes "type ab" and keeps the mark read for a.
    if (m_heldKind == Held::Typed && m_typing == Typing::Joined) {
        m_held.append(character);
        return;
    }
    hold("type " + std::string(character));
    m_heldKind = Held::Typed;
}

void ScriptRecorder::pick(std::int64_t item) {
    command("pick " + std::to_string(item));
}

void ScriptRecorder::copy() {
    command("copy");
}

void ScriptRecorder::cut() {
    command("cut");
}

void ScriptRecorder::paste(std::string_view text) {
    // Up to its first line break, as a paste types it; a paste of nothing types nothing.
    const std::string_view line = text.substr(0, text.find_first_of("\r\n"));
    if (!line.empty())
        command("paste " + std::string(line));
}

std::string ScriptRecorder::setLine(std::string_view object, std::string_view property, std::string_view value) {
    std::string line = "set " + std::string(object) + "." + std::string(property);
    if (!value.empty())
        line += " " + std::string(value);
    return line;
}

void ScriptRecorder::set(std::string_view object, std::string_view property, std::string_view value) {
    command(setLine(object, property, value));
}

} // namespace ddl
