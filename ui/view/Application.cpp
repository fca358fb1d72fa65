#include "ui/view/Application.h"

#include "host/text/HostError.h"
#include "ui/view/PagePainter.h"

#include <QApplication>
#include <QIcon>

#include <cstdio>

namespace ddl {

namespace {

QtMessageHandler previousHandler = nullptr;

void passAllButNoticesThatAskNothing(QtMsgType type, const QMessageLogContext& context,
                                     const QString& message) {
    if (type == QtWarningMsg && message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")))
        return;
    // Qt's offscreen platform (screenshots, runs without a display) says so whenever a window
    // sets its size limits, which the main window's layout does as its panes come and go.
    if (type == QtWarningMsg && message == QLatin1String("This plugin does not support propagateSizeHints()"))
        return;
    // The same platform has no stacking of windows: the table window, brought to the front when
    // Data > Table Load1 is chosen again, is already there.
    if (type == QtWarningMsg && message == QLatin1String("This plugin does not support raise()"))
        return;
    if (previousHandler)
        previousHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

} // namespace

void prepareApplication() {
    view::installFontSubstitutions();
    // The name of the installed desktop entry lets a desktop match the window to it (its name
    // and icon in the task bar); the icon itself goes on the window for those that take it from
    // there.
    QGuiApplication::setDesktopFileName(QStringLiteral("dropdownlist"));
    if (QApplication::windowIcon().isNull())
        QApplication::setWindowIcon(QIcon(QStringLiteral(":/dropdownlist/dropdownlist.png")));
}

void quietNoticesThatAskNothing() {
    static const bool installed = [] {
        previousHandler = qInstallMessageHandler(passAllButNoticesThatAskNothing);
        return true;
    }();
    (void)installed;
}

void ensureApplication() {
    if (QCoreApplication::instance()) {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
            throw HostError("drawing", "the form needs a Qt widget application, and another kind of Qt "
                                       "application is running");
        prepareApplication();
        return;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    quietNoticesThatAskNothing();
    // Qt keeps argc and argv for the life of the application, so they live as long as the
    // process; so does the application, which is reachable from here until exit.
    static int argc = 1;
    static char name[] = "dropdownlist";
    static char* argv[] = {name, nullptr};
    static QApplication* application = new QApplication(argc, argv);
    (void)application;
    prepareApplication();
}

} // namespace ddl
