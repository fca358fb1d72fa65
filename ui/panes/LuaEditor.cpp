/*
 * Shows Lua source with coloured words, a left gutter of line numbers and breakpoint discs, and
 * marks for a running line and a line in error. The gutter keeps no line data: it passes its paint
 * and mouse events to the editor, which turns heights into text blocks and holds the breakpoints
 * and both marked lines. Changes of a mark go through updateMarks, which rebuilds the coloured
 * lines from both numbers. Lines count from 1 with 0 for no mark, while Qt's blocks count from 0.
 */
#include "ui/panes/LuaEditor.h"

#include <QFontDatabase>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QTextBlock>

namespace ddl {

// ---- Colouring -------------------------------------------------------------------------

LuaHighlighter::LuaHighlighter(QTextDocument* document) : QSyntaxHighlighter(document) {
    m_keyword.setForeground(QColor(0x00, 0x33, 0x99));
    m_keyword.setFontWeight(QFont::Bold);
    m_host.setForeground(QColor(0x80, 0x00, 0x80));
    m_text.setForeground(QColor(0x00, 0x73, 0x00));
    m_number.setForeground(QColor(0xa0, 0x50, 0x00));
    m_comment.setForeground(QColor(0x70, 0x70, 0x70));
    m_comment.setFontItalic(true);
}

void LuaHighlighter::highlightBlock(const QString& text) {
    static const QRegularExpression keywords(
        QStringLiteral("\\b(and|break|do|else|elseif|end|false|for|function|goto|if|in|local|nil|not|or|"
                       "repeat|return|then|true|until|while)\\b"));
    static const QRegularExpression hostNames(
        QStringLiteral("\\b(form|eventInfo|TCursor|TableBuild|upper|substr|size|isBlank|textEqual|"
                       "compareText|String|SmallInt|EditDropDownList|DataRefresh|CanNotDepart|FieldTool)\\b"));
    // The word boundaries keep digits inside names plain: 3.14 is coloured as one number, the 2 in
    // x2 is not.
    static const QRegularExpression numbers(QStringLiteral("\\b[0-9]+(\\.[0-9]+)?\\b"));
    for (const auto& [pattern, format] :
         {std::pair{&keywords, &m_keyword}, std::pair{&hostNames, &m_host}, std::pair{&numbers, &m_number}}) {
        for (auto match = pattern->globalMatch(text); match.hasNext();) {
            const auto found = match.next();
            setFormat(static_cast<int>(found.capturedStart()), static_cast<int>(found.capturedLength()), *format);
        }
    }
    // Texts and comments last, over what the words above coloured inside them. A block comment
    // (--[[ ... ]]) runs on over lines: state 1.
    int i = 0;
    // The state before the first block is -1, so the test is for 1 and not for any nonzero value.
    if (previousBlockState() == 1) {
        const qsizetype close = text.indexOf(QStringLiteral("]]"));
        if (close < 0) {
            setFormat(0, static_cast<int>(text.size()), m_comment);
            setCurrentBlockState(1);
            return;
        }
        setFormat(0, static_cast<int>(close + 2), m_comment);
        i = static_cast<int>(close + 2);
    }
    // Set before the scan, so a line that no longer opens a comment drops its old state 1; Qt
    // colours the next block again when this state changes.
    setCurrentBlockState(0);
    while (i < text.size()) {
        const QChar c = text[i];
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            int end = i + 1;
            while (end < text.size() && text[end] != c) {
                // A backslash takes the next character with it, so an escaped quote does not end
                // the text: in "a\"b" the scan steps from index 2 to 4 and stops at the last
                // quote, index 5.
                if (text[end] == QLatin1Char('\\'))
                    ++end;
                ++end;
            }
            // With no closing quote, end is the text's size, or one more after a trailing
            // backslash; the min keeps the colour within the line.
            setFormat(i, std::min<int>(end + 1, static_cast<int>(text.size())) - i, m_text);
            i = end + 1;
        } else if (text.mid(i, 2) == QStringLiteral("--")) {
            if (text.mid(i + 2, 2) == QStringLiteral("[[")) {
                // The search starts after the four characters of the opening mark.
                const qsizetype close = text.indexOf(QStringLiteral("]]"), i + 4);
                if (close < 0) {
                    setFormat(i, static_cast<int>(text.size()) - i, m_comment);
                    setCurrentBlockState(1);
                    return;
                }
                setFormat(i, static_cast<int>(close + 2) - i, m_comment);
                i = static_cast<int>(close + 2);
                continue;
            }
            setFormat(i, static_cast<int>(text.size()) - i, m_comment);
            return;
        } else {
            ++i;
        }
    }
}

// ---- The gutter ------------------------------------------------------------------------

class LuaGutter : public QWidget {
public:
    explicit LuaGutter(LuaEditor& editor) : QWidget(&editor), m_editor(editor) {
        setCursor(Qt::PointingHandCursor);
        setToolTip(tr("Click a line's number to set or clear a breakpoint there"));
    }
    QSize sizeHint() const override { return QSize(m_editor.gutterWidth(), 0); }

protected:
    void paintEvent(QPaintEvent* event) override { m_editor.paintGutter(event); }
    void mousePressEvent(QMouseEvent* event) override { m_editor.gutterClicked(event->position().toPoint().y()); }

private:
    LuaEditor& m_editor;
};

LuaEditor::LuaEditor(QWidget* parent) : QPlainTextEdit(parent), m_gutter(new LuaGutter(*this)) {
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Long lines wrap at the pane's edge; the gutter numbers each line once, at its start.
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Measured in the font set above, so the font has to come first.
    setTabStopDistance(fontMetrics().horizontalAdvance(QLatin1Char(' ')) * 4);
    // The document is the highlighter's parent and deletes it.
    new LuaHighlighter(document());
    connect(this, &QPlainTextEdit::blockCountChanged, this, [this] { setViewportMargins(gutterWidth(), 0, 0, 0); });
    connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect& rect, int dy) {
        // A nonzero dy means the text was scrolled, so the gutter's pixels move along with it;
        // otherwise only the strip beside the changed text is painted again.
        if (dy)
            m_gutter->scroll(0, dy);
        else
            m_gutter->update(0, rect.y(), m_gutter->width(), rect.height());
    });
    // An edit takes the error's mark away: the text it named has changed.
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        // Without this test every edit would run updateMarks, which puts the cursor back at the
        // start of the running line.
        if (m_error != 0)
            markError(0);
    });
    setViewportMargins(gutterWidth(), 0, 0, 0);
}

int LuaEditor::gutterWidth() const {
    int digits = 1;
    for (int n = std::max(1, blockCount()); n >= 10; n /= 10)
        ++digits;
    // The disc takes x 3 to 13 and the numbers end 4 short of the right edge. With digits 8 wide,
    // three give 18 + 24 = 42, and the number spans 14 to 38, clear of the disc. Room for at least
    // three digits keeps the width steady up to 999 lines.
    return 18 + fontMetrics().horizontalAdvance(QLatin1Char('9')) * std::max(digits, 3);
}

void LuaEditor::resizeEvent(QResizeEvent* event) {
    QPlainTextEdit::resizeEvent(event);
    const QRect inside = contentsRect();
    m_gutter->setGeometry(QRect(inside.left(), inside.top(), gutterWidth(), inside.height()));
    // The Locals coming up at a stop shrink the editor after its line was scrolled to: keep the
    // line about to run in sight.
    if (m_running > 0)
        ensureCursorVisible();
}

void LuaEditor::paintGutter(QPaintEvent* event) {
    QPainter painter(m_gutter);
    painter.fillRect(event->rect(), palette().color(QPalette::AlternateBase));
    QTextBlock block = firstVisibleBlock();
    int top = qRound(blockBoundingGeometry(block).translated(contentOffset()).top());
    const int lineHeight = fontMetrics().height();
    while (block.isValid() && top <= event->rect().bottom()) {
        const int line = block.blockNumber() + 1;
        if (block.isVisible()) {
            if (m_breakpoints.contains(line)) {
                painter.setBrush(QColor(0xc0, 0x20, 0x20));
                painter.setPen(Qt::NoPen);
                painter.drawEllipse(QRect(3, top + (lineHeight - 10) / 2, 10, 10));
            }
            painter.setPen(line == m_running ? palette().color(QPalette::Highlight)
                                             : palette().color(QPalette::PlaceholderText));
            painter.drawText(0, top, m_gutter->width() - 4, lineHeight, Qt::AlignRight, QString::number(line));
        }
        // The height of a wrapped line covers all its rows, so the next number lands beside the
        // next line's first row.
        top += qRound(blockBoundingRect(block).height());
        block = block.next();
    }
}

// Walks down from the first visible block to the one whose height range holds y. The bottom edge
// is excluded, so a click on a border belongs to the lower line; a click beneath the last line
// changes nothing.
void LuaEditor::gutterClicked(int y) {
    for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
        const QRectF area = blockBoundingGeometry(block).translated(contentOffset());
        if (y >= area.top() && y < area.bottom()) {
            toggleBreakpoint(block.blockNumber() + 1);
            return;
        }
        if (area.top() > y)
            return;
    }
}

void LuaEditor::setBreakpoints(std::set<int> lines) {
    m_breakpoints = std::move(lines);
    m_gutter->update();
}

void LuaEditor::toggleBreakpoint(int line) {
    // erase returns how many it removed: 0 means the line had no breakpoint, so it gets one.
    if (!m_breakpoints.erase(line))
        m_breakpoints.insert(line);
    m_gutter->update();
    emit breakpointsChanged(m_breakpoints);
}

void LuaEditor::markRunning(int line) {
    m_running = line;
    updateMarks();
}

void LuaEditor::markError(int line) {
    m_error = line;
    updateMarks();
}

// setExtraSelections replaces the whole list, so both marks are built anew even when only one has
// changed, and an empty list clears them.
void LuaEditor::updateMarks() {
    QList<QTextEdit::ExtraSelection> marks;
    auto mark = [&](int line, const QColor& background, const QColor& foreground) {
        const QTextBlock block = document()->findBlockByNumber(line - 1);
        // A line past the end of the text gets no colour, though its number stays stored.
        if (!block.isValid())
            return;
        QTextEdit::ExtraSelection selection;
        selection.format.setBackground(background);
        selection.format.setForeground(foreground);
        // The cursor selects nothing; this property spreads the colours over the full width of the
        // row it stands on.
        selection.format.setProperty(QTextFormat::FullWidthSelection, true);
        selection.cursor = QTextCursor(block);
        marks.push_back(selection);
    };
    if (m_error > 0)
        mark(m_error, QColor(0xf8, 0xd0, 0xd0), QColor(0x60, 0x00, 0x00));
    if (m_running > 0) {
        mark(m_running, palette().color(QPalette::Highlight), palette().color(QPalette::HighlightedText));
        const QTextBlock block = document()->findBlockByNumber(m_running - 1);
        if (block.isValid()) {
            QTextCursor cursor(block);
            // The cursor itself moves to the running line, because ensureCursorVisible scrolls to
            // the cursor, here and again in resizeEvent.
            setTextCursor(cursor);
            ensureCursorVisible();
        }
    }
    setExtraSelections(marks);
    m_gutter->update();
}

} // namespace ddl
