#include "ui/Application.h"

#include "ui/PagePainter.h"

#include <QApplication>

namespace ddl {

bool ensureApplication(std::string& error) {
    if (QCoreApplication::instance()) {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
            error = "drawing the form needs a Qt widget application, and another kind of Qt application is "
                    "running";
            return false;
        }
        view::installFontSubstitutions();
        return true;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt keeps argc and argv for the life of the application, so they live as long as the
    // process; so does the application, which is reachable from here until exit.
    static int argc = 1;
    static char name[] = "dropdownlist";
    static char* argv[] = {name, nullptr};
    static QApplication* application = new QApplication(argc, argv);
    (void)application;
    view::installFontSubstitutions();
    return true;
}

} // namespace ddl
