/*
 * Builds a window around the current form start and wires it up. A rewind request is queued, then
 * swaps both: the old window goes first, next the form is made again, then a new window is built,
 * shown and opened. The replay comes last.
 */
#include "ui/window/WindowRun.h"

#include "ui/panes/Pacing.h"
#include "ui/window/MainWindow.h"

#include <QGuiApplication>

namespace ddl {

WindowRun::WindowRun(FormStart start, FormRestart restart)
    : m_start(std::move(start)), m_restart(std::move(restart)) {
    makeWindow();
}

// Defined here, where MainWindow is a complete type, as the unique_ptr needs to delete it.
WindowRun::~WindowRun() = default;

void WindowRun::makeWindow() {
    m_window = std::make_unique<MainWindow>(*m_start.form, m_start.samples);
    m_window->setScriptRunner(m_start.runLine);
    m_window->setTableChanged(m_start.tableChanged);
    m_window->setMethodEdits(m_start.methods);
    // Without a restart function nothing is connected, so rewind() can rely on having one.
    if (m_restart)
        connect(m_window.get(), &MainWindow::rewindRequested, this,
                [this](const std::vector<std::string>& lines, bool restoreTable) {
                    // Once the signal's caller, the old window, has returned: it goes now.
                    QMetaObject::invokeMethod(
                        this, [this, lines, restoreTable] { rewind(lines, restoreTable); }, Qt::QueuedConnection);
                });
}

void WindowRun::show() {
    m_window->show();
    if (m_start.open)
        m_start.open();
}

// `lines` is the queued call's own copy, so it outlives the old window.
void WindowRun::rewind(const std::vector<std::string>& lines, bool restoreTable) {
    const QByteArray geometry = m_window->saveGeometry();
    // The old window closes (its settings kept, a recording ended) without ending the program.
    const bool quitOnClose = QGuiApplication::quitOnLastWindowClosed();
    QGuiApplication::setQuitOnLastWindowClosed(false);
    m_window->close();
    // The window holds a reference to the form, so it must go before the restart replaces that
    // form.
    m_window.reset();
    m_start = m_restart(restoreTable);
    makeWindow();
    m_window->restoreGeometry(geometry);
    show();
    QGuiApplication::setQuitOnLastWindowClosed(quitOnClose);
    ++m_rewinds;
    m_window->replayLines(lines, Speed::Normal);
}

} // namespace ddl
