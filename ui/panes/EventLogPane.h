#pragma once

// The event log: the host's account as a tree, newest last, one top row per user action with its
// totals. It can show the actions of one example only, be cleared, copied as text and saved as
// JSON lines (the lines the script driver's --trace=ops prints for the same actions). It reads
// the log only while it is shown.

#include <QWidget>

#include <cstdint>

class QComboBox;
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
    QTimer* m_timer;
};

} // namespace ddl
