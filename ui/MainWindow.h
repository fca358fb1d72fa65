#pragma once

#include <QMainWindow>

class QScrollArea;

namespace ddl {

class Form;
class FormWidget;

// The program's window: the form's view, at its design size (times the zoom), centred in the
// window with scroll bars when the window is smaller. The zoom is kept in the user's settings
// (QSettings, organisation and application "dropdownlist") for the next start.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(Form& form, QWidget* parent = nullptr);

    FormWidget& formWidget() const { return *m_view; }

private:
    // The window's size that shows the whole view, as far as the screen has room.
    QSize fittingSize() const;

    QScrollArea* m_scroll;
    FormWidget* m_view;
};

} // namespace ddl
