/*
 * Shows the cost of the last press as a label. It observes the form's action log, picks the entry
 * that closes a press, keeps its figures in m_last, shows them as text and emits measured.
 * setActive joins and leaves the log.
 */
#include "ui/datatools/CostMeter.h"

#include "host/form/Form.h"
#include "host/form/Object.h"
#include "ui/panes/ExampleHelp.h"


namespace ddl {

CostMeter::CostMeter(Form& form, QWidget* parent) : QLabel(parent), m_form(form) {
    setObjectName(QStringLiteral("costMeter"));
    setAccessibleName(tr("Cost of the last press"));
    setTextFormat(Qt::PlainText);
    setToolTip(tr("What the last press cost: records read from tables, items written to lists, "
                  "the host's time"));
    setActive(true);
}

// The log is reached through the form and must not keep a destroyed observer, so the form has to
// outlive the meter.
CostMeter::~CostMeter() {
    m_form.actionLog().removeObserver(*this);
}

void CostMeter::setActive(bool active) {
    m_active = active;
    if (active) {
        m_form.actionLog().addObserver(*this, ActionLog::Hearing::Actions);
    } else {
        m_form.actionLog().removeObserver(*this);
        // The count of presses is kept, so a caller can still compare it before and after a press.
        m_last.reset();
        clear();
    }
}

void CostMeter::entryRecorded(ActionLog& /*log*/, const LogEntry& entry) {
    // The outermost action's End stands just beneath it; a press's carries the button's name.
    if (entry.kind != EntryKind::End || entry.depth != 1 || entry.name != "press")
        return;
    MeasuredPress press;
    press.button = std::string(entry.object);
    // For a name the form does not find, example stays 0 and shown empty, and describePress falls
    // back to the button's name.
    if (const UIObject* button = m_form.find(press.button)) {
        press.example = exampleOf(*button);
        press.shown = shownName(*button);
    }
    press.totals = entry.totals;
    m_last = press;
    ++m_measured;
    setText(describePress(press));
    emit measured(press);
}

QString describePress(const MeasuredPress& press) {
    const QString who = press.example > 0     ? QObject::tr("Example %1").arg(press.example)
                        : !press.shown.isEmpty() ? press.shown
                                                 : QString::fromStdString(press.button);
    const ActionTotals& totals = press.totals;
    const QString rows = totals.rowsRead == 1
                             ? QObject::tr("1 row read")
                             : QObject::tr("%1 rows read").arg(groupedNumber(totals.rowsRead));
    const QString items = totals.itemsWritten == 1
                              ? QObject::tr("1 item")
                              : QObject::tr("%1 items").arg(groupedNumber(totals.itemsWritten));
    // All four texts are put in at once, so a "%1" inside a button's text is not taken for a place
    // to fill.
    return QStringLiteral("%1: %2, %3, %4").arg(who, rows, items, durationText(totals.elapsed));
}

} // namespace ddl
