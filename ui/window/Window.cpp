#include "ui/window/Window.h"

#include "ui/view/Application.h"
#include "ui/window/MainWindow.h"
#include "ui/window/WindowRun.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QSocketNotifier>

#include <array>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace ddl {

namespace {

// The signals by which a desktop or a terminal asks a program to end. The window ends its
// event loop on them, so that the program ends as it does when the window closes and removes
// what it keeps for the run (the private directory); the default action would kill it where
// it stands.
constexpr std::array endSignals{SIGTERM, SIGINT, SIGHUP};
int signalPipe[2] = {-1, -1};
// Set once an end signal was seen, for a signal that ends a modal box's loop before the
// window's own loop has begun.
bool endRequested = false;

extern "C" void noteEndSignal(int) {
    const char byte = 1;
    // Only async-signal-safe calls here; a full pipe already holds a request to end.
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

// Turns the end signals into a quit of the event loop for as long as it lives.
class EndOnSignals {
public:
    EndOnSignals() {
        endRequested = false;
        if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
            return;
        m_notifier = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [] {
            char bytes[16];
            while (::read(signalPipe[0], bytes, sizeof bytes) > 0) {
            }
            // Leaves every running loop, a modal box's as well.
            endRequested = true;
            QCoreApplication::exit(0);
        });
        struct sigaction action {};
        action.sa_handler = noteEndSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (std::size_t i = 0; i < endSignals.size(); ++i)
            sigaction(endSignals[i], &action, &m_previous[i]);
        m_installed = true;
    }
    ~EndOnSignals() {
        if (m_installed)
            for (std::size_t i = 0; i < endSignals.size(); ++i)
                sigaction(endSignals[i], &m_previous[i], nullptr);
        m_notifier.reset();
        for (int& end : signalPipe)
            if (end >= 0) {
                ::close(end);
                end = -1;
            }
    }
    EndOnSignals(const EndOnSignals&) = delete;
    EndOnSignals& operator=(const EndOnSignals&) = delete;

private:
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::array<struct sigaction, endSignals.size()> m_previous{};
    bool m_installed = false;
};

int showAndRun(FormStart start, FormRestart restart) {
    prepareApplication();
    EndOnSignals endOnSignals;
    WindowRun run(std::move(start), std::move(restart));
    run.show();
    if (endRequested)
        return 0;
    return QApplication::exec();
}

int startApplication(int argc, char** argv, FormStart start, FormRestart restart) {
    // A process that has drawn a screenshot already has its application; Qt allows one.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        return showAndRun(std::move(start), std::move(restart));
    quietNoticesThatAskNothing();
    // QApplication keeps a reference to argc for its whole life.
    int qtArgc = argc;
    QApplication application(qtArgc, argv);
    return showAndRun(std::move(start), std::move(restart));
}

} // namespace

int runWindow(Form& form, int argc, char** argv, const std::function<void()>& openForm, SampleData* samples,
              ScriptLineRunner runLine, MethodEdits* methods) {
    FormStart start;
    start.form = &form;
    start.samples = samples;
    start.methods = methods;
    start.runLine = std::move(runLine);
    start.open = openForm;
    return startApplication(argc, argv, std::move(start), {});
}

int runWindow(int argc, char** argv, FormStart start, FormRestart restart) {
    return startApplication(argc, argv, std::move(start), std::move(restart));
}

void showCannotStart(const std::string& reason) {
    quietNoticesThatAskNothing();
    ensureApplication();
    const QString program = QString::fromLatin1(programName);
    QMessageBox box(QMessageBox::Critical, program,
                    QObject::tr("%1 could not start: %2").arg(program, QString::fromStdString(reason)),
                    QMessageBox::Ok);
    box.exec();
}

} // namespace ddl
