// The Data menu. Sections: life; the table window; sample sizes and restoring; progress.

#include "ui/datatools/DataMenu.h"

#include "host/form/Form.h"
#include "host/text/HostError.h"
#include "ui/datatools/SampleData.h"
#include "ui/datatools/TableWindow.h"
#include "ui/view/Application.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QMessageBox>
#include <QProgressBar>
#include <QProgressDialog>
#include <QWindow>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <utility>

namespace ddl {

namespace {


bool isTheSample(const SampleData& samples, std::int64_t records) {
    const auto sizes = samples.sampleSizes();
    return !sizes.empty() && records == sizes.front();
}

// The busy cursor for as long as it lives.
struct BusyCursor {
    BusyCursor() { QApplication::setOverrideCursor(Qt::BusyCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

// While a table is built, only the progress dialog and the boxes over it hear the user: input
// to the program's window and the windows it owns is dropped, as a modal dialog would drop it.
// The dialog blocks no window itself, so that closing the program's window still comes through:
// it is noted, to be asked about between two steps of the build.
class BuildGuard : public QObject {
public:
    BuildGuard(QWidget& window, QWidget& dialog) : m_window(window), m_dialog(dialog) {
        qApp->installEventFilter(this);
    }
    ~BuildGuard() override { qApp->removeEventFilter(this); }
    BuildGuard(const BuildGuard&) = delete;
    BuildGuard& operator=(const BuildGuard&) = delete;

    // Whether the program's window was asked to close since the last look.
    bool takeCloseAsked() { return std::exchange(m_closeAsked, false); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Close:
            if (watched == &m_window || watched == static_cast<QObject*>(m_window.windowHandle())) {
                m_closeAsked = true;
                event->ignore();
                return true;
            }
            // The table window stays while the build runs; it shows the table built next.
            if (owned(watched)) {
                event->ignore();
                return true;
            }
            return false;
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
            if (!owned(watched))
                return false;
            if (event->type() == QEvent::MouseButtonPress)
                m_dialog.raise();
            event->accept();
            return true;
        default:
            return false;
        }
    }

private:
    // A widget of the program's window or of a window it owns, the dialog and its boxes aside.
    bool owned(QObject* watched) const {
        for (const QWidget* up = qobject_cast<QWidget*>(watched); up; up = up->parentWidget()) {
            // A box that comes up meanwhile (an error) hears the user.
            if (up == &m_dialog || (up->isWindow() && up->isModal()))
                return false;
            if (up == &m_window)
                return true;
        }
        return false;
    }

    QWidget& m_window;
    QWidget& m_dialog;
    bool m_closeAsked = false;
};

} // namespace

// ---- Life --------------------------------------------------------------------------------

DataMenu::DataMenu(Form& form, SampleData* samples, QMainWindow* window)
    : QMenu(tr("&Data"), window), m_form(form), m_samples(samples), m_window(window) {
    setObjectName(QStringLiteral("dataMenu"));
    m_tableAction = addAction(tr("&Table Load1"), this, &DataMenu::showTable);
    m_tableAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T));
    if (!m_samples) {
        showSize();
        return;
    }
    m_restoreAction = addAction(tr("&Restore sample data…"), this, &DataMenu::restoreSampleData);
    addSeparator();
    QMenu* sizes = addMenu(tr("Sample &size"));
    m_sizes = new QActionGroup(this);
    m_sizes->setExclusive(true);
    for (const std::int64_t records : m_samples->sampleSizes()) {
        QAction* size = sizes->addAction(isTheSample(*m_samples, records) ? tr("The ten sample records")
                                                                          : recordsText(records));
        size->setCheckable(true);
        m_sizes->addAction(size);
        m_sizeActions[records] = size;
        connect(size, &QAction::triggered, this, [this, records] { useSample(records); });
    }
    showSize();
}

DataMenu::~DataMenu() = default;

TableWindow* DataMenu::tableWindow() const {
    return m_table;
}

QAction* DataMenu::sizeAction(std::int64_t records) const {
    const auto found = m_sizeActions.find(records);
    return found == m_sizeActions.end() ? nullptr : found->second;
}

void DataMenu::setProgressTiming(std::chrono::milliseconds showAfter, std::chrono::milliseconds redrawEvery) {
    m_showAfter = showAfter;
    m_redrawEvery = redrawEvery;
}

// ---- The table window --------------------------------------------------------------------

void DataMenu::showTable() {
    if (!m_table) {
        m_table = new TableWindow(m_form.data(), m_window);
        m_table->setAttribute(Qt::WA_DeleteOnClose);
        if (m_restoreAction)
            m_table->addActionButton(m_restoreAction);
    }
    m_table->show();
    m_table->raise();
    m_table->activateWindow();
}

// ---- Sample sizes and restoring ----------------------------------------------------------

void DataMenu::useSample(std::int64_t records) {
    if (m_samples && records != m_samples->sampleSize()) {
        const bool moved = underProgress(
            tr("Generating Load1 of %1…").arg(recordsText(records)), records,
            [&](const BuildProgress& progress) { return m_samples->useSample(records, progress); });
        if (moved && m_table)
            m_table->reload();
    }
    // After a cancel, the radio item goes back to the size the form is on.
    showSize();
}

void DataMenu::restoreSampleData() {
    if (!m_samples)
        return;
    const std::int64_t records = m_samples->sampleSize();
    QWidget* over = m_table && m_table->isActiveWindow() ? static_cast<QWidget*>(m_table) : m_window;
    QMessageBox ask(QMessageBox::Warning, tr("Restore sample data"),
                    isTheSample(*m_samples, records)
                        ? tr("Replace Load1 with the ten sample records?")
                        : tr("Replace Load1 with its %1 as they were generated?").arg(recordsText(records)),
                    QMessageBox::NoButton, over);
    ask.setInformativeText(tr("Every change made to the table is lost. The lists keep what they hold until "
                              "the examples fill them again."));
    QPushButton* restore = ask.addButton(tr("Restore"), QMessageBox::DestructiveRole);
    ask.addButton(QMessageBox::Cancel);
    ask.setDefaultButton(QMessageBox::Cancel);
    ask.exec();
    if (ask.clickedButton() != restore)
        return;
    const bool restored =
        underProgress(tr("Restoring Load1 of %1…").arg(recordsText(records)), records,
                      [&](const BuildProgress& progress) { return m_samples->restoreSampleData(progress); });
    if (restored && m_table)
        m_table->reload();
}

void DataMenu::showSize() {
    // The window's title, set here alone: the program's name, and the sample size when the
    // form works on other records than the ten of the sample.
    const QString program = QString::fromLatin1(programName);
    if (!m_samples) {
        m_window->setWindowTitle(program);
        return;
    }
    const std::int64_t records = m_samples->sampleSize();
    if (QAction* size = sizeAction(records))
        size->setChecked(true);
    m_window->setWindowTitle(isTheSample(*m_samples, records)
                                 ? program
                                 : QStringLiteral("%1 — %2").arg(program, recordsText(records)));
}

// ---- Progress ----------------------------------------------------------------------------
// The build runs on this thread, as the host runs everything; while it reports, the dialog is
// drawn again now and then and the events are processed, which keeps the windows drawn and
// lets the dialog's Cancel be pressed. The dialog is modal to the whole program, so that no
// other input reaches the form or the table meanwhile.

template <typename Build>
bool DataMenu::underProgress(const QString& label, std::int64_t records, const Build& build) {
    // A window of its own, modal to none, placed over the program's window: BuildGuard keeps the
    // input from the rest, and closing the program's window is heard.
    QProgressDialog dialog(label, tr("Cancel"), 0, static_cast<int>(std::min<std::int64_t>(records, INT_MAX)));
    dialog.setObjectName(QStringLiteral("buildProgress"));
    dialog.setWindowTitle(tr("Sample data"));
    // Its bar is named by what it counts, for a screen reader.
    if (auto* bar = dialog.findChild<QProgressBar*>())
        bar->setAccessibleName(label);
    dialog.setWindowModality(Qt::WindowModal);
    dialog.move(m_window->frameGeometry().center() - QPoint(dialog.sizeHint().width(), dialog.sizeHint().height()) / 2);
    BuildGuard guard(*m_window, dialog);
    bool closeWhenDone = false;
    dialog.setAutoReset(false);
    dialog.setAutoClose(false);
    dialog.setValue(0);
    dialog.setMinimumDuration(static_cast<int>(m_showAfter.count()));
    const BusyCursor busy;
    QElapsedTimer clock;
    clock.start();
    qint64 drawn = -m_redrawEvery.count();
    const BuildProgress progress = [&](std::int64_t stored, std::int64_t expected) {
        if (clock.elapsed() - drawn >= m_redrawEvery.count()) {
            drawn = clock.elapsed();
            if (expected > 0 && stored >= expected) {
                // Every record is in; the indexes are sorted, which tells no count.
                if (dialog.maximum() != 0) {
                    dialog.setLabelText(tr("Sorting the indexes of Load1…"));
                    dialog.setRange(0, 0);
                }
                dialog.setValue(0);
            } else {
                dialog.setValue(static_cast<int>(std::clamp<std::int64_t>(stored, 0, dialog.maximum())));
            }
            QCoreApplication::processEvents();
        }
        if (guard.takeCloseAsked() && !dialog.wasCanceled()) {
            // Closing the window stops the build, when the user agrees, and closes it after.
            QMessageBox ask(QMessageBox::Question, tr("Close DropDownList"),
                            tr("Stop making Load1 and close the window?"), QMessageBox::NoButton, &dialog);
            ask.setInformativeText(tr("Load1 stays as it was, and the form on the size it is on."));
            QPushButton* stop = ask.addButton(tr("Stop and Close"), QMessageBox::DestructiveRole);
            ask.addButton(tr("Go On"), QMessageBox::RejectRole);
            ask.setDefaultButton(stop);
            ask.exec();
            if (ask.clickedButton() == stop) {
                closeWhenDone = true;
                dialog.cancel();
            }
        }
        return dialog.wasCanceled() ? BuildAnswer::Stop : BuildAnswer::GoOn;
    };
    const auto closeIfAsked = [&] {
        if (closeWhenDone)
            QTimer::singleShot(0, m_window, &QWidget::close);
    };
    try {
        const bool built = build(progress);
        closeIfAsked();
        return built;
    } catch (const HostError& error) {
        dialog.hide();
        // Stopped on the way to closing, the build's refusal is what the user asked for.
        if (closeWhenDone) {
            closeIfAsked();
            return false;
        }
        m_form.showError(error.what());
        return false;
    }
}

} // namespace ddl
