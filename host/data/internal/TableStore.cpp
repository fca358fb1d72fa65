// One table file. Sections: checking a file before sqlite opens it; open and create; the
// schema; indexes; file identity and lifetime.

#include "host/data/internal/TableStore.h"

#include "host/data/internal/Failure.h"
#include "host/data/internal/TableName.h"
#include "host/text/Text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstring>

namespace ddl {

namespace {

constexpr std::int64_t fileFormat = 1;
constexpr std::int64_t applicationId = 0x44444C31; // "DDL1"
constexpr std::string_view sqliteMagic{"SQLite format 3\0", 16};

// The sqlite index behind a secondary index: the same for every spelling of its name.
std::string indexSqlName(std::string_view name) {
    return "index " + lowerAscii(name);
}

std::uint32_t bigEndian(const unsigned char* bytes, int count) {
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i)
        value = value << 8 | bytes[i];
    return value;
}

// Checks what can be checked without sqlite: a regular file with a sqlite header whose page
// size and page count agree with the file's size. A truncated file fails here; so does a
// text file or an empty one, which sqlite would otherwise take for a new database and write.
void checkFile(const std::filesystem::path& file, const std::string& display, struct stat& info) {
    const std::string name = inQuotes(file.filename().string());
    if (::lstat(file.c_str(), &info) != 0)
        fail(display + ": the table file " + name + " cannot be read: " + std::strerror(errno));
    // A link could lead a table's reads and writes out of its directory, to any file of the
    // user's; a table is a file of its own in the directory.
    if (S_ISLNK(info.st_mode))
        fail(display + ": " + name + " is a symbolic link, not a table file; it was left as it was");
    if (!S_ISREG(info.st_mode))
        fail(display + ": " + name + " is not a table file");
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        fail(display + ": the table file " + name + " cannot be read: " + std::strerror(errno));
    std::array<unsigned char, 100> header{};
    const ssize_t got = ::pread(fd, header.data(), header.size(), 0);
    ::close(fd);
    if (got != static_cast<ssize_t>(header.size()) ||
        std::memcmp(header.data(), sqliteMagic.data(), sqliteMagic.size()) != 0)
        fail(display + ": " + name + " is not a table file");
    std::uint32_t pageSize = bigEndian(&header[16], 2);
    if (pageSize == 1)
        pageSize = 65536;
    const bool pageSizeValid = pageSize >= 512 && pageSize <= 65536 && (pageSize & (pageSize - 1)) == 0;
    const auto fileSize = static_cast<std::uint64_t>(info.st_size);
    if (!pageSizeValid || fileSize % pageSize != 0)
        fail(display + ": the table file " + name + " is damaged or truncated");
    // The page count in the header is valid when the version-valid-for number matches the
    // change counter.
    if (bigEndian(&header[24], 4) == bigEndian(&header[92], 4)) {
        const std::uint64_t pages = bigEndian(&header[28], 4);
        if (pages * pageSize > fileSize)
            fail(display + ": the table file " + name + " is truncated");
    }
}

} // namespace

// ---- Open and create ---------------------------------------------------------------------

std::shared_ptr<TableStore> TableStore::open(const std::filesystem::path& file, std::string display) {
    struct stat info {};
    checkFile(file, display, info);
    std::shared_ptr<TableStore> store(new TableStore);
    store->m_file = file;
    store->m_display = std::move(display);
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

    {
        sql::Statement check(db, "PRAGMA quick_check(1)", table);
        if (!check.step() || check.columnText(0) != "ok")
            fail(table + ": the table file " + name + " is damaged");
        sql::Statement id(db, "PRAGMA application_id", table);
        if (!id.step() || id.columnInteger(0) != applicationId)
            fail(table + ": " + name + " is not a table of this program");
    }
    store->readSchema();
    store->remember(file);

    std::string collation;
    {
        sql::Statement meta(db, "SELECT collation FROM ddl_table", table);
        if (meta.step())
            collation = std::string(meta.columnText(0));
    }
    if (collation != collatorVersion()) {
        // The indexes were ordered by another collator (another ICU or another locale):
        // reorder them before anything reads them.
        if (store->readOnly())
            fail(table + ": the table's indexes were ordered under another collation (" + collation +
                 ") and " + store->m_readOnlyReason + ", so they cannot be reordered");
        sql::Transaction transaction(db, table);
        const int code = sqlite3_exec(db, "REINDEX HOST", nullptr, nullptr, nullptr);
        if ((code & 0xFF) == SQLITE_CONSTRAINT)
            fail(table + ": two of its keys are equal under this collation (" + collatorVersion() +
                 "), though not under the one the table was made with (" + collation +
                 "), so its order cannot be rebuilt; nothing was changed");
        if (code != SQLITE_OK)
            sql::raise(db, code, table);
        sql::Statement update(db, "UPDATE ddl_table SET collation = ?1", table);
        update.bindText(1, collatorVersion());
        update.step();
        transaction.commit();
    }
    return store;
}

std::shared_ptr<TableStore> TableStore::create(const std::filesystem::path& file, std::string display,
                                               std::vector<FieldInfo> fields,
                                               std::optional<std::size_t> key) {
    std::shared_ptr<TableStore> store(new TableStore);
    store->m_file = file;
    store->m_display = std::move(display);
    store->m_db = sql::Database(file, sql::Access::Create, store->m_display);
    const std::string& table = store->m_display;
    sqlite3* db = store->m_db.get();
    // Nobody sees this file until it is published, and a failed build throws it away; the
    // publisher syncs it once instead of at every commit.
    store->m_db.exec("PRAGMA journal_mode = MEMORY; PRAGMA synchronous = OFF", table);

    std::string columns;
    for (const FieldInfo& field : fields)
        columns += columnDefinition(field) + ", ";
    std::string records = "CREATE TABLE records (";
    if (key)
        records += columns + "PRIMARY KEY (" + sql::quote(fields[*key].name) + ")) WITHOUT ROWID";
    else
        records += columns.substr(0, columns.size() - 2) + ")";

    sql::Transaction transaction(db, table);
    store->m_db.exec("PRAGMA application_id = " + std::to_string(applicationId), table);
    store->m_db.exec("CREATE TABLE ddl_table (format INTEGER NOT NULL, name TEXT NOT NULL, key TEXT, "
                     "collation TEXT NOT NULL);"
                     "CREATE TABLE ddl_fields (position INTEGER PRIMARY KEY, name TEXT NOT NULL, "
                     "type TEXT NOT NULL);"
                     "CREATE TABLE ddl_indexes (name TEXT PRIMARY KEY, field TEXT NOT NULL);",
                     table);
    store->m_db.exec(records, table);
    {
        sql::Statement meta(db, "INSERT INTO ddl_table VALUES (?1, ?2, ?3, ?4)", table);
        meta.bindInteger(1, fileFormat);
        meta.bindText(2, table);
        if (key)
            meta.bindText(3, fields[*key].name);
        meta.bindText(4, collatorVersion());
        meta.step();
        sql::Statement field(db, "INSERT INTO ddl_fields VALUES (?1, ?2, ?3)", table);
        for (std::size_t i = 0; i < fields.size(); ++i) {
            field.reset();
            field.bindInteger(1, static_cast<std::int64_t>(i + 1));
            field.bindText(2, fields[i].name);
            field.bindText(3, fields[i].typeCode);
            field.step();
        }
    }
    transaction.commit();
    store->m_fields = std::move(fields);
    store->m_key = key;
    store->readSchema();
    store->remember(file);
    return store;
}

// ---- The schema --------------------------------------------------------------------------

void TableStore::readSchema() {
    sqlite3* db = this->db();
    const std::string& table = m_display;
    auto damaged = [&] {
        fail(table + ": " + inQuotes(m_file.filename().string()) + " is not a table of this program");
    };
    // sqlite reports a missing metadata table when preparing; that is our "not ours" too.
    auto prepare = [&](const char* text) {
        sqlite3_stmt* probe = nullptr;
        if (sqlite3_prepare_v2(db, text, -1, &probe, nullptr) != SQLITE_OK) {
            sqlite3_finalize(probe);
            damaged();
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
        if (!meta.step() || meta.columnInteger(0) != fileFormat)
            damaged();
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
                damaged();
            }
        }
    }
    if (fields.empty())
        damaged();
    m_fields = std::move(fields);
    m_key.reset();
    if (!keyName.empty()) {
        m_key = findField(keyName);
        if (!m_key)
            damaged();
    }
    std::vector<IndexInfo> indexes;
    {
        sql::Statement list = prepare("SELECT name, field FROM ddl_indexes ORDER BY name");
        sql::Statement exists(db, "SELECT 1 FROM sqlite_schema WHERE type = 'index' AND name = ?1", table);
        while (list.step()) {
            const std::string name(list.columnText(0));
            const auto field = findField(list.columnText(1));
            exists.reset();
            exists.bindText(1, indexSqlName(name));
            if (!field || !exists.step())
                damaged();
            indexes.push_back({name, *field});
        }
    }
    m_indexes = std::move(indexes);
}

void TableStore::refresh() {
    sql::Statement version(db(), "PRAGMA schema_version", m_display);
    version.step();
    if (version.columnInteger(0) != m_schemaVersion)
        readSchema();
}

std::optional<std::size_t> TableStore::findField(std::string_view name) const {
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
    std::string columns = sql::quote(info.name) + (info.isText() ? " COLLATE HOST" : "");
    // Equal values follow key order (or, without a key, the order of insertion).
    if (!m_key || *m_key != field)
        columns += ", " + (m_key ? sql::quote(m_fields[*m_key].name) : std::string("rowid"));

    sql::Transaction transaction(db(), m_display);
    m_db.exec("CREATE INDEX " + sql::quote(indexSqlName(name)) + " ON records (" + columns + ")", m_display);
    sql::Statement record(db(), "INSERT INTO ddl_indexes VALUES (?1, ?2)", m_display);
    record.bindText(1, name);
    record.bindText(2, info.name);
    record.step();
    transaction.commit();
    readSchema();
}

std::string TableStore::columns() const {
    std::string list;
    for (const FieldInfo& field : m_fields)
        list += (list.empty() ? "" : ", ") + sql::quote(field.name);
    return list;
}

std::string TableStore::orderBy(const IndexInfo* index) const {
    const std::string key = m_key ? sql::quote(m_fields[*m_key].name) : std::string("rowid");
    if (!index || (m_key && index->field == *m_key))
        return " ORDER BY " + key;
    return " ORDER BY " + sql::quote(m_fields[index->field].name) + ", " + key;
}

// ---- File identity and lifetime ----------------------------------------------------------

sqlite3* TableStore::db() const {
    if (m_closed || !m_db)
        fail(m_display + ": the table is no longer open (its build was given up)");
    return m_db.get();
}

void TableStore::remember(const std::filesystem::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) == 0) {
        m_device = info.st_dev;
        m_inode = info.st_ino;
    }
}

bool TableStore::isFile(const std::filesystem::path& file) const {
    struct stat info {};
    return !m_closed && ::stat(file.c_str(), &info) == 0 && info.st_dev == m_device && info.st_ino == m_inode;
}

bool TableStore::idle() const {
    return m_closed || !m_db ||
           (sqlite3_get_autocommit(m_db.get()) && sqlite3_next_stmt(m_db.get(), nullptr) == nullptr);
}

void TableStore::close() {
    m_db.close();
    m_closed = true;
}

void TableStore::reopen(const std::filesystem::path& file) {
    std::shared_ptr<TableStore> opened = open(file, m_display);
    *this = std::move(*opened);
}

} // namespace ddl
