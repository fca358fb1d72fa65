#include "ui/MainWindow.h"

#include "ui/FormWidget.h"

#include <QScreen>
#include <QScrollArea>
#include <QSettings>

namespace ddl {

namespace {

constexpr auto zoomKey = "window/zoom";

QSettings settings() {
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("dropdownlist"),
                     QStringLiteral("dropdownlist"));
}

} // namespace

MainWindow::MainWindow(Form& form, QWidget* parent)
    : QMainWindow(parent), m_scroll(new QScrollArea(this)), m_view(new FormWidget(form)) {
    setWindowTitle(QStringLiteral("DropDownList"));
    // The page keeps its design size; a larger window shows it in the middle, a smaller one
    // scrolls.
    m_scroll->setAlignment(Qt::AlignCenter);
    m_scroll->setWidgetResizable(false);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setWidget(m_view);
    setCentralWidget(m_scroll);

    bool read = false;
    const double zoom = settings().value(zoomKey, 1.0).toDouble(&read);
    if (read)
        m_view->setZoom(zoom);
    connect(m_view, &FormWidget::zoomChanged, this, [this](qreal now) {
        settings().setValue(zoomKey, now);
        // The window grows or shrinks with the form, as far as the screen has room, unless the
        // user has given it the whole screen.
        if (!isMaximized() && !isFullScreen())
            resize(fittingSize());
    });
    resize(fittingSize());
    m_view->setFocus();
}

QSize MainWindow::fittingSize() const {
    QSize wanted = m_view->size();
    if (const QScreen* shown = screen()) {
        const QSize room = shown->availableGeometry().size() * 0.9;
        wanted = wanted.boundedTo(room);
    }
    return wanted;
}

} // namespace ddl
