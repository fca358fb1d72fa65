#include "ui/view/FormWidget.h"

#include "host/form/Form.h"
#include "host/form/Key.h"
#include "host/form/ScriptRecorder.h"
#include "host/text/HostError.h"
#include "ui/view/Accessibility.h"
#include "ui/view/ListPopup.h"
#include "ui/view/PagePainter.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVariantAnimation>
#include <QtMath>

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <iterator>
#include <optional>

// Sections: life; zoom; syncing with the host; FormView; drawing; the outline; the mouse; keys.

namespace ddl {

// ---- Life ------------------------------------------------------------------------------

FormWidget::FormWidget(Form& form, QWidget* parent)
    : QWidget(parent), m_form(form), m_previousView(form.view()), m_popup(new ListPopup(this)),
      m_outlineHold(new QTimer(this)), m_outlineFade(new QVariantAnimation(this)) {
    view::installFontSubstitutions();
    accessibility::install();
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFixedSize(sizeHint());
    connect(m_popup, &ListPopup::itemClicked, this, [this](std::int64_t item) {
        m_pressedHere = false;
        m_mouseDown = false;
        for (ScriptRecorder* recorder : m_recorders)
            recorder->pick(item);
        forward([this, item] { m_form.pick(item); });
    });
    m_replayTimer = new QTimer(this);
    m_replayTimer->setSingleShot(true);
    m_replayTimer->setInterval(1000);
    connect(m_replayTimer, &QTimer::timeout, this, [this] { outline({}); });
    m_outlineHold->setSingleShot(true);
    connect(m_outlineHold, &QTimer::timeout, m_outlineFade, [this] { m_outlineFade->start(); });
    m_outlineFade->setStartValue(1.0);
    m_outlineFade->setEndValue(0.0);
    m_outlineFade->setDuration(static_cast<int>(outlineFadeTime.count()));
    connect(m_outlineFade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_outlineOpacity = value.toReal();
        update(outlineArea());
    });
    connect(m_outlineFade, &QVariantAnimation::finished, this, &FormWidget::clearOutline);
    m_form.setView(this);
    syncNow();
}

FormWidget::~FormWidget() {
    if (m_form.view() == this)
        m_form.setView(m_previousView);
}

void FormWidget::showStatusIn(QLabel* label) {
    m_statusLabel = label;
    setFixedSize(sizeHint());
    markDirty(QRect());
    if (label)
        label->setText(view::toQString(m_shownStatus));
    syncNow();
}

QSize FormWidget::sizeHint() const {
    const QSize design = m_statusLabel ? view::pageSize(m_form) : view::viewSize(m_form);
    return QSize(qRound(design.width() * m_zoom), qRound(design.height() * m_zoom));
}

// ---- Zoom ------------------------------------------------------------------------------

void FormWidget::setZoom(qreal zoom) {
    const qreal lowest = std::begin(zoomSteps)[0];
    const qreal highest = std::end(zoomSteps)[-1];
    zoom = std::clamp(zoom, lowest, highest);
    if (zoom == m_zoom)
        return;
    m_zoom = zoom;
    setFixedSize(sizeHint());
    markDirty(QRect());
    syncNow();
    emit zoomChanged(m_zoom);
}

void FormWidget::zoomIn() {
    for (qreal step : zoomSteps)
        if (step > m_zoom + 1e-6) {
            setZoom(step);
            return;
        }
}

void FormWidget::zoomOut() {
    qreal found = m_zoom;
    for (qreal step : zoomSteps)
        if (step < m_zoom - 1e-6)
            found = step;
    setZoom(found);
}

// ---- Syncing with the host -------------------------------------------------------------

void FormWidget::syncNow() {
    m_syncPending = false;
    // While the host holds redraws the screen keeps the last frame; releasing the hold
    // calls redraw(), which brings everything up to date at once.
    if (m_form.redrawsHeld())
        return;
    const List* open = m_form.openList();
    const bool shown =
        open && open->visible() && !m_form.pages().empty() && open->page() == &m_form.shownPage();
    if (shown) {
        m_popup->present(open, size(), m_zoom);
        m_popup->show();
        m_popup->raise();
    } else {
        // The popup keeps the list it showed, its rows laid out and its width measured, so that
        // opening the same list again only shows it; a list deleted meanwhile is let go of in
        // objectDeleted, and another list replaces it at its opening.
        m_popup->hide();
    }
    const bool statusChanged = m_shownStatus != m_form.status();
    m_shownStatus = m_form.status();
    // The page is drawn here, between host operations, and never in the middle of one: a
    // paint that comes while a method runs (the status line's) shows the last frame. Only
    // what the host said changed is drawn again.
    // The first frame waits for the first paint: a widget made before its form has opened
    // would otherwise draw the page once as designed and again as opened.
    if (m_frameDirty && !(m_frame.isNull() && !isVisible())) {
        const QRect part = m_dirtyRect;
        renderFrame(devicePixelRatioF());
        update(part.isNull() || m_wholeRendered ? rect() : zoomed(part));
    }
    if (statusChanged)
        showStatus(false);
    if (m_revealPending) {
        m_revealPending = false;
        revealFocus();
    }
    accessibility::announceChanges(*this);
}

void FormWidget::revealFocus() {
    QScrollArea* area = nullptr;
    for (QWidget* up = parentWidget(); up && !area; up = up->parentWidget())
        area = qobject_cast<QScrollArea*>(up);
    if (!area)
        return;
    QRect shown;
    if (const UIObject* focused = m_form.focusedObject();
        focused && !m_form.pages().empty() && focused->page() == &m_form.shownPage())
        shown = zoomed(view::pixelRect(focused->pageRect()));
    if (m_popup->isVisible())
        shown = shown.united(m_popup->geometry());
    if (shown.isEmpty())
        return;
    // Margins of half the rectangle keep all of it in view where the viewport has the room.
    area->ensureVisible(shown.center().x(), shown.center().y(), shown.width() / 2 + 1,
                        shown.height() / 2 + 1);
}

QRect FormWidget::zoomed(const QRect& page) const {
    return QRect(QPoint(qFloor(page.left() * m_zoom), qFloor(page.top() * m_zoom)),
                 QPoint(qCeil((page.right() + 1) * m_zoom), qCeil((page.bottom() + 1) * m_zoom)));
}

void FormWidget::markDirty(const QRect& rect) {
    if (m_frameDirty && m_dirtyRect.isNull())
        return; // all of it already
    if (rect.isNull())
        m_dirtyRect = QRect();
    else
        m_dirtyRect = m_frameDirty ? m_dirtyRect.united(rect) : rect;
    m_frameDirty = true;
}

// Changes come in bursts while a method runs (one per item written, say); one sync after
// the burst is enough.
void FormWidget::requestSync() {
    if (m_syncPending)
        return;
    m_syncPending = true;
    // An input's own sync may have come first (forward syncs at once); then there is nothing
    // left to do.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_syncPending)
                syncNow();
        },
        Qt::QueuedConnection);
}

// ---- FormView --------------------------------------------------------------------------

void FormWidget::msgInfo(const std::string& title, const std::string& text, BoxKind kind) {
    // The box stops the method until the user closes it; show what the method has done so far
    // behind it.
    syncNow();
    const QMessageBox::Icon icon = kind == BoxKind::Error ? QMessageBox::Critical : QMessageBox::Information;
    QMessageBox box(icon, view::toQString(title), view::toQString(text), QMessageBox::Ok, this);
    box.exec();
    // The press that closed the box went to the box; the second press of a double click on its
    // button must not reach the page under it, nor its release a button held before the box.
    m_pressedHere = false;
    m_mouseDown = false;
}

void FormWidget::redraw() {
    requestSync();
}

namespace {

// Where `object` is drawn on the page, with what it holds, and its field for a list (whose
// arrow stands in the field); a pixel more on each side for frames and smoothed edges.
QRect drawnRect(const UIObject& object) {
    QRect rect = view::pixelRect(object.pageRect());
    for (const auto& child : object.children())
        rect = rect.united(drawnRect(*child));
    if (object.kind() == ObjectKind::List && object.parent())
        rect = rect.united(view::pixelRect(object.parent()->pageRect()));
    return rect.adjusted(-2, -2, 2, 2);
}

} // namespace

void FormWidget::objectChanged(const UIObject* object) {
    if (m_frameDirty && m_dirtyRect.isNull())
        return; // all of it already
    // Pages and the form stand for everything on them; in a burst of many actions every change
    // is drawn at once, at its end.
    if (m_burst || !object || object->kind() == ObjectKind::Page || object->kind() == ObjectKind::Form)
        markDirty(QRect());
    else
        markDirty(drawnRect(*object));
}

void FormWidget::statusChanged(const std::string& text) {
    accessibility::announceStatus(*this);
    // Shown at once, also in the middle of a method, so that its stages can be seen; the rest
    // of what the method changes waits for the sync after it.
    if (m_form.redrawsHeld())
        return;
    m_shownStatus = text;
    showStatus(true);
}

void FormWidget::showStatus(bool now) {
    if (m_statusLabel) {
        m_statusLabel->setText(view::toQString(m_shownStatus));
        emit statusShown();
        if (now && m_statusLabel->isVisible())
            m_statusLabel->repaint();
    } else if (now) {
        if (isVisible())
            repaint(statusLineArea());
    } else {
        update(statusLineArea());
    }
}

void FormWidget::pageShown(Page&) {
    // What was outlined stood on the page that has gone.
    clearOutline();
    markDirty(QRect());
    requestSync();
}
void FormWidget::listOpened(List&) {
    m_revealPending = true;
    requestSync();
}
void FormWidget::listClosed(List&) {
    requestSync();
}
void FormWidget::listItemsChanged(const List& list, std::int64_t first, std::int64_t last) {
    // Only the shown list's rows are on the screen; another list is read afresh when it opens.
    if (m_popup->list() == &list)
        m_popup->itemsChanged(first, last);
}
void FormWidget::focusChanged(UIObject*) {
    markDirty(QRect());
    m_revealPending = true;
    requestSync();
}
void FormWidget::objectCreated(UIObject&) {
    markDirty(QRect());
    requestSync();
}

void FormWidget::objectDeleted(const std::string&) {
    // The popup may show a list that is gone; let go of it before anything paints.
    if (m_popup->list() && m_popup->list() != m_form.openList()) {
        m_popup->hide();
        m_popup->present(nullptr, size(), m_zoom);
    }
    markDirty(QRect());
    requestSync();
}

std::int64_t FormWidget::listPageRows(const List& list) const {
    if (m_popup->list() == &list && m_popup->isVisible())
        return m_popup->visibleRows();
    return ListPopup::maxRows;
}

// ---- Drawing ---------------------------------------------------------------------------

QRect FormWidget::statusLineArea() const {
    return m_statusLabel ? QRect() : zoomed(view::statusLineRect(m_form));
}

void FormWidget::renderFrame(qreal ratio) {
    const QSize size = sizeHint();
    m_wholeRendered = m_dirtyRect.isNull() || m_frame.isNull() || m_frame.devicePixelRatio() != ratio ||
                      m_frame.size() != size * ratio;
    if (m_wholeRendered) {
        QImage frame(size * ratio, QImage::Format_ARGB32_Premultiplied);
        frame.setDevicePixelRatio(ratio);
        m_frame = std::move(frame);
    }
    QPainter painter(&m_frame);
    painter.scale(m_zoom, m_zoom);
    if (!m_wholeRendered)
        painter.setClipRect(m_dirtyRect);
    painter.fillRect(m_wholeRendered ? QRectF(QPointF(0, 0), QSizeF(size) / m_zoom) : QRectF(m_dirtyRect),
                     Qt::white);
    view::paintPage(painter, m_form);
    painter.end();
    m_frameDirty = false;
    m_dirtyRect = QRect();
    ++m_pageRenders;
}

void FormWidget::paintEvent(QPaintEvent* event) {
    // A move to a screen of another pixel ratio draws the page again, as it was last synced.
    const qreal ratio = devicePixelRatioF();
    if (m_frame.isNull() || m_frame.devicePixelRatio() != ratio) {
        m_dirtyRect = QRect();
        renderFrame(ratio);
    }
    // Only the part the window asks for is copied; the rest of the screen still shows it.
    const QRect asked = event->rect();
    QPainter painter(this);
    painter.fillRect(asked, Qt::white);
    painter.drawImage(asked, m_frame, QRectF(QPointF(asked.topLeft()) * ratio, QSizeF(asked.size()) * ratio));
    if (!m_outlined.empty()) {
        QColor colour = view::momentaryOutlineColor;
        colour.setAlphaF(static_cast<float>(m_outlineOpacity));
        for (const QRect& band : outlineBands())
            if (band.intersects(asked))
                painter.fillRect(band, colour);
    }
    if (!m_statusLabel && asked.intersects(statusLineArea())) {
        painter.scale(m_zoom, m_zoom);
        view::paintStatusLine(painter, m_form, m_shownStatus);
    }
    paintOutline(painter);
    ++m_framesDrawn;
}

void FormWidget::paintOutline(QPainter& painter) {
    if (m_replayOutlined.empty() || m_form.pages().empty())
        return;
    painter.resetTransform();
    const Page& shown = m_form.shownPage();
    QRect first;
    painter.setPen(QPen(QColor(0xd0, 0x40, 0x00), 2));
    painter.setBrush(Qt::NoBrush);
    for (const std::string& name : m_replayOutlined) {
        const UIObject* object = m_form.find(name);
        if (!object || object->page() != &shown)
            continue;
        const QRect rect = zoomed(view::pixelRect(object->pageRect())).adjusted(-2, -2, 2, 2);
        painter.drawRect(rect);
        if (first.isNull())
            first = rect;
    }
    if (m_replayLabel.isEmpty() || first.isNull())
        return;
    // The label stands beside the first object, on a light ground, inside the widget.
    const QFontMetrics metrics(font());
    QRect box = metrics.boundingRect(m_replayLabel).adjusted(-4, -2, 4, 2);
    box.moveTopLeft(QPoint(first.right() + 6, first.top()));
    if (box.right() > width())
        box.moveTopRight(QPoint(first.left() - 6, first.top()));
    painter.fillRect(box, QColor(0xff, 0xf4, 0xd6));
    painter.drawRect(box);
    painter.setPen(Qt::black);
    painter.drawText(box, Qt::AlignCenter, m_replayLabel);
}

void FormWidget::outline(const std::vector<std::string>& objects, const QString& label) {
    m_replayOutlined = objects;
    m_replayLabel = objects.empty() ? QString() : label;
    if (objects.empty())
        m_replayTimer->stop();
    else
        m_replayTimer->start();
    update();
}

// ---- The outline -----------------------------------------------------------------------

void FormWidget::outlineObjects(const std::vector<std::string>& names) {
    update(outlineArea());
    m_outlined.clear();
    m_outlineHold->stop();
    m_outlineFade->stop();
    m_outlineOpacity = 1.0;
    if (m_form.pages().empty())
        return;
    const Page& shown = m_form.shownPage();
    for (const std::string& name : names) {
        const UIObject* object = m_form.find(name);
        // A list is seen as its field while it is closed.
        if (object && object->kind() == ObjectKind::List && object->parent())
            object = object->parent();
        if (!object || object->page() != &shown || !object->visible())
            continue;
        const QRect rect = view::pixelRect(object->pageRect());
        if (std::find(m_outlined.begin(), m_outlined.end(), rect) == m_outlined.end())
            m_outlined.push_back(rect);
    }
    if (m_outlined.empty())
        return;
    update(outlineArea());
    m_outlineHold->start(static_cast<int>(m_outlineTime.count()));
}

std::vector<QRect> FormWidget::outlineBands() const {
    // A band a little apart from the object, so that its own frame still shows inside it.
    const int width = std::max(2, qRound(2 * m_zoom));
    std::vector<QRect> bands;
    for (const QRect& page : m_outlined) {
        const QRect inner = zoomed(page).adjusted(-2, -2, 2, 2);
        const QRect outer = inner.adjusted(-width, -width, width, width);
        bands.push_back(QRect(outer.left(), outer.top(), outer.width(), width));
        bands.push_back(QRect(outer.left(), inner.bottom() + 1, outer.width(), width));
        bands.push_back(QRect(outer.left(), inner.top(), width, inner.height()));
        bands.push_back(QRect(inner.right() + 1, inner.top(), width, inner.height()));
    }
    return bands;
}

QRect FormWidget::outlineArea() const {
    QRect area;
    for (const QRect& band : outlineBands())
        area = area.united(band);
    return area;
}

void FormWidget::clearOutline() {
    m_outlineHold->stop();
    m_outlineFade->stop();
    if (m_outlined.empty())
        return;
    update(outlineArea());
    m_outlined.clear();
}

// ---- Input -----------------------------------------------------------------------------

void FormWidget::forward(const std::function<void()>& input) {
    try {
        reportHostErrors(m_form, input);
    } catch (const std::exception& error) {
        // reportHostErrors shows the host's own errors; anything else still must not escape
        // into Qt's event loop.
        msgInfo("Error", error.what(), BoxKind::Error);
    }
    // What the input changed shows at once rather than after the event loop's next turn; an
    // input that changed nothing (a release over the bare page, say) asked for no redraw.
    if (m_syncPending)
        syncNow();
}

// ---- The mouse -------------------------------------------------------------------------

PointerAt FormWidget::pointerAt(QPointF point) const {
    const QPointF onPage = point / m_zoom;
    const QPoint pixel(qFloor(onPage.x()), qFloor(onPage.y()));
    PointerAt at;
    if (!m_form.pages().empty() && QRect(QPoint(0, 0), view::pageSize(m_form)).contains(pixel)) {
        Page& shown = m_form.shownPage();
        const UIObject* under = view::objectAt(shown, pixel);
        at.object = under ? under->name() : shown.name();
    }
    if (const Field* field = m_form.focusedField())
        at.character = view::caretAt(*field, qRound(onPage.x()), this);
    return at;
}

void FormWidget::press(QMouseEvent* event, bool secondOfDouble) {
    if (event->button() == Qt::MiddleButton && !secondOfDouble) {
        pastePrimarySelection(event->position());
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    const PointerAt at = pointerAt(event->position());
    // Presses on the status line or beside the page are no one's.
    if (at.object.empty()) {
        m_pressedHere = false;
        m_mouseDown = false;
        return;
    }
    if (event->modifiers() & Qt::ControlModifier) {
        m_pressedHere = false;
        m_mouseDown = false;
        emit objectInspected(QString::fromStdString(at.object));
        return;
    }
    m_pressedHere = true;
    m_mouseDown = true;
    const Clicks clicks = secondOfDouble ? Clicks::Double : Clicks::Single;
    const Extend extend = event->modifiers() & Qt::ShiftModifier ? Extend::Yes : Extend::No;
    const PointerAt named = recordedAt(at);
    for (ScriptRecorder* recorder : m_recorders)
        recorder->mouseDown(named, clicks, extend);
    forward([this, &at, clicks, extend] { m_form.mouseDown(at, clicks, extend); });
}

PointerAt FormWidget::recordedAt(const PointerAt& at) const {
    // A button's label is the button, a field's label or edit region the field, as the host
    // takes them; a character position means something in a field alone.
    PointerAt named = at;
    for (const UIObject* object = m_form.find(at.object); object; object = object->parent()) {
        if (object->kind() == ObjectKind::Button || object->kind() == ObjectKind::Field) {
            named.object = object->name();
            if (object->kind() == ObjectKind::Button)
                named.character = 0;
            return named;
        }
        if (object->kind() == ObjectKind::Page)
            break;
    }
    return named;
}

void FormWidget::mousePressEvent(QMouseEvent* event) {
    press(event, false);
}

void FormWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a double click is a press of its own, but only when the first
    // landed here as well. A double click on an item of the open list picks the item and
    // closes the list with its first press; the second must not reach whatever lay under the
    // list (a page button, say).
    if (m_pressedHere)
        press(event, true);
}

void FormWidget::mouseMoveEvent(QMouseEvent* event) {
    if (!m_mouseDown || !(event->buttons() & Qt::LeftButton))
        return;
    const PointerAt at = pointerAt(event->position());
    const PointerAt named = recordedAt(at);
    for (ScriptRecorder* recorder : m_recorders)
        recorder->mouseMove(named);
    forward([this, &at] { m_form.mouseMove(at); });
}

void FormWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !m_mouseDown)
        return;
    m_mouseDown = false;
    const PointerAt at = pointerAt(event->position());
    const PointerAt named = recordedAt(at);
    for (ScriptRecorder* recorder : m_recorders)
        recorder->mouseUp(named);
    forward([this, &at] { m_form.mouseUp(at); });
    // A drag or a double click selected text.
    offerSelection();
}

// ---- Keys ------------------------------------------------------------------------------

void FormWidget::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // Qt announces the widget once this returns; within it, what has focus is the form's
    // focused object, announced after Qt's word so that a screen reader lands on it (also as a
    // box closes and gives the keyboard back).
    QMetaObject::invokeMethod(
        this, [this] {
            if (hasFocus())
                accessibility::announceFocus(*this);
        },
        Qt::QueuedConnection);
}

void FormWidget::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    // A Space held on a button comes up wherever the keyboard went.
    if (m_form.buttonDown())
        forward([this] { m_form.keyboardLost(); });
}

bool FormWidget::focusNextPrevChild(bool) {
    // Tab and Shift+Tab move focus between the form's fields and buttons, which the host
    // decides; they arrive in keyPressEvent.
    return false;
}

namespace {

// The host's key for a Qt key event that is not a typed character; nullopt for others. The
// platform's own chords for the editing moves come first, as Qt's standard keys name them (a
// word to the left is Ctrl+Left here, Alt+Left elsewhere); any other key goes with the
// modifiers held, and the host decides what the chord does and whether it takes it.
std::optional<Key> hostKey(const QKeyEvent& event) {
    constexpr Modifiers ctrlShift = Modifiers::Ctrl | Modifiers::Shift;
    struct Standard {
        QKeySequence::StandardKey sequence;
        Key key;
    };
    static const std::array standards{
        Standard{QKeySequence::SelectAll, Key::SelectAll},
        Standard{QKeySequence::MoveToPreviousWord, Key(KeyCode::Left, Modifiers::Ctrl)},
        Standard{QKeySequence::MoveToNextWord, Key(KeyCode::Right, Modifiers::Ctrl)},
        Standard{QKeySequence::SelectPreviousWord, Key(KeyCode::Left, ctrlShift)},
        Standard{QKeySequence::SelectNextWord, Key(KeyCode::Right, ctrlShift)},
        Standard{QKeySequence::DeleteStartOfWord, Key(KeyCode::Backspace, Modifiers::Ctrl)},
        Standard{QKeySequence::DeleteEndOfWord, Key(KeyCode::Delete, Modifiers::Ctrl)},
        Standard{QKeySequence::MoveToStartOfLine, Key::Home},
        Standard{QKeySequence::MoveToEndOfLine, Key::End},
        Standard{QKeySequence::SelectStartOfLine, Key::ShiftHome},
        Standard{QKeySequence::SelectEndOfLine, Key::ShiftEnd},
        Standard{QKeySequence::MoveToStartOfDocument, Key::CtrlHome},
        Standard{QKeySequence::MoveToEndOfDocument, Key::CtrlEnd},
        Standard{QKeySequence::SelectStartOfDocument, Key(KeyCode::Home, ctrlShift)},
        Standard{QKeySequence::SelectEndOfDocument, Key(KeyCode::End, ctrlShift)},
    };
    for (const Standard& standard : standards)
        if (event.matches(standard.sequence))
            return standard.key;
    const Qt::KeyboardModifiers held = event.modifiers();
    // The host knows no Meta key: a chord with it is the desktop's.
    if (held & Qt::MetaModifier)
        return std::nullopt;
    Modifiers modifiers = Modifiers::None;
    if (held & Qt::ShiftModifier)
        modifiers = modifiers | Modifiers::Shift;
    if (held & Qt::ControlModifier)
        modifiers = modifiers | Modifiers::Ctrl;
    if (held & Qt::AltModifier)
        modifiers = modifiers | Modifiers::Alt;
    const auto code = [&]() -> std::optional<KeyCode> {
        switch (event.key()) {
        case Qt::Key_Tab:
            return KeyCode::Tab;
        case Qt::Key_Backtab:
            modifiers = modifiers | Modifiers::Shift;
            return KeyCode::Tab;
        case Qt::Key_Up:
            return KeyCode::Up;
        case Qt::Key_Down:
            return KeyCode::Down;
        case Qt::Key_Left:
            return KeyCode::Left;
        case Qt::Key_Right:
            return KeyCode::Right;
        case Qt::Key_Home:
            return KeyCode::Home;
        case Qt::Key_End:
            return KeyCode::End;
        case Qt::Key_PageUp:
            return KeyCode::PageUp;
        case Qt::Key_PageDown:
            return KeyCode::PageDown;
        case Qt::Key_Backspace:
            return KeyCode::Backspace;
        case Qt::Key_Delete:
            return KeyCode::Delete;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return KeyCode::Enter;
        case Qt::Key_Escape:
            return KeyCode::Escape;
        case Qt::Key_Space:
            return KeyCode::Space;
        case Qt::Key_F4:
            return KeyCode::F4;
        default:
            return std::nullopt;
        }
    }();
    if (!code)
        return std::nullopt;
    return Key(*code, modifiers);
}

} // namespace

bool FormWidget::clipboardKey(const QKeyEvent& event) {
    if (event.matches(QKeySequence::Copy) || event.matches(QKeySequence::Cut)) {
        takeSelection(event.matches(QKeySequence::Cut));
        return true;
    }
    if (event.matches(QKeySequence::Paste)) {
        pasteClipboard();
        return true;
    }
    return false;
}

void FormWidget::takeSelection(bool cut) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    std::string taken;
    for (ScriptRecorder* recorder : m_recorders)
        cut ? recorder->cut() : recorder->copy();
    forward([this, cut, &taken] { taken = cut ? m_form.cut() : m_form.selectedText(); });
    // Nothing selected leaves the clipboard as it was, as other programs do.
    if (!taken.empty() && clipboard)
        clipboard->setText(view::toQString(taken));
}

void FormWidget::pasteClipboard() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard && m_form.focusedField()) {
        const std::string text = clipboard->text().toStdString();
        for (ScriptRecorder* recorder : m_recorders)
            recorder->paste(text);
        forward([this, &text] { m_form.paste(text); });
    }
}

void FormWidget::offerSelection() {
    // The X11 primary selection: text selected in the focused field is offered to a middle
    // click anywhere, as every text field there does. Nothing selected leaves it as it was.
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard || !clipboard->supportsSelection() || !m_form.focusedField())
        return;
    const std::string selected = m_form.selectedText();
    if (!selected.empty())
        clipboard->setText(view::toQString(selected), QClipboard::Selection);
}

void FormWidget::pastePrimarySelection(QPointF point) {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard || !clipboard->supportsSelection())
        return;
    const std::string text = clipboard->text(QClipboard::Selection).toStdString();
    // A click into the field under the pointer first (focus, the caret where a click puts it),
    // then the text as typing, as Ctrl+V types the clipboard's; elsewhere it does nothing.
    const PointerAt at = pointerAt(point);
    const UIObject* target = at.object.empty() ? nullptr : m_form.find(at.object);
    while (target && target->kind() != ObjectKind::Field)
        target = target->parent();
    if (!target)
        return;
    forward([this, &at] { m_form.mouseDown(at, Clicks::Single, Extend::No); });
    // Measured again: the caret's place is read in the field that has focus now.
    const PointerAt released = pointerAt(point);
    forward([this, &released] { m_form.mouseUp(released); });
    if (!text.empty() && m_form.focusedField() == target)
        forward([this, &text] { m_form.paste(text); });
}

void FormWidget::contextMenuEvent(QContextMenuEvent* event) {
    // The focused field's editing menu, as text boxes elsewhere have one, for a user who edits
    // with the mouse: the same host calls as Ctrl+X, Ctrl+C, Ctrl+V and Ctrl+A.
    const Field* field = m_form.focusedField();
    if (!field || m_form.pages().empty())
        return;
    QPoint at = event->pos();
    if (event->reason() == QContextMenuEvent::Mouse) {
        const QPointF onPage = QPointF(at) / m_zoom;
        const UIObject* under =
            view::objectAt(m_form.shownPage(), QPoint(qFloor(onPage.x()), qFloor(onPage.y())));
        while (under && under != field)
            under = under->parent();
        if (!under)
            return; // over anything else the page has no menu
    } else {
        // The Menu key or Shift+F10: below the field.
        at = zoomed(view::pixelRect(field->pageRect())).bottomLeft();
    }
    const bool selected = !m_form.selectedText().empty();
    const QClipboard* clipboard = QGuiApplication::clipboard();
    QMenu menu(this);
    QAction* cut = menu.addAction(tr("Cu&t"));
    cut->setShortcut(QKeySequence::Cut);
    cut->setEnabled(selected);
    QAction* copy = menu.addAction(tr("&Copy"));
    copy->setShortcut(QKeySequence::Copy);
    copy->setEnabled(selected);
    QAction* paste = menu.addAction(tr("&Paste"));
    paste->setShortcut(QKeySequence::Paste);
    paste->setEnabled(clipboard && !clipboard->text().isEmpty());
    menu.addSeparator();
    QAction* all = menu.addAction(tr("Select &All"));
    all->setShortcut(QKeySequence::SelectAll);
    // The field may be gone once the menu's own loop has run; only the form is asked again.
    const QAction* chosen = menu.exec(mapToGlobal(at));
    if (chosen == cut || chosen == copy)
        takeSelection(chosen == cut);
    else if (chosen == paste)
        pasteClipboard();
    else if (chosen == all && m_form.focusedField()) {
        for (ScriptRecorder* recorder : m_recorders)
            recorder->keyDown(Key::SelectAll);
        forward([this] { m_form.key(Key::SelectAll); });
    }
}

void FormWidget::keyPressEvent(QKeyEvent* event) {
    if (clipboardKey(*event))
        return;
    // Shift+F10 is the desktop's other key for the context menu, beside the Menu key.
    if (event->key() == Qt::Key_F10 && (event->modifiers() & ~Qt::KeypadModifier) == Qt::ShiftModifier) {
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(), mapToGlobal(QPoint()));
        QCoreApplication::sendEvent(this, &menu);
        return;
    }
    // A held key's repeats: the host sends them only where the key went down (into a field
    // each Space repeat types a blank; a button stays down and is never pressed by one).
    const Repeat repeat = event->isAutoRepeat() ? Repeat::Yes : Repeat::No;
    const std::optional<Key> key = hostKey(*event);
    if (key) {
        if (m_form.takesKey(*key)) {
            // A held Space's repeats never press a button again, so they are not recorded as keys.
            if (repeat == Repeat::No || *key != Key::Space)
                for (ScriptRecorder* recorder : m_recorders)
                    recorder->keyDown(*key);
            forward([this, pressed = *key, repeat] { m_form.keyDown(pressed, repeat); });
            // A selection made by keys is the X11 primary selection, as one made by the mouse.
            if (key->shift() || *key == Key::SelectAll)
                offerSelection();
            return;
        }
        QWidget::keyPressEvent(event);
        return;
    }
    const Qt::KeyboardModifiers commands = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    if ((event->modifiers() & commands) || !m_form.focusedField()) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Each printable character is one keyChar event, in the order typed.
    bool typed = false;
    for (const char32_t code : event->text().toUcs4()) {
        if (!QChar::isPrint(code))
            continue;
        const std::string character = QString::fromUcs4(&code, 1).toStdString();
        for (ScriptRecorder* recorder : m_recorders)
            recorder->typeChar(character);
        forward([this, &character, repeat] { m_form.typeChar(character, repeat); });
        typed = true;
    }
    if (!typed)
        QWidget::keyPressEvent(event);
}

void FormWidget::keyReleaseEvent(QKeyEvent* event) {
    // A held key's repeats come as releases and presses; only the last release counts.
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
        for (ScriptRecorder* recorder : m_recorders)
            recorder->keyUp(Key::Space);
        forward([this] { m_form.keyUp(Key::Space); });
        return;
    }
    QWidget::keyReleaseEvent(event);
}

} // namespace ddl
