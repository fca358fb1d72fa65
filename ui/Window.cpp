#include "ui/Window.h"

#include "ui/FormWidget.h"
#include "ui/MainWindow.h"
#include "ui/PagePainter.h"

#include <QApplication>
#include <QLayout>

namespace ddl {

MainWindow::MainWindow(Form& form, QWidget* parent) : QMainWindow(parent), m_view(new FormWidget(form, this)) {
    setWindowTitle(QStringLiteral("DropDownList"));
    setCentralWidget(m_view);
    // The page has the design's size; the window fits it exactly.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    m_view->setFocus();
}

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
