#pragma once

namespace ddl {

// The program's name, which its main window's title and its own boxes bear.
inline constexpr const char* programName = "DropDownList";

// Makes sure a QApplication exists for drawing, creating one kept for the rest of the
// process when none does. With no display (neither DISPLAY nor WAYLAND_DISPLAY set) and no
// platform chosen, Qt's offscreen platform is used. A HostError when a Qt application of
// another kind already exists.
void ensureApplication();

// What every QApplication of this program needs before it shows anything: the fonts that stand
// in for the design's, the program's icon, and the name of its desktop entry.
void prepareApplication();

// Keeps two Qt notices off standard error, neither of which asks anything of the user: that
// XDG_RUNTIME_DIR is not set (Qt then makes a runtime directory of its own, which serves this
// program; without a desktop session the notice comes on every run), and the offscreen
// platform's that it does not support propagateSizeHints(). Every other message of Qt passes
// through. Call it before the QApplication is made.
void quietNoticesThatAskNothing();

} // namespace ddl
