#include "ui/Window.h"

#include "ui/MainWindow.h"
#include "ui/PagePainter.h"

#include <QApplication>

namespace ddl {

namespace {

int showAndRun(Form& form, const std::function<void()>& openForm) {
    view::installFontSubstitutions();
    MainWindow window(form);
    window.show();
    if (openForm)
        openForm();
    return QApplication::exec();
}

} // namespace

int runWindow(Form& form, int argc, char** argv, const std::function<void()>& openForm) {
    // A process that has drawn a screenshot already has its application; Qt allows one.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        return showAndRun(form, openForm);
    // QApplication keeps a reference to argc for its whole life.
    int qtArgc = argc;
    QApplication application(qtArgc, argv);
    return showAndRun(form, openForm);
}

} // namespace ddl
