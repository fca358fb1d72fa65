#pragma once

// RAII over what sqlite owns: a connection that closes itself, a statement that finalizes
// itself, a write transaction that rolls back unless committed. Failures go through fail(),
// prefixed with the table they concern.

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace ddl::sql {

// How long a write waits for another process's lock before it reports the table as busy.
constexpr int busyTimeoutMilliseconds = 10000;

// "Field 1" -> "\"Field 1\"", inner quotes doubled.
std::string quote(std::string_view identifier);

// "?1, ?2, ?3" for three: the numbered parameters of a row of `count` values.
std::string parameters(std::size_t count);

// Throws the HostError for a sqlite failure: "<table>: <what went wrong>". Damage met while
// reading is told in the words of the check made when a table is opened.
[[noreturn]] void raise(sqlite3* db, int code, std::string_view table);

enum class Access { ReadOnly, ReadWrite, Create };

class Database {
public:
    Database() = default;
    Database(const std::filesystem::path& file, Access access, std::string_view table);
    ~Database() { close(); }
    Database(Database&& other) noexcept : m_db(other.m_db) { other.m_db = nullptr; }
    Database& operator=(Database&& other) noexcept;

    sqlite3* get() const { return m_db; }
    explicit operator bool() const { return m_db != nullptr; }
    void exec(const std::string& sql, std::string_view table);
    void close() noexcept;
    // The file's change counter (header bytes 24..27), which every committed write transaction
    // raises by one; read through sqlite's own descriptor, since closing another descriptor of
    // the file would drop this process's locks on it. 0 for a file without a header yet.
    std::uint32_t changeCounter() const;
    // Reads `count` bytes of the file from `offset` through sqlite's own descriptor, as
    // changeCounter does; a short read fills the rest with zeros. False when nothing could be
    // read. `fileSize` is the file's size in bytes, -1 when it cannot be had.
    bool readFile(std::int64_t offset, unsigned char* bytes, int count) const;
    std::int64_t fileSize() const;

private:
    sqlite3* m_db = nullptr;
};

class Statement {
public:
    Statement() = default;
    Statement(sqlite3* db, std::string_view sql, std::string_view table);
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;

    // True while there is a row; a row's columns are valid until the next step.
    bool step();
    // Like step, but hands back the result code instead of failing on a constraint.
    int stepCode();
    void reset();

    void bindNull(int index);
    void bindText(int index, std::string_view text);
    void bindInteger(int index, std::int64_t value);
    void bindReal(int index, double value);
    void bindBlob(int index, std::string_view bytes);

    int columnType(int column) const { return sqlite3_column_type(m_stmt, column); }
    std::int64_t columnInteger(int column) const { return sqlite3_column_int64(m_stmt, column); }
    double columnReal(int column) const { return sqlite3_column_double(m_stmt, column); }
    std::string_view columnText(int column) const {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
        return text ? std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, column)))
                    : std::string_view();
    }

    std::string_view columnBlob(int column) const {
        const void* bytes = sqlite3_column_blob(m_stmt, column);
        return bytes ? std::string_view(static_cast<const char*>(bytes),
                                        static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, column)))
                     : std::string_view();
    }

    sqlite3_stmt* get() const { return m_stmt; }

private:
    void check(int code);
    sqlite3_stmt* m_stmt = nullptr;
    sqlite3* m_db = nullptr;
    std::string m_table;
};

// BEGIN IMMEDIATE: takes the write lock at once (waiting out another process's lock through
// the busy timeout), so a write never fails half-way for want of the lock.
class Transaction {
public:
    Transaction(sqlite3* db, std::string_view table);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit();

private:
    sqlite3* m_db;
    std::string m_table;
    bool m_open = true;
};

} // namespace ddl::sql
