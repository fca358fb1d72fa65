#pragma once

// One table file: a sqlite database holding the records of one table, its field list, its key
// and its secondary indexes, and the collation its collation keys were made under. Any SQLite
// reader can open it: nothing in it needs a function or collation of this program.
//
// Layout of a file: table `record_data` (each field in field order, and after each text field
// its collation key, "<field>|key", a BLOB; the key field's order column is the primary key of
// a WITHOUT ROWID table, so the table's own order is key order), the view `records` (the
// fields alone, in field order, for people and other programs), `ddl_table` (format, name, key
// field, collation version, and `checked`: the header's change counter as this program left
// it), `ddl_fields` (position, name, type code), `ddl_indexes` (index name, field). Each
// secondary index is a sqlite index on the field's order column and the key's, which also holds
// the field's and the key's values, so that a scan in its order reads nothing else. PRAGMA
// application_id marks the file as ours.

#include "host/data/internal/Schema.h"
#include "host/data/internal/Sqlite.h"

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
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
    // Opens a table file after checking what can be checked cheaply (header, size after sqlite
    // rolled back a change a kill cut short, our own metadata and sqlite's schema against it).
    // The whole file is checked (structure and indexes, every value, each collation key against
    // its text) only when it changed since this program last wrote or checked it. A file of the
    // first format, or one whose collation keys were made under another collator, is rebuilt
    // aside and copied into the file whole (replaceContents). A file that fails is never
    // written, and the failure names the table and what is wrong.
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
    const std::vector<IndexInfo>& indexes() const { return m_indexes; }

    bool readOnly() const { return !m_readOnlyReason.empty(); }
    void requireWritable() const;

    void createIndex(std::size_t field, std::string name);

    // Re-reads the field and index lists when another connection changed the schema.
    void refresh();
    // Within a WriteTransaction: drops every record and makes the table anew with these
    // fields, in the same file (for the query answer, a table without key or indexes). The
    // field list is the new one from here on; reload() reads the file's again, after a
    // rollback.
    void redefine(std::vector<FieldInfo> fields);
    void reload();
    const std::filesystem::path& file() const { return m_file; }
    // True when `file` is still the file this store has open (not replaced or removed).
    bool isFile(const std::filesystem::path& file) const;
    // True when the file this store has open is no longer the one under its name.
    bool replaced() const { return !isFile(m_file); }
    // True when no statement or transaction is open on the file.
    bool idle() const;
    // Lets go of the file; later use fails naming the table.
    void close();
    // Moves the store to another file holding the same table (after publishing).
    void reopen(const std::filesystem::path& file);
    // Puts the contents of `built`, a table file of this program made aside and closed, in
    // place of this file's, page by page inside the file itself, in one write of this file
    // (sqlite's online backup, under the file's exclusive lock: it waits, as a write does, for
    // others' reads and writes to end). Every connection to the file, in this process or
    // another, then reads the new table, and none ever reads a mixture; no name moves, so no
    // program that holds the file open is left with a file that is gone, or takes another's
    // journal for its own. Changed: `stillSo`, asked under the lock, said no; Stopped: `goOn`,
    // asked as the copy goes, said no. Either way, and on a failure, the file is as it was.
    enum class Replaced { Done, Changed, Stopped };
    Replaced replaceContents(const std::filesystem::path& built,
                             const std::function<bool(const TableStore&)>& stillSo = {},
                             const std::function<bool()>& goOn = {});
    // The open file now has this name (renamed into place, the same file).
    void renamed(const std::filesystem::path& file) { remember(file); }

    // ---- Statements --------------------------------------------------------------------
    // The quoted value columns in field order; the column that finds a record by its key (the
    // key's order column, or rowid); the ORDER BY for key order or an index.
    std::string columns() const;
    std::string recordColumn() const;
    std::string orderBy(const IndexInfo* index) const;
    // True when the field is the key or has a secondary index.
    bool indexed(std::size_t field) const;
    // The number of records, counted again only after the file changed.
    std::int64_t recordCount();
    // INSERT of one record: bindRecord binds each value and each text's collation key.
    std::string insertStatement() const;
    void bindRecord(sql::Statement& insert, const std::vector<SqlValue>& values) const;
    // UPDATE of every value of the record whose record column is the last parameter, bound
    // by bindRecord as for an insertion; the number of that last parameter.
    std::string updateStatement() const;
    int recordParameter() const;
    // Which file, in which state, the store reads: its inode and its change counter, which
    // every committed write raises. What was read under one version holds while it stays.
    std::pair<std::uint64_t, std::uint32_t> version() const {
        return {static_cast<std::uint64_t>(m_inode), m_db.changeCounter()};
    }

    // The texts of each field in key order, as a data source presents them, handed over by
    // whoever wrote the whole file, and valid as long as the file stays as it is then.
    void presentValues(std::vector<std::vector<std::string>> texts);
    const std::vector<std::string>* presentedValues(std::size_t field);

    // A value of the row, after the test that it fits its field; one that does not is
    // reported as damage naming the table, the field and the record's key: the row's column
    // `keyColumn`, or else the key of the record that the row's column `recordAt` finds
    // (-1 when the row has neither).
    Value read(const sql::Statement& row, int column, std::size_t field, int keyColumn,
               int recordAt = -1) const;
    [[noreturn]] void damaged(const std::string& what) const;

private:
    friend class WriteTransaction;
    TableStore() = default;
    void readSchema(std::int64_t format);
    void defineRecords();
    std::string recordsDefinition() const;
    std::vector<std::string> indexColumns(std::size_t field) const;
    void checkColumns() const;
    void checkDefinitions() const;
    void remember(const std::filesystem::path& file);
    enum class Check { Full, BeforeFirstWrite };
    void checkWhole(Check depth) const;
    void stampChecked(std::uint32_t counter);
    static std::shared_ptr<TableStore> rebuild(std::shared_ptr<TableStore> old, std::int64_t format,
                                               const std::string& collation);
    static std::shared_ptr<TableStore> copyInto(TableStore& old, std::int64_t format,
                                                const std::filesystem::path& aside);

    sql::Database m_db;
    std::filesystem::path m_file;
    std::string m_display;
    std::vector<FieldInfo> m_fields;
    std::optional<std::size_t> m_key;
    std::vector<IndexInfo> m_indexes;
    std::string m_readOnlyReason; // "the table file is read-only", or its directory is; "" when writable
    bool m_closed = false;
    // True once this process checked the whole file, or made it: a file trusted by its change
    // counter is still checked before the first write, so that nothing is written into a file
    // damaged behind sqlite's back (its bytes changed, the counter not).
    bool m_verified = false;
    std::int64_t m_schemaVersion = -1;
    std::vector<std::vector<std::string>> m_presented;
    std::uint32_t m_presentedAt = 0; // the change counter they were handed over at
    std::optional<std::int64_t> m_recordCount;
    std::uint32_t m_recordCountAt = 0; // the change counter it was counted at
    dev_t m_device = 0;
    ino_t m_inode = 0;
};

// A write to a table file (BEGIN IMMEDIATE), which on commit also records the file's change
// counter as the commit leaves it: a file whose counter still matches has been changed by
// nobody else since, and needs no check when it is opened again. The first write of a process
// to a file it has not checked checks it first, under the write lock.
class WriteTransaction {
public:
    explicit WriteTransaction(TableStore& store);
    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;

    // The change counter when the transaction began.
    std::uint32_t counterAtStart() const { return m_counter; }
    void commit();

private:
    TableStore& m_store;
    sql::Transaction m_transaction;
    std::uint32_t m_counter;
};

} // namespace ddl
