#pragma once

#include <QMainWindow>

namespace ddl {

class Form;
class FormWidget;

// The program's window: the form's view as its only content, at the page's size.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(Form& form, QWidget* parent = nullptr);

private:
    FormWidget* m_view;
};

} // namespace ddl
