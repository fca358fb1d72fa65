#pragma once

// The event log: the host's account as a tree, newest last, one top row per user action with its
// totals, and each entry's time since its action began. It follows the newest action while
// scrolled to the end or while the newest row is selected; Enter or a double click on an
// operation's row asks for its line of source. It can show the actions of one example only, be
// narrowed to kinds of entry and to a search, be cleared, copied as text and saved as JSON lines
// (the lines the script driver's --trace=ops prints for the same actions). Choosing an action
// outlines on the page, for a moment, the objects it changed. It reads the log only while it is
// shown.

#include <QWidget>

#include <cstdint>
#include <utility>
#include <vector>

class QCheckBox;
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
class ObjectOutliner;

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

    // The kinds of entry shown (EventLogModel::Kind, all of them unless narrowed) and the search
    // ("" for none), as the check boxes and the search box above the tree set them.
    std::uint8_t kinds() const;
    void setKinds(std::uint8_t kinds);
    QString search() const;
    void setSearch(const QString& text);

    // Where a chosen action's changed objects are outlined: the page's view (none: nowhere).
    void setOutliner(ObjectOutliner* outliner) { m_outliner = outliner; }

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
    // From an event's or an operation's context menu: stop there the next time.
    void breakpointRequested(const ddl::Breakpoint& breakpoint);
    // Enter or a double click on an operation's row: the line of the method's source it was
    // called from.
    void sourceLineChosen(const QString& file, int line);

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
    void narrow();
    // The current row changed; the user's choice of an action outlines what it changed.
    void chosen(const QModelIndex& current);

    Form& m_form;
    EventLogModel* m_model;
    QSortFilterProxyModel* m_filter;
    QTreeView* m_view;
    QComboBox* m_examples;
    QLineEdit* m_search;
    std::vector<std::pair<QCheckBox*, std::uint8_t>> m_kinds;
    QTimer* m_timer;
    ObjectOutliner* m_outliner = nullptr;
    // Set while the pane moves the current row itself (following the newest), which is no
    // choice of the user's.
    bool m_following = false;
};

} // namespace ddl
