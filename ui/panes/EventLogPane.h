#pragma once

// The event log: the host's account as a tree, newest last, one top row per user action with its
// totals. It can show the actions of one example only, be cleared, copied as text and saved as
// JSON lines (the lines the script driver's --trace=ops prints for the same actions). It reads
// the log only while it is shown.

#include <QWidget>

#include <cstdint>
#include <string>
#include <vector>

class QComboBox;
class QLineEdit;
class QModelIndex;
class QPoint;
class QSortFilterProxyModel;
class QTimer;
class QTreeView;

namespace ddl {

class EventLogModel;
struct Breakpoint;
class Form;

class EventLogPane : public QWidget {
    Q_OBJECT
public:
    explicit EventLogPane(Form& form, QWidget* parent = nullptr);
    QSize sizeHint() const override { return QSize(760, 260); }

    EventLogModel& model() const { return *m_model; }
    QTreeView& view() const { return *m_view; }

    // 0: every action; 1 to 14: the actions that involve that example.
    int example() const;
    void setExample(int example);
    // The kinds of entry shown beneath the actions (all unless the boxes say otherwise), and
    // the text looked for: the rows holding it in What or Where, with the rows above them.
    enum Kinds { Events = 1, Operations = 2, Defaults = 4, DataReads = 8, AllKinds = 15 };
    int kinds() const;
    void setKinds(int kinds);
    void setSearch(const QString& text);
    // The objects of the page the action changed: those the operations that set something
    // name (count, selection, value, …, create), and the object of an edit or a choice.
    std::vector<std::string> changedBy(std::uint64_t action) const;

    // Brings the tree up to the log (also every 200 ms while shown), and with `follow` shows the
    // entry of that sequence number, its action opened.
    void refresh();
    void follow(std::uint64_t sequence);

    // The shown actions with all beneath them, one JSON object a line; the error's text when
    // the file cannot be written ("" when all went well).
    QString saveTo(const QString& file) const;

    // The account's sequence number of the action a row belongs to (LogEntry::none for none).
    std::uint64_t actionOf(const QModelIndex& row) const;

signals:
    // Run to here, from a row's context menu: the form to be brought to the end of `action`.
    void runToHereRequested(std::uint64_t action);
    // An action row became current: the objects it changed, to be outlined on the page.
    void actionSelected(const std::vector<std::string>& objects);
    // From an event's or an operation's context menu: stop there the next time.
    void breakpointRequested(const ddl::Breakpoint& breakpoint);

public slots:
    void clear();
    // The selected rows with what stands beneath them, or all shown rows when none is
    // selected, as indented text.
    void copy() const;
    // Asks for a file and saves there.
    void save();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void showRowMenu(const QPoint& at);

    Form& m_form;
    EventLogModel* m_model;
    QSortFilterProxyModel* m_filter;
    QTreeView* m_view;
    QComboBox* m_examples;
    QLineEdit* m_search = nullptr;
    QTimer* m_timer;
};

} // namespace ddl
