#pragma once

// What a TCursor holds, shared with the data model (which follows a cursor's order and filter
// after reSync) and with the storage engine.

#include "host/data/Cursor.h"
#include "host/data/internal/Schema.h"
#include "host/data/internal/Sqlite.h"
#include "host/data/internal/TableName.h"
#include "host/data/internal/TableStore.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ddl {

struct CursorState {
    explicit CursorState(DataServices& services) : data(services) {}

    DataServices& data;
    std::shared_ptr<TableStore> store;
    TableName table;
    std::string reference; // as the form wrote it

    // Order and filter.
    std::string index; // "" for key order
    struct Filter {
        Value low, high;
        SqlValue lowStored, highStored;
    };
    std::optional<Filter> filter;

    // Position: the record number of the current record, 0 when there is none.
    std::int64_t recNo = 0;
    bool scanning = false;
    sql::Statement* scanRow = nullptr; // the row being visited while scanning
    std::vector<Value> current;        // the current record outside a scan, read lazily
    bool currentLoaded = false;

    // Editing.
    bool editing = false;
    std::unique_ptr<sql::Transaction> transaction;
    sql::Statement insert;
    std::vector<SqlValue> pending;
    bool recordPending = false;

    // Field lookup by name, remembered across reads: scans read the same few names per row.
    mutable std::vector<std::pair<std::string, std::size_t>> lookups;
    std::size_t fieldIndex(std::string_view name) const;

    const IndexInfo* currentIndex() const { return index.empty() ? nullptr : &store->index(index); }
    // SELECT of all fields (or of `columns`, quoted and comma-separated) in the cursor's order
    // and filter; binds the filter.
    sql::Statement select(std::string_view suffix = {}, std::string_view columns = {}) const;
};

} // namespace ddl
