#pragma once

// One table file: a sqlite database holding the records of one table, its field list, its key
// and its secondary indexes, and the collation version its indexes were ordered under.
//
// Layout of a file: table `records` (one column per field, declared in field order; text
// columns COLLATE HOST; the key field is the primary key of a WITHOUT ROWID table, so the
// table's own order is key order), `ddl_table` (format, name, key field, collation version),
// `ddl_fields` (position, name, type code), `ddl_indexes` (index name, field). Each secondary
// index is a sqlite index on (field, key). PRAGMA application_id marks the file as ours.

#include "host/data/internal/Schema.h"
#include "host/data/internal/Sqlite.h"

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ddl {

struct IndexInfo {
    std::string name;      // as created: "Field_1_Index"
    std::size_t field = 0; // its field's position in fields()
};

class TableStore {
public:
    // Opens a table file after checking that it is a sound table file of this host (header,
    // size, integrity, our own metadata); a file that fails is never written, and the failure
    // names the table. Reindexes when the collation has changed since the indexes were made.
    static std::shared_ptr<TableStore> open(const std::filesystem::path& file, std::string display);
    // Makes a new table in a file that is absent or empty. The file is meant to be published
    // later (see TableBuild): it is written without syncs, which publishing makes up for.
    static std::shared_ptr<TableStore> create(const std::filesystem::path& file, std::string display,
                                              std::vector<FieldInfo> fields, std::optional<std::size_t> key);

    TableStore(TableStore&&) noexcept = default;
    TableStore& operator=(TableStore&&) noexcept = default;
    ~TableStore() = default;

    sqlite3* db() const;
    const std::string& display() const { return m_display; }
    const std::vector<FieldInfo>& fields() const { return m_fields; }
    std::optional<std::size_t> keyField() const { return m_key; }

    std::optional<std::size_t> findField(std::string_view name) const;
    // Fail naming the table and the missing field or index.
    std::size_t field(std::string_view name) const;
    const IndexInfo& index(std::string_view name) const;

    bool readOnly() const { return !m_readOnlyReason.empty(); }
    void requireWritable() const;

    void createIndex(std::size_t field, std::string name);

    // Re-reads the field and index lists when another connection changed the schema.
    void refresh();
    // True when `file` is still the file this store has open (not replaced or removed).
    bool isFile(const std::filesystem::path& file) const;
    // True when no statement or transaction is open on the file.
    bool idle() const;
    // Lets go of the file; later use fails naming the table.
    void close();
    // Moves the store to another file holding the same table (after publishing).
    void reopen(const std::filesystem::path& file);

    // The quoted column list in field order, and the ORDER BY for key order or an index.
    std::string columns() const;
    std::string orderBy(const IndexInfo* index) const;

private:
    TableStore() = default;
    void readSchema();
    void remember(const std::filesystem::path& file);

    sql::Database m_db;
    std::filesystem::path m_file;
    std::string m_display;
    std::vector<FieldInfo> m_fields;
    std::optional<std::size_t> m_key;
    std::vector<IndexInfo> m_indexes;
    std::string m_readOnlyReason; // "the table file is read-only", or its directory is; "" when writable
    bool m_closed = false;
    std::int64_t m_schemaVersion = -1;
    dev_t m_device = 0;
    ino_t m_inode = 0;
};

} // namespace ddl
