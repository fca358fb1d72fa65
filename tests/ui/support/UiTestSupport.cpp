/*
 * Gives each window test a live form and drives it with simulated mouse and key events. WindowTest
 * opens a session in the test's own directory, shows its form in a widget and then starts a
 * BoxCatcher; PanesTest builds on that, hides the widget and shows a main window over the same
 * form. TearDown runs in the reverse order, because the views refer to the form that the session
 * provides. Clicks go from an object's name through its rectangle to a pixel, and the counting
 * functions measure an image.
 */
#include "tests/ui/support/UiTestSupport.h"

#include "host/form/Form.h"
#include "ui/view/Application.h"
#include "ui/view/PagePainter.h"

#include <QApplication>
#include <QMessageBox>
#include <QPixmap>
#include <QSettings>
#include <QTest>

namespace ddl::test {

std::vector<std::string> itemsUpTo(int count) {
    std::vector<std::string> items;
    items.reserve(static_cast<std::size_t>(count));
    for (int n = 1; n <= count; ++n)
        items.push_back("item " + std::to_string(n));
    return items;
}

BoxCatcher::BoxCatcher() {
    m_timer.setInterval(5);
    // A modal box runs an event loop of its own, in which this timer still fires. That lets a test
    // go on although the call that opened the box has not returned yet.
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            m_boxes.push_back(
                {TraceKind::Dialog, box->windowTitle().toStdString(), box->text().toStdString()});
            m_icons.push_back(box->icon());
            box->done(QMessageBox::Ok);
        }
    });
    m_timer.start();
}

void WindowTest::SetUp() {
    ensureApplication();
    // A test before may have asked the application to quit while no loop of its own ran (an end
    // signal during a box): Qt then ends every later loop at once, a box's too, until the
    // application's own loop has run. Running it once lets this test's loops run.
    QTimer::singleShot(0, [] { QCoreApplication::quit(); });
    QCoreApplication::exec();
    // Nothing a test zooms reaches the settings of the user who runs the tests.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QString::fromStdString((m_dir.path() / "config").string()));
    m_session = std::make_unique<Session>(dataDirectory());
    m_session->open();
    m_widget = std::make_unique<FormWidget>(m_session->form());
    m_widget->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_widget.get()));
    m_boxes = std::make_unique<BoxCatcher>();
}

void WindowTest::TearDown() {
    m_boxes.reset();
    m_widget.reset();
    m_session.reset();
}

QRect WindowTest::rectOf(const std::string& name) {
    return view::pixelRect(form().object(name).pageRect());
}

QPoint WindowTest::centreOf(const std::string& name) {
    return rectOf(name).center();
}

void WindowTest::clickOn(const std::string& name) {
    clickAt(centreOf(name));
}

void WindowTest::clickAt(QPoint point) {
    QTest::mouseClick(m_widget.get(), Qt::LeftButton, Qt::NoModifier, point);
}

QImage WindowTest::shown() {
    QImage image(m_widget->size(), QImage::Format_ARGB32);
    // Pixels that the widget leaves unpainted stay black, so countDark counts them.
    image.fill(Qt::black);
    m_widget->render(&image);
    return image;
}

void PanesTest::SetUp() {
    WindowTest::SetUp();
    if (HasFatalFailure())
        return;
    widget().hide();
    m_window = std::make_unique<MainWindow>(form());
    m_window->show();
    m_window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
}

void PanesTest::TearDown() {
    m_window.reset();
    WindowTest::TearDown();
}

void PanesTest::clickOnPage(const std::string& name, Qt::KeyboardModifiers modifiers) {
    // The centre is in pixels at the design size, so the click lands on the object only while the
    // view is not zoomed.
    QTest::mouseClick(&view(), Qt::LeftButton, modifiers, centreOf(name));
}

void PanesTest::press(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QWidget* focused = QApplication::focusWidget();
    // With no focused widget the key goes to the window itself.
    QTest::keyClick(focused ? focused : m_window.get(), key, modifiers);
}

void PanesTest::typeText(const QString& text) {
    QTest::keyClicks(&view(), text);
}

int countColour(const QImage& image, QRect area, QRgb rgb) {
    int count = 0;
    // Clipping keeps pixel() inside the image; an area wholly outside it becomes empty and counts
    // 0.
    area &= image.rect();
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += (image.pixel(x, y) & 0xffffff) == (rgb & 0xffffff);
    return count;
}

int countDark(const QImage& image, QRect area) {
    int count = 0;
    area &= image.rect();
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            // A third of 255 is 85, so (84, 84, 84) counts and (0, 0, 90) does not.
            count += qRed(p) < 85 && qGreen(p) < 85 && qBlue(p) < 85;
        }
    return count;
}

} // namespace ddl::test
