/*
 * Shows one example at a time: its help text, the C++ lines of its attached methods with the
 * functions they call, and an editor for its Lua method. While the pane is visible a timer calls
 * refresh(), which picks the example from the form's action log or its focus; showLine() and
 * markRunning() pick it from a source line instead. render() then rebuilds everything for
 * m_example, with 0 standing for no example. m_shown holds one entry for each line of the C++
 * text, and marking and finding lines rest on the two staying in step. The Lua text comes from a
 * draft, a kept edit or the shipped file, and apply() and reset() move it between these.
 */
#include "ui/panes/SourcePane.h"

#include "host/form/ActionLog.h"
#include "host/form/Form.h"
#include "ui/panes/ExampleCode.h"
#include "ui/panes/ExampleHelp.h"
#include "ui/panes/LuaEditor.h"
#include "ui/panes/MethodEdits.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <QTreeWidget>
#include <QFontMetrics>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTextBlock>
#include <QTextBrowser>
#include <QScrollBar>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>

namespace ddl {

namespace {

// The length is passed along because a view need not end in a null character.
QString fromView(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// What names the technique beside the event: a button's label, else the panel's caption.
QString techniqueOf(const UIObject& object) {
    if (object.kind() == ObjectKind::Button)
        return QString::fromStdString(static_cast<const Button&>(object).label()).simplified();
    // Goes outward from the parent through the enclosing boxes and takes the first caption found,
    // so a box without one passes the search on to the box around it. Without any caption the
    // result is empty and render() leaves the brackets out.
    for (const UIObject* up = object.parent(); up; up = up->parent()) {
        if (up->kind() != ObjectKind::Box)
            continue;
        for (const auto& child : up->children())
            if (child->kind() == ObjectKind::Text &&
                static_cast<const Text&>(*child).style() == StyleRole::Caption)
                return QString::fromStdString(static_cast<const Text&>(*child).text()).simplified();
    }
    return QString();
}

} // namespace

SourcePane::SourcePane(Form& form, const ExampleCode& code, QWidget* parent)
    : QWidget(parent), m_form(form), m_code(code), m_heading(new QLabel(this)),
      m_about(new QTextBrowser(this)), m_text(new QPlainTextEdit(this)), m_timer(new QTimer(this)),
      m_tabs(new QTabWidget(this)), m_luaTab(new QWidget(this)), m_lua(new LuaEditor(m_luaTab)),
      m_apply(new QPushButton(tr("A&pply"), m_luaTab)), m_reset(new QPushButton(tr("&Reset"), m_luaTab)),
      m_luaNote(new QLabel(m_luaTab)), m_locals(new QTreeWidget(m_luaTab)) {
    // Made here, after the Lua tab it stands on (it is declared before it).
    m_luaFiles = new QComboBox(m_luaTab);
    setAccessibleName(tr("Method source"));
    m_heading->setWordWrap(true);
    m_heading->setTextFormat(Qt::PlainText);
    m_heading->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_heading->setAccessibleName(tr("The event the method is attached to"));
    QFont bold = m_heading->font();
    bold.setBold(true);
    m_heading->setFont(bold);

    m_about->setAccessibleName(tr("About this example"));
    m_about->setOpenLinks(false);

    m_text->setReadOnly(true);
    // A long line wraps at the pane's edge, so that the whole of it is read without scrolling
    // sideways; the line's number stands at its start.
    m_text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_text->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_text->setAccessibleName(tr("The method's code"));
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);

    // The Lua twin: the editor, Apply and Reset, what Apply said, and the locals at a stop.
    m_lua->setAccessibleName(tr("The method's Lua code"));
    m_apply->setToolTip(tr("Attach the edited method now (Ctrl+Return)"));
    m_reset->setToolTip(tr("Bring back the method as shipped"));
    m_luaNote->setWordWrap(true);
    m_luaNote->hide();
    m_luaNote->setTextFormat(Qt::PlainText);
    m_luaNote->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_locals->setColumnCount(2);
    m_locals->setHeaderLabels({tr("Local"), tr("Value")});
    m_locals->setRootIsDecorated(false);
    m_locals->setAccessibleName(tr("Locals"));
    m_locals->header()->setStretchLastSection(true);
    m_locals->setMaximumHeight(140);
    // Shown only while a Lua method stands at a line, so that the pane asks no more room of the
    // window than its code needs the rest of the time.
    m_locals->hide();
    // Apply and Reset stand in a column beside the code, so that the code keeps the tab's whole
    // height and the pane asks no more room of the window than the C++ code does.
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(m_apply);
    buttons->addWidget(m_reset);
    buttons->addStretch(1);
    auto* codeRow = new QHBoxLayout;
    codeRow->addWidget(m_lua, 1);
    codeRow->addLayout(buttons);
    auto* luaLayout = new QVBoxLayout(m_luaTab);
    luaLayout->setContentsMargins(0, 0, 0, 0);
    m_luaFiles->setAccessibleName(tr("The Lua file shown"));
    m_luaFiles->setVisible(false);
    luaLayout->addWidget(m_luaFiles);
    luaLayout->addLayout(codeRow, 1);
    luaLayout->addWidget(m_luaNote);
    luaLayout->addWidget(m_locals);
    m_tabs->addTab(m_text, tr("C++"));
    m_tabs->addTab(m_luaTab, tr("Lua"));
    // Off until renderLua() finds a Lua method for the example shown.
    m_tabs->setTabEnabled(1, false);
    auto* applyKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), m_lua);
    // The shortcut works only while the editor itself has the focus, so Ctrl+Return elsewhere in
    // the window is not taken.
    applyKey->setContext(Qt::WidgetShortcut);
    connect(applyKey, &QShortcut::activated, this, [this] { apply(); });
    connect(m_apply, &QPushButton::clicked, this, [this] { apply(); });
    connect(m_reset, &QPushButton::clicked, this, [this] { reset(); });
    // A draft is kept only for what the user types into the example's own method: m_filling is set
    // while showLuaFile() fills the editor, and a file index other than 0 is a used file, which is
    // read only.
    connect(m_lua, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_filling && m_luaShown >= 0 && m_fileShown == 0)
            m_drafts[m_luaShown] = m_lua->toPlainText();
    });
    connect(m_lua, &LuaEditor::breakpointsChanged, this, [this](const std::set<int>& lines) {
        const ScriptedMethod* method = luaMethod();
        if (!method)
            return;
        // Index 0 is the method's own file and index n is uses[n - 1], the order in which
        // renderLua() fills the list. Breakpoints are kept by file, so they outlast a change of
        // file or example.
        const std::string file(m_fileShown == 0 ? method->file : method->uses[m_fileShown - 1]);
        m_breakpoints[file] = lines;
        emit breakpointsChanged(QString::fromStdString(file), lines);
    });
    // activated comes only from the user's choice, so the setCurrentIndex() call in showLuaFile()
    // does not lead back here.
    connect(m_luaFiles, &QComboBox::activated, this, [this](int index) { showLuaFile(index); });

    auto* split = m_split = new QSplitter(Qt::Vertical, this);
    split->addWidget(m_about);
    split->addWidget(m_tabs);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 3);
    split->setChildrenCollapsible(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_heading);
    layout->addWidget(split, 1);
    setFocusProxy(m_text);

    m_timer->setInterval(200);
    connect(m_timer, &QTimer::timeout, this, &SourcePane::refresh);
    render();
}

QSize SourcePane::sizeHint() const {
    // Room for 96 characters of the fixed font, six of which go to the line number and the two
    // blanks that render() puts before the code.
    const QFontMetrics metrics(m_text->font());
    return QSize(metrics.horizontalAdvance(QLatin1Char('0')) * 96 + 32, 560);
}

QString SourcePane::heading() const {
    // Only the first line: the rest holds further events, the places in the files and which twin
    // runs.
    return m_heading->text().section(QLatin1Char('\n'), 0, 0);
}

QString SourcePane::code() const {
    return m_text->toPlainText();
}

QString SourcePane::about() const {
    return m_about->toPlainText();
}

QString SourcePane::markedLine() const {
    // The entry's index in m_shown is also its block number in the text. The result includes the
    // line number at the start of that block.
    const auto found = std::find_if(m_shown.begin(), m_shown.end(), [this](const ShownLine& shown) {
        return shown.line == m_markLine && shown.file == m_markFile;
    });
    if (m_markFile.isEmpty() || found == m_shown.end())
        return QString();
    return m_text->document()->findBlockByNumber(static_cast<int>(found - m_shown.begin())).text();
}

void SourcePane::showExample(int example) {
    // An example without help text counts as none.
    if (!helpFor(example))
        example = 0;
    m_example = example;
    render();
}

void SourcePane::render() {
    m_shown.clear();
    const ExampleHelp* help = helpFor(m_example);
    if (!help) {
        m_heading->setText(tr("No example chosen"));
        m_about->setPlainText(fromView(generalHelp()));
        m_text->clear();
        return;
    }

    // The number is filled in first, then title and place together in one arg() call, so that a
    // percent sign in the title is not taken for a placeholder.
    QString html = QStringLiteral("<p><b>Example %1: %2</b><br/>%3</p>")
                       .arg(help->number)
                       .arg(fromView(help->title).toHtmlEscaped(),
                            tr("The code is on %1.").arg(fromView(help->carrier)));
    // A blank line in the help text separates paragraphs.
    for (const QString& paragraph : fromView(help->text).split(QStringLiteral("\n\n")))
        html += QStringLiteral("<p>") + paragraph.toHtmlEscaped() + QStringLiteral("</p>");
    m_about->setHtml(html);

    QStringList headings;
    QStringList places;
    QString text;
    for (const AttachedMethod& method : m_code.methods()) {
        const UIObject* object = m_form.find(method.object);
        const CodeFunction* function = m_code.function(method.function);
        // A method is left out when the form has no such object, its function is not among the
        // known code, or the object belongs to another example.
        if (!object || !function || exampleOf(*object) != m_example)
            continue;
        QString heading =
            QString::fromStdString(method.event) + tr(" of ") + QString::fromStdString(object->name());
        if (const QString technique = techniqueOf(*object); !technique.isEmpty())
            heading += QStringLiteral(" (") + technique + QLatin1Char(')');
        headings.push_back(heading);
        // The method's function comes first, then those it calls. A function called by two methods
        // of the example appears under both, and a search by line finds the first copy.
        std::vector<const CodeFunction*> shown{function};
        for (const CodeFunction* callee : m_code.callees(*function))
            shown.push_back(callee);
        for (const CodeFunction* each : shown) {
            const QString file = fromView(each->file);
            places.push_back(tr("%1, lines %2 to %3").arg(file).arg(each->firstLine).arg(each->lastLine));
            // Between two functions one blank line is added to the text and one empty entry to
            // m_shown. If the first function fills blocks 0 to 2, the separator is block 3 and the
            // next function starts at block 4; without the entry every later mark would be one
            // line off.
            if (!m_shown.empty()) {
                text += QLatin1Char('\n');
                m_shown.push_back({QString(), 0});
            }
            for (int line = each->firstLine; line <= each->lastLine; ++line) {
                if (!m_shown.empty())
                    text += QLatin1Char('\n');
                text += QStringLiteral("%1  ").arg(line, 4) + fromView(m_code.line(each->file, line));
                m_shown.push_back({file, line});
            }
        }
    }
    m_heading->setText(headings.join(QLatin1Char('\n')) + QLatin1Char('\n') +
                       places.join(QStringLiteral("; ")));
    m_text->setPlainText(text);
    // The heading's lines take their room first.
    layout()->activate();
    fitAbout();
    // Only after the new text is set, because the mark is looked up in the new m_shown and its
    // cursor belongs to the document's present blocks.
    applyMark();
    // Comes after the heading is set, as it adds its own line to it.
    renderLua();
}

// ---- The Lua twin ----------------------------------------------------------------------

void SourcePane::setMethodEdits(MethodEdits* edits) {
    m_edits = edits;
    // No example has this number, so the next renderLua() sees a change and fills the editor anew.
    m_luaShown = -1;
    render();
}

const ScriptedMethod* SourcePane::luaMethod() const {
    // The other Lua methods take a null result as the sign that there is nothing to show or do,
    // and use m_edits unchecked once the result is not null.
    if (!m_edits || m_example == 0)
        return nullptr;
    return scriptedMethod("Example" + std::to_string(m_example));
}

bool SourcePane::edited() const {
    // Only an edit kept through apply() counts; a draft still being typed does not.
    const ScriptedMethod* method = luaMethod();
    return method && m_edits->editedMethod(method->name).has_value();
}

void SourcePane::setLuaNote(const QString& note) {
    // Shown only when it says something, so that the code keeps the room.
    m_luaNote->setText(note);
    m_luaNote->setVisible(!note.isEmpty());
}

QString SourcePane::luaNote() const {
    return m_luaNote->text();
}

void SourcePane::renderLua() {
    const ScriptedMethod* method = luaMethod();
    m_tabs->setTabEnabled(1, method != nullptr);
    if (!method) {
        m_tabs->setCurrentIndex(0);
        return;
    }
    // The editor is filled only when the example changes or m_luaShown was set to -1. Any other
    // render leaves the text, the cursor and the chosen file as they are.
    if (m_luaShown != m_example) {
        m_luaShown = m_example;
        m_luaFiles->clear();
        m_luaFiles->addItem(fromView(method->file).section(QLatin1Char('/'), -1));
        for (std::string_view used : method->uses)
            m_luaFiles->addItem(fromView(used).section(QLatin1Char('/'), -1) + tr(" (read only)"));
        m_luaFiles->setVisible(!method->uses.empty());
        showLuaFile(0);
        m_locals->clear();
        m_locals->hide();
        setLuaNote(edited() ? tr("Edited: this is your version of the method (Reset brings back the "
                                         "shipped one).")
                                    : QString());
    }
    // This happens at each render while the Lua methods run, so a C++ tab chosen by hand gives way
    // at the next one.
    if (m_edits->methods() == MethodLanguage::Lua)
        m_tabs->setCurrentIndex(1);
    // The heading says which twin runs and whether it is the learner's.
    const QString runs = m_edits->methods() == MethodLanguage::Lua
                             ? (edited() ? tr("Runs: the Lua method, edited") : tr("Runs: the Lua method"))
                             : tr("Runs: the C++ method");
    m_heading->setText(m_heading->text() + QLatin1Char('\n') + runs + QStringLiteral(" (") +
                       fromView(method->file) + QLatin1Char(')'));
}

QString SourcePane::ownText() const {
    const ScriptedMethod* method = luaMethod();
    if (!method)
        return QString();
    // Unapplied typing comes first, then the kept edit, then the shipped text. This is how a draft
    // survives a look at another example or at a used file.
    if (const auto draft = m_drafts.find(m_example); draft != m_drafts.end())
        return draft->second;
    const std::optional<std::string> kept = m_edits->editedMethod(method->name);
    return fromView(kept ? std::string_view(*kept) : shippedLuaText(method->file));
}

void SourcePane::showLuaFile(int index) {
    const ScriptedMethod* method = luaMethod();
    // Index 0 is always valid for a method, and the highest valid index equals the size of uses,
    // as the used files count from 1.
    if (!method || index < 0 || index > static_cast<int>(method->uses.size()))
        return;
    m_fileShown = index;
    const std::string file(index == 0 ? method->file : method->uses[index - 1]);
    // Without this flag, filling the editor would store the text as a draft, and ownText() would
    // then prefer that copy to the kept edit.
    m_filling = true;
    m_lua->setPlainText(index == 0 ? ownText() : fromView(shippedLuaText(file)));
    m_filling = false;
    // Used files can be read but not changed, applied or reset from here.
    m_lua->setReadOnly(index != 0);
    m_apply->setEnabled(index == 0);
    m_reset->setEnabled(index == 0);
    // A file without breakpoints gets an empty set from the map, so the editor is handed this
    // file's own lines and not those of the file before.
    m_lua->setBreakpoints(m_breakpoints[file]);
    m_lua->markRunning(0);
    m_luaFiles->setCurrentIndex(index);
}

// True means that the method was attached, even if the edit could not be kept for the next start.
// False leaves the draft in place for correction.
bool SourcePane::apply() {
    const ScriptedMethod* method = luaMethod();
    if (!method)
        return false;
    // The text to apply is read from the editor, so the example's own method has to be in it; a
    // draft of it comes back through ownText().
    if (m_fileShown != 0)
        showLuaFile(0);
    const std::string text = m_lua->toPlainText().toStdString();
    // An engaged result is the failure, with the line to mark; nothing has been kept or switched
    // by then.
    if (std::optional<LoadError> error = m_edits->scripts().attach(*method, text)) {
        m_lua->markError(error->line);
        setLuaNote(tr("Not applied; the method attached before stays. %1")
                               .arg(QString::fromStdString(error->message)));
        return false;
    }
    try {
        m_edits->keepEdit(method->name, text);
    } catch (const std::exception& error) {
        setLuaNote(tr("Applied, but not kept for the next start: %1").arg(QString::fromUtf8(error.what())));
        return true;
    }
    // The kept edit now holds the same text, so the draft is no longer needed. After a failed
    // keepEdit() it stays, as it is then the pane's only copy.
    m_drafts.erase(m_example);
    // An edit applied while the C++ methods run switches to the Lua methods, and the signal tells
    // the window so.
    if (m_edits->methods() == MethodLanguage::Cpp) {
        m_edits->useMethods(MethodLanguage::Lua);
        emit methodsChanged();
    }
    // Forces the editor to be filled again. The note is set after render(), since renderLua()
    // writes a note of its own when it fills.
    m_luaShown = -1;
    render();
    setLuaNote(tr("Applied: %1 runs your edit from now on.").arg(fromView(method->title).section(QLatin1Char('\''), 0, 0)));
    return true;
}

void SourcePane::reset() {
    const ScriptedMethod* method = luaMethod();
    if (!method)
        return;
    // Both the kept edit and the draft have to go before render(), or ownText() would bring one of
    // them back instead of the shipped text.
    m_edits->forgetEdit(method->name);
    m_drafts.erase(m_example);
    // With the C++ methods running, nothing is attached here; only the stored edit is dropped.
    if (m_edits->methods() == MethodLanguage::Lua)
        m_edits->scripts().attach(*method, shippedLuaText(method->file));
    m_luaShown = -1;
    render();
    setLuaNote(tr("Reset: the method is as shipped."));
}

void SourcePane::showStop(const LineStop& stop) {
    const QString file = QString::fromUtf8(stop.file);
    // Has to come before the locals are filled: it may change the example, and renderLua() then
    // clears and hides the list.
    markRunning(file, stop.line);
    m_locals->clear();
    // Each item belongs to the tree it is made on, and clear() deletes it at the next stop.
    for (const LocalValue& local : stop.locals)
        new QTreeWidgetItem(m_locals, {QString::fromStdString(local.name), QString::fromStdString(local.value)});
    m_locals->setVisible(!stop.locals.empty());
}

QStringList SourcePane::locals() const {
    QStringList shown;
    for (int i = 0; i < m_locals->topLevelItemCount(); ++i)
        shown.push_back(m_locals->topLevelItem(i)->text(0) + QStringLiteral(" = ") + m_locals->topLevelItem(i)->text(1));
    return shown;
}

void SourcePane::fitAbout() {
    // What the example teaches is read whole, without scrolling, as far as two thirds of the pane
    // allow; the code takes the rest.
    const int total = m_split->height();
    // Before the first layout there is no height to share out.
    if (total <= 0)
        return;
    const int most = total * 2 / 3;
    // Measured on a copy, at the width the text has without a scroll bar, which it will not need.
    const QScrollBar* bar = m_about->verticalScrollBar();
    // Setting a width on the view's own document would lay out the text being shown, so a clone is
    // measured.
    const std::unique_ptr<QTextDocument> measured(m_about->document()->clone());
    measured->setTextWidth(m_about->viewport()->width() + (bar->isVisible() ? bar->width() : 0));
    // Its frame and margins round the text, as the view has them now.
    const int around = m_about->height() - m_about->viewport()->height();
    // In a splitter 600 high the bound is 400: a text of 250 with 10 around it gets 260, and one
    // of 500 gets 400 and scrolls.
    int given = std::min(static_cast<int>(std::ceil(measured->size().height())) + around, most);
    m_split->setSizes({given, total - given - m_split->handleWidth()});
    // What the view still scrolls by, it is given too, within the same bound.
    if (const int short_ = bar->maximum(); short_ > 0 && given < most) {
        // A text given 380 that still scrolls by 30 gets 400, not 410, when that is the bound.
        given = std::min(given + short_, most);
        m_split->setSizes({given, total - given - m_split->handleWidth()});
    }
}

void SourcePane::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Laid out at the new size first: the text's height follows its width.
    layout()->activate();
    fitAbout();
}

void SourcePane::applyMark() {
    QList<QTextEdit::ExtraSelection> marks;
    const auto found = std::find_if(m_shown.begin(), m_shown.end(), [this](const ShownLine& shown) {
        return shown.line == m_markLine && shown.file == m_markFile;
    });
    if (!m_markFile.isEmpty() && found != m_shown.end()) {
        QTextEdit::ExtraSelection mark;
        mark.format.setBackground(palette().color(QPalette::Highlight));
        mark.format.setForeground(palette().color(QPalette::HighlightedText));
        mark.format.setProperty(QTextFormat::FullWidthSelection, true);
        // The cursor selects no characters; the full width property is what colours the line out
        // to the edge.
        mark.cursor =
            QTextCursor(m_text->document()->findBlockByNumber(static_cast<int>(found - m_shown.begin())));
        marks.push_back(mark);
        // Moves the text cursor as well, so lineAtCursor() gives the marked line afterwards and a
        // selection made by the user is lost.
        m_text->setTextCursor(mark.cursor);
        m_text->ensureCursorVisible();
    }
    // Set even when the list is empty, which takes away the mark of a line no longer shown.
    m_text->setExtraSelections(marks);
}

bool SourcePane::showLine(const QString& file, int line) {
    // A line outside the functions of all examples changes nothing in the pane.
    const int example = exampleHolding(file, line);
    if (example == 0)
        return false;
    if (example != m_example)
        showExample(example);
    const auto found = std::find_if(m_shown.begin(), m_shown.end(), [&](const ShownLine& shown) {
        return shown.line == line && shown.file == file;
    });
    if (found == m_shown.end())
        return false;
    QTextCursor cursor(m_text->document()->findBlockByNumber(static_cast<int>(found - m_shown.begin())));
    // The line is selected from its start to its end, so that it stands out without the colours of
    // the running mark.
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    m_text->setTextCursor(cursor);
    m_text->centerCursor();
    return true;
}

QString SourcePane::lineAtCursor() const {
    // The whole block is returned, with the line number at its start, however the line is wrapped.
    return m_text->textCursor().block().text();
}

int SourcePane::exampleHolding(const QString& file, int line) const {
    const std::string path = file.toStdString();
    const CodeFunction* holding = m_code.functionAt(path, line);
    if (!holding)
        return 0;
    // A line belongs to an example when its function is attached there or is called by an attached
    // one. For a function shared by several examples, the first in the order of methods() decides.
    for (const AttachedMethod& method : m_code.methods()) {
        const CodeFunction* function = m_code.function(method.function);
        if (!function)
            continue;
        const auto callees = m_code.callees(*function);
        if (function != holding && std::find(callees.begin(), callees.end(), holding) == callees.end())
            continue;
        if (const UIObject* object = m_form.find(method.object))
            if (const int example = exampleOf(*object))
                return example;
    }
    return 0;
}

void SourcePane::markRunning(const QString& file, int line) {
    // Stored before anything else, even while the pane is hidden, because showEvent() repeats the
    // mark from these two members.
    m_markFile = file;
    m_markLine = line;
    if (file.endsWith(QStringLiteral(".lua")) && m_edits) {
        // A Lua line: the example whose method (or the custom method it calls) the file is.
        int example = 0;
        for (const ScriptedMethod& method : scriptedMethods()) {
            bool holds = fromView(method.file) == file;
            for (std::string_view used : method.uses)
                holds = holds || fromView(used) == file;
            if (holds && method.name.starts_with("Example")) {
                // "Example" has seven letters, so "Example9" leaves "9". A rest that is no number
                // gives 0, which counts as no example.
                example = std::atoi(std::string(method.name.substr(7)).c_str());
                break;
            }
        }
        if (example != 0 && example != m_example) {
            m_example = example;
            render();
        }
        if (const ScriptedMethod* method = luaMethod()) {
            // Gives 0 for the method's own file, 1 and up for the files it uses, and -1 when the
            // file is none of them and nothing is marked.
            int index = fromView(method->file) == file ? 0 : -1;
            for (std::size_t i = 0; i < method->uses.size(); ++i)
                if (fromView(method->uses[i]) == file)
                    index = static_cast<int>(i) + 1;
            if (index >= 0) {
                // Only when another file is needed, since filling the editor again would lose the
                // cursor's place. The line is marked after that, as showLuaFile() resets the mark
                // to 0.
                if (index != m_fileShown)
                    showLuaFile(index);
                m_tabs->setCurrentIndex(1);
                m_lua->markRunning(line);
            }
        }
        return;
    }
    // A C++ line, or none, runs now, so the Lua editor has no running line.
    m_lua->markRunning(0);
    // An empty file means that no method stands at a line any more, so its locals go too.
    if (file.isEmpty()) {
        m_locals->clear();
        m_locals->hide();
    }
    // A hidden pane only remembers the mark; showEvent() calls this method again with it.
    if (!isVisible())
        return;
    if (!file.isEmpty())
        if (const int example = exampleHolding(file, line); example != 0 && example != m_example) {
            m_example = example;
            render();
            // render() has already applied the mark to the new text.
            return;
        }
    applyMark();
}

void SourcePane::refresh() {
    const ActionLog& log = m_form.actionLog();
    const std::uint64_t next = log.nextSequence();
    // Looks only at entries added since the last call and still in the log. With m_seen 40, a
    // first sequence of 10 and next at 43, the loop reads 42, 41 and 40.
    const std::uint64_t oldest = std::max(m_seen, log.firstSequence());
    int found = 0;
    // The newest action, or event whose method ran, that went to an object of an example.
    for (std::uint64_t sequence = next; sequence > oldest && found == 0;) {
        --sequence;
        const std::optional<LogEntry> entry = log.find(sequence);
        if (!entry ||
            !(entry->kind == EntryKind::Action || (entry->kind == EntryKind::Event && entry->methodRan)))
            continue;
        // An entry without an object, or whose object belongs to no example, leaves found at 0 and
        // the search goes on to the one before.
        if (const UIObject* object =
                entry->object.empty() ? nullptr : m_form.find(std::string(entry->object)))
            found = exampleOf(*object);
    }
    m_seen = next;
    UIObject* focus = m_form.focusedObject();
    // The focus counts only when the log named no example and the focus has moved. Otherwise a
    // field that keeps the focus would pull the pane back from an example chosen by showLine() or
    // showExample().
    if (found == 0 && focus && focus != m_lastFocus)
        found = exampleOf(*focus);
    m_lastFocus = focus;
    // The example already shown is not rendered again, which keeps the scroll position and
    // selection through the timer's calls.
    if (found != 0 && found != m_example)
        showExample(found);
}

void SourcePane::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Catches up first with what the log gained while the pane was hidden; the stored mark comes
    // after it, so that the example of a running line wins.
    refresh();
    markRunning(m_markFile, m_markLine);
    m_timer->start();
}

void SourcePane::hideEvent(QHideEvent* event) {
    // m_seen stays where it was, so the next showEvent() starts from the entries added since.
    m_timer->stop();
    QWidget::hideEvent(event);
}

} // namespace ddl
