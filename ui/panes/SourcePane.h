#pragma once

// The method source: the code behind the example that has focus or was used last, as the
// program was built from it (ExampleCode.h), with the event it is attached to named above it,
// what the example teaches (ExampleHelp.h) beside it, and, while a method is paced (slow motion,
// stepping), the line of the operation about to run marked. It reads the form only while it is
// shown.

#include <QString>
#include <QWidget>

#include <cstdint>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QSplitter;
class QTextBrowser;
class QTimer;

namespace ddl {

struct CodeFunction;
class ExampleCode;
class Form;
class UIObject;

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
};

} // namespace ddl
