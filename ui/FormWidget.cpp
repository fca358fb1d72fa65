#include "ui/FormWidget.h"

#include "host/form/Form.h"
#include "host/text/HostError.h"
#include "ui/Accessibility.h"
#include "ui/ListPopup.h"
#include "ui/PagePainter.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>

#include <exception>
#include <optional>

// Sections: life; syncing with the host; FormView; drawing; input.

namespace ddl {

// ---- Life ------------------------------------------------------------------------------

FormWidget::FormWidget(Form& form, QWidget* parent)
    : QWidget(parent), m_form(form), m_previousView(form.view()), m_popup(new ListPopup(this)) {
    view::installFontSubstitutions();
    accessibility::install();
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFixedSize(sizeHint());
    connect(m_popup, &ListPopup::itemClicked, this, [this](std::int64_t item) {
        m_pressedHere = false;
        forward([this, item] { m_form.pick(item); });
    });
    m_form.setView(this);
    syncNow();
}

FormWidget::~FormWidget() {
    if (m_form.view() == this)
        m_form.setView(m_previousView);
}

QSize FormWidget::sizeHint() const {
    return view::viewSize(m_form);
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
        m_popup->present(open, view::viewSize(m_form));
        m_popup->show();
        m_popup->raise();
    } else {
        m_popup->hide();
        m_popup->present(nullptr, view::viewSize(m_form));
    }
    accessibility::announceChanges(*this);
    if (!m_frameDirty)
        return;
    if (m_dirtyRect.isNull())
        update();
    else
        update(m_dirtyRect);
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
    QMetaObject::invokeMethod(this, &FormWidget::syncNow, Qt::QueuedConnection);
}

// ---- FormView --------------------------------------------------------------------------

void FormWidget::msgInfo(const std::string& title, const std::string& text) {
    // The box stops the method until the user closes it; show what the method has done so far
    // behind it.
    syncNow();
    QMessageBox box(QMessageBox::Information, view::toQString(title), view::toQString(text), QMessageBox::Ok,
                    this);
    box.exec();
    // The press that closed the box went to the box; the second press of a double click on its
    // button must not reach the page under it.
    m_pressedHere = false;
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
    // Pages and the form stand for everything on them.
    if (!object || object->kind() == ObjectKind::Page || object->kind() == ObjectKind::Form)
        markDirty(QRect());
    else
        markDirty(drawnRect(*object));
}
void FormWidget::statusChanged(const std::string&) {
    markDirty(view::statusLineRect(m_form));
    accessibility::announceStatus(*this);
    requestSync();
}
void FormWidget::pageShown(Page&) {
    markDirty(QRect());
    requestSync();
}
void FormWidget::listOpened(List&) {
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
void FormWidget::focusChanged(Field*) {
    markDirty(QRect());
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
        m_popup->present(nullptr, view::viewSize(m_form));
    }
    markDirty(QRect());
    requestSync();
}

// ---- Drawing ---------------------------------------------------------------------------

void FormWidget::renderFrame(qreal ratio) {
    const QSize size = view::viewSize(m_form);
    const bool whole = m_dirtyRect.isNull() || m_frame.isNull() || m_frame.devicePixelRatio() != ratio ||
                       m_frame.size() != size * ratio;
    if (whole) {
        QImage frame(size * ratio, QImage::Format_ARGB32_Premultiplied);
        frame.setDevicePixelRatio(ratio);
        m_frame = std::move(frame);
    }
    const QRect part = whole ? QRect(QPoint(0, 0), size) : m_dirtyRect.intersected(QRect(QPoint(0, 0), size));
    QPainter painter(&m_frame);
    painter.setClipRect(part);
    painter.fillRect(part, Qt::white);
    view::paintView(painter, m_form);
    painter.end();
    m_dirtyRect = QRect();
}

void FormWidget::paintEvent(QPaintEvent* event) {
    const qreal ratio = devicePixelRatioF();
    const bool stale = m_frameDirty || m_frame.devicePixelRatio() != ratio;
    if (m_frame.isNull() || (stale && !m_form.redrawsHeld())) {
        renderFrame(ratio);
        m_frameDirty = false;
    }
    // Only the part the window asks for is copied; the rest of the screen still shows it.
    const QRect asked = event->rect();
    QPainter painter(this);
    painter.fillRect(asked, Qt::white);
    painter.drawImage(asked, m_frame, QRectF(QPointF(asked.topLeft()) * ratio, QSizeF(asked.size()) * ratio));
    ++m_framesDrawn;
}

// ---- Input -----------------------------------------------------------------------------

void FormWidget::forward(const std::function<void()>& input) {
    try {
        reportHostErrors(m_form, input);
    } catch (const std::exception& error) {
        // reportHostErrors shows the host's own errors; anything else still must not escape
        // into Qt's event loop.
        msgInfo("Error", error.what());
    }
    syncNow();
}

void FormWidget::mousePressEvent(QMouseEvent* event) {
    m_pressedHere = true;
    click(event);
}

void FormWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a double click is a click of its own, but only when the first
    // landed here as well. A double click on an item of the open list picks the item and
    // closes the list with its first press; the second must not reach whatever lay under the
    // list (a page button, say).
    if (m_pressedHere)
        click(event);
}

void FormWidget::click(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || m_form.pages().empty())
        return;
    const QPoint point = event->position().toPoint();
    if (!QRect(QPoint(0, 0), view::pageSize(m_form)).contains(point))
        return;
    for (UIObject* object = view::objectAt(m_form.shownPage(), point); object; object = object->parent()) {
        switch (object->kind()) {
        case ObjectKind::Button: {
            const std::string name = object->name();
            forward([this, &name] { m_form.click(name); });
            return;
        }
        case ObjectKind::List: {
            const std::string name = static_cast<List*>(object)->field().name();
            forward([this, &name] { m_form.dropDown(name); });
            return;
        }
        case ObjectKind::Field: {
            auto* field = static_cast<Field*>(object);
            const std::string name = field->name();
            const bool hadFocus = m_form.focusedField() == field;
            forward([this, &name] { m_form.clickInto(name); });
            // A click inside the text of the field that already has focus places the caret;
            // a click that brings focus leaves the caret where arriving put it.
            if (hadFocus && m_form.focusedField() == field) {
                const std::int64_t caret = view::caretAt(*field, point.x(), this);
                forward([field, caret] { field->setCaret(caret, caret); });
            }
            return;
        }
        default:
            break;
        }
    }
    // A click on the bare page or a panel closes an open list, as Escape does.
    if (m_form.openList())
        forward([this] { m_form.key(Key::Escape); });
}

void FormWidget::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // Qt announces the widget; within it, what has focus is the form's focused object.
    accessibility::announceFocus(*this);
}

bool FormWidget::focusNextPrevChild(bool) {
    // Tab and Shift+Tab move focus between the form's fields, which the host decides; they
    // arrive in keyPressEvent.
    return false;
}

namespace {

// The host's name for a Qt key that edits a field or works an open list; nullopt for others.
std::optional<Key> hostKey(const QKeyEvent& event) {
    if (event.matches(QKeySequence::SelectAll))
        return Key::SelectAll;
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    // Shift alone extends the selection; with Ctrl, Alt or Meta too the key moves the caret as
    // it did before the Shift keys were known.
    const bool extend =
        (modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) ==
        Qt::ShiftModifier;
    switch (event.key()) {
    case Qt::Key_Down:
        return (modifiers & Qt::AltModifier) ? Key::AltDown : Key::Down;
    case Qt::Key_Up:
        return Key::Up;
    case Qt::Key_Left:
        return extend ? Key::ShiftLeft : Key::Left;
    case Qt::Key_Right:
        return extend ? Key::ShiftRight : Key::Right;
    case Qt::Key_Home:
        return extend ? Key::ShiftHome : Key::Home;
    case Qt::Key_End:
        return extend ? Key::ShiftEnd : Key::End;
    case Qt::Key_Backspace:
        return Key::Backspace;
    case Qt::Key_Delete:
        return Key::Delete;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return Key::Enter;
    case Qt::Key_Escape:
        return Key::Escape;
    default:
        return std::nullopt;
    }
}

} // namespace

void FormWidget::keyPressEvent(QKeyEvent* event) {
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    switch (event->key()) {
    case Qt::Key_Tab:
        if (modifiers & Qt::ShiftModifier)
            forward([this] { m_form.backTab(); });
        else
            forward([this] { m_form.tab(); });
        return;
    case Qt::Key_Backtab:
        forward([this] { m_form.backTab(); });
        return;
    default:
        break;
    }
    const std::optional<Key> key = hostKey(*event);
    const bool withCommandModifier = modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    auto send = [this](Key pressed) { forward([this, pressed] { m_form.key(pressed); }); };
    // A dropped-down list takes Up, Down, Enter and Escape whether or not a field has focus:
    // a button's method opens its list without moving focus (Example 1, say).
    const bool listKey = key == Key::Up || key == Key::Down || key == Key::Enter || key == Key::Escape;
    if (listKey && m_form.openList() && !withCommandModifier) {
        send(*key);
        return;
    }
    // Other keys than these and Tab go to the focused field; with none they have nowhere to go.
    if (!m_form.focusedField()) {
        QWidget::keyPressEvent(event);
        return;
    }
    if (key) {
        send(*key);
        return;
    }
    if (withCommandModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Each printable character is one keyChar event, in the order typed.
    bool typed = false;
    for (const char32_t code : event->text().toUcs4()) {
        if (!QChar::isPrint(code))
            continue;
        const std::string character = QString::fromUcs4(&code, 1).toStdString();
        forward([this, &character] { m_form.typeChar(character); });
        typed = true;
    }
    if (!typed)
        QWidget::keyPressEvent(event);
}

} // namespace ddl
