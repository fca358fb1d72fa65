#pragma once

#include <QMenu>
#include <QPointer>

#include <chrono>
#include <cstdint>
#include <map>

class QAction;
class QActionGroup;
class QMainWindow;

namespace ddl {

class Form;
class SampleData;
class TableWindow;

// The window's Data menu: Table Load1 opens the table window; Restore sample data (after
// asking) makes the current size's Load1 again; Sample size moves the form to the ten sample
// records or a generated table of 1,000, 100,000 or 1,000,000 records, building it first when
// it is missing. A build shows a progress dialog whose Cancel stops it, leaving no table and the
// form as it was. The size is shown in the window's title ("DropDownList — 1,000 records").
// Without `samples` the menu has the table window alone.
class DataMenu : public QMenu {
    Q_OBJECT
public:
    DataMenu(Form& form, SampleData* samples, QMainWindow* window);
    ~DataMenu() override;

    // nullptr until Table Load1 first opens it.
    TableWindow* tableWindow() const;
    QAction* tableAction() const { return m_tableAction; }
    QAction* restoreAction() const { return m_restoreAction; }
    // The radio item of a sample size; nullptr for none.
    QAction* sizeAction(std::int64_t records) const;

    // How soon a build's progress dialog shows, and how often it is drawn again while the
    // build runs (tests show it at once, and at every report).
    void setProgressTiming(std::chrono::milliseconds showAfter, std::chrono::milliseconds redrawEvery);

public slots:
    void showTable();
    void restoreSampleData();
    void useSample(std::int64_t records);

private:
    // Runs a build under a progress dialog labelled `label`; false when it was cancelled, or
    // failed (its error shown). A failure leaves everything as it was.
    template <typename Build>
    bool underProgress(const QString& label, std::int64_t records, const Build& build);
    void showSize();

    Form& m_form;
    SampleData* m_samples;
    QMainWindow* m_window;
    QPointer<TableWindow> m_table;
    QAction* m_tableAction;
    QAction* m_restoreAction = nullptr;
    QActionGroup* m_sizes = nullptr;
    std::map<std::int64_t, QAction*> m_sizeActions;
    std::chrono::milliseconds m_showAfter{400};
    std::chrono::milliseconds m_redrawEvery{50};
};

} // namespace ddl
