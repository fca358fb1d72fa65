#include "ui/Window.h"

#include "ui/FormWidget.h"
#include "ui/MainWindow.h"
#include "ui/PagePainter.h"

#include <QApplication>

namespace ddl {

int runWindow(Form& form, int argc, char** argv) {
    // QApplication keeps a reference to argc for its whole life.
    int qtArgc = argc;
    QApplication application(qtArgc, argv);
    view::installFontSubstitutions();
    MainWindow window(form);
    window.show();
    return application.exec();
}

} // namespace ddl
