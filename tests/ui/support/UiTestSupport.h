#pragma once

// What the window tests share: a fresh form in a fresh directory shown in its widget, the
// pixel positions of design objects, and a catcher for the modal boxes the form shows. The
// user's settings are read from and written to the fresh directory.

#include "app/Session.h"
#include "host/form/TraceRecorder.h"
#include "tests/support/TempDir.h"
#include "ui/view/FormWidget.h"
#include "ui/window/MainWindow.h"

#include <QImage>
#include <QMessageBox>
#include <QPoint>
#include <QRect>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace ddl::test {

// "item 1" to "item N": a long list whose items are told apart by their numbers.
std::vector<std::string> itemsUpTo(int count);

// Closes every modal message box as soon as it shows, and keeps it as a record: the box's
// title as the name, its text as the detail; and its icon.
class BoxCatcher {
public:
    BoxCatcher();
    const std::vector<TraceRecord>& boxes() const { return m_boxes; }
    const std::vector<QMessageBox::Icon>& icons() const { return m_icons; }

private:
    QTimer m_timer;
    std::vector<TraceRecord> m_boxes;
    std::vector<QMessageBox::Icon> m_icons;
};

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Where the session keeps its tables: the fresh directory itself unless a test says.
    virtual std::filesystem::path dataDirectory() { return m_dir.path(); }

    Form& form() { return m_session->form(); }
    FormWidget& widget() { return *m_widget; }

    // An object's rectangle and centre in the widget's pixels.
    QRect rectOf(const std::string& name);
    QPoint centreOf(const std::string& name);

    void clickOn(const std::string& name);
    void clickAt(QPoint point);
    // What the widget shows now, at one pixel to 15 twips.
    QImage shown();

    TempDir m_dir;
    std::unique_ptr<Session> m_session;
    std::unique_ptr<FormWidget> m_widget;
    std::unique_ptr<BoxCatcher> m_boxes;
};

// The program's window with its panes, shown and active (so that its shortcuts reach it), over
// the fresh form; the plain view of WindowTest is hidden.
class PanesTest : public WindowTest {
protected:
    void SetUp() override;
    void TearDown() override;

public:
    MainWindow& window() { return *m_window; }
    FormWidget& view() { return m_window->formWidget(); }
    // A click on the page of the window, in the middle of the object.
    void clickOnPage(const std::string& name, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Keys as the user presses them in the window: to the page when it has the keyboard, and
    // through the window's shortcuts.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void typeText(const QString& text);

protected:
    std::unique_ptr<MainWindow> m_window;
};

// Pixels of `image` inside `area` whose colour is `rgb`.
int countColour(const QImage& image, QRect area, QRgb rgb);
// Pixels of `image` inside `area` darker than a third of full intensity in every channel.
int countDark(const QImage& image, QRect area);

} // namespace ddl::test
