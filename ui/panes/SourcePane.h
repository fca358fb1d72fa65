#pragma once

// The method source: the code behind the example that has focus or was used last, as the
// program was built from it (ExampleCode.h), with the event it is attached to named above it,
// what the example teaches (ExampleHelp.h) beside it, and, while a method is paced (slow motion,
// stepping), the line of the operation about to run marked. It reads the form only while it is
// shown.
//
// With the program's methods at hand (setMethodEdits), the example's method shows in both its
// twins: the C++ one read-only, the Lua one editable. Apply (Ctrl+Return) attaches the edited Lua
// method at once, the form's state kept, and keeps the edit across starts; a text that does not
// load is shown at its line and the method attached before stays. Reset brings back the shipped
// text. While a Lua method stands at a line (stepping, a breakpoint), the line is marked and its
// local variables are listed.

#include <QString>
#include <QWidget>

#include <cstdint>
#include <map>
#include <set>
#include <vector>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QSplitter;
class QPushButton;
class QTabWidget;
class QTextBrowser;
class QTimer;
class QTreeWidget;

namespace ddl {

struct CodeFunction;
class ExampleCode;
class Form;
class LuaEditor;
class MethodEdits;
class UIObject;
struct LineStop;
struct ScriptedMethod;

class SourcePane : public QWidget {
    Q_OBJECT
public:
    SourcePane(Form& form, const ExampleCode& code, QWidget* parent = nullptr);
    // Wide enough for the examples' lines (the formatter keeps them within 110 columns) with
    // their numbers.
    QSize sizeHint() const override;

    // The example shown, 0 for none.
    int example() const { return m_example; }
    void showExample(int example);
    // The event and object its method is attached to: "pushButton of #BUTTON5 (Load from
    // table)".
    QString heading() const;
    QString code() const;
    QString about() const;
    // The line marked as running ("" when none): as shown, its number first.
    QString markedLine() const;

    // Follows the form: the example whose object has come to have focus, or whose object the
    // newest action went to (also every 200 ms while shown).
    void refresh();
    // The operation about to run was called from `line` of `file`: the line is marked, and
    // the example whose code holds it shown. An empty file takes the mark away.
    void markRunning(const QString& file, int line);

    // Shows the method that holds `line` of `file`, the text cursor on that line; false when no
    // example's code holds it.
    bool showLine(const QString& file, int line);
    // The shown line the text cursor is on, as shown, its number first.
    QString lineAtCursor() const;

    // ---- The Lua twin --------------------------------------------------------------------

    // The program's methods and edits; nullptr (as built): the C++ code alone.
    void setMethodEdits(MethodEdits* edits);
    LuaEditor* luaEditor() const { return m_lua; }
    // Whether the shown example's Lua method is the learner's edit.
    bool edited() const;
    // What the Lua tab says under the editor: an error at its line, or that the method is edited.
    QString luaNote() const;
    // Attaches the editor's text as the example's Lua method; false when it does not load.
    bool apply();
    // The shipped text back, attached, and the edit forgotten.
    void reset();
    // A Lua method stands before a line: marked, with its locals listed ("pointer = 3").
    void showStop(const LineStop& stop);
    QStringList locals() const;

signals:
    // Apply switched the form to its Lua methods.
    void methodsChanged();
    // The breakpoints of a Lua file, as the gutter sets them.
    void breakpointsChanged(const QString& file, const std::set<int>& lines);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // The example whose method (or a function it calls) holds the line; 0 for none.
    int exampleHolding(const QString& file, int line) const;
    void render();
    void applyMark();
    // Gives what the example teaches the height its text needs, within two thirds of the pane.
    void fitAbout();
    void setLuaNote(const QString& note);

    Form& m_form;
    const ExampleCode& m_code;
    int m_example = 0;
    // What was seen at the last look: the focused object and the log's next entry.
    const UIObject* m_lastFocus = nullptr;
    std::uint64_t m_seen = 0;
    QString m_markFile;
    int m_markLine = 0;
    // Which block of the shown code holds which line of which file.
    struct ShownLine {
        QString file;
        int line;
    };
    std::vector<ShownLine> m_shown;

    QLabel* m_heading;
    QSplitter* m_split = nullptr;
    QTextBrowser* m_about;
    QPlainTextEdit* m_text;
    QTimer* m_timer;

    // The Lua tab.
    void renderLua();
    const ScriptedMethod* luaMethod() const;
    // Shows the method's own file (0, editable) or the custom method it loads first (1 on, read
    // only: Example 5's FillDropDownFiltered).
    void showLuaFile(int index);
    // The method's own text: the draft being edited, else the kept edit, else the shipped text.
    QString ownText() const;
    QComboBox* m_luaFiles = nullptr;
    int m_fileShown = 0;
    // The breakpoints of each Lua file, as the gutter set them.
    std::map<std::string, std::set<int>> m_breakpoints;
    MethodEdits* m_edits = nullptr;
    QTabWidget* m_tabs;
    QWidget* m_luaTab;
    LuaEditor* m_lua;
    QPushButton* m_apply;
    QPushButton* m_reset;
    QLabel* m_luaNote;
    QTreeWidget* m_locals;
    // Texts being edited and not yet applied, by example, so that showing another example
    // loses none; the example whose text the editor holds.
    std::map<int, QString> m_drafts;
    int m_luaShown = -1;
    bool m_filling = false;
};

} // namespace ddl
