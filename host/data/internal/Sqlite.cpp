/*
 * Runs sqlite's C interface for the table files: opens and sets up a connection, prepares, binds
 * and steps statements, and brackets writes in a transaction. A failing result code usually goes
 * through raise, where explain words it and fail reports it with the table's name in front;
 * stepCode hands the code back instead, and the raw file readers answer false, -1 or 0. Statement
 * and Transaction keep a bare pointer to the connection they were given, so a Transaction must end
 * before its Database closes.
 */
#include "host/data/internal/Sqlite.h"

#include "host/data/internal/Failure.h"
#include "host/text/Text.h"

#include <sys/stat.h>

namespace ddl::sql {

namespace {

// Picks the message by the primary code, which sqlite keeps in the low byte of an extended one:
// SQLITE_READONLY_ROLLBACK is 776, and 776 & 0xFF is 8, SQLITE_READONLY. `db` may be null; the
// wording then falls back on texts that need no connection.
std::string explain(sqlite3* db, int code) {
    switch (code & 0xFF) {
    case SQLITE_READONLY:
        if (code == SQLITE_READONLY_ROLLBACK)
            return "a change to the table file was cut short and cannot be undone while the file is "
                   "read-only; it was left as it was";
        return "the table file is read-only";
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return "the table is locked by another program";
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: {
        // The name is null or empty for a connection without a file on disk, hence both tests
        // before a path is built from it.
        const char* file = db ? sqlite3_db_filename(db, "main") : nullptr;
        if (!file || !*file)
            return "the table file is damaged";
        return "the table file " + inQuotes(std::filesystem::path(file).filename().string()) + " is damaged";
    }
    case SQLITE_FULL:
        return "the disk is full";
    case SQLITE_CANTOPEN: {
        // sqlite refuses a journal that is a link, or that it cannot make.
        const char* file = db ? sqlite3_db_filename(db, "main") : nullptr;
        if (file && *file) {
            const std::filesystem::path journal = std::string(file) + "-journal";
            struct stat info {};
            // lstat looks at the link itself; stat would follow it and report the target, so the
            // link would go unnoticed.
            if (::lstat(journal.c_str(), &info) == 0 && S_ISLNK(info.st_mode))
                return "the journal " + inQuotes(journal.filename().string()) +
                       " beside the table file is a symbolic link; it was left as it was";
        }
        return "the table file cannot be opened";
    }
    case SQLITE_IOERR:
        return std::string("the table file cannot be read or written (") +
               (db ? sqlite3_errmsg(db) : sqlite3_errstr(code)) + ")";
    default:
        return db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    }
}

// Tables of the first file format declared their text columns and indexes with this
// collation; it stays registered so that such a file can be read once more, to upgrade it.
int compareHost(void*, int lengthA, const void* a, int lengthB, const void* b) {
    // sqlite hands over lengths and no terminating zero, so the views must be built from both.
    return compareText(std::string_view(static_cast<const char*>(a), static_cast<std::size_t>(lengthA)),
                       std::string_view(static_cast<const char*>(b), static_cast<std::size_t>(lengthB)));
}

// Registers the host's text comparison as the collation HOST.
void registerHostCollation(sqlite3* db) {
    // A collation belongs to the connection and is not saved in the file, so every open has to
    // register it again before a statement touches a schema that names HOST.
    sqlite3_create_collation_v2(db, "HOST", SQLITE_UTF8, nullptr, compareHost, nullptr);
}

} // namespace

std::string quote(std::string_view identifier) {
    std::string result = "\"";
    for (char c : identifier) {
        if (c == '"')
            result += '"';
        result += c;
    }
    return result + "\"";
}

// Numbers start at 1, as sqlite's parameters do; a count of 0 gives an empty string.
std::string parameters(std::size_t count) {
    std::string list;
    for (std::size_t i = 1; i <= count; ++i)
        list += (i > 1 ? ", ?" : "?") + std::to_string(i);
    return list;
}

void raise(sqlite3* db, int code, std::string_view table) {
    fail(std::string(table) + ": " + explain(db, code));
}

Database::Database(const std::filesystem::path& file, Access access, std::string_view table) {
    // A link in place of the file is refused before this (TableStore); sqlite refuses it too.
    int flags = SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW;
    switch (access) {
    case Access::ReadOnly:
        flags |= SQLITE_OPEN_READONLY;
        break;
    case Access::ReadWrite:
        flags |= SQLITE_OPEN_READWRITE;
        break;
    case Access::Create:
        // Create also opens a file that already exists; it does not demand a new one.
        flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
        break;
    }
    const int code = sqlite3_open_v2(file.c_str(), &m_db, flags, nullptr);
    if (code != SQLITE_OK) {
        // sqlite usually hands back a connection even when opening fails, and the message lives in
        // it, so the text is taken before the close. The close is done by hand because a
        // constructor that throws never reaches the destructor.
        const std::string reason = explain(m_db, code);
        close();
        fail(std::string(table) + ": " + reason);
    }
    sqlite3_extended_result_codes(m_db, 1);
    // A quoted name that names no column is an error, never a string: every column here is
    // named in double quotes.
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    sqlite3_busy_timeout(m_db, busyTimeoutMilliseconds);
    registerHostCollation(m_db);
}

Database& Database::operator=(Database&& other) noexcept {
    if (this != &other) {
        close();
        m_db = other.m_db;
        other.m_db = nullptr;
    }
    return *this;
}

void Database::exec(const std::string& sql, std::string_view table) {
    const int code = sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr);
    if (code != SQLITE_OK)
        raise(m_db, code, table);
}

namespace {

// Borrows sqlite's own file object, which stays sqlite's to close. Null without a connection or
// while the file has no methods, meaning it is not open; callers must test for it.
sqlite3_file* fileOf(sqlite3* db) {
    sqlite3_file* file = nullptr;
    if (!db || sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
        !file->pMethods)
        return nullptr;
    return file;
}

} // namespace

bool Database::readFile(std::int64_t offset, unsigned char* bytes, int count) const {
    sqlite3_file* file = fileOf(m_db);
    if (!file)
        return false;
    // A short read fills the rest with zeros, as a file without a header has none.
    const int code = file->pMethods->xRead(file, bytes, count, offset);
    return code == SQLITE_OK || code == SQLITE_IOERR_SHORT_READ;
}

std::int64_t Database::fileSize() const {
    sqlite3_file* file = fileOf(m_db);
    sqlite3_int64 size = -1;
    if (!file || file->pMethods->xFileSize(file, &size) != SQLITE_OK)
        return -1;
    return size;
}

std::uint32_t Database::changeCounter() const {
    unsigned char bytes[4] = {};
    if (!readFile(24, bytes, 4))
        return 0;
    // The header stores the number high byte first: bytes 0, 0, 1, 2 give 1 * 256 + 2 = 258. The
    // casts keep a high first byte from being shifted into the sign bit of an int.
    return static_cast<std::uint32_t>(bytes[0]) << 24 | static_cast<std::uint32_t>(bytes[1]) << 16 |
           static_cast<std::uint32_t>(bytes[2]) << 8 | bytes[3];
}

void Database::close() noexcept {
    if (m_db) {
        // Unlike sqlite3_close, the v2 form accepts statements not yet finalized and frees the
        // connection after the last of them, so a Statement may be destroyed later than its
        // Database.
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

Statement::Statement(sqlite3* db, std::string_view sql, std::string_view table) : m_db(db), m_table(table) {
    // The length is passed along, so `sql` need not end in a zero. On failure sqlite leaves the
    // statement null and nothing is left to finalize.
    const int code = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &m_stmt, nullptr);
    if (code != SQLITE_OK)
        raise(db, code, table);
}

Statement::Statement(Statement&& other) noexcept
    : m_stmt(other.m_stmt), m_db(other.m_db), m_table(std::move(other.m_table)) {
    other.m_stmt = nullptr;
}

Statement& Statement::operator=(Statement&& other) noexcept {
    // Without this test, assigning a statement to itself would finalize it and then keep the dead
    // pointer.
    if (this != &other) {
        sqlite3_finalize(m_stmt);
        m_stmt = other.m_stmt;
        m_db = other.m_db;
        m_table = std::move(other.m_table);
        other.m_stmt = nullptr;
    }
    return *this;
}

bool Statement::step() {
    const int code = sqlite3_step(m_stmt);
    if (code == SQLITE_ROW)
        return true;
    if (code == SQLITE_DONE)
        return false;
    // Ends the failed run so that the statement can be used again; the reset keeps the
    // connection's error message, which raise reads next.
    sqlite3_reset(m_stmt);
    raise(m_db, code, m_table);
}

int Statement::stepCode() {
    const int code = sqlite3_step(m_stmt);
    if (code != SQLITE_ROW && code != SQLITE_DONE)
        sqlite3_reset(m_stmt);
    return code;
}

void Statement::reset() {
    sqlite3_reset(m_stmt);
    // sqlite3_reset alone keeps the bound values; cleared, a parameter not bound for the next run
    // is NULL and not the previous row's value.
    sqlite3_clear_bindings(m_stmt);
}

void Statement::check(int code) {
    if (code != SQLITE_OK)
        raise(m_db, code, m_table);
}

// Parameters count from 1, whereas the column readers count from 0.
void Statement::bindNull(int index) {
    check(sqlite3_bind_null(m_stmt, index));
}
void Statement::bindText(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes sqlite copy the bytes during the call, so the caller's text may go
    // away before the step.
    check(sqlite3_bind_text64(m_stmt, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
}
void Statement::bindInteger(int index, std::int64_t value) {
    check(sqlite3_bind_int64(m_stmt, index, value));
}
void Statement::bindReal(int index, double value) {
    check(sqlite3_bind_double(m_stmt, index, value));
}
void Statement::bindBlob(int index, std::string_view bytes) {
    // An empty blob, not NULL, which sqlite would make of a null pointer.
    static const char none = 0;
    check(sqlite3_bind_blob64(m_stmt, index, bytes.empty() ? &none : bytes.data(), bytes.size(),
                              SQLITE_TRANSIENT));
}

// sqlite does not nest BEGIN: a second Transaction on a connection that already has one open fails
// here.
Transaction::Transaction(sqlite3* db, std::string_view table) : m_db(db), m_table(table) {
    const int code = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (code != SQLITE_OK) {
        m_open = false;
        raise(db, code, table);
    }
}

Transaction::~Transaction() {
    // The result is ignored, since a destructor that may run during another failure must not
    // throw.
    if (m_open)
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transaction::commit() {
    const int code = sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
    if (code != SQLITE_OK)
        raise(m_db, code, m_table); // still open: the destructor rolls back
    // Cleared only after COMMIT succeeded, so the destructor does not roll back what is already
    // finished.
    m_open = false;
}

} // namespace ddl::sql
