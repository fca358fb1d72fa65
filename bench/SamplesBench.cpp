// Building each generated sample table (1,000, 100,000 and 1,000,000 records) as the window and
// --sample build it, beside a bare sqlite3 bulk insert of the same rows into a file of the same
// shape: the same table and indexes with the same collation keys, one prepared statement, one
// transaction, synced once at its commit as the host syncs its file once when it publishes it.

#include "bench/support/BenchSupport.h"
#include "bench/support/Comparison.h"
#include "data/SampleTables.h"
#include "host/text/Text.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace ddl;

void sizes(benchmark::internal::Benchmark* bench) {
    for (std::int64_t records : {1'000, 100'000, 1'000'000})
        bench->Arg(records);
    bench->Unit(benchmark::kMillisecond);
}

// A directory of its own for each build, removed untimed after it.
class Rounds {
public:
    explicit Rounds(const char* who) : m_who(who) {}
    std::filesystem::path next(std::int64_t records) {
        return bench::benchDirectory() /
               (m_who + "-" + std::to_string(records) + "-" + std::to_string(++m_round));
    }

private:
    std::string m_who;
    int m_round = 0;
};

void BM_BuildSample_Host(benchmark::State& state) {
    const std::int64_t records = state.range(0);
    Rounds rounds("host");
    for (auto _ : state) {
        state.PauseTiming();
        const std::filesystem::path directory = rounds.next(records);
        state.ResumeTiming();
        if (ensureSampleTable(directory, records) != SampleTable::Built) {
            state.SkipWithError("the table was not built");
            break;
        }
        state.PauseTiming();
        std::filesystem::remove_all(directory);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * records);
}
BENCHMARK(BM_BuildSample_Host)->Apply(sizes);

bool exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// The host's table file: each text beside its ICU collation key, keyed and indexed by those
// keys, each index also holding its field's and the key's texts.
constexpr const char* bareTable =
    "CREATE TABLE record_data (\"Key\" TEXT, \"Key|key\" BLOB, \"Field 1\" TEXT, \"Field 1|key\" BLOB, "
    "\"Field 2\" INTEGER, PRIMARY KEY (\"Key|key\")) WITHOUT ROWID";
constexpr const char* bareIndexes =
    "CREATE INDEX \"index field_1_index\" ON record_data (\"Field 1|key\", \"Key|key\", \"Field 1\", "
    "\"Key\");"
    "CREATE INDEX \"index field_2_index\" ON record_data (\"Field 2\", \"Key|key\", \"Key\")";

// The fastest plain way to the same file: the indexes are made after the rows, with the sort's
// helper threads, as the host makes them (sorting them once costs less than keeping them
// current through every insertion: 3.9 s against 9.5 s for 1,000,000 rows, measured), and the
// journal is kept in memory, as nobody reads the file before it is whole. The collation keys
// are ICU's sort keys at the host's strength, as the host's collationKey gives them.
bool bareBuild(const std::filesystem::path& file, std::int64_t records) {
    sqlite3* db = nullptr;
    bool good =
        sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK;
    good = good && exec(db, "PRAGMA journal_mode = MEMORY") && exec(db, "PRAGMA threads = 4") &&
           exec(db, "BEGIN") && exec(db, bareTable);
    sqlite3_stmt* insert = nullptr;
    good = good && sqlite3_prepare_v2(db, "INSERT INTO record_data VALUES (?1, ?2, ?3, ?4, ?5)", -1, &insert,
                                      nullptr) == SQLITE_OK;
    for (std::int64_t n = 1; good && n <= records; ++n) {
        const GeneratedRecord record = generatedRecord(records, n);
        const std::string keyKey = collationKey(record.key);
        const std::string field1Key = collationKey(record.field1);
        sqlite3_bind_text(insert, 1, record.key.data(), static_cast<int>(record.key.size()), SQLITE_STATIC);
        sqlite3_bind_blob(insert, 2, keyKey.data(), static_cast<int>(keyKey.size()), SQLITE_STATIC);
        sqlite3_bind_text(insert, 3, record.field1.data(), static_cast<int>(record.field1.size()),
                          SQLITE_STATIC);
        sqlite3_bind_blob(insert, 4, field1Key.data(), static_cast<int>(field1Key.size()), SQLITE_STATIC);
        sqlite3_bind_int64(insert, 5, record.field2.hundredths());
        good = sqlite3_step(insert) == SQLITE_DONE;
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    good = good && exec(db, bareIndexes) && exec(db, "COMMIT");
    sqlite3_close(db);
    return good;
}

// What the two files hold, read back: each row of record_data in key order, and each index
// with its columns, every value with its type. Empty when the file cannot be read.
std::vector<std::string> contents(const std::filesystem::path& file) {
    std::vector<std::string> lines;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return lines;
    }
    auto read = [&](const std::string& sql) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr);
        while (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
            std::string line;
            for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
                const auto* bytes = static_cast<const char*>(sqlite3_column_blob(stmt, i));
                line += std::to_string(sqlite3_column_type(stmt, i)) + ":";
                line.append(bytes ? bytes : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, i)));
                line += '|';
            }
            lines.push_back(std::move(line));
        }
        sqlite3_finalize(stmt);
    };
    read("SELECT * FROM record_data ORDER BY \"Key|key\"");
    read("SELECT m.name, i.name FROM sqlite_schema AS m, pragma_index_info(m.name) AS i "
         "WHERE m.type = 'index' AND m.name LIKE 'index %' ORDER BY m.name, i.seqno");
    sqlite3_close(db);
    return lines;
}

// Once a size, before anything is timed: the baseline must make what the host makes.
bool bareMakesTheHostsFile(std::int64_t records) {
    const std::filesystem::path directory = bench::benchDirectory() / ("check-" + std::to_string(records));
    std::filesystem::create_directories(directory);
    const bool same =
        ensureSampleTable(directory, records) == SampleTable::Built &&
        bareBuild(directory / "bare.DB", records) &&
        contents(sampleDirectory(directory, records) / "Load1.DB") == contents(directory / "bare.DB");
    std::filesystem::remove_all(directory);
    return same;
}

void BM_BuildSample_Bare(benchmark::State& state) {
    const std::int64_t records = state.range(0);
    if (!bareMakesTheHostsFile(records)) {
        state.SkipWithError("the bare build does not make the host's records and indexes");
        return;
    }
    Rounds rounds("bare");
    for (auto _ : state) {
        state.PauseTiming();
        const std::filesystem::path directory = rounds.next(records);
        std::filesystem::create_directories(directory);
        state.ResumeTiming();
        if (!bareBuild(directory / "Load1.DB", records)) {
            state.SkipWithError("the bare build failed");
            break;
        }
        state.PauseTiming();
        std::filesystem::remove_all(directory);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * records);
}
BENCHMARK(BM_BuildSample_Bare)->Apply(sizes);

const bool paired = bench::compareWithBaselines({{"BM_BuildSample_Host", "BM_BuildSample_Bare"}});

} // namespace

int main(int argc, char** argv) {
    return ddl::bench::runBenchmarks(argc, argv);
}
