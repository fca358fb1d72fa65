#pragma once

// Table, field and index names: validated before any file is touched.
//
// A table reference is a name of letters, digits and underscores (at most 64), with an
// optional ".DB" extension and an optional ":PRIV:" prefix for the private directory. Names
// compare without regard to case.

#include <string>
#include <string_view>

namespace ddl {

struct TableName {
    std::string base; // "Load1", as written
    bool priv = false;

    // As messages name it: "Load1", ":PRIV:Answer".
    std::string display() const { return priv ? ":PRIV:" + base : base; }
    // The same for every spelling of the table: lower case, private ones marked.
    std::string key() const;
    // The file that holds it, in its directory.
    std::string fileName() const { return base + ".DB"; }
};

// Fails naming the reference when it is not a table name.
TableName parseTableName(std::string_view reference);

// Fails when a field name cannot be used: empty, longer than 64 characters, blank at either
// end, or holding a control character, a quote or a vertical bar (the query texts' separator).
void checkFieldName(std::string_view name);
// Index names follow the rule for table names.
void checkIndexName(std::string_view name);

} // namespace ddl
