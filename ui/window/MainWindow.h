#pragma once

#include "ui/panes/Replay.h"

#include <QMainWindow>

#include <cstdint>
#include <deque>
#include <fstream>
#include <functional>
#include <string>
#include <vector>
#include <map>
#include <memory>

class QAction;
class QActionGroup;
class QDockWidget;
class QLabel;
class QProgressBar;
class QScrollArea;
class QToolBar;

namespace ddl {

class MethodEdits;

class CompareDialog;
class CostMeter;
class DataMenu;
class EventLogPane;
class Form;
class FormWidget;
class InspectorPane;
class LongWork;
class Pacing;
class SampleData;
class ScriptRecorder;
class SourcePane;
enum class Speed;

// The program's window: the form's view, at its design size (times the zoom), centred in the
// window with scroll bars when the window is smaller, and beside it the panes that show the form
// at work (the event log, the method source, the inspector), each off until the View menu
// shows it. View > Speed slows the methods down or steps through them (Pacing.h); Help > About
// this example (F1) tells what the focused example teaches. The Data menu (DataMenu.h) opens the
// table window and moves the form between `samples`' sizes. The zoom and where the panes stand
// are kept in the user's settings (QSettings, organisation and application "dropdownlist") for
// the next start. The status bar shows the methods' messages at its left (the form's view then
// draws no status line of its own), at its right what the last press cost (CostMeter.h), and
// beside it the progress of long work (LongWork.h); Help > Compare techniques runs the six
// loading presses and shows their costs side by side (CompareDialog.h). F6 and Shift+F6 move
// the keyboard round the page and the shown panes, and the zoom keys are the window's.
//
// Sections: life; menus; panes; speed; comparison; settings.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(Form& form, SampleData* samples = nullptr, QWidget* parent = nullptr);
    ~MainWindow() override;
    // The program's methods and the learner's edits of them: the source pane edits the Lua twin,
    // View > Methods chooses the twin that runs, and stepping follows a Lua method's lines.
    void setMethodEdits(MethodEdits* edits);

    FormWidget& formWidget() const { return *m_view; }
    DataMenu& dataMenu() const { return *m_data; }
    Pacing& pacing() const { return *m_pacing; }
    // Each pane is made when it is first shown or asked for, so that a start shows the page sooner.
    EventLogPane& eventLog() const;
    SourcePane& source() const;
    InspectorPane& inspector() const;
    QDockWidget& eventLogDock() const;
    QDockWidget& sourceDock() const;
    QDockWidget& inspectorDock() const;
    CostMeter& costMeter() const { return *m_meter; }
    LongWork& longWork() const { return *m_longWork; }
    QProgressBar& progressBar() const { return *m_progress; }
    // The methods' status text, at the left of the status bar.
    QLabel& statusLabel() const { return *m_status; }
    // The comparison dialog, once Help > Compare techniques has opened it.
    CompareDialog* comparison() const { return m_comparison; }

    void setSpeed(Speed speed);

    // ---- Record and replay (the Actions menu) ----
    // What runs a line of a script against the form: the program's script driver. Without
    // one, Replay is not offered.
    void setScriptRunner(Replay::RunLine run);
    Replay& replay() const { return *m_replay; }
    // Record actions: from now on the user's input to the page and the inspector's edits are
    // written to the new script `file` (made anew: the file dialog has asked about one there).
    // False, with the reason said in a box, when it cannot be written.
    bool startRecording(const QString& file);
    void stopRecording();
    bool recording() const { return m_recorder != nullptr; }
    // Replay script: plays the script `file` at the speed View > Speed has chosen. False when
    // it cannot be read or a replay is under way.
    bool replayFile(const QString& file);
    // The inspector's edit, through the host's setter (Form::setProperty), recorded when it
    // was made; a refused edit is said in a box. True when it was made.
    bool editProperty(const QString& object, const QString& property, const QString& value);
    // Plays `lines` in the window at `speed` (a rewind's, at Normal); false when it cannot.
    bool replayLines(std::vector<std::string> lines, Speed speed);

    // ---- Rewind ----
    // Every action since the form started (the lines of its script, with the account's next
    // sequence number when each began): what the user did on the page, the inspector's edits
    // and the lines a replay played.
    struct HistoryLine {
        std::string line;
        std::uint64_t mark;
    };
    const std::deque<HistoryLine>& history();
    // The lines that bring the form from its start to the end of the account's action
    // `action`.
    std::vector<std::string> historyUpTo(std::uint64_t action);
    // Whether Load1 changed since the form started (asked before a rewind).
    void setTableChanged(std::function<bool()> changed) { m_tableChanged = std::move(changed); }
    // Run to here: asks for a form started again from its start state that replays the
    // history up to `action` (rewindRequested); when Load1 changed since the start, a box asks
    // first whether to restore the sample data, start from the table as it is, or not rewind.
    // False when nothing is asked for.
    bool runToHere(std::uint64_t action);

signals:
    // Run to here: the form is to start again (Load1 restored as the sample data first when
    // `restoreTable`) and replay `lines` at Normal speed. The program's window does it.
    void rewindRequested(const std::vector<std::string>& lines, bool restoreTable);

public slots:
    // Help > About this example: the method source pane, shown, with what the example of the
    // focused field or button (else the one used last) teaches.
    void aboutThisExample();
    // Help > Compare techniques: the dialog, shown, its presses begun.
    void compareTechniques();
    // Help > About DropDownList: the program's name, what it is, its version and Qt's.
    void aboutProgram();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QDockWidget* addPane(const QString& title, const char* name, Qt::DockWidgetArea area);
    // The pane of `dock`, made and connected now if it was not yet.
    void makePane(QDockWidget* dock);
    void makeEventLog();
    void makeSource();
    void makeInspector();
    // The source pane follows the learner's edits of the methods.
    void connectSourceToEdits();
    void buildMenus();
    // F6 and Shift+F6: the keyboard to the next or previous of the page and the shown panes,
    // round.
    void cycleFocus(bool forward);
    // Whether the pane of `dock` is in front in its tabs (or stands in none).
    bool inFront(QDockWidget* dock) const;
    void buildStepping();
    // The window's size that shows the whole view with the menus, tool bar and panes around it,
    // as far as the screen's available room allows.
    QSize fittingSize() const;
    // Grows the window, unless it fills the screen, so that the page needs no scroll bars, and
    // keeps it on the screen.
    void makeRoomForPage();
    // Shows the pane of `dock` (with the keyboard in it if `takeKeyboard`) and makes room for
    // it: the window grows as far as the screen allows, then the pane gives up what the page
    // still lacks. What the window grew by is given back when the pane is hidden again.
    void showPane(QDockWidget* dock, bool takeKeyboard);
    void givePaneRoomBack(QDockWidget* dock);
    // Narrows (or shortens) the panes beside (or below) the page, down to their minimum, where
    // the page lacks room: the page has priority up to its own size.
    void fitPanesToPage();
    // Gives `room` the page leaves spare to a pane on the sides of `areas`.
    void growPanes(int room, Qt::Orientation orientation, Qt::DockWidgetAreas areas);
    void saveSettings() const;
    void buildActionsMenu();
    // The speed menu, the stepping tool bar and long work as they go with `speed`.
    void showSpeed(Speed speed);
    void replayEnded();

    Form& m_form;
    QScrollArea* m_scroll;
    FormWidget* m_view;
    Pacing* m_pacing;
    EventLogPane* m_eventLog = nullptr;
    SourcePane* m_source = nullptr;
    InspectorPane* m_inspector = nullptr;
    // The line a paced method stands at, for a source pane made while it stands there.
    QString m_runningFile;
    int m_runningLine = 0;
    QDockWidget* m_eventLogDock;
    QDockWidget* m_sourceDock;
    QDockWidget* m_inspectorDock;
    QActionGroup* m_speeds = nullptr;
    QAction* m_step = nullptr;
    QAction* m_continue = nullptr;
    QToolBar* m_stepping = nullptr;
    QLabel* m_next = nullptr;
    DataMenu* m_data = nullptr;
    QLabel* m_status;
    QProgressBar* m_progress;
    CostMeter* m_meter;
    LongWork* m_longWork;
    CompareDialog* m_comparison = nullptr;
    Replay* m_replay = nullptr;
    QAction* m_record = nullptr;
    QAction* m_replayAction = nullptr;
    QAction* m_stopReplay = nullptr;
    std::unique_ptr<ScriptRecorder> m_recorder;
    std::unique_ptr<ScriptRecorder> m_historyRecorder;
    // A deque: it grows by a replay's thousands of lines without moving what it holds.
    std::deque<HistoryLine> m_history;
    std::function<bool()> m_tableChanged;
    std::ofstream m_recordFile;
    QString m_recordName;
    int m_recordedLines = 0;
    bool m_fitted = false;
    // What showing each pane grew the window by, and the size the window had then: a size the
    // user has changed since keeps what it has.
    std::map<QDockWidget*, QSize> m_paneGrowth;
    QSize m_grownTo;
    QSize m_sizeBeforePane;
    MethodEdits* m_edits = nullptr;
    QMenu* m_viewMenu = nullptr;
    QActionGroup* m_languages = nullptr;
};

} // namespace ddl
