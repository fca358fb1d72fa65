// The data services on a generated Load1-shaped table of 10 to 1,000,000 records, each beside
// a bare sqlite3 baseline that steps a prepared statement over the same file, gets the same
// rows and converts them to the same texts. The first read of a table in a process beside the
// second. And the form's opening: creating the seeded table.
//
// Sections: the generated tables; scans; queries; the filtered cursor; typing into a long list;
// the first read; creating Load1.

#include "bench/support/Comparison.h"
#include "data/SourceTable.h"
#include "host/data/Cursor.h"
#include "host/data/DataModel.h"
#include "host/data/DataServices.h"
#include "host/form/Form.h"
#include "host/text/Text.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <strings.h>
#include <vector>

namespace {

using namespace ddl;

// ---- The generated tables ----------------------------------------------------------------

std::filesystem::path makeDirectory(const char* what) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / (std::string("ddl-bench-") + what + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data()))
        std::abort();
    return pattern;
}

// One data directory per size, with the table Big: "Key" (seven digits), "Field 1" (drawn from
// the seed records' own, so "West", "East" and "Mid" in their proportions), "Field 2" (money
// 0.00..1000.00), and the two indexes of Load1.
struct Tables {
    std::filesystem::path privateDirectory = makeDirectory("priv");
    std::map<std::int64_t, std::pair<std::filesystem::path, std::unique_ptr<DataServices>>> bySize;

    ~Tables() {
        std::error_code ignored;
        for (auto& [size, entry] : bySize) {
            entry.second.reset();
            std::filesystem::remove_all(entry.first, ignored);
        }
        std::filesystem::remove_all(privateDirectory, ignored);
    }

    DataServices& at(std::int64_t records) {
        auto& entry = bySize[records];
        if (entry.second)
            return *entry.second;
        entry.first = makeDirectory("work");
        entry.second = std::make_unique<DataServices>(entry.first, privateDirectory);
        DataServices& data = *entry.second;
        TableBuild build(data, "Big");
        data.createTable("Big", {{"Key", "A7"}, {"Field 1", "A5"}, {"Field 2", "$"}}, "Key");
        data.createIndex("Big", "Field 1", "Field_1_Index");
        data.createIndex("Big", "Field 2", "Field_2_Index");
        TCursor tc(data);
        tc.open("Big");
        tc.edit();
        std::mt19937 random(7);
        const auto seed = seedRecords();
        for (std::int64_t i = 1; i <= records; ++i) {
            char key[24];
            std::snprintf(key, sizeof key, "%07lld", static_cast<long long>(i));
            tc.insertRecord();
            tc["Key"] = key;
            tc["Field 1"] = seed[random() % seed.size()].field1;
            tc["Field 2"] = Money::fromHundredths(static_cast<std::int64_t>(random() % 100001));
        }
        tc.endEdit();
        build.publish();
        return data;
    }

    std::filesystem::path file(std::int64_t records) {
        at(records);
        return bySize[records].first / "Big.DB";
    }
};

Tables& tables() {
    static Tables instance;
    return instance;
}

// The baseline's own connection, as any SQLite program opens the file: the host's order is
// in it, each text's collation key beside the text.
struct Bare {
    sqlite3* db = nullptr;
    explicit Bare(const std::filesystem::path& file) {
        sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    }
    ~Bare() { sqlite3_close(db); }

    // Steps `sql` and hands each row's first column as text and, when there is one, the
    // second as money text, as String gives them.
    template <class Row> void run(const char* sql, Row&& row) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
        while (sqlite3_step(stmt) == SQLITE_ROW)
            row(stmt);
        sqlite3_finalize(stmt);
    }
};

std::string text(sqlite3_stmt* stmt, int column) {
    return std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, column)),
                       static_cast<std::size_t>(sqlite3_column_bytes(stmt, column)));
}
std::string money(sqlite3_stmt* stmt, int column) {
    return String(Money::fromHundredths(sqlite3_column_int64(stmt, column)));
}

void sizes(benchmark::internal::Benchmark* bench) {
    for (std::int64_t records : {10, 10'000, 100'000, 1'000'000})
        bench->Arg(records);
    bench->Unit(benchmark::kMillisecond);
}

// ---- Scans -------------------------------------------------------------------------------

void BM_KeyScan_Host(benchmark::State& state) {
    DataServices& data = tables().at(state.range(0));
    for (auto _ : state) {
        std::size_t characters = 0;
        TCursor tc(data);
        tc.open("Big");
        tc.scan(
            [&] { characters += String(tc.field("Field 1")).size() + String(tc.field("Field 2")).size(); });
        benchmark::DoNotOptimize(characters);
    }
}
BENCHMARK(BM_KeyScan_Host)->Apply(sizes);

void BM_KeyScan_Bare(benchmark::State& state) {
    Bare bare(tables().file(state.range(0)));
    for (auto _ : state) {
        std::size_t characters = 0;
        bare.run("SELECT \"Key\", \"Field 1\", \"Field 2\" FROM record_data ORDER BY \"Key|key\"",
                 [&](sqlite3_stmt* row) { characters += text(row, 1).size() + money(row, 2).size(); });
        benchmark::DoNotOptimize(characters);
    }
}
BENCHMARK(BM_KeyScan_Bare)->Apply(sizes);

void BM_IndexScan_Host(benchmark::State& state) {
    DataServices& data = tables().at(state.range(0));
    for (auto _ : state) {
        std::size_t characters = 0;
        TCursor tc(data);
        tc.open("Big");
        tc.switchIndex("Field_1_Index");
        tc.scan(
            [&] { characters += String(tc.field("Field 1")).size() + String(tc.field("Field 2")).size(); });
        benchmark::DoNotOptimize(characters);
    }
}
BENCHMARK(BM_IndexScan_Host)->Apply(sizes);

void BM_IndexScan_Bare(benchmark::State& state) {
    Bare bare(tables().file(state.range(0)));
    for (auto _ : state) {
        std::size_t characters = 0;
        bare.run(
            "SELECT \"Key\", \"Field 1\", \"Field 2\" FROM record_data ORDER BY \"Field 1|key\", \"Key|key\"",
            [&](sqlite3_stmt* row) { characters += text(row, 1).size() + money(row, 2).size(); });
        benchmark::DoNotOptimize(characters);
    }
}
BENCHMARK(BM_IndexScan_Bare)->Apply(sizes);

// ---- Queries -----------------------------------------------------------------------------
// The host runs the text, writes the answer table and reads its values back, as a list with
// the answer as data source does; the baseline runs the same SELECT and keeps the texts.

void BM_CheckQuery_Host(benchmark::State& state) {
    DataServices& data = tables().at(state.range(0));
    const std::string query = "QUERY\n\nBig.DB | Field 1 |\n | CHECK |\n\nENDQUERY\n";
    for (auto _ : state) {
        data.executeQBEString(query);
        benchmark::DoNotOptimize(data.fieldValues(":PRIV:Answer", "Field 1"));
    }
}
BENCHMARK(BM_CheckQuery_Host)->Apply(sizes);

void BM_CheckQuery_Bare(benchmark::State& state) {
    Bare bare(tables().file(state.range(0)));
    for (auto _ : state) {
        std::vector<std::string> values;
        bare.run("SELECT min(\"Field 1\") FROM record_data GROUP BY \"Field 1|key\" ORDER BY \"Field 1|key\"",
                 [&](sqlite3_stmt* row) { values.push_back(text(row, 0)); });
        benchmark::DoNotOptimize(values);
    }
}
BENCHMARK(BM_CheckQuery_Bare)->Apply(sizes);

void BM_FilteredQuery_Host(benchmark::State& state) {
    DataServices& data = tables().at(state.range(0));
    const std::string query = "QUERY\n\nBig.DB | Field 2|Field 1|\n| Check |East|\n\nENDQUERY\n";
    for (auto _ : state) {
        data.executeQBEString(query);
        benchmark::DoNotOptimize(data.fieldValues(":PRIV:Answer", "Field 2"));
    }
}
BENCHMARK(BM_FilteredQuery_Host)->Apply(sizes);

void BM_FilteredQuery_Bare(benchmark::State& state) {
    Bare bare(tables().file(state.range(0)));
    // The criterion as the file orders it: the collation key of "East", as a blob literal.
    std::string sql = "SELECT DISTINCT \"Field 2\" FROM record_data WHERE \"Field 1|key\" = x'";
    for (const unsigned char byte : collationKey("East")) {
        static const char digits[] = "0123456789ABCDEF";
        sql += digits[byte >> 4];
        sql += digits[byte & 15];
    }
    sql += "' ORDER BY \"Field 2\"";
    for (auto _ : state) {
        std::vector<std::string> values;
        bare.run(sql.c_str(), [&](sqlite3_stmt* row) { values.push_back(money(row, 0)); });
        benchmark::DoNotOptimize(values);
    }
}
BENCHMARK(BM_FilteredQuery_Bare)->Apply(sizes);

// ---- The filtered cursor -----------------------------------------------------------------

struct BoundField : DataBound {
    std::string binding = "Big.DB.Field 2";
    const std::string& fieldName() const override { return binding; }
};

void BM_FilteredCursor_Host(benchmark::State& state) {
    DataServices& data = tables().at(state.range(0));
    const BoundField field;
    for (auto _ : state) {
        data.dataModel().dmAddTable("Big.DB");
        TCursor tc(data);
        tc.attach(field);
        tc.switchIndex("Field_2_Index");
        tc.setFilter(5.00, 150.00);
        data.dataModel().reSync(field, tc);
        benchmark::DoNotOptimize(data.dataModel().presentedValues("Big", "Field 2"));
        data.dataModel().dmRemoveTable("Big.DB");
    }
}
BENCHMARK(BM_FilteredCursor_Host)->Apply(sizes);

void BM_FilteredCursor_Bare(benchmark::State& state) {
    Bare bare(tables().file(state.range(0)));
    for (auto _ : state) {
        std::vector<std::string> values;
        bare.run("SELECT \"Key\", \"Field 2\" FROM record_data WHERE \"Field 2\" BETWEEN 500 AND 15000 "
                 "ORDER BY \"Field 2\", \"Key|key\"",
                 [&](sqlite3_stmt* row) { values.push_back(money(row, 1)); });
        benchmark::DoNotOptimize(values);
    }
}
BENCHMARK(BM_FilteredCursor_Bare)->Apply(sizes);

// ---- Typing into a long list -------------------------------------------------------------
// A key typed into a drop-down field of 100,000 items: the host compares the typed text with
// the start of every item. Beside a bare ASCII case-insensitive prefix test.

std::vector<std::string> items() {
    std::vector<std::string> list;
    std::mt19937 random(11);
    for (int i = 0; i < 100'000; ++i)
        list.push_back("Item " + std::to_string(random() % 1'000'000) + (i % 2 ? " West" : " east"));
    return list;
}

void BM_TextStartsWith_Host(benchmark::State& state) {
    const std::vector<std::string> list = items();
    for (auto _ : state) {
        std::size_t matches = 0;
        for (const std::string& item : list)
            matches += textStartsWith(item, "item 42");
        benchmark::DoNotOptimize(matches);
    }
}
BENCHMARK(BM_TextStartsWith_Host)->Unit(benchmark::kMillisecond);

void BM_TextStartsWith_Bare(benchmark::State& state) {
    const std::vector<std::string> list = items();
    for (auto _ : state) {
        std::size_t matches = 0;
        for (const std::string& item : list)
            matches += item.size() >= 7 && strncasecmp(item.c_str(), "item 42", 7) == 0;
        benchmark::DoNotOptimize(matches);
    }
}
BENCHMARK(BM_TextStartsWith_Bare)->Unit(benchmark::kMillisecond);

// ---- The first read ----------------------------------------------------------------------
// The first record read through a cursor by services that have not opened the table yet, as in
// a new process of the program (new DataServices on the same directory start with no table
// open; the file itself is in the system's cache either way). Beside it the same read by
// services that have read the table before, and a bare connection opened on the file that
// reads the first record.

void firstReadSizes(benchmark::internal::Benchmark* bench) {
    bench->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
}

void BM_FirstRead_Host(benchmark::State& state) {
    const std::int64_t records = state.range(0);
    tables().at(records);
    const std::filesystem::path directory = tables().bySize[records].first;
    std::size_t characters = 0;
    for (auto _ : state) {
        auto data = std::make_unique<DataServices>(directory, tables().privateDirectory);
        TCursor tc(*data);
        tc.open("Big");
        characters += String(tc.field("Field 1")).size();
        state.PauseTiming();
        tc = TCursor(*data);
        data.reset();
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(characters);
}
BENCHMARK(BM_FirstRead_Host)->Apply(firstReadSizes);

void BM_SecondRead_Host(benchmark::State& state) {
    DataServices& data = tables().at(state.range(0));
    std::size_t characters = 0;
    for (auto _ : state) {
        TCursor tc(data);
        tc.open("Big");
        characters += String(tc.field("Field 1")).size();
    }
    benchmark::DoNotOptimize(characters);
}
BENCHMARK(BM_SecondRead_Host)->Apply(firstReadSizes);

void BM_FirstRead_Bare(benchmark::State& state) {
    const std::filesystem::path file = tables().file(state.range(0));
    std::size_t characters = 0;
    for (auto _ : state) {
        Bare bare(file);
        bare.run("SELECT \"Field 1\" FROM record_data ORDER BY \"Key|key\" LIMIT 1",
                 [&](sqlite3_stmt* row) { characters += text(row, 0).size(); });
    }
    benchmark::DoNotOptimize(characters);
}
BENCHMARK(BM_FirstRead_Bare)->Apply(firstReadSizes);

// ---- Creating Load1 ----------------------------------------------------------------------

void BM_CreateSeededTable(benchmark::State& state) {
    const std::filesystem::path working = makeDirectory("create");
    DataServices data(working, tables().privateDirectory);
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(working / "Load1.DB");
        Form form("DropDownList", data);
        attachSourceTable(form);
        state.ResumeTiming();
        form.open();
    }
    std::error_code ignored;
    std::filesystem::remove_all(working, ignored);
}
BENCHMARK(BM_CreateSeededTable)->Unit(benchmark::kMillisecond);

const bool compared = bench::compareWithBaselines({
    {"BM_KeyScan_Host", "BM_KeyScan_Bare"},
    {"BM_IndexScan_Host", "BM_IndexScan_Bare"},
    {"BM_CheckQuery_Host", "BM_CheckQuery_Bare"},
    {"BM_FilteredQuery_Host", "BM_FilteredQuery_Bare"},
    {"BM_FilteredCursor_Host", "BM_FilteredCursor_Bare"},
    {"BM_TextStartsWith_Host", "BM_TextStartsWith_Bare"},
    {"BM_FirstRead_Host", "BM_FirstRead_Bare"},
    {"BM_SecondRead_Host", "BM_FirstRead_Bare"},
});

} // namespace

int main(int argc, char** argv) {
    return ddl::bench::runBenchmarks(argc, argv);
}
