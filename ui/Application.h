#pragma once

namespace ddl {

// Makes sure a QApplication exists for drawing, creating one kept for the rest of the
// process when none does. With no display (neither DISPLAY nor WAYLAND_DISPLAY set) and no
// platform chosen, Qt's offscreen platform is used. A HostError when a Qt application of
// another kind already exists.
void ensureApplication();

// Keeps one Qt notice off standard error: that XDG_RUNTIME_DIR is not set. Qt then makes a
// runtime directory of its own, which serves this program, so the notice asks nothing of the
// user; it came on every run without a desktop session. Every other message of Qt passes
// through as before. Call it before the QApplication is made.
void quietRuntimeDirectoryNotice();

} // namespace ddl
