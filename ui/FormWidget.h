#pragma once

#include "host/form/FormView.h"

#include <QImage>
#include <QWidget>

#include <functional>

namespace ddl {

class Form;
class ListPopup;

// The form on the screen: the shown page and the status line drawn from the object tree, and
// the open list as a popup over them. It is the form's view (FormView) while it lives, so it
// learns of every change from the host; all input goes to the host's input operations, and
// the widget decides nothing about the form itself.
class FormWidget : public QWidget, public FormView {
    Q_OBJECT
public:
    explicit FormWidget(Form& form, QWidget* parent = nullptr);
    ~FormWidget() override;

    Form& form() const { return m_form; }
    ListPopup& listPopup() const { return *m_popup; }
    // Frames drawn from the object tree so far (for start-up measurements and tests).
    int framesDrawn() const { return m_framesDrawn; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // Brings the popup and the next frame up to the form's state now, unless the host holds
    // redraws.
    void syncNow();
    // Runs one piece of user input through the host, shows a failure as a box, then
    // brings the view up to date. Clicks and keys come this way, and so do the requests of
    // assistive technology.
    void forward(const std::function<void()>& input);

    // ---- FormView --------------------------------------------------------------------
    void msgInfo(const std::string& title, const std::string& text) override;
    void redraw() override;
    void objectChanged(const UIObject* object) override;
    void statusChanged(const std::string& text) override;
    void pageShown(Page& page) override;
    void listOpened(List& list) override;
    void listClosed(List& list) override;
    void listItemsChanged(const List& list, std::int64_t first, std::int64_t last) override;
    void focusChanged(Field* field) override;
    void objectCreated(UIObject& object) override;
    void objectDeleted(const std::string& name) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void requestSync();
    // A press on the page: a button, a field, an arrow, or the bare page.
    void click(QMouseEvent* event);
    // Draws the dirty part of the page and the status line into the frame: all of it when
    // anything may have changed, else only the rectangle of what changed.
    void renderFrame(qreal ratio);
    // The next frame must draw `rect` (pixels) anew; an empty rect means all of it.
    void markDirty(const QRect& rect);

    Form& m_form;
    FormView* m_previousView;
    ListPopup* m_popup;
    QImage m_frame;
    bool m_frameDirty = true;
    // The part of the frame to draw anew while m_frameDirty; null for all of it.
    QRect m_dirtyRect;
    bool m_syncPending = false;
    // Whether the last press of the mouse came to the page rather than to the open list.
    bool m_pressedHere = false;
    int m_framesDrawn = 0;
};

} // namespace ddl
