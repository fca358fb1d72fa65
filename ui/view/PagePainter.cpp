#include "ui/view/PagePainter.h"

#include "host/form/Form.h"
#include "host/text/Text.h"
#include "host/text/TextPositions.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QPolygonF>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string_view>
#include <unordered_map>

// Sections: units; fonts; outlines and fills; one painter per kind; the view; hit testing.

namespace ddl::view {

namespace {

// The colours the design leaves to the host: around and behind the objects, the buttons'
// face, the drop-down arrows, the status line and the selected text.
const QColor pageBackground(255, 255, 255);
const QColor faceColor(224, 224, 224);
const QColor faceLight(255, 255, 255);
const QColor faceShadow(128, 128, 128);
const QColor outlineColor(0, 0, 0);
const QColor fieldOutlineColor(64, 64, 64);
const QColor caretColor(0, 0, 0);
const QColor focusColor(0, 0, 0);
const QColor focusGapColor(255, 255, 255);

// Inner padding of a field's text, in pixels.
constexpr int textPadding = 3;

} // namespace

// ---- Units -----------------------------------------------------------------------------

QRect pixelRect(const Rect& twips) {
    const auto px = [](int t) { return static_cast<int>(std::lround(t / double(twipsPerPixel))); };
    const int left = px(twips.x);
    const int top = px(twips.y);
    return QRect(QPoint(left, top), QPoint(px(twips.x + twips.width) - 1, px(twips.y + twips.height) - 1));
}

QSize pageSize(const Form& form) {
    Rect size = form.rect();
    if (size.width <= 0 || size.height <= 0) {
        // A form without a stored size takes the size of its pages.
        for (const Page* page : form.pages())
            if (page->rect().width > 0 && page->rect().height > 0) {
                size = page->rect();
                break;
            }
    }
    const QRect r = pixelRect(Rect{0, 0, size.width, size.height});
    return r.size();
}

QSize viewSize(const Form& form) {
    const QSize page = pageSize(form);
    return QSize(page.width(), page.height() + statusLineHeight);
}

QRect statusLineRect(const Form& form) {
    const QSize page = pageSize(form);
    return QRect(0, page.height(), page.width(), statusLineHeight);
}

QColor toQColor(const Color& color) {
    return QColor(color.red, color.green, color.blue);
}

QString toQString(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

namespace {

// The QString position of the byte offset `bytes` in the UTF-8 text `value`.
qsizetype utf16Index(std::string_view value, std::size_t bytes) {
    return static_cast<qsizetype>(utf16Length(value.substr(0, bytes)));
}

// A field's text laid out on one line once, so that the place of every caret position is read
// off it instead of measuring the text before each one again.
class TextLine {
public:
    TextLine(const QString& text, const QFont& font, const QPaintDevice* device)
        : m_layout(text, font, device) {
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        m_layout.setTextOption(option);
        m_layout.beginLayout();
        m_line = m_layout.createLine();
        if (m_line.isValid())
            m_line.setLineWidth(std::numeric_limits<int>::max() / 4);
        m_layout.endLayout();
    }
    // The x of the caret before UTF-16 position `index`, from the start of the text.
    qreal x(qsizetype index) const {
        return m_line.isValid() ? m_line.cursorToX(static_cast<int>(index)) : 0.0;
    }

private:
    QTextLayout m_layout;
    QTextLine m_line;
};

} // namespace

// ---- Fonts -----------------------------------------------------------------------------

void installFontSubstitutions() {
    static const std::pair<const char*, const char*> stand_ins[] = {
        {"Times New Roman", "Liberation Serif"},
        {"Arial", "Liberation Sans"},
    };
    for (const auto& [design, standIn] : stand_ins)
        if (!QFontDatabase::hasFamily(design) && QFont::substitute(design) == design)
            QFont::insertSubstitution(design, standIn);
}

QFont fontFor(const TextStyle& style, const QPaintDevice* device) {
    QFont font(toQString(style.font));
    const double points = style.size / 20.0;
    const int dpi = device && device->logicalDpiY() > 0 ? device->logicalDpiY() : 96;
    font.setPointSizeF(points * 96.0 / dpi);
    font.setBold(style.bold);
    font.setItalic(style.italic);
    font.setKerning(true);
    return font;
}

namespace {

// ---- Outlines and fills ----------------------------------------------------------------

// A one-pixel outline drawn inside `r`, as four filled strips so that it stays exactly one
// pixel at any device pixel ratio.
void frame(QPainter& p, const QRect& r, const QColor& color) {
    if (r.width() <= 0 || r.height() <= 0)
        return;
    p.fillRect(QRect(r.left(), r.top(), r.width(), 1), color);
    p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), color);
    p.fillRect(QRect(r.left(), r.top(), 1, r.height()), color);
    p.fillRect(QRect(r.right(), r.top(), 1, r.height()), color);
}

// A raised face: outline, a light inner edge at the top and left, a shadow at the bottom and
// right. Buttons and drop-down arrows share it.
// A pressed face swaps the two edges.
enum class Face { Raised, Pressed };
void buttonFace(QPainter& p, const QRect& r, Face face = Face::Raised) {
    p.fillRect(r, faceColor);
    frame(p, r, outlineColor);
    const QRect inner = r.adjusted(1, 1, -1, -1);
    if (inner.width() <= 1 || inner.height() <= 1)
        return;
    const QColor& topLeft = face == Face::Raised ? faceLight : faceShadow;
    const QColor& bottomRight = face == Face::Raised ? faceShadow : faceLight;
    p.fillRect(QRect(inner.left(), inner.top(), inner.width(), 1), topLeft);
    p.fillRect(QRect(inner.left(), inner.top(), 1, inner.height()), topLeft);
    p.fillRect(QRect(inner.left(), inner.bottom(), inner.width(), 1), bottomRight);
    p.fillRect(QRect(inner.right(), inner.top(), 1, inner.height()), bottomRight);
}

// A dotted one-pixel rectangle just inside `r`: the focused field or button. Drawn dot by dot
// so that it stays one pixel of alternating ink at any scale: black dots with white between
// them, so that one of the two stands out at least 3:1 against any face it is drawn on.
void focusFrame(QPainter& p, const QRect& r) {
    if (r.width() <= 2 || r.height() <= 2)
        return;
    // Every pixel of the four edges, black and white in turn, handed to the painter in two
    // calls: it is drawn again with the focused field at every key.
    QVector<QRect> dots[2];
    for (QVector<QRect>& each : dots)
        each.reserve(r.width() + r.height() + 4);
    for (int x = r.left(); x <= r.right(); ++x) {
        const int ink = (x - r.left()) % 2;
        dots[ink].append(QRect(x, r.top(), 1, 1));
        dots[ink].append(QRect(x, r.bottom(), 1, 1));
    }
    for (int y = r.top() + 1; y < r.bottom(); ++y) {
        const int ink = (y - r.top()) % 2;
        dots[ink].append(QRect(r.left(), y, 1, 1));
        dots[ink].append(QRect(r.right(), y, 1, 1));
    }
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(focusColor);
    p.drawRects(dots[0]);
    p.setBrush(focusGapColor);
    p.drawRects(dots[1]);
    p.restore();
}

// ---- One painter per kind --------------------------------------------------------------

// The field whose text an object shows: a drop-down field itself, or the labeled field that
// holds an edit region.
const Field* textOwner(const UIObject& object) {
    if (object.kind() == ObjectKind::Field && static_cast<const Field&>(object).list())
        return &static_cast<const Field&>(object);
    if (object.kind() == ObjectKind::EditRegion && object.parent() &&
        object.parent()->kind() == ObjectKind::Field)
        return static_cast<const Field*>(object.parent());
    return nullptr;
}

// The area in which a field's text stands: inside its outline, left of its arrow.
QRect textArea(const UIObject& shower, const Field& field) {
    QRect area = pixelRect(shower.pageRect()).adjusted(1, 1, -1, -1);
    if (const List* list = field.list(); list && list->visible()) {
        const QRect arrow = pixelRect(list->pageRect());
        if (arrow.left() > area.left())
            area.setRight(std::min(area.right(), arrow.left() - 1));
    }
    return area;
}

const TextStyle& valueStyle(const Field& field) {
    // Labeled fields show their text in the label style: their edit regions are 240 twips
    // high, too low for the 12 pt of a drop-down field.
    return field.list() ? fieldValueStyle() : textStyle(StyleRole::Label);
}

// Horizontal scroll of a field's text that keeps the caret in view.
qreal textScroll(const TextLine& line, qsizetype caret, const QRect& area) {
    const qreal caretX = line.x(caret);
    const qreal room = area.width() - 2 * textPadding;
    return caretX > room ? caretX - room : 0.0;
}

void paintFieldText(QPainter& p, const UIObject& shower, const Field& field) {
    const QRect area = textArea(shower, field);
    if (area.width() <= 0 || area.height() <= 0)
        return;
    // The text is cut at its area; outside the part drawn again there is nothing to lay out.
    if (p.hasClipping() && !p.clipBoundingRect().intersects(area))
        return;
    const TextStyle& style = valueStyle(field);
    p.setFont(fontFor(style, p.device()));
    const QFontMetricsF metrics(p.font(), p.device());
    const FieldEditor& editor = field.editor();
    const QString text = toQString(editor.text());
    const TextLine line(text, p.font(), p.device());
    const bool focused = field.hasFocus();
    const qsizetype caret = focused ? utf16Index(editor.text(), editor.caret()) : 0;
    const qsizetype anchor = focused ? utf16Index(editor.text(), editor.anchor()) : 0;
    const qreal scroll = focused ? textScroll(line, caret, area) : 0.0;
    const qreal left = area.left() + textPadding - scroll;
    const qreal baseline = area.top() + (area.height() - metrics.height()) / 2.0 + metrics.ascent();

    p.save();
    p.setClipRect(area, Qt::IntersectClip); // within what the caller draws again
    const qsizetype from = std::min(caret, anchor);
    const qsizetype to = std::max(caret, anchor);
    const QColor ink = toQColor(style.color);
    if (from < to) {
        const qreal x0 = left + line.x(from);
        const qreal x1 = left + line.x(to);
        const QRectF band(x0, area.top() + 1, x1 - x0, area.height() - 2);
        p.setPen(ink);
        p.drawText(QPointF(left, baseline), text.left(from));
        p.fillRect(band, highlightColor);
        p.setPen(highlightTextColor);
        p.drawText(QPointF(x0, baseline), text.mid(from, to - from));
        p.setPen(ink);
        p.drawText(QPointF(x1, baseline), text.mid(to));
    } else {
        p.setPen(ink);
        p.drawText(QPointF(left, baseline), text);
    }
    if (focused) {
        const qreal x = std::round(left + line.x(caret));
        const qreal top = area.top() + (area.height() - metrics.height()) / 2.0;
        p.fillRect(QRectF(x, top, 1, metrics.height()), caretColor);
    }
    p.restore();
}

// Where a text drawn into `bounds` with `flags` in the style `role` reaches, which may be past
// `bounds` (texts are drawn whole). Remembered for the texts drawn, as the page shows the same
// ones again and again; the key holds all that the extent depends on.
QRect textExtent(QPainter& p, StyleRole role, const QRect& bounds, int flags, const std::string& text,
                 const QString& shown) {
    static std::unordered_map<std::string, QRect> extents;
    const std::array<int, 7> numbers{bounds.x(),
                                     bounds.y(),
                                     bounds.width(),
                                     bounds.height(),
                                     static_cast<int>(role),
                                     flags,
                                     p.device()->logicalDpiY()};
    std::string key(reinterpret_cast<const char*>(numbers.data()), sizeof numbers);
    key += text;
    if (const auto known = extents.find(key); known != extents.end())
        return known->second;
    if (extents.size() >= 4096)
        extents.clear(); // a design has far fewer texts; methods that rewrite texts start afresh
    const QRect extent = p.boundingRect(bounds, flags, shown).adjusted(-2, -2, 2, 2);
    extents.emplace(std::move(key), extent);
    return extent;
}

void paintText(QPainter& p, const Text& text) {
    const QRect r = pixelRect(text.pageRect());
    const TextStyle& style = textStyle(text.style());
    if (const auto fill = text.fill() ? text.fill() : style.fill)
        p.fillRect(r, toQColor(*fill));
    if (text.text().empty())
        return;
    p.setFont(fontFor(style, p.device()));
    p.setPen(toQColor(style.color));
    // A button's label stands centred in its own rectangle. Texts wrap only where their
    // rectangle is high enough for more than one line, and then within its width; a one-line
    // text that runs a little past its rectangle is drawn whole rather than broken or cut (the
    // design's widths were measured with other fonts). Other texts start at their top-left
    // corner.
    const bool buttonLabel = text.parent() && text.parent()->kind() == ObjectKind::Button;
    const QFontMetricsF metrics(p.font(), p.device());
    int flags = Qt::TextDontClip | (buttonLabel ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignTop);
    if (r.height() >= 2 * metrics.lineSpacing() - 1)
        flags |= Qt::TextWordWrap;
    QRect bounds = r;
    // A button held down shows its label moved with its face.
    if (buttonLabel && text.parent() == text.form().buttonDown())
        bounds.translate(1, 1);
    const QString shown = toQString(text.text());
    // Laying a text out is most of the cost of drawing the page, so when only a part of the
    // page is drawn again, a text that reaches nowhere into it is not drawn at all.
    if (p.hasClipping() &&
        !p.clipBoundingRect().intersects(textExtent(p, text.style(), bounds, flags, text.text(), shown) | r))
        return;
    p.drawText(bounds, flags, shown);
}

void paintBox(QPainter& p, const UIObject& box) {
    const QRect r = pixelRect(box.pageRect());
    if (const auto fill = box.fill())
        p.fillRect(r, toQColor(*fill));
    frame(p, r, outlineColor);
}

void paintEditRegion(QPainter& p, const UIObject& region) {
    const QRect r = pixelRect(region.pageRect());
    if (const auto fill = region.fill())
        p.fillRect(r, toQColor(*fill));
    if (const Field* owner = textOwner(region))
        paintFieldText(p, region, *owner);
}

void paintField(QPainter& p, const Field& field) {
    const QRect r = pixelRect(field.pageRect());
    if (const auto fill = field.fill())
        p.fillRect(r, toQColor(*fill));
    if (field.list()) {
        frame(p, r, fieldOutlineColor);
        paintFieldText(p, field, field);
    } else {
        frame(p, r, outlineColor);
    }
}

void paintArrow(QPainter& p, const List& list) {
    const QRect r = pixelRect(list.pageRect());
    // An open list's arrow stands pressed.
    buttonFace(p, r, list.isOpen() ? Face::Pressed : Face::Raised);
    const QPointF centre = QRectF(r).center() + (list.isOpen() ? QPointF(1, 1) : QPointF(0, 0));
    const qreal half = std::max(2.0, std::min(r.width(), r.height()) / 4.0);
    const QPolygonF triangle({QPointF(centre.x() - half, centre.y() - half / 2),
                              QPointF(centre.x() + half, centre.y() - half / 2),
                              QPointF(centre.x(), centre.y() + half / 2 + 1)});
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(outlineColor);
    p.drawPolygon(triangle);
    p.restore();
}

void paintObject(QPainter& p, const UIObject& object) {
    if (!object.visible())
        return;
    // When only a part of the page is drawn again, what lies wholly outside it is not drawn
    // (what it holds still may be). Everything but a text keeps within its rectangle.
    const bool outside =
        object.kind() != ObjectKind::Text && p.hasClipping() &&
        !p.clipBoundingRect().intersects(pixelRect(object.pageRect()).adjusted(-2, -2, 2, 2));
    switch (outside ? ObjectKind::Page : object.kind()) {
    case ObjectKind::Text:
        paintText(p, static_cast<const Text&>(object));
        break;
    case ObjectKind::Box:
        paintBox(p, object);
        break;
    case ObjectKind::Button:
        buttonFace(p, pixelRect(object.pageRect()),
                   object.form().buttonDown() == &object ? Face::Pressed : Face::Raised);
        break;
    case ObjectKind::EditRegion:
        paintEditRegion(p, object);
        break;
    case ObjectKind::Field:
        paintField(p, static_cast<const Field&>(object));
        break;
    case ObjectKind::List:
        paintArrow(p, static_cast<const List&>(object));
        break;
    case ObjectKind::Form:
    case ObjectKind::Page:
        break;
    }
    for (const auto& child : object.children())
        paintObject(p, *child);
    // Over what the object holds (a button's label, a labeled field's edit region).
    if (object.form().focusedObject() == &object) {
        if (object.kind() == ObjectKind::Button) // inside the face's light and dark edges
            focusFrame(p, pixelRect(object.pageRect()).adjusted(3, 3, -3, -3));
        else if (static_cast<const Field&>(object).list()) // around the text, left of the arrow
            focusFrame(p, textArea(object, static_cast<const Field&>(object)));
        else
            focusFrame(p, pixelRect(object.pageRect()).adjusted(1, 1, -1, -1));
    }
}

} // namespace

void paintStatusLine(QPainter& p, const Form& form, const std::string& text) {
    const QRect r = statusLineRect(form);
    p.fillRect(r, faceColor);
    p.fillRect(QRect(r.left(), r.top(), r.width(), 1), faceShadow);
    const QRect well = r.adjusted(2, 3, -2, -2);
    frame(p, well, faceShadow);
    TextStyle style = textStyle(StyleRole::Label);
    style.bold = false;
    style.italic = false;
    p.setFont(fontFor(style, p.device()));
    p.setPen(outlineColor);
    p.drawText(well.adjusted(4, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter, toQString(text));
}

// ---- The view --------------------------------------------------------------------------

void paintPage(QPainter& p, const Form& form) {
    const QRect page(QPoint(0, 0), pageSize(form));
    p.save();
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.fillRect(page, pageBackground);
    // Within the part the caller draws again, if it set one.
    p.setClipRect(page, Qt::IntersectClip);
    if (!form.pages().empty())
        paintObject(p, form.shownPage());
    p.restore();
}

void paintView(QPainter& p, const Form& form) {
    paintPage(p, form);
    paintStatusLine(p, form, form.status());
}

// ---- Hit testing -----------------------------------------------------------------------

namespace {

UIObject* deepestAt(const UIObject& object, QPoint point) {
    const auto& children = object.children();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        const UIObject& child = **it;
        if (!child.visible())
            continue;
        // Children stand inside their containers; a child that sticks out is found only where
        // it overlaps its container, as it is drawn.
        if (pixelRect(child.pageRect()).contains(point)) {
            UIObject* inner = deepestAt(child, point);
            return inner ? inner : const_cast<UIObject*>(&child);
        }
    }
    return nullptr;
}

} // namespace

UIObject* objectAt(const Page& page, QPoint point) {
    return deepestAt(page, point);
}

namespace {

// The object that shows a field's text: a labeled field's edit region, else the field.
const UIObject& textShower(const Field& field) {
    const UIObject* shower = &field;
    if (!field.list())
        for (const auto& child : field.children())
            if (child->kind() == ObjectKind::EditRegion)
                shower = child.get();
    return *shower;
}

} // namespace

std::int64_t caretAt(const Field& field, int x, const QPaintDevice* device) {
    const QRect area = textArea(textShower(field), field);
    const std::string& value = field.value();
    const TextLine line(toQString(value), fontFor(valueStyle(field), device), device);
    const qreal left =
        area.left() + textPadding - textScroll(line, utf16Index(value, field.editor().caret()), area);
    // The nearest gap between characters, stepping over them as the host's caret does and
    // counting code points as the host counts them.
    std::int64_t characters = 0;
    std::size_t at = 0;
    qsizetype index = 0;
    qreal previous = left;
    while (at < value.size()) {
        const std::size_t next = nextCaretPosition(value, at);
        const std::string_view step = std::string_view(value).substr(at, next - at);
        index += utf16Index(step, step.size());
        const qreal edge = left + line.x(index);
        if (x < (previous + edge) / 2.0)
            return characters;
        previous = edge;
        characters += size(step);
        at = next;
    }
    return characters;
}

QRect characterRect(const Field& field, std::int64_t index, const QPaintDevice* device) {
    const std::string& value = field.value();
    if (index < 0 || index >= size(value))
        return QRect();
    const QRect area = textArea(textShower(field), field);
    const QFont font = fontFor(valueStyle(field), device);
    const TextLine line(toQString(value), font, device);
    // Placed as paintFieldText places it: scrolled only while the field has focus.
    const qreal scroll =
        field.hasFocus() ? textScroll(line, utf16Index(value, field.editor().caret()), area) : 0.0;
    const qreal left = area.left() + textPadding - scroll;
    const std::size_t from = byteOffset(value, index);
    const std::size_t to = nextCodePoint(value, from);
    const QFontMetricsF metrics(font, device);
    const qreal x0 = left + line.x(utf16Index(value, from));
    const qreal x1 = left + line.x(utf16Index(value, to));
    const qreal top = area.top() + (area.height() - metrics.height()) / 2.0;
    return QRectF(x0, top, std::max(1.0, x1 - x0), metrics.height()).toAlignedRect();
}

} // namespace ddl::view

#if defined(__SANITIZE_ADDRESS__)
// Fontconfig loses a few hundred bytes while parsing its configuration files, once per
// process, out of reach of this program; the leak checker of sanitizer builds is told so, so
// that every program that draws the form still ends cleanly under it.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
// Without this, the checker lists the suppressions it used on standard error at every exit,
// where a script's reader expects only real errors; a real leak is still reported.
extern "C" const char* __lsan_default_options() {
    return "print_suppressions=0";
}
#endif
