#pragma once

// The cost meter: after each press, what it cost as the host's account closes it (the example
// whose button it was, the records read from tables, the items written to lists, the host's
// time), shown at the right of the window's status bar, apart from the status line that the
// methods write on the page. It hears the account's actions alone, so no operation of a method
// costs more for it.

#include "host/form/ActionLog.h"
#include "ui/panes/Wording.h"

#include <QLabel>
#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace ddl {

class Form;

// A press as the meter measured it.
struct MeasuredPress {
    std::string button; // "#BUTTON5"
    int example = 0;    // the example whose panel holds the button; 0 for none
    QString shown;      // what the user sees of a button of no example: "Page 2 button"
    ActionTotals totals;
};

class CostMeter : public QLabel, private ActionLog::Observer {
    Q_OBJECT
public:
    explicit CostMeter(Form& form, QWidget* parent = nullptr);
    ~CostMeter() override;
    CostMeter(const CostMeter&) = delete;
    CostMeter& operator=(const CostMeter&) = delete;

    // The last press measured, until the next.
    const std::optional<MeasuredPress>& last() const { return m_last; }
    // How many presses it has measured.
    int pressesMeasured() const { return m_measured; }
    // Off, the meter stops hearing the account and shows nothing.
    bool active() const { return m_active; }
    void setActive(bool active);

signals:
    void measured(const ddl::MeasuredPress& press);

private:
    void entryRecorded(ActionLog& log, const LogEntry& entry) override;

    Form& m_form;
    bool m_active = false;
    std::optional<MeasuredPress> m_last;
    int m_measured = 0;
};

// "Example 2: 1,000,000 rows read, 3 items, 150 ms"; a button of no example goes by what the
// user sees of it ("Page 2 button"), else its name.
QString describePress(const MeasuredPress& press);

} // namespace ddl
