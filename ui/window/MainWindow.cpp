#include "ui/window/MainWindow.h"


#include "host/form/ActionLog.h"
#include "host/form/Form.h"
#include "host/form/ScriptRecorder.h"
#include "host/text/HostError.h"
#include "ui/datatools/CompareDialog.h"
#include "ui/datatools/CostMeter.h"
#include "ui/datatools/DataMenu.h"
#include "ui/panes/EventLogPane.h"
#include "ui/panes/ExampleCode.h"
#include "ui/panes/ExampleHelp.h"
#include "ui/view/Application.h"
#include "ui/view/FormWidget.h"
#include "ui/panes/InspectorPane.h"
#include "ui/panes/MethodEdits.h"
#include "ui/datatools/LongWork.h"
#include "ui/panes/Pacing.h"
#include "ui/panes/SourcePane.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QPushButton>
#include <QFileDialog>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QScreen>
#include <QScrollArea>
#include <QSettings>
#include <QStatusBar>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace ddl {

namespace {

constexpr auto zoomKey = "window/zoom";
constexpr auto panesKey = "window/panes";

QSettings settings() {
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("dropdownlist"),
                     QStringLiteral("dropdownlist"));
}

} // namespace

// ---- Life ------------------------------------------------------------------------------

MainWindow::MainWindow(Form& form, SampleData* samples, QWidget* parent)
    : QMainWindow(parent), m_form(form), m_scroll(new QScrollArea(this)), m_view(new FormWidget(form)),
      m_pacing(new Pacing(form, *m_view, this)),
      m_eventLogDock(addPane(tr("Event log"), "eventLog", Qt::BottomDockWidgetArea)),
      m_sourceDock(addPane(tr("Method source"), "methodSource", Qt::RightDockWidgetArea)),
      m_inspectorDock(addPane(tr("Inspector"), "inspector", Qt::RightDockWidgetArea)),
      m_status(new QLabel(this)), m_progress(new QProgressBar(this)), m_meter(new CostMeter(form, this)),
      m_longWork(new LongWork(form, *m_view, *m_progress, this)) {
    // The data menu sets the window's title, which names the sample size.
    m_data = new DataMenu(form, samples, this);
    // The event log's Time column: the account notes each entry's time from the start, before
    // the log is first shown.
    form.actionLog().setTimesEntries(true);
    // The page keeps its design size; a larger window shows it in the middle, a smaller one
    // scrolls.
    m_scroll->setAlignment(Qt::AlignCenter);
    m_scroll->setWidgetResizable(false);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setWidget(m_view);
    setCentralWidget(m_scroll);
    tabifyDockWidget(m_sourceDock, m_inspectorDock);
    m_sourceDock->raise();

    buildStepping();
    buildMenus();
    setScriptRunner({});

    // The methods' messages at the left of the window's one status bar, where a desktop user
    // looks for them; a plain label, so that a menu's tip shown in the bar does not wipe them.
    m_status->setObjectName(QStringLiteral("formStatus"));
    m_status->setTextFormat(Qt::PlainText);
    // A long message is cut at the window's edge rather than widening the window.
    m_status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    statusBar()->addWidget(m_status, 1);
    m_view->showStatusIn(m_status);
    // The window's own notes (a recording under way, a stop at a breakpoint) share the bar's
    // left with the form's status line and hide it while shown: a method's new message wins.
    connect(m_view, &FormWidget::statusShown, statusBar(), &QStatusBar::clearMessage);
    // Permanent widgets stand at the right, apart from any message: the progress, then the meter.
    m_progress->setObjectName(QStringLiteral("longWork"));
    m_progress->setAccessibleName(tr("Items written so far"));
    m_progress->setMaximumWidth(220);
    statusBar()->addPermanentWidget(m_progress);
    statusBar()->addPermanentWidget(m_meter);

    connect(m_pacing, &Pacing::operationReached, this, [this](const PacedOperation& operation) {
        m_next->setText(tr("Next: %1").arg(operation.text) +
                        (operation.file.isEmpty() ? QString()
                                                  : QStringLiteral("  (%1:%2)")
                                                        .arg(operation.file.section(QLatin1Char('/'), -1))
                                                        .arg(operation.line)));
        // The panes follow only while shown.
        if (m_eventLog && m_eventLog->isVisible())
            m_eventLog->follow(operation.sequence);
        m_runningFile = operation.file;
        m_runningLine = operation.line;
        if (m_source)
            m_source->markRunning(operation.file, operation.line);
        if (m_inspector && m_inspector->isVisible())
            m_inspector->refresh();
    });
    connect(m_pacing, &Pacing::actionEnded, this, [this] {
        m_next->clear();
        m_runningFile.clear();
        m_runningLine = 0;
        if (m_source)
            m_source->markRunning(QString(), 0);
    });
    connect(m_pacing, &Pacing::waitingForStepChanged, this, [this](bool waiting) {
        m_step->setEnabled(waiting);
        m_continue->setEnabled(waiting);
    });

    // Every action is kept as a line of a script, one typed character a line, so that the
    // form can be brought back to the end of any of them.
    m_historyRecorder = std::make_unique<ScriptRecorder>(
        [this](const std::string& line) { m_history.push_back({line, m_historyRecorder->writtenMark()}); },
        ScriptRecorder::Typing::Apart, [this] { return m_form.actionLog().nextSequence(); });
    m_view->addRecorder(*m_historyRecorder);
    // At a breakpoint the pacing goes to Step of its own accord; the window follows.
    connect(m_pacing, &Pacing::speedChanged, this, [this](Speed speed) { showSpeed(speed); });
    // The method source comes into view, to show the line it stopped at.
    connect(m_pacing, &Pacing::breakpointReached, this, [this](const Breakpoint& breakpoint) {
        statusBar()->showMessage(tr("Stopped: %1").arg(breakpoint.text()));
        if (m_sourceDock->isHidden())
            showPane(m_sourceDock, false);
        m_sourceDock->raise();
    });
    connect(m_view, &FormWidget::objectInspected, this, [this](const QString& name) {
        if (m_inspectorDock->isHidden())
            showPane(m_inspectorDock, false);
        m_inspectorDock->raise();
        m_inspector->select(name);
    });

    QSettings kept = settings();
    bool read = false;
    const double zoom = kept.value(zoomKey, 1.0).toDouble(&read);
    if (read)
        m_view->setZoom(zoom);
    restoreState(kept.value(panesKey).toByteArray());
    // The panes the last run left shown are made now, before the window is laid out.
    for (QDockWidget* dock : {m_eventLogDock, m_sourceDock, m_inspectorDock})
        if (!dock->isHidden())
            makePane(dock);
    // Stepping starts at Normal speed whatever the last run left.
    m_stepping->setVisible(false);
    connect(m_view, &FormWidget::zoomChanged, this, [this](qreal now) {
        settings().setValue(zoomKey, now);
        // The window keeps the size the user gave it: the page scrolls when it outgrows the
        // room, and the panes give up room to it or take what it leaves.
        fitPanesToPage();
        // The panes' growth was measured at the old size of the page.
        m_paneGrowth.clear();
    });
    // Until the window is laid out on the screen, the menu bar is what it adds to the page.
    resize((m_view->size() + QSize(0, menuBar()->sizeHint().height()))
               .boundedTo(screen() ? screen()->availableGeometry().size() * 0.9 : QSize(10000, 10000)));
    m_view->setFocus();
}

MainWindow::~MainWindow() {
    if (m_edits)
        m_edits->scripts().setLineObserver(nullptr);
    stopRecording();
    // Written while the history still stands; gone then, the recorder has nothing left to write.
    m_historyRecorder->flush();
    m_view->removeRecorder(*m_historyRecorder);
    m_historyRecorder.reset();
    saveSettings();
    // The docks are hidden as the window's children go; their room is nobody's then.
    for (QDockWidget* dock : {m_eventLogDock, m_sourceDock, m_inspectorDock})
        disconnect(dock->toggleViewAction(), nullptr, this, nullptr);
}

void MainWindow::setMethodEdits(MethodEdits* edits) {
    m_edits = edits;
    if (m_source)
        m_source->setMethodEdits(edits);
    if (!edits)
        return;
    edits->scripts().setLineObserver(m_pacing);
    connect(m_pacing, &Pacing::lineReached, this, [this](const LineStop& stop) {
        m_next->setText(tr("Next: line %1  (%2:%1)")
                            .arg(stop.line)
                            .arg(QString::fromUtf8(stop.file).section(QLatin1Char('/'), -1)));
        if (m_sourceDock->isHidden())
            showPane(m_sourceDock, false);
        m_sourceDock->raise();
        m_source->showStop(stop);
        if (m_inspector && m_inspector->isVisible())
            m_inspector->refresh();
    });
    if (m_source)
        connectSourceToEdits();

    // View > Methods: which twin of every example's method runs.
    QMenu* methods = new QMenu(tr("Me&thods"), this);
    m_viewMenu->insertMenu(m_viewMenu->actions().value(0), methods);
    m_languages = new QActionGroup(this);
    for (const auto& [text, language] : {std::pair{tr("&C++"), MethodLanguage::Cpp}, std::pair{tr("&Lua"), MethodLanguage::Lua}}) {
        QAction* choice = methods->addAction(text);
        choice->setCheckable(true);
        choice->setChecked(edits->methods() == language);
        choice->setData(language == MethodLanguage::Lua);
        m_languages->addAction(choice);
        connect(choice, &QAction::triggered, this, [this, language] {
            try {
                for (const auto& [name, error] : m_edits->useMethods(language))
                    QMessageBox::warning(this, tr("Edited method not loaded"),
                                         tr("Your edit of %1 does not load, so the shipped method runs: %2")
                                             .arg(QString::fromStdString(name), QString::fromStdString(error.message)));
            } catch (const std::exception& error) {
                QMessageBox::warning(this, tr("Methods"), QString::fromUtf8(error.what()));
            }
            if (m_source)
                m_source->setMethodEdits(m_edits);
            for (QAction* each : m_languages->actions())
                each->setChecked(each->data().toBool() == (m_edits->methods() == MethodLanguage::Lua));
        });
    }
}

void MainWindow::connectSourceToEdits() {
    connect(m_source, &SourcePane::breakpointsChanged, m_pacing, &Pacing::setBreakpoints);
    connect(m_source, &SourcePane::methodsChanged, this, [this] {
        for (QAction* each : m_languages->actions())
            each->setChecked(each->data().toBool() == (m_edits->methods() == MethodLanguage::Lua));
    });
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Laid out now: the menus and the panes the last run left open take their room, and the page
    // keeps its own.
    if (!m_fitted) {
        m_fitted = true;
        if (!isMaximized() && !isFullScreen())
            resize(fittingSize());
    }
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // A method waiting for its next step runs to its end, so that the program can end cleanly.
    m_pacing->finish();
    m_replay->stop();
    stopRecording();
    saveSettings();
    QMainWindow::closeEvent(event);
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    fitPanesToPage();
}

QSize MainWindow::fittingSize() const {
    const QSize around = size() - m_scroll->maximumViewportSize();
    QSize wanted = m_view->size() + around.expandedTo(QSize(0, 0));
    if (const QScreen* shown = screen()) {
        // The title bar and the frame the desktop puts round the window take room too.
        const QSize frame = frameGeometry().size() - size();
        wanted = wanted.boundedTo(shown->availableGeometry().size() - frame);
    }
    return wanted;
}

void MainWindow::makeRoomForPage() {
    if (isMaximized() || isFullScreen() || !isVisible())
        return;
    resize(size().expandedTo(fittingSize()));
    // Grown to the right or down, the window may reach past the screen's edge: it moves back.
    if (const QScreen* shown = screen()) {
        const QRect room = shown->availableGeometry();
        const QRect frame = frameGeometry();
        const QPoint back(std::min(0, room.right() - frame.right()),
                          std::min(0, room.bottom() - frame.bottom()));
        if (!back.isNull())
            move(pos() + back);
    }
    fitPanesToPage();
}

void MainWindow::fitPanesToPage() {
    const QSize lacking = m_view->size() - m_scroll->size();
    const auto fit = [this](int lack, Qt::Orientation orientation, Qt::DockWidgetAreas areas) {
        if (lack < 0) {
            growPanes(-lack, orientation, areas);
            return;
        }
        if (lack == 0)
            return;
        QList<QDockWidget*> docks;
        QList<int> sizes;
        for (QDockWidget* dock : {m_eventLogDock, m_sourceDock, m_inspectorDock}) {
            // A pane behind another in its tabs is sized with it.
            if (!dock->isVisible() || dock->isFloating() || !(dockWidgetArea(dock) & areas))
                continue;
            const bool across = orientation == Qt::Horizontal;
            const int now = across ? dock->width() : dock->height();
            const int least = across ? dock->minimumSizeHint().width() : dock->minimumSizeHint().height();
            const int given = std::clamp(now - least, 0, lack);
            if (given == 0)
                continue;
            lack -= given;
            docks << dock;
            sizes << now - given;
        }
        if (!docks.isEmpty()) {
            resizeDocks(docks, sizes, orientation);
            // Laid out now, so that what is measured next is what the user sees.
            layout()->activate();
        }
    };
    fit(lacking.width(), Qt::Horizontal, Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    fit(lacking.height(), Qt::Vertical, Qt::TopDockWidgetArea | Qt::BottomDockWidgetArea);
}

void MainWindow::growPanes(int room, Qt::Orientation orientation, Qt::DockWidgetAreas areas) {
    // Room the page does not need goes to the first pane shown on that side (the one in front
    // of its tabs), rather than to empty margins round the page.
    for (QDockWidget* dock : {m_eventLogDock, m_sourceDock, m_inspectorDock}) {
        if (!dock->isVisible() || dock->isFloating() || !(dockWidgetArea(dock) & areas) || !inFront(dock))
            continue;
        const bool across = orientation == Qt::Horizontal;
        resizeDocks({dock}, {(across ? dock->width() : dock->height()) + room}, orientation);
        layout()->activate();
        return;
    }
}

// ---- Panes -----------------------------------------------------------------------------

QDockWidget* MainWindow::addPane(const QString& title, const char* name, Qt::DockWidgetArea area) {
    auto* dock = new QDockWidget(title, this);
    dock->setObjectName(QString::fromLatin1(name));
    dock->setAccessibleName(title);
    addDockWidget(area, dock);
    // Off until the View menu shows it.
    dock->hide();
    // Its pane is made when it is first shown, however that comes about.
    dock->installEventFilter(this);
    return dock;
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ShowToParent)
        if (auto* dock = qobject_cast<QDockWidget*>(watched); dock && !dock->widget())
            makePane(dock);
    return QMainWindow::eventFilter(watched, event);
}

EventLogPane& MainWindow::eventLog() const {
    const_cast<MainWindow*>(this)->makeEventLog();
    return *m_eventLog;
}

SourcePane& MainWindow::source() const {
    const_cast<MainWindow*>(this)->makeSource();
    return *m_source;
}

InspectorPane& MainWindow::inspector() const {
    const_cast<MainWindow*>(this)->makeInspector();
    return *m_inspector;
}

QDockWidget& MainWindow::eventLogDock() const {
    eventLog();
    return *m_eventLogDock;
}

QDockWidget& MainWindow::sourceDock() const {
    source();
    return *m_sourceDock;
}

QDockWidget& MainWindow::inspectorDock() const {
    inspector();
    return *m_inspectorDock;
}

void MainWindow::makePane(QDockWidget* dock) {
    if (dock == m_eventLogDock)
        makeEventLog();
    else if (dock == m_sourceDock)
        makeSource();
    else if (dock == m_inspectorDock)
        makeInspector();
}

namespace {

// Puts `pane` in `dock`, shown at once if the dock already is (Qt would show it only later).
void placePane(QDockWidget* dock, QWidget* pane) {
    dock->setWidget(pane);
    if (!dock->isHidden())
        pane->show();
}

} // namespace

void MainWindow::makeEventLog() {
    if (m_eventLog)
        return;
    m_eventLog = new EventLogPane(m_form);
    // An action chosen in the event log outlines on the page what it changed.
    m_eventLog->setOutliner(m_view);
    // A row of the event log opens the method at the line the operation was called from.
    connect(m_eventLog, &EventLogPane::sourceLineChosen, this, [this](const QString& file, int line) {
        if (m_sourceDock->isHidden())
            showPane(m_sourceDock, false);
        m_sourceDock->raise();
        m_source->showLine(file, line);
    });
    connect(m_eventLog, &EventLogPane::runToHereRequested, this, [this](std::uint64_t action) { runToHere(action); });
    connect(m_eventLog, &EventLogPane::breakpointRequested, this, [this](const Breakpoint& breakpoint) {
        m_pacing->addBreakpoint(breakpoint);
        statusBar()->showMessage(tr("Breakpoint: %1").arg(breakpoint.text()), 5000);
    });
    placePane(m_eventLogDock, m_eventLog);
}

void MainWindow::makeSource() {
    if (m_source)
        return;
    m_source = new SourcePane(m_form, ExampleCode::embedded());
    if (m_edits) {
        m_source->setMethodEdits(m_edits);
        connectSourceToEdits();
    }
    if (!m_runningFile.isEmpty())
        m_source->markRunning(m_runningFile, m_runningLine);
    placePane(m_sourceDock, m_source);
}

void MainWindow::makeInspector() {
    if (m_inspector)
        return;
    m_inspector = new InspectorPane(m_form);
    // The inspector's edits are the window's: recorded with the rest of the user's input.
    m_inspector->setEditor([this](const QString& object, const QString& property, const QString& value) {
        return editProperty(object, property, value);
    });
    placePane(m_inspectorDock, m_inspector);
}

bool MainWindow::inFront(QDockWidget* dock) const {
    // A pane stacked with others is behind them unless its tab is the current one; Qt keeps the
    // panes behind "visible", so only the tab bar that names it tells.
    if (dock->isFloating() || tabifiedDockWidgets(dock).isEmpty())
        return true;
    for (const QTabBar* tabs : findChildren<QTabBar*>(Qt::FindDirectChildrenOnly))
        for (int tab = 0; tab < tabs->count(); ++tab)
            if (tabs->tabData(tab).value<quintptr>() == reinterpret_cast<quintptr>(dock))
                return tab == tabs->currentIndex();
    return true;
}

void MainWindow::cycleFocus(bool forward) {
    // The page, then the panes in the View menu's order; a pane hidden, or behind another in
    // its tabs, is passed over.
    std::vector<QWidget*> stops{m_view};
    for (QDockWidget* dock : {m_eventLogDock, m_sourceDock, m_inspectorDock})
        if (dock->isVisible() && dock->widget() && dock->widget()->isVisible() && inFront(dock))
            stops.push_back(dock);
    const QWidget* focused = QApplication::focusWidget();
    const auto count = static_cast<std::ptrdiff_t>(stops.size());
    std::ptrdiff_t at = -1;
    for (std::ptrdiff_t i = 0; i < count; ++i)
        if (focused && (stops[i] == focused || stops[i]->isAncestorOf(focused)))
            at = i;
    // From elsewhere (the tool bar, say) F6 goes to the page, Shift+F6 to the last pane.
    const std::ptrdiff_t next = at < 0 ? (forward ? 0 : count - 1) : (at + (forward ? 1 : count - 1)) % count;
    QWidget* target = stops[static_cast<std::size_t>(next)];
    if (auto* dock = qobject_cast<QDockWidget*>(target)) {
        if (dock->isFloating())
            dock->activateWindow();
        dock->widget()->setFocus(Qt::OtherFocusReason);
    } else {
        activateWindow();
        target->setFocus(Qt::OtherFocusReason);
    }
}

void MainWindow::showPane(QDockWidget* dock, bool takeKeyboard) {
    makePane(dock);
    // Shown by its action, the pane is already on and may have widened the window.
    const QSize before = dock->isHidden() ? size() : m_sizeBeforePane;
    dock->show();
    dock->raise();
    // At the size it asks for, not the sliver an earlier narrow window left it; the room for
    // it is made below.
    if (!dock->isFloating()) {
        const bool across = dockWidgetArea(dock) & (Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
        const QSize wanted = dock->sizeHint();
        resizeDocks({dock}, {across ? wanted.width() : wanted.height()},
                    across ? Qt::Horizontal : Qt::Vertical);
        layout()->activate();
    }
    if (takeKeyboard)
        dock->widget()->setFocus();
    makeRoomForPage();
    // The window's least size with the pane, which Qt would otherwise widen it to later.
    layout()->activate();
    if (!isVisible() || isMaximized() || isFullScreen())
        return;
    // A window the user resized since the last pane came keeps its size when that one goes.
    if (before != m_grownTo)
        m_paneGrowth.clear();
    // (A default QSize is -1 by -1, not nothing.)
    m_paneGrowth.try_emplace(dock, 0, 0).first->second += size() - before;
    m_grownTo = size();
}

void MainWindow::givePaneRoomBack(QDockWidget* dock) {
    const auto grown = m_paneGrowth.find(dock);
    if (grown == m_paneGrowth.end())
        return;
    const QSize growth = grown->second;
    m_paneGrowth.erase(grown);
    if (!isVisible() || isMaximized() || isFullScreen() || size() != m_grownTo) {
        m_paneGrowth.clear();
        return;
    }
    // Without the pane the window's least size is smaller again.
    layout()->activate();
    resize(size() - growth);
    m_grownTo = size();
}

// ---- Menus -----------------------------------------------------------------------------

void MainWindow::buildMenus() {
    QMenu* viewMenu = menuBar()->addMenu(tr("&View"));
    m_viewMenu = viewMenu;
    const auto paneAction = [&](QDockWidget* dock, const QString& text, const QKeySequence& keys) {
        QAction* toggle = dock->toggleViewAction();
        toggle->setText(text);
        toggle->setShortcut(keys);
        // Shown from the menu or its keys, a pane takes the keyboard, as a user reaching for it
        // expects; and the window makes room for it.
        connect(toggle, &QAction::triggered, this, [this, dock](bool shown) {
            if (shown)
                showPane(dock, true);
        });
        // However it is hidden (the menu, its keys, its own close button), once it is: from the
        // menu the action says so before the dock goes. Shown, the window's size is noted
        // before the pane's least size widens it.
        connect(toggle, &QAction::toggled, this, [this, dock](bool shown) {
            if (shown) {
                // Before the dock's own handler shows it.
                makePane(dock);
                m_sizeBeforePane = size();
                return;
            }
            QMetaObject::invokeMethod(
                this,
                [this, dock] {
                    if (dock->isHidden())
                        givePaneRoomBack(dock);
                },
                Qt::QueuedConnection);
        });
        viewMenu->addAction(toggle);
    };
    paneAction(m_eventLogDock, tr("&Event log"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L));
    paneAction(m_sourceDock, tr("&Method source"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_M));
    paneAction(m_inspectorDock, tr("&Inspector"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_I));
    viewMenu->addSeparator();
    QAction* nextPane = viewMenu->addAction(tr("Ne&xt Pane"));
    nextPane->setShortcut(QKeySequence(Qt::Key_F6));
    connect(nextPane, &QAction::triggered, this, [this] { cycleFocus(true); });
    QAction* previousPane = viewMenu->addAction(tr("Pre&vious Pane"));
    previousPane->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F6));
    connect(previousPane, &QAction::triggered, this, [this] { cycleFocus(false); });
    addAction(nextPane);
    addAction(previousPane);
    viewMenu->addSeparator();

    // Wherever the keyboard is in the window, a pane included: none of them has a text field
    // that would want these keys.
    const auto zoomAction = [&](const QString& text, const QList<QKeySequence>& keys, auto slot) {
        QAction* action = viewMenu->addAction(text);
        action->setShortcuts(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, m_view, slot);
        addAction(action);
    };
    // Ctrl+= too: the plus key's own face on many layouts.
    zoomAction(tr("Zoom I&n"), {QKeySequence::ZoomIn, QKeySequence(Qt::CTRL | Qt::Key_Equal)},
               &FormWidget::zoomIn);
    zoomAction(tr("Zoom &Out"), {QKeySequence::ZoomOut}, &FormWidget::zoomOut);
    zoomAction(tr("&Actual Size"), {QKeySequence(Qt::CTRL | Qt::Key_0)}, &FormWidget::resetZoom);
    viewMenu->addSeparator();

    QMenu* speedMenu = viewMenu->addMenu(tr("&Speed"));
    m_speeds = new QActionGroup(this);
    struct SpeedItem {
        const char* text;
        Speed speed;
    };
    for (const SpeedItem& item : {SpeedItem{"&Normal", Speed::Normal}, SpeedItem{"S&low", Speed::Slow},
                                  SpeedItem{"S&tep", Speed::Step}}) {
        QAction* choice = speedMenu->addAction(tr(item.text));
        choice->setCheckable(true);
        choice->setChecked(item.speed == Speed::Normal);
        choice->setData(static_cast<int>(item.speed));
        m_speeds->addAction(choice);
        connect(choice, &QAction::triggered, this, [this, speed = item.speed] { setSpeed(speed); });
    }
    viewMenu->addAction(m_step);
    viewMenu->addAction(m_continue);
    // The breakpoints set from the event log, each unchecked to remove it.
    QMenu* breakpoints = viewMenu->addMenu(tr("&Breakpoints"));
    breakpoints->setObjectName(QStringLiteral("breakpoints"));
    connect(breakpoints, &QMenu::aboutToShow, this, [this, breakpoints] {
        breakpoints->clear();
        for (const Breakpoint& each : m_pacing->breakpoints()) {
            QAction* item = breakpoints->addAction(each.text());
            item->setCheckable(true);
            item->setChecked(true);
            connect(item, &QAction::toggled, this, [this, each](bool on) {
                if (!on)
                    m_pacing->removeBreakpoint(each);
            });
        }
        if (m_pacing->breakpoints().empty())
            breakpoints->addAction(tr("None: set one from an event or an operation in the event log"))->setEnabled(false);
        breakpoints->addSeparator();
        QAction* clear = breakpoints->addAction(tr("&Remove All Breakpoints"));
        clear->setEnabled(!m_pacing->breakpoints().empty());
        connect(clear, &QAction::triggered, m_pacing, &Pacing::clearBreakpoints);
    });

    buildActionsMenu();
    menuBar()->addMenu(m_data);

    QMenu* helpMenu = menuBar()->addMenu(tr("&Help"));
    QAction* about = helpMenu->addAction(tr("&About this example"));
    about->setShortcut(QKeySequence(Qt::Key_F1));
    connect(about, &QAction::triggered, this, &MainWindow::aboutThisExample);
    QAction* compare = helpMenu->addAction(tr("&Compare techniques"));
    compare->setObjectName(QStringLiteral("compareTechniques"));
    connect(compare, &QAction::triggered, this, &MainWindow::compareTechniques);
    helpMenu->addSeparator();
    QAction* program = helpMenu->addAction(tr("About &%1").arg(QLatin1String(programName)));
    program->setObjectName(QStringLiteral("aboutProgram"));
    program->setMenuRole(QAction::AboutRole);
    connect(program, &QAction::triggered, this, &MainWindow::aboutProgram);
    QAction* qt = helpMenu->addAction(tr("About &Qt"));
    qt->setObjectName(QStringLiteral("aboutQt"));
    qt->setMenuRole(QAction::AboutQtRole);
    connect(qt, &QAction::triggered, this, [this] { QMessageBox::aboutQt(this); });
}

void MainWindow::buildStepping() {
    m_step = new QAction(tr("Ste&p"), this);
    m_step->setShortcut(QKeySequence(Qt::Key_F10));
    m_step->setToolTip(tr("Run the next operation (F10)"));
    m_step->setEnabled(false);
    connect(m_step, &QAction::triggered, m_pacing, &Pacing::step);
    m_continue = new QAction(tr("&Continue"), this);
    m_continue->setShortcut(QKeySequence(Qt::Key_F5));
    m_continue->setToolTip(tr("Run the rest of this action without stopping (F5)"));
    m_continue->setEnabled(false);
    connect(m_continue, &QAction::triggered, m_pacing, &Pacing::continueToEnd);
    // The window's own shortcuts, wherever the keyboard is in it: the page, a pane.
    addAction(m_step);
    addAction(m_continue);

    m_stepping = new QToolBar(tr("Stepping"), this);
    m_stepping->setObjectName(QStringLiteral("stepping"));
    m_stepping->setAccessibleName(tr("Stepping"));
    m_stepping->setMovable(false);
    m_stepping->addAction(m_step);
    m_stepping->addAction(m_continue);
    m_next = new QLabel(m_stepping);
    m_next->setAccessibleName(tr("The next operation"));
    m_next->setTextFormat(Qt::PlainText);
    m_next->setMinimumWidth(1);
    m_stepping->addWidget(m_next);
    // The button a narrow window shows for the tool bar's overflow is Qt's, with no name.
    for (QToolButton* button : m_stepping->findChildren<QToolButton*>())
        if (!button->defaultAction())
            button->setAccessibleName(tr("More of the Stepping tool bar"));
    addToolBar(Qt::TopToolBarArea, m_stepping);
}

// ---- Record and replay -----------------------------------------------------------------

void MainWindow::buildActionsMenu() {
    QMenu* actions = menuBar()->addMenu(tr("Act&ions"));
    m_record = actions->addAction(tr("&Record Actions\u2026"));
    m_record->setObjectName(QStringLiteral("recordActions"));
    m_record->setCheckable(true);
    m_record->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R));
    m_record->setToolTip(tr("Write what you do on the page as a script that --script runs again"));
    connect(m_record, &QAction::triggered, this, [this](bool on) {
        if (!on) {
            stopRecording();
            return;
        }
        m_record->setChecked(false);
        const QString file = QFileDialog::getSaveFileName(this, tr("Record Actions"), QString(),
                                                          tr("Scripts (*.script);;All files (*)"));
        if (!file.isEmpty())
            startRecording(file);
    });
    m_replayAction = actions->addAction(tr("Re&play Script\u2026"));
    m_replayAction->setObjectName(QStringLiteral("replayScript"));
    m_replayAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P));
    m_replayAction->setEnabled(false);
    connect(m_replayAction, &QAction::triggered, this, [this] {
        const QString file = QFileDialog::getOpenFileName(this, tr("Replay Script"), QString(),
                                                          tr("Scripts (*.script);;All files (*)"));
        if (!file.isEmpty())
            replayFile(file);
    });
    m_stopReplay = actions->addAction(tr("&Stop Replay"));
    m_stopReplay->setObjectName(QStringLiteral("stopReplay"));
    m_stopReplay->setShortcut(QKeySequence(Qt::Key_Escape));
    m_stopReplay->setShortcutContext(Qt::WindowShortcut);
    // Only while a replay runs, so that Escape is the page's the rest of the time.
    m_stopReplay->setEnabled(false);
    connect(m_stopReplay, &QAction::triggered, this, [this] { m_replay->stop(); });
    addAction(m_stopReplay);
    actions->addSeparator();
    QAction* speed = actions->addAction(tr("The replay goes at View \u2192 Speed"));
    speed->setEnabled(false);
}

void MainWindow::setScriptRunner(Replay::RunLine run) {
    const bool can = static_cast<bool>(run);
    if (m_replay) {
        m_replay->stop();
        m_replay->deleteLater();
    }
    m_replay = new Replay(*m_view, std::move(run), this);
    // A replay at Step waits for the same Step (F10) between its lines.
    connect(m_step, &QAction::triggered, m_replay, &Replay::step);
    connect(m_replay, &Replay::waitingForStepChanged, this, [this](bool waiting) {
        m_step->setEnabled(waiting || m_pacing->waitingForStep());
    });
    connect(m_replay, &Replay::lineReached, this, [this](int number, const QString& line) {
        m_next->setText(tr("Replay, line %1: %2").arg(number).arg(line));
    });
    connect(m_replay, &Replay::progress, this, [this](int played, int total) {
        if (m_replay->running())
            statusBar()->showMessage(tr("Replaying: %1 of %2 actions (Escape stops)").arg(played).arg(total));
    });
    connect(m_replay, &Replay::finished, this, &MainWindow::replayEnded);
    m_replay->setPlayed([this](const std::string& line, std::uint64_t mark) {
        m_historyRecorder->flush();
        m_history.push_back({line, mark});
    });
    m_replayAction->setEnabled(can);
}

bool MainWindow::startRecording(const QString& file) {
    stopRecording();
    m_recordFile = std::ofstream(file.toStdString(), std::ios::out | std::ios::trunc);
    if (!m_recordFile) {
        QMessageBox::warning(this, tr("Record Actions"), tr("Cannot write %1.").arg(file));
        return false;
    }
    m_recordName = file;
    m_recordedLines = 0;
    const std::string page = m_form.pages().empty() ? std::string() : m_form.shownPage().name();
    m_recordFile << "// Recorded by DropDownList from page " << page
                 << "; run it with dropdownlist --script FILE from the form's opening\n"
                 << std::flush;
    m_recorder = std::make_unique<ScriptRecorder>([this](const std::string& line) {
        // Line by line, so that what was recorded survives a program that is ended.
        m_recordFile << line << '\n' << std::flush;
        ++m_recordedLines;
    });
    m_view->addRecorder(*m_recorder);
    m_record->setChecked(true);
    statusBar()->showMessage(tr("Recording actions to %1").arg(file));
    return true;
}

void MainWindow::stopRecording() {
    if (!m_recorder)
        return;
    m_view->removeRecorder(*m_recorder);
    m_recorder.reset(); // writes the line it held back
    m_recordFile.close();
    m_record->setChecked(false);
    statusBar()->showMessage(tr("Recorded %n action(s) to %1", nullptr, m_recordedLines).arg(m_recordName), 5000);
}

bool MainWindow::replayFile(const QString& file) {
    if (!m_replay->canRun() || m_replay->running())
        return false;
    std::ifstream in(file.toStdString());
    if (!in) {
        QMessageBox::warning(this, tr("Replay Script"), tr("Cannot read %1.").arg(file));
        return false;
    }
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return replayLines(std::move(lines), m_pacing->speed());
}

void MainWindow::replayEnded() {
    m_stopReplay->setEnabled(false);
    m_replayAction->setEnabled(m_replay->canRun());
    m_next->clear();
    if (m_replay->failedLine() > 0) {
        const QString text = tr("The replay stopped at line %1, which cannot run: %2")
                                 .arg(m_replay->failedLine())
                                 .arg(m_replay->failure());
        statusBar()->showMessage(text);
        // Not modal: the form stays as the lines before left it, to be looked at.
        auto* box = new QMessageBox(QMessageBox::Warning, tr("Replay Script"), text, QMessageBox::Ok, this);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setObjectName(QStringLiteral("replayFailed"));
        box->open();
        return;
    }
    statusBar()->showMessage(tr("Replayed %1 of %2 actions").arg(m_replay->played()).arg(m_replay->total()), 5000);
}

bool MainWindow::editProperty(const QString& object, const QString& property, const QString& value) {
    m_historyRecorder->flush();
    const std::uint64_t mark = m_form.actionLog().nextSequence();
    try {
        m_form.setProperty(object.toStdString(), property.toStdString(), value.toStdString());
    } catch (const HostError& error) {
        QMessageBox::warning(this, tr("Inspector"), QString::fromStdString(error.what()));
        return false;
    }
    if (m_recorder)
        m_recorder->set(object.toStdString(), property.toStdString(), value.toStdString());
    m_history.push_back({ScriptRecorder::setLine(object.toStdString(), property.toStdString(), value.toStdString()),
                         mark});
    m_view->syncNow();
    return true;
}

bool MainWindow::replayLines(std::vector<std::string> lines, Speed speed) {
    if (!m_replay->canRun() || m_replay->running())
        return false;
    m_stopReplay->setEnabled(true);
    m_replayAction->setEnabled(false);
    return m_replay->start(std::move(lines), speed);
}

const std::deque<MainWindow::HistoryLine>& MainWindow::history() {
    m_historyRecorder->flush();
    return m_history;
}

std::vector<std::string> MainWindow::historyUpTo(std::uint64_t action) {
    std::vector<std::string> lines;
    for (const HistoryLine& each : history())
        if (each.mark <= action)
            lines.push_back(each.line);
    return lines;
}

bool MainWindow::runToHere(std::uint64_t action) {
    // Not from inside a method under way (a paced wait, long work turning the event loop): the
    // form it runs on would go from beneath it.
    if (m_replay->running() || m_pacing->waiting() || m_longWork->busy()) {
        statusBar()->showMessage(tr("Run to Here waits until the action under way has ended"), 5000);
        return false;
    }
    std::vector<std::string> lines = historyUpTo(action);
    bool restore = false;
    if (m_tableChanged && m_tableChanged()) {
        QMessageBox box(QMessageBox::Question, tr("Run to Here"),
                        tr("Load1 has changed since the form started (in the table window, or in another "
                           "program), so the actions may not come out as they did. Put the sample data back "
                           "first, or start from the table as it is?"),
                        QMessageBox::Reset | QMessageBox::Ok | QMessageBox::Cancel, this);
        box.button(QMessageBox::Reset)->setText(tr("Restore Sample Data"));
        box.button(QMessageBox::Ok)->setText(tr("Start from the Table as It Is"));
        box.setDefaultButton(QMessageBox::Ok);
        const int chosen = box.exec();
        if (chosen != QMessageBox::Reset && chosen != QMessageBox::Ok)
            return false;
        restore = chosen == QMessageBox::Reset;
    }
    emit rewindRequested(lines, restore);
    return true;
}

// ---- Speed -----------------------------------------------------------------------------

void MainWindow::setSpeed(Speed speed) {
    m_pacing->setSpeed(speed);
    showSpeed(speed);
}

void MainWindow::showSpeed(Speed speed) {
    // A paced method waits on purpose: it is not long work, and its waits hear the keys.
    m_longWork->setActive(speed == Speed::Normal);
    for (QAction* choice : m_speeds->actions())
        choice->setChecked(choice->data().toInt() == static_cast<int>(speed));
    m_stepping->setVisible(speed == Speed::Step);
    if (speed == Speed::Step)
        makeRoomForPage();
}

void MainWindow::aboutThisExample() {
    int example = 0;
    if (const UIObject* focus = m_form.focusedObject())
        example = exampleOf(*focus);
    if (example == 0)
        example = source().example();
    if (m_sourceDock->isHidden())
        showPane(m_sourceDock, false);
    m_sourceDock->raise();
    // After the pane's own look at the form, which might have chosen the example used last.
    m_source->showExample(example);
}

// ---- Comparison ----------------------------------------------------------------------

void MainWindow::compareTechniques() {
    if (!m_comparison)
        m_comparison = new CompareDialog(m_form, *m_view, *m_meter, *m_longWork, this);
    else if (m_comparison->running())
        return;
    m_comparison->show();
    m_comparison->raise();
    m_comparison->start();
}

void MainWindow::aboutProgram() {
    // Qt's version as the program runs on it, which may be newer than the one it was built with.
    QMessageBox::about(this, tr("About %1").arg(QLatin1String(programName)),
                       tr("<p><b>%3</b> %1</p>"
                          "<p>Fourteen techniques for working with the drop-down list of a form "
                          "field, each shown at work on a form you can use.</p>"
                          "<p>Qt %2</p>")
                           .arg(QStringLiteral(DDL_VERSION), QString::fromLatin1(qVersion()),
                                QLatin1String(programName)));
}

// ---- Settings --------------------------------------------------------------------------

void MainWindow::saveSettings() const {
    settings().setValue(panesKey, saveState());
}

} // namespace ddl
