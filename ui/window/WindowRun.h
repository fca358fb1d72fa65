#pragma once

// The program's window over the form for as long as the program runs: the main window, made
// anew where the old one stood when the event log's Run to here starts the form again, which
// then replays the actions up to the one chosen at Normal speed (its progress in the status
// bar, Escape stops it).

#include "ui/window/Window.h"

#include <QObject>

#include <memory>
#include <string>
#include <vector>

namespace ddl {

class MainWindow;

class WindowRun : public QObject {
    Q_OBJECT
public:
    WindowRun(FormStart start, FormRestart restart);
    ~WindowRun() override;

    MainWindow& window() const { return *m_window; }
    // Shows the window and opens the form in it.
    void show();
    // How many times the form was started again.
    int rewinds() const { return m_rewinds; }

private:
    void makeWindow();
    void rewind(const std::vector<std::string>& lines, bool restoreTable);

    FormStart m_start;
    FormRestart m_restart;
    std::unique_ptr<MainWindow> m_window;
    int m_rewinds = 0;
};

} // namespace ddl
