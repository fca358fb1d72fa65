#pragma once

#include "host/form/FormView.h"
#include "ui/view/ObjectOutliner.h"

#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

class QPainter;
class QTimer;
class QVariantAnimation;

namespace ddl {

class Form;
class ListPopup;
class ScriptRecorder;
struct PointerAt;

// The form on the screen: the shown page and the status line drawn from the object tree (or the
// status shown in a label of the caller's, see showStatusIn), and the open list as a popup
// over them. It is the form's view (FormView) while it lives, so it
// learns of every change from the host; all input goes to the host's input operations, and
// the widget decides nothing about the form itself. What it keeps of its own is how large it
// draws the form (the zoom), the clipboard, and an outline a pane asked for (ObjectOutliner).
class FormWidget : public QWidget, public FormView, public ObjectOutliner {
    Q_OBJECT
public:
    explicit FormWidget(Form& form, QWidget* parent = nullptr);
    ~FormWidget() override;

    Form& form() const { return m_form; }
    ListPopup& listPopup() const { return *m_popup; }
    // Frames painted so far (for start-up measurements and tests), and how many of them drew
    // the page anew from the object tree.
    int framesDrawn() const { return m_framesDrawn; }
    int pageRenders() const { return m_pageRenders; }

    // The whole form, fonts and geometry together, drawn at this factor of its design size.
    // zoomIn and zoomOut step through zoomSteps, resetZoom goes back to 1 (the window's View
    // menu gives them Ctrl+Plus, Ctrl+Minus and Ctrl+0).
    qreal zoom() const { return m_zoom; }
    void setZoom(qreal zoom);
    void zoomIn();
    void zoomOut();
    void resetZoom() { setZoom(1.0); }
    static constexpr qreal zoomSteps[] = {0.5,  0.67, 0.75, 0.8, 0.9, 1.0, 1.1,
                                          1.25, 1.5,  1.75, 2.0, 2.5, 3.0};

    // Shows the form's status text in `label` (a window's status bar, say) instead of the
    // strip the widget draws below the page, which it then leaves out: the widget is only as
    // tall as the page. The label shows each message at once, as the strip does.
    void showStatusIn(QLabel* label);
    QLabel* statusLabel() const { return m_statusLabel; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // Brings the popup and the next frame up to the form's state now, unless the host holds
    // redraws.
    void syncNow();
    // Runs one piece of user input through the host, shows a failure as a box, then
    // brings the view up to date. Clicks and keys come this way, and so do the requests of
    // assistive technology.
    void forward(const std::function<void()>& input);

    // Every piece of input the widget gives the host is told to each recorder added, before
    // it goes.
    void addRecorder(ScriptRecorder& recorder) { m_recorders.push_back(&recorder); }
    void removeRecorder(ScriptRecorder& recorder) { std::erase(m_recorders, &recorder); }

    // While on, a change of any object marks the whole page to be drawn again: for a burst of
    // many actions (a replay), whose changes are drawn together at its end, this costs one
    // frame rather than a rectangle worked out at every change.
    void setBurst(bool burst) { m_burst = burst; }

    // Outlines the objects named for a moment (about a second, or until the next call) and
    // writes `label` beside the first, over the page: a replayed key's name beside its field,
    // a clicked object, what an action changed. Names no longer on the shown page are left
    // out; an empty list clears the outline.
    void outline(const std::vector<std::string>& objects, const QString& label = QString());
    // The objects outlined now (for tests).
    const std::vector<std::string>& outlined() const { return m_replayOutlined; }
    const QString& outlineLabel() const { return m_replayLabel; }

    // ---- FormView --------------------------------------------------------------------
    void msgInfo(const std::string& title, const std::string& text, BoxKind kind) override;
    void redraw() override;
    void objectChanged(const UIObject* object) override;
    void statusChanged(const std::string& text) override;
    void pageShown(Page& page) override;
    void listOpened(List& list) override;
    void listClosed(List& list) override;
    void listItemsChanged(const List& list, std::int64_t first, std::int64_t last) override;
    void focusChanged(UIObject* object) override;
    void objectCreated(UIObject& object) override;
    void objectDeleted(const std::string& name) override;
    std::int64_t listPageRows(const List& list) const override;

    // ---- ObjectOutliner --------------------------------------------------------------
    void outlineObjects(const std::vector<std::string>& names) override;
    // How long an outline stands before it fades (about a second unless set), and how long it
    // takes to fade.
    void setOutlineTime(std::chrono::milliseconds time) { m_outlineTime = time; }
    static constexpr std::chrono::milliseconds outlineFadeTime{400};

signals:
    void zoomChanged(qreal zoom);
    // The status line shows a new message of the form's (in the caller's label).
    void statusShown();
    // Ctrl+click on the page: the object under the pointer (the page's own name over its bare
    // ground), for the inspector. The host is not told.
    void objectInspected(const QString& name);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void requestSync();
    // Where a point of the widget lies for the host: the object under it and the gap of the
    // focused field's text nearest to it.
    PointerAt pointerAt(QPointF point) const;
    // The same place as a script names it: the button or field that holds the object.
    PointerAt recordedAt(const PointerAt& at) const;
    // The mouse's left button went down on the page (a second press of a double click:
    // Clicks::Double).
    void press(QMouseEvent* event, bool secondOfDouble);
    // Ctrl+C, Ctrl+X, Ctrl+V. True when the key was one.
    bool clipboardKey(const QKeyEvent& event);
    // Copies the focused field's selected text to the clipboard (cut: takes it out of the
    // field too); pastes the clipboard's text as typing.
    void takeSelection(bool cut);
    void pasteClipboard();
    // The X11 primary selection: the focused field's selected text offered to it; a middle
    // click pasting it into the field under the pointer, as typing.
    void offerSelection();
    void pastePrimarySelection(QPointF point);
    // Draws the page into the frame: all of it when anything may have changed, else only the
    // rectangle of what changed.
    void renderFrame(qreal ratio);
    // The outline and its label (outline()), over the page.
    void paintOutline(QPainter& painter);
    // The next frame must draw `rect` (page pixels) anew; a null rect means all of it.
    void markDirty(const QRect& rect);
    // A rectangle of the page in the widget, at its zoom.
    QRect zoomed(const QRect& page) const;
    // The status line's rectangle in the widget; empty while a label shows the status.
    QRect statusLineArea() const;
    // Shows m_shownStatus where the status goes: the label now, or the strip at the next
    // paint (`now`: repainted at once, also in the middle of a method).
    void showStatus(bool now);
    // In a window smaller than the page, scrolls the focused object and the open list into
    // view, as a scroll area does for the focus of its child widgets: Tab or a method may
    // move focus to a part of the page that is out of sight.
    void revealFocus();
    // The outline's band round each outlined object, in the widget; where it paints.
    std::vector<QRect> outlineBands() const;
    QRect outlineArea() const;
    void clearOutline();

    Form& m_form;
    FormView* m_previousView;
    ListPopup* m_popup;
    qreal m_zoom = 1.0;
    // The page as last drawn; the status line is drawn on its own, from m_shownStatus.
    QImage m_frame;
    // What the next render draws again: nothing unless m_frameDirty; all of it while
    // m_dirtyRect is null; and whether the last render drew all of it.
    bool m_frameDirty = true;
    QRect m_dirtyRect;
    bool m_wholeRendered = true;
    bool m_syncPending = false;
    bool m_revealPending = false;
    std::string m_shownStatus;
    QPointer<QLabel> m_statusLabel;
    // Whether the last press of the mouse came to the page rather than to the open list or a
    // box (so that the second press of a double click belongs to the page too), and whether
    // the mouse button is down from it (its moves and its release go to the host).
    bool m_pressedHere = false;
    bool m_mouseDown = false;
    int m_framesDrawn = 0;
    int m_pageRenders = 0;
    std::vector<ScriptRecorder*> m_recorders;
    bool m_burst = false;
    // What a replay outlines: the object its line goes to, and the key or text beside it.
    std::vector<std::string> m_replayOutlined;
    QString m_replayLabel;
    QTimer* m_replayTimer = nullptr;
    // The outlined objects' rectangles (page pixels), and how strongly the outline shows.
    std::vector<QRect> m_outlined;
    qreal m_outlineOpacity = 1.0;
    std::chrono::milliseconds m_outlineTime{1000};
    QTimer* m_outlineHold;
    QVariantAnimation* m_outlineFade;
};

} // namespace ddl
