#pragma once

#include "host/data/DataServices.h"
#include "host/data/Table.h"

#include <QAbstractTableModel>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ddl {

class TCursor;

// A table's records as a Qt model, read through the host's data services as a view asks for
// them: a page of records at a time by record number (TCursor::readRecords), a few pages kept,
// so that a table of a million records is shown at once and scrolled anywhere. Row n is the
// record numbered n + 1 in the chosen order (key order or a secondary index).
//
// Edits go to the host as a user's: a cell's new text is assigned to that field of the record
// (found again by its key), a new record is inserted, selected records are deleted, each in an
// edit of its own, so that every rule of the table holds. A change the host refuses leaves the
// table as it was and the view showing what is stored; the refusal is told through `refused`.
class RecordModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit RecordModel(DataServices& data, QObject* parent = nullptr);
    ~RecordModel() override;

    // Reads `table` afresh in the order of `index` ("" for key order): its description and its
    // count now, its records as they are shown. A table that cannot be read leaves the model
    // empty and is told through `refused`.
    void open(const std::string& table, const std::string& index);
    // The same table and order, read again (after the table changed, or the data directory).
    void reload() { open(m_table, m_index); }
    // True when the table changed since the model last read it (another program's edit, a
    // Restore in another window): what the model holds may be gone. A table that could not be
    // read, and still cannot, is not stale: it is told once.
    bool stale() const;

    const Table& description() const { return m_description; }
    const std::string& orderIndex() const { return m_index; }
    std::int64_t recordCount() const { return m_count; }

    // The record of a row, its values in field order as `String` gives them (none past the end).
    QStringList record(int row) const;

    // Host operations. Each returns the host's error ("" when it was done) and leaves the table
    // as it was when it fails. addRecord takes texts in field order ("" leaves a field blank)
    // and puts the new record's row in `row`; removeRecords deletes the records of `rows`.
    QString addRecord(const std::vector<std::string>& texts, int* row = nullptr);
    QString removeRecords(std::vector<int> rows);

    // ---- QAbstractTableModel -------------------------------------------------------------
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // A cell's new text goes to the host as that field's new value (an empty text: blank).
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

signals:
    // The host refused a change, or the table could not be read: the host's error.
    void refused(const QString& error);
    // A changed or added record is now at `row` (it may have moved in the order).
    void recordMoved(int row);

private:
    // The pages of records read, the most recently used kept (RecordModel.cpp).
    struct Pages;

    // Forgets every page and reads the count again; the views are told of new records and
    // gone ones by the caller.
    void forget();
    // Takes the table's state as the one the model now holds (after its own change).
    void rememberVersion();
    void fail(const QString& error) const;

    DataServices& m_data;
    std::string m_table;
    std::string m_index;
    Table m_description;
    std::size_t m_keyColumn = 0;
    std::vector<bool> m_numeric; // per column: drawn right-aligned
    std::unique_ptr<TCursor> m_cursor;
    std::int64_t m_count = 0;
    // The table's state when the model last read it.
    DataServices::TableVersion m_version;
    std::unique_ptr<Pages> m_pages;
    // Set when a read failed: nothing more is read until the table is opened again, so that a
    // damaged table is reported once, not at every paint.
    mutable bool m_failed = false;
};

} // namespace ddl
