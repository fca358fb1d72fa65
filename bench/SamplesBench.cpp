// Building each generated sample table (1,000, 100,000 and 1,000,000 records) as the window and
// --sample build it, beside a bare sqlite3 bulk insert of the same rows into a file of the same
// shape: the same table and indexes under the same collation, one prepared statement, one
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
#include <string_view>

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

int compareHost(void*, int lengthA, const void* a, int lengthB, const void* b) {
    return compareText(std::string_view(static_cast<const char*>(a), static_cast<std::size_t>(lengthA)),
                       std::string_view(static_cast<const char*>(b), static_cast<std::size_t>(lengthB)));
}

bool exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

constexpr const char* bareTable =
    "CREATE TABLE records (\"Key\" TEXT COLLATE HOST, \"Field 1\" TEXT COLLATE HOST, \"Field 2\" INTEGER, "
    "PRIMARY KEY (\"Key\")) WITHOUT ROWID";
constexpr const char* bareIndexes =
    "CREATE INDEX \"index field_1_index\" ON records (\"Field 1\" COLLATE HOST, \"Key\");"
    "CREATE INDEX \"index field_2_index\" ON records (\"Field 2\", \"Key\")";

// The fastest plain way to the same file: the indexes are made after the rows, as sorting them
// once costs less than keeping them current through every insertion (2.8 s against 6.6 s for
// 1,000,000 rows, measured), and the journal is kept in memory, as nobody reads the file before
// it is whole.
bool bareBuild(const std::filesystem::path& file, std::int64_t records) {
    sqlite3* db = nullptr;
    bool good =
        sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK;
    good = good &&
           sqlite3_create_collation_v2(db, "HOST", SQLITE_UTF8, nullptr, compareHost, nullptr) == SQLITE_OK;
    good = good && exec(db, "PRAGMA journal_mode = MEMORY") && exec(db, "BEGIN") && exec(db, bareTable);
    sqlite3_stmt* insert = nullptr;
    good = good && sqlite3_prepare_v2(db, "INSERT INTO records VALUES (?1, ?2, ?3)", -1, &insert, nullptr) ==
                       SQLITE_OK;
    for (std::int64_t n = 1; good && n <= records; ++n) {
        const GeneratedRecord record = generatedRecord(records, n);
        sqlite3_bind_text(insert, 1, record.key.data(), static_cast<int>(record.key.size()), SQLITE_STATIC);
        sqlite3_bind_text(insert, 2, record.field1.data(), static_cast<int>(record.field1.size()),
                          SQLITE_STATIC);
        sqlite3_bind_int64(insert, 3, record.field2.hundredths());
        good = sqlite3_step(insert) == SQLITE_DONE;
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    good = good && exec(db, bareIndexes) && exec(db, "COMMIT");
    sqlite3_close(db);
    return good;
}

void BM_BuildSample_Bare(benchmark::State& state) {
    const std::int64_t records = state.range(0);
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
