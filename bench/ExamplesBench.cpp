// The six loading examples pressed on a 100,000-record Load1, each beside a bare baseline that
// produces the same item texts straight from the sqlite3 C API: the same rows, the same order,
// the same comparison (the host's, registered as a collation) and the same `String` for money.
//
// Sections: the table (generated rows, the host's Load1 and the baseline's copy); the form's
// presses; the baselines.

#include "app/Session.h"
#include "bench/support/BenchSupport.h"
#include "host/data/Cursor.h"
#include "host/data/DataServices.h"
#include "host/form/Form.h"
#include "host/form/FormView.h"
#include "host/form/Object.h"
#include "host/text/Money.h"
#include "host/text/Text.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using ddl::bench::benchDirectory;
using ddl::bench::ErrorWatch;

using ddl::Money;

constexpr int recordCount = 100'000;

// ---- The table -------------------------------------------------------------------------

struct Row {
    std::string key;
    std::string field1;
    std::int64_t hundredths;
};

// A Load1-shaped table of `recordCount` records: a spread of words, amounts from 0.00 to
// 999.99 (about one in seven between 5 and 150).
std::vector<Row> generatedRows() {
    static const std::array<const char*, 5> words{"West", "East", "Mid", "North", "South"};
    std::vector<Row> rows;
    rows.reserve(recordCount);
    std::uint32_t seed = 12345;
    for (int n = 1; n <= recordCount; ++n) {
        seed = seed * 1664525u + 1013904223u;
        std::string key = std::to_string(n);
        key.insert(0, 6 - key.size(), '0');
        rows.push_back(
            {key, words[(seed >> 8) % words.size()], static_cast<std::int64_t>((seed >> 12) % 100'000)});
    }
    return rows;
}

// The form on a data directory whose Load1 holds the generated rows.
struct FormUnderTest {
    FormUnderTest() : session(benchDirectory() / "form") {
        ddl::DataServices& data = session.data();
        data.createTable("Load1", {{"Key", "A6"}, {"Field 1", "A5"}, {"Field 2", "$"}}, "Key");
        data.createIndex("Load1", "Field 1", "Field_1_Index");
        data.createIndex("Load1", "Field 2", "Field_2_Index");
        ddl::TCursor TC(data);
        TC.open("Load1");
        TC.edit();
        for (const Row& row : generatedRows()) {
            TC.insertRecord();
            TC["Key"] = row.key;
            TC["Field 1"] = row.field1;
            TC["Field 2"] = Money::fromHundredths(row.hundredths);
        }
        TC.endEdit();
        session.open();
        session.form().setView(&errors);
    }
    ddl::Session session;
    ErrorWatch errors;
};

FormUnderTest& formUnderTest() {
    static FormUnderTest form;
    return form;
}

// The baseline's own copy of the rows, with the host's comparison as the collation "HOST".
class BaselineDatabase {
public:
    BaselineDatabase() {
        const auto path = benchDirectory() / "baseline.sqlite";
        check(sqlite3_open((path).c_str(), &m_db));
        check(sqlite3_create_collation(m_db, "HOST", SQLITE_UTF8, nullptr,
                                       [](void*, int aSize, const void* a, int bSize, const void* b) {
                                           return ddl::compareText(
                                               std::string_view(static_cast<const char*>(a), aSize),
                                               std::string_view(static_cast<const char*>(b), bSize));
                                       }));
        exec("CREATE TABLE t(key TEXT PRIMARY KEY, f1 TEXT COLLATE HOST, f2 INTEGER)");
        exec("CREATE INDEX t_f1 ON t(f1)");
        exec("CREATE INDEX t_f2 ON t(f2)");
        const auto answer = benchDirectory() / "answer.sqlite";
        exec("ATTACH DATABASE '" + answer.string() + "' AS priv");
        exec("BEGIN");
        Statement insert(m_db, "INSERT INTO t VALUES(?, ?, ?)");
        for (const Row& row : generatedRows()) {
            sqlite3_bind_text(insert.get(), 1, row.key.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert.get(), 2, row.field1.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64(insert.get(), 3, row.hundredths);
            if (sqlite3_step(insert.get()) != SQLITE_DONE)
                throw std::runtime_error(sqlite3_errmsg(m_db));
            sqlite3_reset(insert.get());
        }
        exec("COMMIT");
    }
    ~BaselineDatabase() { sqlite3_close(m_db); }

    class Statement {
    public:
        Statement(sqlite3* db, const std::string& sql) {
            if (sqlite3_prepare_v2(db, sql.c_str(), -1, &m_stmt, nullptr) != SQLITE_OK)
                throw std::runtime_error(sqlite3_errmsg(db));
        }
        ~Statement() { sqlite3_finalize(m_stmt); }
        sqlite3_stmt* get() const { return m_stmt; }
        bool step() const { return sqlite3_step(m_stmt) == SQLITE_ROW; }
        std::string text(int column) const {
            const auto* chars = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
            return chars ? std::string(chars, sqlite3_column_bytes(m_stmt, column)) : std::string();
        }
        Money money(int column) const { return Money::fromHundredths(sqlite3_column_int64(m_stmt, column)); }

    private:
        sqlite3_stmt* m_stmt = nullptr;
    };

    sqlite3* db() const { return m_db; }
    void exec(const std::string& sql) const {
        char* error = nullptr;
        if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            std::string message = error ? error : "sqlite3_exec failed";
            sqlite3_free(error);
            throw std::runtime_error(message);
        }
    }

private:
    void check(int rc) const {
        if (rc != SQLITE_OK)
            throw std::runtime_error(m_db ? sqlite3_errmsg(m_db) : "sqlite3_open failed");
    }
    sqlite3* m_db = nullptr;
};

BaselineDatabase& baseline() {
    static BaselineDatabase db;
    return db;
}

using Items = std::vector<std::string>;

// ---- The baselines ---------------------------------------------------------------------

Items baselineScan() {
    BaselineDatabase::Statement select(baseline().db(), "SELECT f1, f2 FROM t ORDER BY key");
    Items items;
    std::int64_t recNo = 0;
    while (select.step())
        items.push_back(ddl::String(++recNo) + ": " + select.text(0) + ", " + ddl::String(select.money(1)));
    return items;
}

Items baselineUniqueScan() {
    BaselineDatabase::Statement select(baseline().db(), "SELECT f1 FROM t ORDER BY f1, key");
    Items items;
    std::string prevValue;
    while (select.step()) {
        std::string value = select.text(0);
        if (!ddl::textEqual(prevValue, value)) {
            items.push_back(ddl::String(static_cast<std::int64_t>(items.size() + 1)) + ": " + value);
            prevValue = std::move(value);
        }
    }
    return items;
}

Items baselineField1() {
    BaselineDatabase::Statement select(baseline().db(), "SELECT f1 FROM t ORDER BY key");
    Items items;
    while (select.step())
        items.push_back(select.text(0));
    return items;
}

// The query baselines also write their answer to a table in another file and read it back,
// as the host's query does.
Items baselineCheckQuery() {
    baseline().exec("DROP TABLE IF EXISTS priv.answer");
    baseline().exec("CREATE TABLE priv.answer AS SELECT DISTINCT f1 FROM t ORDER BY f1");
    BaselineDatabase::Statement select(baseline().db(), "SELECT f1 FROM priv.answer ORDER BY rowid");
    Items items;
    while (select.step())
        items.push_back(select.text(0));
    return items;
}

Items baselineFilteredQuery() {
    baseline().exec("DROP TABLE IF EXISTS priv.answer");
    baseline().exec("CREATE TABLE priv.answer AS SELECT DISTINCT f2 FROM t WHERE f1 = 'East' ORDER BY f2");
    BaselineDatabase::Statement select(baseline().db(), "SELECT f2 FROM priv.answer ORDER BY rowid");
    Items items;
    while (select.step())
        items.push_back(ddl::String(select.money(0)));
    return items;
}

Items baselineFilteredCursor() {
    BaselineDatabase::Statement select(baseline().db(),
                                       "SELECT f2 FROM t WHERE f2 BETWEEN 500 AND 15000 ORDER BY f2, key");
    Items items;
    while (select.step())
        items.push_back(ddl::String(select.money(0)));
    return items;
}

// ---- The form's presses ----------------------------------------------------------------

struct Example {
    const char* button;
    const char* list;
    Items (*baseline)();
};

const std::array<Example, 6> examples{{
    {"#BUTTON5", "loadDropDownList1", baselineScan},
    {"#BUTTON14", "loadDropDownList2", baselineUniqueScan},
    {"#BUTTON20", "loadDropDownList3", baselineField1},
    {"#BUTTON25", "loadDropDownList4", baselineCheckQuery},
    {"#BUTTON31", "loadDropDownList5", baselineFilteredQuery},
    {"LoadDropDownFromDataModel", "loadDropDownList6", baselineFilteredCursor},
}};

void pressExample(benchmark::State& state, const Example& example) {
    FormUnderTest& form = formUnderTest();
    // The press must give what the baseline gives, or the two figures measure different work.
    form.session.form().click(example.button);
    if (!form.errors.lastError.empty()) {
        state.SkipWithError(form.errors.lastError.c_str());
        return;
    }
    if (form.session.form().list(example.list).items() != example.baseline()) {
        state.SkipWithError("the press and the baseline give different items");
        return;
    }
    for (auto _ : state) {
        form.session.form().click(example.button);
        benchmark::DoNotOptimize(form.session.form().list(example.list).items().size());
    }
    state.counters["items"] = static_cast<double>(form.session.form().list(example.list).items().size());
}

void runBaseline(benchmark::State& state, const Example& example) {
    for (auto _ : state) {
        Items items = example.baseline();
        benchmark::DoNotOptimize(items.data());
    }
}

const bool registered = [] {
    for (const Example& example : examples) {
        const std::string name = example.button;
        benchmark::RegisterBenchmark(("press/" + name).c_str(), pressExample, example)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("baseline/" + name).c_str(), runBaseline, example)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

} // namespace

BENCHMARK_MAIN();
