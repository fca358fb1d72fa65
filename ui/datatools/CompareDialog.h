#pragma once

// Help > Compare techniques: the six loading presses run on the table the form works on, one
// after the other, each as the user's own press through the form, and what each cost as the
// cost meter read it: a table (technique, rows read, items, time) and a bar chart of the times.
// Between presses the window goes on as usual and Cancel ends the comparison; during a long
// press Escape stops it (LongWork.h) and the comparison with it. The lists keep what the
// presses wrote, as after the user's own presses.

#include <QDialog>

#include <array>
#include <string_view>

class QBarCategoryAxis;
class QBarSet;
class QLabel;
class QPushButton;
class QTableWidget;
class QValueAxis;

namespace ddl {

class CostMeter;
class Form;
class FormWidget;
class LongWork;

class CompareDialog : public QDialog {
    Q_OBJECT
public:
    struct Technique {
        int example;
        std::string_view button;
    };
    static constexpr std::array<Technique, 6> techniques{{{1, "#BUTTON5"},
                                                          {2, "#BUTTON14"},
                                                          {3, "#BUTTON20"},
                                                          {4, "#BUTTON25"},
                                                          {5, "#BUTTON31"},
                                                          {6, "LoadDropDownFromDataModel"}}};

    CompareDialog(Form& form, FormWidget& view, CostMeter& meter, LongWork& work, QWidget* parent = nullptr);

    // Begins the presses, the first once the event loop runs.
    void start();
    bool running() const { return m_running; }
    // The presses measured so far, one row each.
    QTableWidget& table() const { return *m_table; }
    // The chart's bars (one per press) and its axes.
    QBarSet& times() const { return *m_times; }
    QValueAxis& timeAxis() const { return *m_timeAxis; }
    QBarCategoryAxis& examples() const { return *m_examples; }
    // "Example 1: Load from table".
    static QString techniqueName(const Technique& technique);

public slots:
    // No press begins after this one; the dialog stays with what was measured.
    void cancel();

signals:
    // The presses have all run, or the comparison was cancelled or stopped.
    void comparisonEnded();

private:
    void runNext();
    // Moves the dialog where it covers nothing of the page (beside the window) or, on a screen
    // without that room, least of the field of `example` and its list.
    void placeAwayFrom(int example);
    void finish(const QString& state);

    Form& m_form;
    FormWidget& m_view;
    CostMeter& m_meter;
    LongWork& m_work;
    QTableWidget* m_table;
    QBarSet* m_times;
    QValueAxis* m_timeAxis;
    QBarCategoryAxis* m_examples = nullptr;
    QLabel* m_state;
    QPushButton* m_cancel;
    std::size_t m_next = 0;
    bool m_running = false;
    double m_longest = 0;
};

} // namespace ddl
