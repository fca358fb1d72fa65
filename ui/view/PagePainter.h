#pragma once

// Drawing the form from its object tree: the shown page with every visible object at its
// design position, and the status line below it. The window and the screenshot both draw
// through these functions, so what a test probes is what the user sees.
//
// Sections: units; fonts; painting; hit testing.

#include "host/form/Object.h"

#include <QColor>
#include <QFont>
#include <QRect>
#include <QSize>
#include <QString>

class QPainter;
class QPaintDevice;

namespace ddl {

class Form;

namespace view {

// ---- Units -----------------------------------------------------------------------------

// One pixel is 15 twips at 96 dpi; a device pixel ratio above 1 scales the whole drawing.
inline constexpr int twipsPerPixel = 15;
inline constexpr int statusLineHeight = 22;

// A rectangle on the page in twips, as whole pixels (each edge rounded on its own, so that
// neighbours meet without gaps).
QRect pixelRect(const Rect& twips);
// The page in pixels (758 by 442 for the stored design).
QSize pageSize(const Form& form);
// The page with the status line below it.
QSize viewSize(const Form& form);
QRect statusLineRect(const Form& form);

// Colours the design leaves to the host, shared by the page and the open list.
inline const QColor highlightColor{0, 0, 128};
inline const QColor highlightTextColor{255, 255, 255};
inline const QColor listBaseColor{255, 255, 255};
// What a pane outlines on the page for a moment: a colour the design uses nowhere.
inline const QColor momentaryOutlineColor{255, 140, 0};

QColor toQColor(const Color& color);
QString toQString(std::string_view text);

// ---- Fonts -----------------------------------------------------------------------------

// Lets "Times New Roman" and "Arial" fall back to the metric-compatible Liberation fonts
// where the design's fonts are absent. Needs a QGuiApplication; safe to call again.
void installFontSubstitutions();

// The style's font at its design size: points at 96 dpi on `device`, whatever its own
// resolution, so that 1 pt stays 20 twips on the page.
QFont fontFor(const TextStyle& style, const QPaintDevice* device);

// ---- Painting --------------------------------------------------------------------------

// The shown page and the status line, in pixels from the top-left of the view. The open
// list is a widget of its own (ListPopup) drawn over this. The focused field or button has a
// dotted frame just inside it; a button held down is drawn pressed in.
void paintView(QPainter& painter, const Form& form);
// The two parts on their own: the page, and the status line showing `text` (the window shows
// each message at once, while the rest of a method's changes wait for its end).
void paintPage(QPainter& painter, const Form& form);
void paintStatusLine(QPainter& painter, const Form& form, const std::string& text);

// ---- Hit testing -----------------------------------------------------------------------

// The topmost visible object at `point` (pixels on the page): the deepest object under the
// point, later siblings before earlier ones. nullptr over the bare page.
UIObject* objectAt(const Page& page, QPoint point);

// Where the caret goes for a click at `x` (pixels on the page) in the text of `field`:
// a character index from 0, as the host counts characters.
std::int64_t caretAt(const Field& field, int x, const QPaintDevice* device);

// Where character `index` (from 0, as the host counts characters) of `field`'s text is drawn,
// in pixels on the page; a null rectangle when the text has no such character.
QRect characterRect(const Field& field, std::int64_t index, const QPaintDevice* device);

} // namespace view
} // namespace ddl
