#pragma once

#include <string>

namespace ddl {

class Form;

// Draws the shown page with its open list and the status line into a PNG at `file`, at one
// pixel to 15 twips, through the window's own drawing code. Works with no display: when no
// Qt application exists one is made, on the offscreen platform if there is no display. A
// HostError naming the file when it cannot be written.
void renderScreenshot(Form& form, const std::string& file);

} // namespace ddl
