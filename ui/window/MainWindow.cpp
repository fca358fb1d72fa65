#include "ui/window/MainWindow.h"

#include "host/form/Form.h"
#include "ui/datatools/CompareDialog.h"
#include "ui/datatools/CostMeter.h"
#include "ui/datatools/DataMenu.h"
#include "ui/panes/EventLogPane.h"
#include "ui/panes/ExampleCode.h"
#include "ui/panes/ExampleHelp.h"
#include "ui/view/Application.h"
#include "ui/view/FormWidget.h"
#include "ui/panes/InspectorPane.h"
#include "ui/datatools/LongWork.h"
#include "ui/panes/Pacing.h"
#include "ui/panes/SourcePane.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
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
      m_pacing(new Pacing(form, *m_view, this)), m_eventLog(new EventLogPane(form)),
      m_source(new SourcePane(form, ExampleCode::embedded())), m_inspector(new InspectorPane(form)),
      m_eventLogDock(addPane(m_eventLog, tr("Event log"), "eventLog", Qt::BottomDockWidgetArea)),
      m_sourceDock(addPane(m_source, tr("Method source"), "methodSource", Qt::RightDockWidgetArea)),
      m_inspectorDock(addPane(m_inspector, tr("Inspector"), "inspector", Qt::RightDockWidgetArea)),
      m_status(new QLabel(this)), m_progress(new QProgressBar(this)), m_meter(new CostMeter(form, this)),
      m_longWork(new LongWork(form, *m_view, *m_progress, this)) {
    // The data menu sets the window's title, which names the sample size.
    m_data = new DataMenu(form, samples, this);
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

    // The methods' messages at the left of the window's one status bar, where a desktop user
    // looks for them; a plain label, so that a menu's tip shown in the bar does not wipe them.
    m_status->setObjectName(QStringLiteral("formStatus"));
    m_status->setTextFormat(Qt::PlainText);
    // A long message is cut at the window's edge rather than widening the window.
    m_status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    statusBar()->addWidget(m_status, 1);
    m_view->showStatusIn(m_status);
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
        if (m_eventLog->isVisible())
            m_eventLog->follow(operation.sequence);
        m_source->markRunning(operation.file, operation.line);
        if (m_inspector->isVisible())
            m_inspector->refresh();
    });
    connect(m_pacing, &Pacing::actionEnded, this, [this] {
        m_next->clear();
        m_source->markRunning(QString(), 0);
    });
    connect(m_pacing, &Pacing::waitingForStepChanged, this, [this](bool waiting) {
        m_step->setEnabled(waiting);
        m_continue->setEnabled(waiting);
    });
    // An action chosen in the event log outlines on the page what it changed.
    m_eventLog->setOutliner(m_view);
    // A row of the event log opens the method at the line the operation was called from.
    connect(m_eventLog, &EventLogPane::sourceLineChosen, this, [this](const QString& file, int line) {
        if (m_sourceDock->isHidden())
            showPane(m_sourceDock, false);
        m_sourceDock->raise();
        m_source->showLine(file, line);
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
    // Stepping starts at Normal speed whatever the last run left.
    m_stepping->setVisible(false);
    connect(m_view, &FormWidget::zoomChanged, this, [this](qreal now) {
        settings().setValue(zoomKey, now);
        // The window grows or shrinks with the form, as far as the screen has room, unless the
        // user has given it the whole screen.
        if (!isMaximized() && !isFullScreen())
            resize(fittingSize());
        // The panes' growth was measured at the old size of the page.
        m_paneGrowth.clear();
    });
    // Until the window is laid out on the screen, the menu bar is what it adds to the page.
    resize((m_view->size() + QSize(0, menuBar()->sizeHint().height()))
               .boundedTo(screen() ? screen()->availableGeometry().size() * 0.9 : QSize(10000, 10000)));
    m_view->setFocus();
}

MainWindow::~MainWindow() {
    saveSettings();
    // The docks are hidden as the window's children go; their room is nobody's then.
    for (QDockWidget* dock : {m_eventLogDock, m_sourceDock, m_inspectorDock})
        disconnect(dock->toggleViewAction(), nullptr, this, nullptr);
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
        if (lack <= 0)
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

// ---- Panes -----------------------------------------------------------------------------

QDockWidget* MainWindow::addPane(QWidget* pane, const QString& title, const char* name,
                                 Qt::DockWidgetArea area) {
    auto* dock = new QDockWidget(title, this);
    dock->setObjectName(QString::fromLatin1(name));
    dock->setAccessibleName(title);
    dock->setWidget(pane);
    addDockWidget(area, dock);
    // Off until the View menu shows it.
    dock->hide();
    return dock;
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
        if (dock->isVisible() && dock->widget()->isVisible() && inFront(dock))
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
    addToolBar(Qt::TopToolBarArea, m_stepping);
}

// ---- Speed -----------------------------------------------------------------------------

void MainWindow::setSpeed(Speed speed) {
    m_pacing->setSpeed(speed);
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
        example = m_source->example();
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
