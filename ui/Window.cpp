#include "ui/Window.h"

#include "ui/MainWindow.h"
#include "ui/PagePainter.h"

#include <QApplication>

namespace ddl {

namespace {

int showAndRun(Form& form) {
    view::installFontSubstitutions();
    MainWindow window(form);
    window.show();
    return QApplication::exec();
}

} // namespace

int runWindow(Form& form, int argc, char** argv) {
    // A process that has drawn a screenshot already has its application; Qt allows one.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        return showAndRun(form);
    // QApplication keeps a reference to argc for its whole life.
    int qtArgc = argc;
    QApplication application(qtArgc, argv);
    return showAndRun(form);
}

} // namespace ddl
