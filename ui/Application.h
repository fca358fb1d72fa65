#pragma once

#include <string>

namespace ddl {

// Makes sure a QApplication exists for drawing, creating one kept for the rest of the
// process when none does. With no display (neither DISPLAY nor WAYLAND_DISPLAY set) and no
// platform chosen, Qt's offscreen platform is used. False, with the reason in `error`, when a
// Qt application of another kind already exists.
bool ensureApplication(std::string& error);

} // namespace ddl
