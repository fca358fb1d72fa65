#include "ui/MainWindow.h"

#include "ui/FormWidget.h"

#include <QLayout>

namespace ddl {

MainWindow::MainWindow(Form& form, QWidget* parent)
    : QMainWindow(parent), m_view(new FormWidget(form, this)) {
    setWindowTitle(QStringLiteral("DropDownList"));
    setCentralWidget(m_view);
    // The page has the design's size; the window fits it exactly.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    m_view->setFocus();
}

} // namespace ddl
