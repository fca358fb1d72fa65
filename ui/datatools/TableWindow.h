#pragma once

#include <QString>
#include <QWidget>

#include <cstdint>
#include <string>

class QAction;
class QComboBox;
class QLabel;
class QPushButton;
class QTableView;
class QToolButton;

namespace ddl {

class DataServices;
class RecordModel;

// "1 record", "1,000,000 records": digits grouped in threes, as the sizes are written.
QString recordsText(std::int64_t records);

// Data > Table Load1: the records of Load1 in a table view, in key order or through one of its
// secondary indexes (the choice above the view, or a click on the column's header, which shows
// the sort indicator), the type of each field in its header, each
// record's number in the chosen order beside it. A cell edited, Add record and Delete record go
// to the host's data services, so every rule of the table holds; a change the host refuses
// shows the host's error, as the form shows its errors, and the view shows what is stored.
// The examples read every change at their next press. A table changed by another program (or
// restored in another window) is read again when the window is activated, before a cell's
// editor opens, and at Refresh (F5).
class TableWindow : public QWidget {
    Q_OBJECT
public:
    explicit TableWindow(DataServices& services, QWidget* parent = nullptr);
    ~TableWindow() override;

    QTableView& view() const { return *m_view; }
    QComboBox& orderChoice() const { return *m_order; }
    RecordModel& model() const { return *m_model; }
    QPushButton& addButton() const { return *m_add; }
    QPushButton& deleteButton() const { return *m_delete; }
    QAction& refreshAction() const { return *m_refresh; }

    // A button for an action of the window around it (Restore sample data), beside the others.
    void addActionButton(QAction* action);

public slots:
    // Reads the table again, keeping the order when the table still has it: after the table
    // was replaced, or the form moved to another data directory.
    void reload();
    // Refresh (F5): the table read again as it is stored now, the view where it was as far as
    // the table still reaches.
    void refresh();
    // Reads the table again when it changed since it was shown (another program's edit, a
    // Restore in another window): when the window is activated, and before a cell's editor
    // opens. True when it did.
    bool refreshIfChanged();
    // Add record: asks for the new record's values, and stores it; a refused record shows the
    // host's error and may be corrected.
    void addRecord();
    // Delete record: the records of the selected rows, after asking.
    void deleteSelected();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void fillOrderChoice();
    // The item of the order choice that orders by `column` (the key order for the key field, an
    // index over the field); -1 for none.
    int orderOfColumn(int column) const;
    void orderByColumn(int column);
    void showSortIndicator();
    void showError(const QString& error, QWidget* over);
    void showCount();
    // The key that follows the last one, for a new record: "00011" after "00010".
    std::string nextKey() const;

    DataServices& m_data;
    RecordModel* m_model;
    QComboBox* m_order;
    QLabel* m_count;
    QTableView* m_view;
    QPushButton* m_add;
    QPushButton* m_delete;
    QAction* m_refresh;
    QWidget* m_buttons;
};

} // namespace ddl
