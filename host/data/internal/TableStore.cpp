// One table file. Sections: checking a file as sqlite opens it; open and create; the schema;
// indexes; file identity and lifetime.

#include "host/data/internal/TableStore.h"

#include "host/data/internal/Failure.h"
#include "host/data/internal/StagingFile.h"
#include "host/data/internal/TableName.h"
#include "host/text/Text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <system_error>

namespace ddl {

namespace {

// create() writes this number into ddl_table; open() sends a file with the older number through
// rebuild().
constexpr std::int64_t fileFormat = 2;
constexpr std::int64_t applicationId = 0x44444C31; // "DDL1"
// The length is given because the magic includes its closing zero byte, at which a view made from
// the bare literal would stop.
constexpr std::string_view sqliteMagic{"SQLite format 3\0", 16};

// The sqlite index behind a secondary index: the same for every spelling of its name.
std::string indexSqlName(std::string_view name) {
    // Indexes share sqlite's namespace with tables and views, so the prefix keeps an index named
    // "records" from clashing with the view of that name.
    return "index " + lowerAscii(name);
}

// Reads the most significant byte first, as sqlite's header stores its numbers: the bytes 2 and 0
// give 2 * 256 + 0 = 512. More than four bytes would push the first ones out of the result.
std::uint32_t bigEndian(const unsigned char* bytes, int count) {
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i)
        value = value << 8 | bytes[i];
    return value;
}

// Checks what can be checked before sqlite opens the file: a regular file that may be read (a
// link could lead a table's reads and writes out of its directory, to any file of the user's;
// a table is a file of its own in the directory), and beside it no journal that is not a file
// of its own, which sqlite would refuse with a bare "cannot open".
void checkBeforeOpening(const std::filesystem::path& file, const std::string& display, struct stat& info) {
    const std::string name = inQuotes(file.filename().string());
    if (::lstat(file.c_str(), &info) != 0)
        fail(display + ": the table file " + name + " cannot be read: " + std::strerror(errno));
    if (S_ISLNK(info.st_mode))
        fail(display + ": " + name + " is a symbolic link, not a table file; it was left as it was");
    if (!S_ISREG(info.st_mode))
        fail(display + ": " + name + " is not a table file");
    if (::access(file.c_str(), R_OK) != 0)
        fail(display + ": the table file " + name + " cannot be read: " + std::strerror(errno));
    const std::filesystem::path journal = file.string() + "-journal";
    struct stat journalInfo {};
    if (::lstat(journal.c_str(), &journalInfo) == 0 && !S_ISREG(journalInfo.st_mode))
        fail(display + ": the journal " + inQuotes(journal.filename().string()) + " beside " + name +
             (S_ISLNK(journalInfo.st_mode) ? " is a symbolic link" : " is not a file") +
             "; the table was left as it was");
}

// The header as sqlite left it, read through sqlite's own descriptor. Before anything is read
// (Unread), only that the file is a sqlite database at all: a text file or an empty one would
// otherwise be taken for a new database and written. Once a read has begun (Read), sqlite has
// put back what a change cut short by a kill left in the file (its hot journal), and the page
// size and page count in the header agree with the file's size, or it is truncated.
enum class Header { Unread, Read };

void checkHeader(const sql::Database& db, const std::filesystem::path& file, const std::string& display,
                 Header stage) {
    const std::string name = inQuotes(file.filename().string());
    std::array<unsigned char, 100> header{};
    const std::int64_t fileSize = db.fileSize();
    if (fileSize < static_cast<std::int64_t>(header.size()) ||
        !db.readFile(0, header.data(), static_cast<int>(header.size())) ||
        std::memcmp(header.data(), sqliteMagic.data(), sqliteMagic.size()) != 0)
        fail(display + ": " + name + " is not a table file");
    if (stage == Header::Unread)
        return;
    std::uint32_t pageSize = bigEndian(&header[16], 2);
    if (pageSize == 1)
        pageSize = 65536;
    const bool pageSizeValid = pageSize >= 512 && pageSize <= 65536 && (pageSize & (pageSize - 1)) == 0;
    const auto size = static_cast<std::uint64_t>(fileSize);
    if (!pageSizeValid || size % pageSize != 0)
        fail(display + ": the table file " + name + " is damaged or truncated");
    // The page count in the header is valid when the version-valid-for number matches the
    // change counter.
    if (bigEndian(&header[24], 4) == bigEndian(&header[92], 4)) {
        const std::uint64_t pages = bigEndian(&header[28], 4);
        if (pages * pageSize > size)
            fail(display + ": the table file " + name + " is truncated");
    }
}

} // namespace

// ---- Open and create ---------------------------------------------------------------------

namespace {

// Format 1 declared its text columns with the collation HOST, which no other program has; such
// a file is read once more, to rebuild it in this format.
constexpr std::int64_t firstFormat = 1;

std::int64_t formatOf(sqlite3* db, const std::string& table, const std::string& name) {
    sqlite3_stmt* probe = nullptr;
    std::int64_t format = 0;
    if (sqlite3_prepare_v2(db, "SELECT format FROM ddl_table", -1, &probe, nullptr) == SQLITE_OK &&
        sqlite3_step(probe) == SQLITE_ROW)
        format = sqlite3_column_int64(probe, 0);
    sqlite3_finalize(probe);
    if (format > fileFormat)
        fail(table + ": " + name + " was made by a later version of this program (its format is " +
             std::to_string(format) + "; this one reads formats " + std::to_string(firstFormat) + " and " +
             std::to_string(fileFormat) + "); it was left as it was");
    if (format != fileFormat && format != firstFormat)
        fail(table + ": " + name + " is not a table of this program");
    return format;
}

// What ddl_table says of the file: its format, the collation its order was made under, and the
// change counter it was last checked at (none: never, or a format without the stamp).
struct Description {
    std::int64_t format = 0;
    std::string collation;
    std::optional<std::uint32_t> checked;
};

Description describe(sqlite3* db, const std::string& table, const std::string& name) {
    Description description;
    description.format = formatOf(db, table, name);
    sql::Statement meta(db,
                        description.format == fileFormat ? "SELECT collation, checked FROM ddl_table"
                                                         : "SELECT collation, NULL FROM ddl_table",
                        table);
    if (meta.step()) {
        description.collation = std::string(meta.columnText(0));
        if (meta.columnType(1) == SQLITE_INTEGER)
            description.checked = static_cast<std::uint32_t>(meta.columnInteger(1));
    }
    return description;
}

} // namespace

std::shared_ptr<TableStore> TableStore::open(const std::filesystem::path& file, std::string display) {
    struct stat info {};
    checkBeforeOpening(file, display, info);
    std::shared_ptr<TableStore> store(new TableStore);
    store->m_file = file;
    store->m_display = std::move(display);
    store->remember(file);
    // A file marked read-only (no write bit) is read-only for everyone, its owner and root too.
    // A change also needs its directory, where the rollback journal is made.
    const std::filesystem::path directory = file.parent_path().empty() ? "." : file.parent_path();
    if (::access(file.c_str(), W_OK) != 0 || (info.st_mode & 0222) == 0)
        store->m_readOnlyReason = "the table file is read-only";
    else if (::access(directory.c_str(), W_OK | X_OK) != 0)
        store->m_readOnlyReason =
            "the directory " + inQuotes(directory.string()) + " of the table is read-only";
    store->m_db = sql::Database(file, store->readOnly() ? sql::Access::ReadOnly : sql::Access::ReadWrite,
                                store->m_display);
    const std::string& table = store->m_display;
    const std::string name = inQuotes(file.filename().string());
    sqlite3* db = store->m_db.get();
    checkHeader(store->m_db, file, table, Header::Unread);

    std::int64_t format = 0;
    std::string collation;
    std::optional<std::uint32_t> checked;
    std::uint32_t counter = 0;
    {
        // One read transaction, so that the stamp and the counter describe the same state.
        sql::Statement begin(db, "BEGIN", table);
        begin.step();
        struct End {
            sqlite3* db;
            ~End() { sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr); }
        } end{db};
        // The first read takes sqlite's shared lock, which first rolls back a change that a kill
        // cut short; only then does the file's size say what it holds.
        // sqlite finds a truncated file damaged; the header says which it is.
        std::int64_t id = 0;
        try {
            sql::Statement read(db, "PRAGMA application_id", table);
            if (read.step())
                id = read.columnInteger(0);
        } catch (const HostError&) {
            // Unless the failure was the rollback itself (a read-only file cannot have one),
            // which leaves the header as the cut-short change wrote it.
            std::error_code error;
            if (!std::filesystem::exists(file.string() + "-journal", error))
                checkHeader(store->m_db, file, table, Header::Read);
            throw;
        }
        checkHeader(store->m_db, file, table, Header::Read);
        if (id != applicationId)
            fail(table + ": " + name + " is not a table of this program");
        const Description description = describe(db, table, name);
        format = description.format;
        collation = description.collation;
        checked = description.checked;
        counter = store->m_db.changeCounter();
    }
    if (format != fileFormat || collation != collatorVersion())
        return rebuild(std::move(store), format, collation);
    store->readSchema(format);
    if (checked != counter) {
        // Changed by another program since we last wrote or checked it (or never checked).
        store->checkWhole(Check::Full);
        store->m_verified = true;
        if (!store->readOnly())
            store->stampChecked(counter);
    }
    return store;
}

// The full check, for a file that changed behind this program's back: sqlite's own structure
// with every index against the table's rows (integrity_check, which also finds an index whose
// declared order is not the one its entries are in; a tenth of the cost without the indexes,
// quick_check, before the first write to a file trusted by its stamp, which only damage behind
// sqlite's back can have broken), and then every record as the table itself
// holds it (not as an index that covers it says): each value of the type and length of its
// field, a key in every record, and each text's collation key that of its text, which another
// program could change without changing the text's index entries.
void TableStore::checkWhole(Check depth) const {
    sqlite3* db = this->db();
    {
        sql::Statement check(db, depth == Check::Full ? "PRAGMA integrity_check(1)" : "PRAGMA quick_check(1)",
                             m_display);
        if (!check.step())
            fail(m_display + ": the table file " + inQuotes(m_file.filename().string()) + " is damaged");
        const std::string_view said = check.columnText(0);
        if (said != "ok")
            damaged("SQLite's check says " + inQuotes(said));
    }
    std::string columns = this->columns();
    std::vector<std::size_t> texts;
    for (std::size_t i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].isText()) {
            texts.push_back(i);
            columns += ", " + orderColumn(m_fields[i]);
        }
    sql::Statement rows(db, "SELECT " + columns + " FROM record_data NOT INDEXED", m_display);
    const int keyColumn = m_key ? static_cast<int>(*m_key) : -1;
    const auto fieldCount = static_cast<int>(m_fields.size());
    while (rows.step()) {
        for (std::size_t i = 0; i < m_fields.size(); ++i)
            read(rows, static_cast<int>(i), i, keyColumn);
        for (std::size_t t = 0; t < texts.size(); ++t) {
            const auto column = static_cast<int>(texts[t]);
            if (rows.columnType(column) == SQLITE_NULL &&
                rows.columnType(fieldCount + static_cast<int>(t)) == SQLITE_NULL)
                continue;
            if (rows.columnType(fieldCount + static_cast<int>(t)) != SQLITE_BLOB ||
                rows.columnBlob(fieldCount + static_cast<int>(t)) != collationKey(rows.columnText(column)))
                damaged("the order of " + inQuotes(m_fields[texts[t]].name) + " in " +
                        (keyColumn >= 0 ? "the record " + inQuotes(rows.columnText(keyColumn))
                                        : std::string("a record")) +
                        " is not that of its text");
        }
    }
}

// Records that the file, as it stands, was checked; skipped when another program holds it or
// wrote to it since the check began.
void TableStore::stampChecked(std::uint32_t counter) {
    sqlite3* db = this->db();
    // With no busy timeout a lock held elsewhere makes this give up at once, so opening a table
    // doesn't wait for a mere stamp. The timeout is put back below on both paths, since the catch
    // swallows the failure.
    sqlite3_busy_timeout(db, 0);
    try {
        WriteTransaction transaction(*this);
        // If the check ran at counter 7 and the transaction also starts at 7, commit() stores 8.
        // If it starts at 8, another write came in between, and the transaction is dropped without
        // a commit.
        if (transaction.counterAtStart() == counter)
            transaction.commit();
    } catch (const HostError&) {
        // Checked again next time.
    }
    sqlite3_busy_timeout(db, sql::busyTimeoutMilliseconds);
}

std::shared_ptr<TableStore> TableStore::rebuild(std::shared_ptr<TableStore> old, std::int64_t format,
                                                const std::string& collation) {
    const std::string table = old->m_display;
    const std::filesystem::path file = old->m_file;
    if (old->readOnly()) {
        if (format != fileFormat)
            fail(table + ": the table file " + inQuotes(file.filename().string()) +
                 " is of this program's first format, which other programs cannot read, and " +
                 old->m_readOnlyReason + ", so it cannot be brought to the present format");
        fail(table + ": the table's order was made under another collation (" + collation + ") and " +
             old->m_readOnlyReason + ", so it cannot be rebuilt");
    }
    sqlite3* db = old->db();
    {
        sql::Statement check(db, "PRAGMA integrity_check(1)", table);
        if (!check.step() || check.columnText(0) != "ok")
            fail(table + ": the table file " + inQuotes(file.filename().string()) + " is damaged");
    }
    const std::filesystem::path directory = file.parent_path().empty() ? "." : file.parent_path();
    for (int attempt = 1;; ++attempt) {
        StagingFile staging(directory, file.stem().string(), table);
        std::uint32_t copiedAt = 0;
        {
            // Holding the old file's write lock, so that nobody changes it while it is copied.
            sql::Transaction lock(db, table);
            const Description now = describe(db, table, inQuotes(file.filename().string()));
            if (now.format == fileFormat && now.collation == collatorVersion()) {
                // Another process rebuilt it first; it is the table now.
                break;
            }
            format = now.format;
            old->readSchema(format);
            auto fresh = copyInto(*old, format, staging.path());
            fresh->close();
            copiedAt = old->m_db.changeCounter();
        }
        // The copy takes the old file's place inside the file itself, unless someone changed the
        // old file between the copy and the replacement.
        const Replaced replaced = old->replaceContents(staging.path(), [copiedAt](const TableStore& store) {
            return store.version().second == copiedAt;
        });
        if (replaced == Replaced::Done)
            break;
        if (attempt == 3)
            fail(table + ": the table is being changed by another program while it is rebuilt; it was left "
                         "as it was");
    }
    old->close();
    return open(file, table);
}

// A new file, built aside, with the records and indexes of `old` (of `format`) and collation
// keys made under the present collator.
std::shared_ptr<TableStore> TableStore::copyInto(TableStore& old, std::int64_t format,
                                                 const std::filesystem::path& aside) {
    const std::string& table = old.m_display;
    const std::string collation = [&] {
        sql::Statement meta(old.db(), "SELECT collation FROM ddl_table", table);
        return meta.step() ? std::string(meta.columnText(0)) : std::string();
    }();
    auto fresh = create(aside, table, old.m_fields, old.m_key);
    {
        sql::Statement rows(
            old.db(),
            "SELECT " + old.columns() + " FROM " + (format == fileFormat ? "record_data" : "records"), table);
        WriteTransaction transaction(*fresh);
        sql::Statement insert(fresh->db(), fresh->insertStatement(), table);
        while (rows.step()) {
            insert.reset();
            int parameter = 1;
            for (std::size_t i = 0; i < old.m_fields.size(); ++i) {
                sqlite3_value* value = sqlite3_column_value(rows.get(), static_cast<int>(i));
                sqlite3_bind_value(insert.get(), parameter++, value);
                if (old.m_fields[i].isText()) {
                    if (rows.columnType(static_cast<int>(i)) == SQLITE_NULL)
                        insert.bindNull(parameter++);
                    else
                        insert.bindBlob(parameter++, collationKey(rows.columnText(static_cast<int>(i))));
                }
            }
            const int code = insert.stepCode();
            if ((code & 0xFF) == SQLITE_CONSTRAINT)
                fail(table + ": two of its keys are equal under this collation (" + collatorVersion() +
                     "), though not under the one the table was made with (" + collation +
                     "), so its order cannot be rebuilt; nothing was changed");
            if (code != SQLITE_DONE)
                sql::raise(fresh->db(), code, table);
        }
        insert = sql::Statement();
        transaction.commit();
    }
    for (const IndexInfo& index : old.m_indexes)
        fresh->createIndex(index.field, index.name);
    return fresh;
}

TableStore::Replaced TableStore::replaceContents(const std::filesystem::path& built,
                                                 const std::function<bool(const TableStore&)>& stillSo,
                                                 const std::function<bool()>& goOn) {
    requireWritable();
    if (!idle())
        fail(m_display + " is being read or edited; it was left as it was");
    sql::Database source(built, sql::Access::ReadWrite, m_display);
    source.exec("PRAGMA synchronous = OFF", m_display);
    sqlite3* db = this->db();
    sqlite3_backup* backup = sqlite3_backup_init(db, "main", source.get(), "main");
    if (!backup)
        sql::raise(db, sqlite3_errcode(db), m_display);
    struct Finish {
        sqlite3_backup* backup;
        ~Finish() {
            if (backup)
                sqlite3_backup_finish(backup); // rolls the file back unless the copy is done
        }
        int now() {
            const int code = sqlite3_backup_finish(backup);
            backup = nullptr;
            return code;
        }
    } finish{backup};
    // Copying no page yet, the backup takes this file's exclusive lock, waiting (as a write
    // does) for others' reads and writes to end; it keeps it until the copy is committed.
    int code = sqlite3_backup_step(backup, 0);
    if (code != SQLITE_OK && code != SQLITE_DONE) {
        finish.now();
        sql::raise(db, code, m_display);
    }
    if (stillSo && !stillSo(*this))
        return Replaced::Changed;
    // The copy's commit raises this file's change counter by one: the new contents carry that
    // as the counter they were checked at, so that the next opening trusts them.
    const std::uint32_t counter = m_db.changeCounter();
    source.exec("UPDATE ddl_table SET checked = " + std::to_string(static_cast<std::int64_t>(counter) + 1),
                m_display);
    // A few thousand pages a step, so that a builder hears of the copy and may stop it.
    constexpr int pagesPerStep = 4096;
    do {
        if (goOn && !goOn())
            return Replaced::Stopped;
        code = sqlite3_backup_step(backup, pagesPerStep);
    } while (code == SQLITE_OK);
    const int finished = finish.now();
    if (code != SQLITE_DONE)
        sql::raise(db, code, m_display);
    if (finished != SQLITE_OK)
        sql::raise(db, finished, m_display);
    source.close();

    m_presented.clear();
    m_recordCount.reset();
    m_verified = true;
    readSchema(fileFormat);
    if (m_db.changeCounter() != counter + 1)
        stampChecked(m_db.changeCounter());
    return Replaced::Done;
}

std::shared_ptr<TableStore> TableStore::create(const std::filesystem::path& file, std::string display,
                                               std::vector<FieldInfo> fields,
                                               std::optional<std::size_t> key) {
    // The key is a position in `fields`, and leaving it empty makes a table without key. The file
    // gets no indexes here; they are added later through createIndex().
    std::shared_ptr<TableStore> store(new TableStore);
    store->m_file = file;
    store->m_display = std::move(display);
    store->m_db = sql::Database(file, sql::Access::Create, store->m_display);
    store->remember(file);
    const std::string& table = store->m_display;
    sqlite3* db = store->m_db.get();
    // Nobody sees this file until it is published, and a failed build throws it away; the
    // publisher syncs it once instead of at every commit.
    store->m_db.exec("PRAGMA journal_mode = MEMORY; PRAGMA synchronous = OFF", table);

    store->m_fields = std::move(fields);
    store->m_key = key;
    // There is nothing to check in a file made here, and the WriteTransaction below must not try:
    // checkWhole() would look for record_data, which doesn't exist yet.
    store->m_verified = true;
    WriteTransaction transaction(*store);
    store->m_db.exec("PRAGMA application_id = " + std::to_string(applicationId), table);
    store->m_db.exec("CREATE TABLE ddl_table (format INTEGER NOT NULL, name TEXT NOT NULL, key TEXT, "
                     "collation TEXT NOT NULL, checked INTEGER);"
                     "CREATE TABLE ddl_fields (position INTEGER PRIMARY KEY, name TEXT NOT NULL, "
                     "type TEXT NOT NULL);"
                     "CREATE TABLE ddl_indexes (name TEXT PRIMARY KEY, field TEXT NOT NULL);",
                     table);
    {
        // `checked` starts as NULL and is filled by the commit below, which updates this row; the
        // row therefore has to exist before it.
        sql::Statement meta(db, "INSERT INTO ddl_table VALUES (?1, ?2, ?3, ?4, NULL)", table);
        meta.bindInteger(1, fileFormat);
        meta.bindText(2, table);
        // Without a key the parameter stays unbound, which sqlite stores as NULL; readSchema()
        // takes that for a table without key.
        if (key)
            meta.bindText(3, store->m_fields[*key].name);
        meta.bindText(4, collatorVersion());
        meta.step();
    }
    store->defineRecords();
    transaction.commit();
    store->readSchema(fileFormat);
    return store;
}

// The statement that makes the records table for m_fields and m_key, as sqlite keeps it.
std::string TableStore::recordsDefinition() const {
    std::string columns;
    for (const FieldInfo& field : m_fields)
        columns += columnDefinition(field) + ", ";
    std::string records = "CREATE TABLE record_data (";
    if (m_key)
        records += columns + "PRIMARY KEY (" + orderColumn(m_fields[*m_key]) + ")) WITHOUT ROWID";
    else
        records += columns.substr(0, columns.size() - 2) + ")";
    return records;
}

// The columns of a secondary index on `field`, unquoted, in order: the field's order column;
// equal values in key order (or, without a key, in the order of insertion: rowid); then the
// field's and the key's values, so that the index covers a scan that reads those two.
std::vector<std::string> TableStore::indexColumns(std::size_t field) const {
    const auto unquoted = [](const FieldInfo& info) {
        return info.isText() ? info.name + "|key" : info.name;
    };
    std::vector<std::string> columns{unquoted(m_fields.at(field))};
    auto add = [&](const std::string& column) {
        if (std::find(columns.begin(), columns.end(), column) == columns.end())
            columns.push_back(column);
    };
    if (m_key)
        add(unquoted(m_fields[*m_key]));
    add(m_fields[field].name);
    if (m_key)
        add(m_fields[*m_key].name);
    return columns;
}

// The records table, its view and the field list, for m_fields and m_key.
void TableStore::defineRecords() {
    std::string values;
    for (const FieldInfo& field : m_fields)
        values += (values.empty() ? "" : ", ") + sql::quote(field.name);
    m_db.exec(recordsDefinition(), m_display);
    m_db.exec("CREATE VIEW records AS SELECT " + values + " FROM record_data" +
                  (m_key ? " ORDER BY " + orderColumn(m_fields[*m_key]) : std::string()),
              m_display);
    sql::Statement field(db(), "INSERT INTO ddl_fields VALUES (?1, ?2, ?3)", m_display);
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        field.reset();
        field.bindInteger(1, static_cast<std::int64_t>(i + 1));
        field.bindText(2, m_fields[i].name);
        field.bindText(3, m_fields[i].typeCode);
        field.step();
    }
}

void TableStore::redefine(std::vector<FieldInfo> fields) {
    // The statements below touch neither the key's name in ddl_table nor ddl_indexes, so a table
    // that has either would be left with entries for fields that may be gone. The records are
    // dropped with the old table.
    if (m_key || !m_indexes.empty())
        fail(m_display + ": only a table without key or indexes is made anew in its file");
    m_db.exec("DROP VIEW IF EXISTS records; DROP TABLE record_data; DELETE FROM ddl_fields", m_display);
    m_fields = std::move(fields);
    // These texts are found by field number, and the numbers now mean other fields.
    m_presented.clear();
    defineRecords();
}

void TableStore::reload() {
    // Reads the schema whatever its version, where refresh() does so only when the version has
    // moved.
    readSchema(fileFormat);
}

WriteTransaction::WriteTransaction(TableStore& store)
    : m_store(store), m_transaction(store.db(), store.display()), m_counter(store.m_db.changeCounter()) {
    if (!m_store.m_verified) {
        m_store.checkWhole(TableStore::Check::BeforeFirstWrite); // a failure rolls back: nothing was written
        m_store.m_verified = true;
    }
}

void WriteTransaction::commit() {
    // The commit raises the counter by one; a later open that finds this value knows that
    // nothing but this program wrote the file.
    sql::Statement stamp(m_store.db(), "UPDATE ddl_table SET checked = ?1", m_store.display());
    // The sum is made in 64 bits. At counter 4294967295 it stores 4294967296, which open() cuts to
    // 32 bits and reads as 0, the value the counter itself wraps to.
    stamp.bindInteger(1, static_cast<std::int64_t>(m_counter) + 1);
    stamp.step();
    stamp = sql::Statement();
    m_transaction.commit();
}

// ---- The schema --------------------------------------------------------------------------

void TableStore::readSchema(std::int64_t format) {
    sqlite3* db = this->db();
    const std::string& table = m_display;
    auto notOurs = [&] {
        fail(table + ": " + inQuotes(m_file.filename().string()) + " is not a table of this program");
    };
    // sqlite reports a missing metadata table when preparing; that is our "not ours" too.
    auto prepare = [&](const char* text) {
        sqlite3_stmt* probe = nullptr;
        if (sqlite3_prepare_v2(db, text, -1, &probe, nullptr) != SQLITE_OK) {
            sqlite3_finalize(probe);
            notOurs();
        }
        sqlite3_finalize(probe);
        return sql::Statement(db, text, table);
    };

    sql::Statement version(db, "PRAGMA schema_version", table);
    version.step();
    m_schemaVersion = version.columnInteger(0);

    std::string keyName;
    {
        sql::Statement meta = prepare("SELECT format, key FROM ddl_table");
        if (!meta.step() || meta.columnInteger(0) != format)
            notOurs();
        keyName = std::string(meta.columnText(1));
    }
    std::vector<FieldInfo> fields;
    {
        sql::Statement list = prepare("SELECT name, type FROM ddl_fields ORDER BY position");
        while (list.step()) {
            try {
                fields.push_back(
                    makeFieldInfo({std::string(list.columnText(0)), std::string(list.columnText(1))}));
            } catch (const HostError&) {
                notOurs();
            }
        }
    }
    if (fields.empty())
        notOurs();
    m_fields = std::move(fields);
    m_key.reset();
    if (!keyName.empty()) {
        m_key = findField(keyName);
        if (!m_key)
            notOurs();
    }
    if (format == fileFormat)
        checkColumns();
    std::vector<IndexInfo> indexes;
    {
        sql::Statement list = prepare("SELECT name, field FROM ddl_indexes ORDER BY name");
        while (list.step()) {
            const std::string name(list.columnText(0));
            const auto field = findField(list.columnText(1));
            if (!field)
                damaged("its index " + inQuotes(name) + " is on " + inQuotes(list.columnText(1)) +
                        ", which is none of its fields");
            indexes.push_back({name, *field});
        }
    }
    m_indexes = std::move(indexes);
    if (format == fileFormat)
        checkDefinitions();
}

// What sqlite holds is what the description says, as this program makes it: every field's
// columns (checkColumns), the records kept in the order of the key field (a key re-pointed to
// another field would let two equal values of it in), each secondary index on its field's
// columns in their order, ascending and whole. Reading sqlite's schema costs no record read.
void TableStore::checkColumns() const {
    sqlite3* db = this->db();
    const std::string& table = m_display;
    std::vector<std::string> present;
    {
        sql::Statement columns(db, "SELECT name FROM pragma_table_xinfo('record_data')", table);
        while (columns.step())
            present.emplace_back(columns.columnText(0));
    }
    if (present.empty())
        damaged("the table of its records is missing");
    const auto has = [&](const std::string& column) {
        return std::find(present.begin(), present.end(), column) != present.end();
    };
    for (const FieldInfo& field : m_fields)
        if (!has(field.name) || (field.isText() && !has(field.name + "|key")))
            damaged("its field " + inQuotes(field.name) + " has no column among its records");
}

void TableStore::checkDefinitions() const {
    sqlite3* db = this->db();
    const std::string& table = m_display;
    if (m_key) {
        std::string storedBy;
        sql::Statement key(
            db,
            "SELECT info.name FROM pragma_index_list('record_data') AS list, "
            "pragma_index_info(list.name) AS info WHERE list.origin = 'pk' ORDER BY info.seqno",
            table);
        while (key.step())
            storedBy += (storedBy.empty() ? "" : ", ") + std::string(key.columnText(0));
        const FieldInfo& field = m_fields[*m_key];
        if (storedBy != (field.isText() ? field.name + "|key" : field.name))
            damaged("its key " + inQuotes(field.name) +
                    " is not the field its records are kept in order of (" +
                    (storedBy.empty() ? std::string("none") : inQuotes(storedBy)) + ")");
    }
    {
        sql::Statement definition(
            db, "SELECT sql FROM sqlite_schema WHERE type = 'table' AND name = 'record_data'", table);
        if (!definition.step() || definition.columnText(0) != recordsDefinition())
            damaged("the table of its records is not defined as its fields say");
    }
    sql::Statement listed(
        db, "SELECT \"unique\", partial FROM pragma_index_list('record_data') WHERE name = ?1", table);
    sql::Statement columns(db, "SELECT name, \"desc\", coll, key FROM pragma_index_xinfo(?1) ORDER BY seqno",
                           table);
    for (const IndexInfo& index : m_indexes) {
        const std::string sqlName = indexSqlName(index.name);
        listed.reset();
        listed.bindText(1, sqlName);
        if (!listed.step())
            damaged("its index " + inQuotes(index.name) + " is missing");
        bool sound = listed.columnInteger(0) == 0 && listed.columnInteger(1) == 0;
        columns.reset();
        columns.bindText(1, sqlName);
        const std::vector<std::string> expected = indexColumns(index.field);
        std::size_t at = 0;
        while (columns.step() && columns.columnInteger(3) == 1) {
            sound = sound && at < expected.size() && columns.columnText(0) == expected[at] &&
                    columns.columnInteger(1) == 0 && columns.columnText(2) == "BINARY";
            ++at;
        }
        if (!sound || at != expected.size())
            damaged("its index " + inQuotes(index.name) + " is not defined as this program makes it");
    }
}

void TableStore::refresh() {
    // sqlite raises this version with every change of the schema, so an index or table made
    // through another connection is noticed without reading the metadata each time.
    sql::Statement version(db(), "PRAGMA schema_version", m_display);
    version.step();
    if (version.columnInteger(0) != m_schemaVersion)
        readSchema(fileFormat);
}

std::optional<std::size_t> TableStore::findField(std::string_view name) const {
    // Two passes, so that an exact spelling anywhere in the list wins over an earlier field that
    // is merely equal under textEqual().
    for (std::size_t i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].name == name)
            return i;
    for (std::size_t i = 0; i < m_fields.size(); ++i)
        if (textEqual(m_fields[i].name, name))
            return i;
    return std::nullopt;
}

std::size_t TableStore::field(std::string_view name) const {
    const auto found = findField(name);
    if (!found)
        fail(m_display + " has no field " + inQuotes(name));
    return *found;
}

const IndexInfo& TableStore::index(std::string_view name) const {
    // The reference points into m_indexes and is good only until readSchema() replaces that list,
    // as refresh() and createIndex() may.
    for (const IndexInfo& index : m_indexes)
        if (equalsIgnoringAsciiCase(index.name, name))
            return index;
    fail(m_display + " has no index " + inQuotes(name));
}

void TableStore::requireWritable() const {
    if (readOnly())
        fail(m_display + ": " + m_readOnlyReason + "; nothing was changed");
}

// ---- Indexes -----------------------------------------------------------------------------

void TableStore::createIndex(std::size_t field, std::string name) {
    requireWritable();
    checkIndexName(name);
    refresh();
    for (const IndexInfo& index : m_indexes)
        if (equalsIgnoringAsciiCase(index.name, name))
            fail(m_display + " has an index " + inQuotes(index.name) + " already");
    const FieldInfo& info = m_fields.at(field);
    std::string list;
    for (const std::string& column : indexColumns(field))
        list += (list.empty() ? "" : ", ") + sql::quote(column);

    WriteTransaction transaction(*this);
    m_db.exec("CREATE INDEX " + sql::quote(indexSqlName(name)) + " ON record_data (" + list + ")", m_display);
    sql::Statement record(db(), "INSERT INTO ddl_indexes VALUES (?1, ?2)", m_display);
    record.bindText(1, name);
    record.bindText(2, info.name);
    record.step();
    record = sql::Statement();
    transaction.commit();
    readSchema(fileFormat);
}

std::string TableStore::columns() const {
    std::string list;
    for (const FieldInfo& field : m_fields)
        list += (list.empty() ? "" : ", ") + sql::quote(field.name);
    return list;
}

std::string TableStore::recordColumn() const {
    // What tells one record from another: the primary key's column, or sqlite's rowid in a table
    // without key.
    return m_key ? orderColumn(m_fields[*m_key]) : std::string("rowid");
}

std::string TableStore::orderBy(const IndexInfo* index) const {
    // The key's order is already complete, since no two records share a key. For another field,
    // equal values follow in record order, the same sequence of columns with which createIndex()
    // begins an index.
    if (!index || (m_key && index->field == *m_key))
        return " ORDER BY " + recordColumn();
    return " ORDER BY " + orderColumn(m_fields[index->field]) + ", " + recordColumn();
}

bool TableStore::indexed(std::size_t field) const {
    return (m_key && *m_key == field) ||
           std::any_of(m_indexes.begin(), m_indexes.end(),
                       [&](const IndexInfo& index) { return index.field == field; });
}

std::int64_t TableStore::recordCount() {
    // Read before counting: if another program writes between the two, the count is filed under
    // the older counter and simply made again at the next call.
    const std::uint32_t counter = m_db.changeCounter();
    if (!m_recordCount || m_recordCountAt != counter) {
        sql::Statement count(db(), "SELECT count(*) FROM record_data", m_display);
        count.step();
        m_recordCount = count.columnInteger(0);
        m_recordCountAt = counter;
    }
    return *m_recordCount;
}

void TableStore::presentValues(std::vector<std::vector<std::string>> texts) {
    m_presented = std::move(texts);
    // Ties the texts to the file's present state; presentedValues() gives them out only while the
    // counter is the same.
    m_presentedAt = m_db.changeCounter();
}

const std::vector<std::string>* TableStore::presentedValues(std::size_t field) {
    // Null means that nothing is held for the field or that the file has changed since. The
    // pointer is good until the next presentValues() or redefine().
    if (field >= m_presented.size() || m_presentedAt != m_db.changeCounter())
        return nullptr;
    return &m_presented[field];
}

std::string TableStore::insertStatement() const {
    // The order of the parameters is the one bindRecord() fills: each field, and directly after a
    // text field its order key. A text field and a number give three parameters.
    std::string columns;
    std::size_t count = 0;
    for (const FieldInfo& field : m_fields) {
        columns += (columns.empty() ? "" : ", ") + sql::quote(field.name);
        ++count;
        if (field.isText()) {
            columns += ", " + orderColumn(field);
            ++count;
        }
    }
    return "INSERT INTO record_data (" + columns + ") VALUES (" + sql::parameters(count) + ")";
}

std::string TableStore::updateStatement() const {
    // Numbers its parameters as insertStatement() orders them, so bindRecord() serves both. With
    // one text field and one number the values are ?1 to ?3 and the record to change is ?4, the
    // number recordParameter() returns.
    std::string assignments;
    int parameter = 0;
    for (const FieldInfo& field : m_fields) {
        assignments +=
            (assignments.empty() ? "" : ", ") + sql::quote(field.name) + " = ?" + std::to_string(++parameter);
        if (field.isText())
            assignments += ", " + orderColumn(field) + " = ?" + std::to_string(++parameter);
    }
    return "UPDATE record_data SET " + assignments + " WHERE " + recordColumn() + " = ?" +
           std::to_string(parameter + 1);
}

int TableStore::recordParameter() const {
    int parameters = 0;
    for (const FieldInfo& field : m_fields)
        parameters += field.isText() ? 2 : 1;
    return parameters + 1;
}

void TableStore::bindRecord(sql::Statement& insert, const std::vector<SqlValue>& values) const {
    // Expects a value for each field, in field order; the length of `values` is not checked.
    int parameter = 1;
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        bind(insert, parameter++, values[i]);
        if (m_fields[i].isText()) {
            // A null text has a null order key, as in rebuild(); an empty text gets a key computed
            // from it.
            if (values[i].kind == SqlValue::Kind::Null)
                insert.bindNull(parameter++);
            else
                insert.bindBlob(parameter++, collationKey(values[i].text));
        }
    }
}

Value TableStore::read(const sql::Statement& row, int column, std::size_t field, int keyColumn,
                       int recordAt) const {
    const FieldInfo& info = m_fields[field];
    // Stays null for a sound value; otherwise it says what was found instead, and the rest only
    // builds the message.
    const char* what = nullptr;
    Value value = readValue(row, column, info, m_key && *m_key == field, what);
    if (what) {
        std::string record = "a record";
        // The record is named by its key from the row itself or, when the row lacks it, by a
        // lookup through the record column. A negative column number means that the row has no
        // such column. The lookup runs only for a broken value, so ordinary reads don't pay for
        // it.
        if (keyColumn >= 0 && row.columnType(keyColumn) != SQLITE_NULL) {
            record = "the record " + inQuotes(row.columnText(keyColumn));
        } else if (recordAt >= 0 && m_key) {
            sql::Statement key(db(),
                               "SELECT " + sql::quote(m_fields[*m_key].name) + " FROM record_data WHERE " +
                                   recordColumn() + " = ?1",
                               m_display);
            sqlite3_bind_value(key.get(), 1, sqlite3_column_value(row.get(), recordAt));
            if (key.step() && key.columnType(0) != SQLITE_NULL)
                record = "the record " + inQuotes(key.columnText(0));
        }
        damaged(inQuotes(info.name) + " of " + record + " holds " + what + " (" + info.typeCode + ")");
    }
    return value;
}

void TableStore::damaged(const std::string& what) const {
    fail(m_display + ": the table file " + inQuotes(m_file.filename().string()) + " is damaged: " + what);
}

// ---- File identity and lifetime ----------------------------------------------------------

sqlite3* TableStore::db() const {
    // Stops a use after close() with a message, before a null handle reaches sqlite.
    if (m_closed || !m_db)
        fail(m_display + ": the table is no longer open (its build was given up)");
    return m_db.get();
}

void TableStore::remember(const std::filesystem::path& file) {
    m_file = file;
    struct stat info {};
    // When stat fails, the device and inode keep their former values.
    if (::stat(file.c_str(), &info) == 0) {
        m_device = info.st_dev;
        m_inode = info.st_ino;
    }
}

bool TableStore::isFile(const std::filesystem::path& file) const {
    struct stat info {};
    // Device and inode identify the file itself, so another path to it matches, while a new file
    // put under the old path does not.
    return !m_closed && ::stat(file.c_str(), &info) == 0 && info.st_dev == m_device && info.st_ino == m_inode;
}

bool TableStore::idle() const {
    // Idle means that no transaction is open and no statement is left unfinalized; one that is
    // merely prepared counts as use.
    return m_closed || !m_db ||
           (sqlite3_get_autocommit(m_db.get()) && sqlite3_next_stmt(m_db.get(), nullptr) == nullptr);
}

void TableStore::close() {
    m_db.close();
    m_closed = true;
}

void TableStore::reopen(const std::filesystem::path& file) {
    // Opened as a separate store first: if that fails, this one keeps its present state. The
    // assignment then replaces the content in place, so those who hold this store go on with the
    // new file.
    std::shared_ptr<TableStore> opened = open(file, m_display);
    *this = std::move(*opened);
}

} // namespace ddl
