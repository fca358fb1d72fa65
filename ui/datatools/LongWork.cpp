#include "ui/datatools/LongWork.h"

#include "host/data/DataServices.h"
#include "host/form/Form.h"
#include "ui/datatools/CostMeter.h"
#include "ui/view/FormWidget.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QProgressBar>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <climits>

namespace ddl {

LongWork::LongWork(Form& form, FormWidget& view, QProgressBar& bar, QObject* parent)
    : QObject(parent), m_form(form), m_view(view), m_bar(bar) {
    m_bar.hide();
    setActive(true);
}

LongWork::~LongWork() {
    m_form.actionLog().removeObserver(*this);
    if (m_busy)
        QApplication::restoreOverrideCursor();
}

void LongWork::setActive(bool active) {
    m_active = active;
    if (active)
        m_form.actionLog().addObserver(*this, ActionLog::Hearing::Actions);
    else
        m_form.actionLog().removeObserver(*this);
}

void LongWork::entryRecorded(ActionLog& /*log*/, const LogEntry& entry) {
    if (entry.kind == EntryKind::Action && entry.depth == 0)
        m_stopAsked = false;
    // The outermost action's End stands just beneath it.
    if (entry.kind == EntryKind::End && entry.depth == 1) {
        end();
        if (m_closeWhenEnded) {
            m_closeWhenEnded = false;
            // From the event loop, once the host is done with the action.
            QTimer::singleShot(0, m_view.window(), &QWidget::close);
        }
    }
}

void LongWork::actionProgress(ActionLog& /*log*/, const ActionProgress& progress) {
    // Escape was seen last time; the host is stopping the method, and a box comes next.
    if (m_stopAsked || m_catchingUp)
        return;
    const auto elapsed = progress.sofar.elapsed;
    if (!m_busy && elapsed >= m_busyDelay) {
        m_busy = true;
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    if (!m_busy)
        return;
    std::int64_t expected = 0;
    if (elapsed >= m_progressDelay) {
        const std::int64_t items = progress.sofar.itemsWritten;
        // While a scan runs, its end is known: the bar shows the record it is on, of its
        // records (one item per record when the method writes each); else it moves and counts.
        if (const auto scan = m_form.data().scanProgress()) {
            expected = scan->records;
            m_bar.setRange(0, static_cast<int>(std::min<std::int64_t>(scan->records, INT_MAX)));
            m_bar.setValue(static_cast<int>(std::min<std::int64_t>(scan->record, INT_MAX)));
            m_bar.setFormat(
                tr("%1 items, record %2 of %3")
                    .arg(groupedNumber(items), groupedNumber(scan->record), groupedNumber(scan->records)));
        } else {
            m_bar.setRange(0, 0);
            m_bar.setFormat(tr("%1 items").arg(groupedNumber(items)));
        }
        m_bar.setToolTip(tr("Items written to lists so far; Escape stops the method"));
        m_bar.show();
        emit caughtUp(items, expected);
    }
    catchUp();
}

void LongWork::catchUp() {
    // The host reports an object changed once until the action ends: the whole page is drawn
    // again, from the object tree as it stands between two operations.
    m_view.objectChanged(nullptr);
    m_view.syncNow();
    m_catchingUp = true;
    qApp->installEventFilter(this);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    qApp->removeEventFilter(this);
    m_catchingUp = false;
    if (m_stopPending) {
        m_stopPending = false;
        m_stopAsked = m_form.requestStop();
        // The box that tells of the stop comes before the action ends: it gets the usual
        // cursor.
        if (m_stopAsked)
            end();
    }
}

void LongWork::end() {
    if (m_busy) {
        m_busy = false;
        QApplication::restoreOverrideCursor();
    }
    if (m_bar.isVisible())
        m_bar.hide();
    emit actionEnded();
}

namespace {

bool isInput(QEvent::Type type) {
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

} // namespace

bool LongWork::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            // Asked for once the window has caught up: the stop fails the method's operation
            // under way, which is not one to fail from inside an event's delivery.
            if (type == QEvent::KeyPress)
                m_stopPending = true;
            return true;
        }
    }
    if (type == QEvent::ShortcutOverride) {
        // Taken as the receiver's own key: no shortcut fires, no menu command starts.
        event->accept();
        return true;
    }
    if (type == QEvent::Close) {
        // Closing the window asks the method to stop, as Escape does; the window closes once the
        // action has ended. Any other window's close waits for nothing and is dropped.
        event->ignore();
        const QWidget* window = m_view.window();
        if (watched == window || watched == window->windowHandle()) {
            m_stopPending = true;
            m_closeWhenEnded = true;
        }
        return true;
    }
    if (!isInput(type))
        return false;
    // A window's input goes on to its widgets, which are judged then.
    if (watched->isWindowType())
        return false;
    // The view's open list is a window of its own, a child of the view.
    for (const QWidget* widget = qobject_cast<QWidget*>(watched); widget; widget = widget->parentWidget())
        if (widget == &m_view)
            return false;
    return true;
}

} // namespace ddl
