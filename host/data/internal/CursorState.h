#pragma once

// What a TCursor holds, shared with the data model, which follows a cursor's order and filter
// after reSync and reads the presented values through one.

#include "host/data/Cursor.h"
#include "host/data/DataServices.h"
#include "host/data/internal/Schema.h"
#include "host/data/internal/Sqlite.h"
#include "host/data/internal/TableName.h"
#include "host/data/internal/TableStore.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ddl {

class BuildCounter;

// A value copied out of a row, which outlives the row's statement.
struct ValueFree {
    void operator()(sqlite3_value* value) const { sqlite3_value_free(value); }
};
using StoredValue = std::unique_ptr<sqlite3_value, ValueFree>;

struct CursorState {
    explicit CursorState(DataServices& services) : data(services) {}

    DataServices& data;
    std::shared_ptr<TableStore> store;
    TableName table;

    // Order and filter.
    std::string index; // "" for key order
    struct Filter {
        Value low, high;
        SqlValue lowStored, highStored;
    };
    std::optional<Filter> filter;

    // What the cursor is doing. A scan and an edit exclude each other, and while either runs
    // the table, order and filter stay as they are.
    enum class Mode {
        Resting,   // on record recNo, outside any scan or edit
        Scanning,  // visiting the rows of a scan: scanRow is the row, recNo its number
        Editing,   // between edit and endEdit, with no record under way
        Inserting, // between edit and endEdit, with a record from insertRecord taking values
        Changing,  // between edit and endEdit, with the current record taking new values
    };
    Mode mode = Mode::Resting;
    bool editing() const {
        return mode == Mode::Editing || mode == Mode::Inserting || mode == Mode::Changing;
    }

    // Position: the record number of the current record, 0 before the cursor is opened.
    std::int64_t recNo = 0;
    // After locate or a deletion the record number is counted only when it is asked for (the
    // count costs as much as the records before it): until then `anchor` holds the place, and
    // the current record is the first at it, or once `passed` (its record deleted) after it.
    struct Anchor {
        StoredValue order; // null in key order, and for a record without a value in the order's field
        StoredValue record;
        bool passed = false;
    };
    std::optional<Anchor> anchor;
    sql::Statement* scanRow = nullptr; // while Scanning
    // While Scanning: where each field's value is in the scan's row (-1 when the scan's index
    // does not hold it), the row's key and the column that finds the whole record; the rest
    // of the record is fetched by that column the first time the body reads a field not there.
    std::vector<int> scanColumns;
    int scanKeyColumn = -1;
    int scanRecordColumn = -1;
    sql::Statement fetch;
    std::optional<std::vector<Value>> fetched;
    // A scan in an index's order whose body reads fields the index lacks goes on, from the
    // record after this one, with a statement that reads every field: fetching each record by
    // itself costs a statement per record. Where to go on from: the order and record columns.
    StoredValue resumeOrder, resumeRecord;
    bool widen = false;
    // The current record outside a scan, once read (empty when there is no such record), and
    // the value of its record column, which finds it for a change or a deletion.
    std::optional<std::vector<Value>> current;
    StoredValue currentRecord;

    // Where range reads and locate found records: a record number, and the order and record
    // columns' values of the record there, so that a read nearby counts from the nearest one
    // instead of from the first record. Valid for one state of one file: `landmarksAt`.
    struct Position {
        StoredValue order; // null in key order, where the record column is the order
        StoredValue record;
    };
    std::map<std::int64_t, Position> landmarks;
    std::pair<std::uint64_t, std::uint32_t> landmarksAt{0, 0}; // the file, and its change counter

    // Editing: one transaction for the batch, and the record under way while Inserting or
    // Changing (then `changing` finds the stored record it replaces).
    std::unique_ptr<WriteTransaction> transaction;
    sql::Statement insert;
    std::vector<SqlValue> pending;
    StoredValue changing;
    // While editing a table that is being built with a progress callback: its count.
    std::shared_ptr<BuildCounter> counter;

    // Field lookup by name, remembered across reads: scans read the same few names per row.
    mutable std::vector<std::pair<std::string, std::size_t>> lookups;
    std::size_t fieldIndex(std::string_view name) const;

    const IndexInfo* currentIndex() const { return index.empty() ? nullptr : &store->index(index); }
    // The column of the cursor's order: the record column in key order, else the index field's
    // order column; and whether it is the record column itself.
    bool keyOrder() const;
    std::string orderColumnOf() const;
    // " WHERE <filter>" or "" (with `also`, " WHERE <filter> AND <also>" or " WHERE <also>");
    // the filter binds ?1 and ?2.
    std::string where(std::string_view also = {}) const;
    void bindFilter(sql::Statement& statement) const;
    // SELECT of all fields (or of `columns`, quoted and comma-separated) in the cursor's order
    // and filter; binds the filter.
    sql::Statement select(std::string_view suffix = {}, std::string_view columns = {}) const;
    // The record the scan is on, every field, read by the scan row's record column.
    const std::vector<Value>& fetchRecord();
};

// A scan while it runs, for DataServices::scanProgress.
struct DataServices::ScanUnderWay {
    CursorState& state;
    ScanUnderWay* outer;
    std::optional<std::int64_t> records; // counted when first asked
};

} // namespace ddl
