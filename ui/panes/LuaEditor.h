#pragma once

// The editor of a Lua method in the method source pane: the text with its line numbers in a
// gutter, where a click sets or clears a breakpoint; Lua's words coloured; a line marked as the
// one about to run, or as the one a load error names.

#include <QPlainTextEdit>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>

#include <set>

namespace ddl {

class LuaHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    explicit LuaHighlighter(QTextDocument* document);

protected:
    void highlightBlock(const QString& text) override;

private:
    QTextCharFormat m_keyword;
    QTextCharFormat m_host;
    QTextCharFormat m_text;
    QTextCharFormat m_number;
    QTextCharFormat m_comment;
};

class LuaEditor : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit LuaEditor(QWidget* parent = nullptr);

    // Lines from 1.
    const std::set<int>& breakpoints() const { return m_breakpoints; }
    void setBreakpoints(std::set<int> lines);
    void toggleBreakpoint(int line);
    // The line about to run (0: none), and the line a load error names (0: none).
    void markRunning(int line);
    void markError(int line);
    int runningLine() const { return m_running; }
    int errorLine() const { return m_error; }
    // The gutter's width for the line numbers it must show.
    int gutterWidth() const;

signals:
    void breakpointsChanged(const std::set<int>& lines);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class LuaGutter;
    void paintGutter(QPaintEvent* event);
    void gutterClicked(int y);
    void updateMarks();

    QWidget* m_gutter;
    std::set<int> m_breakpoints;
    int m_running = 0;
    int m_error = 0;
};

} // namespace ddl
