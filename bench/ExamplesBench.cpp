// The six loading examples pressed on the sample Load1 of 100,000 and of 1,000,000 records (as
// --sample makes it, its regions sometimes spelt in another case), each beside the fastest bare
// sqlite3 loop that gives the same item texts: a connection of its own on the same table file,
// a query chosen for its plan, and the texts written in the loop straight into one packed
// buffer with an offset per item. The plan each baseline relies on is checked before it is
// timed, so that a baseline never quietly falls back to a slower plan. Example 3's press also
// reports the heap its list holds per byte of item text, beside the packed buffer's.
//
// Sections: the table (the host's sample Load1); the bare connection; the baselines; the form's
// presses.

#include "app/Session.h"
#include "bench/support/BenchSupport.h"
#include "bench/support/Comparison.h"
#include "host/data/Cursor.h"
#include "host/data/DataServices.h"
#include "host/form/Form.h"
#include "host/form/FormView.h"
#include "host/form/Object.h"
#include "host/text/Money.h"
#include "host/text/Text.h"
#include "data/SampleTables.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

using ddl::bench::benchDirectory;
using ddl::bench::ErrorWatch;

// The sizes every press is timed at.
constexpr std::array<std::int64_t, 2> recordCounts{100'000, 1'000'000};

// ---- The table -------------------------------------------------------------------------

// The form on the sample directory of `recordCount` records, its Load1 generated there first.
std::filesystem::path sampleMade(std::int64_t recordCount) {
    ddl::ensureSampleTable(benchDirectory(), recordCount);
    return ddl::sampleDirectory(benchDirectory(), recordCount);
}

struct FormUnderTest {
    explicit FormUnderTest(std::int64_t recordCount) : directory(sampleMade(recordCount)), session(directory) {
        session.open();
        session.form().setView(&errors);
    }
    std::filesystem::path tableFile() const { return directory / "Load1.DB"; }

    std::filesystem::path directory;
    ddl::Session session;
    ErrorWatch errors;
};

FormUnderTest& formUnderTest(std::int64_t recordCount) {
    static std::map<std::int64_t, std::unique_ptr<FormUnderTest>> forms;
    auto& form = forms[recordCount];
    if (!form)
        form = std::make_unique<FormUnderTest>(recordCount);
    return *form;
}

// ---- The bare connection ---------------------------------------------------------------

// A read-only sqlite3 connection on the host's Load1.DB, as any SQLite program opens it. The
// host's order is in the file: each text's collation key beside it ("Field 1|key"), which the
// key and the indexes order by, byte by byte.
class BareTable {
public:
    explicit BareTable(const std::filesystem::path& file) {
        if (sqlite3_open_v2(file.c_str(), &m_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            throw std::runtime_error(m_db ? sqlite3_errmsg(m_db) : "sqlite3_open_v2 failed");
    }
    ~BareTable() { sqlite3_close(m_db); }
    BareTable(const BareTable&) = delete;
    BareTable& operator=(const BareTable&) = delete;

    class Statement {
    public:
        Statement(sqlite3* db, std::string_view sql) {
            if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &m_stmt, nullptr) !=
                SQLITE_OK)
                throw std::runtime_error(sqlite3_errmsg(db));
        }
        ~Statement() { sqlite3_finalize(m_stmt); }
        Statement(const Statement&) = delete;
        Statement& operator=(const Statement&) = delete;
        sqlite3_stmt* get() const { return m_stmt; }
        bool step() const { return sqlite3_step(m_stmt) == SQLITE_ROW; }
        // Valid until the next step.
        std::string_view text(int column) const {
            const auto* chars = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
            return chars ? std::string_view(chars,
                                            static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, column)))
                         : std::string_view();
        }
        std::int64_t integer(int column) const { return sqlite3_column_int64(m_stmt, column); }

    private:
        sqlite3_stmt* m_stmt = nullptr;
    };

    sqlite3* db() const { return m_db; }

    // The steps of EXPLAIN QUERY PLAN for `sql`, one a line.
    std::string plan(std::string_view sql) const {
        Statement explain(m_db, "EXPLAIN QUERY PLAN " + std::string(sql));
        std::string steps;
        while (explain.step())
            steps += std::string(explain.text(3)) + "\n";
        return steps;
    }

private:
    sqlite3* m_db = nullptr;
};

BareTable& bareTable(std::int64_t recordCount) {
    static std::map<std::int64_t, std::unique_ptr<BareTable>> tables;
    auto& table = tables[recordCount];
    if (!table)
        table = std::make_unique<BareTable>(formUnderTest(recordCount).tableFile());
    return *table;
}

// ---- The baselines ---------------------------------------------------------------------
// Each makes the texts as the host's String gives them: plain decimal digits for a number,
// two decimals for money.

// The items as the fastest plain container holds them: every text in one buffer, and where each
// one ends.
struct Items {
    std::string text;
    std::vector<std::uint32_t> ends;

    std::size_t size() const { return ends.size(); }
    // Ends the item written since the last one.
    void endItem() { ends.push_back(static_cast<std::uint32_t>(text.size())); }
    void push(std::string_view item) {
        text += item;
        endItem();
    }
    std::vector<std::string> texts() const {
        std::vector<std::string> all;
        std::uint32_t begin = 0;
        for (const std::uint32_t end : ends) {
            all.emplace_back(text, begin, end - begin);
            begin = end;
        }
        return all;
    }
};

void appendNumber(std::string& text, std::int64_t number) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    text.append(digits, end);
}

void appendMoney(std::string& text, std::int64_t hundredths) {
    if (hundredths < 0) {
        text += '-';
        hundredths = -hundredths;
    }
    appendNumber(text, hundredths / 100);
    text += '.';
    text += static_cast<char>('0' + hundredths % 100 / 10);
    text += static_cast<char>('0' + hundredths % 10);
}

// Example 1: one item per record in key order. A WITHOUT ROWID table is stored in key order,
// so this reads the table itself, unsorted:
//   SCAN record_data
constexpr std::string_view scanSql = R"(SELECT "Field 1", "Field 2" FROM record_data ORDER BY "Key|key")";

Items baselineScan(BareTable& table) {
    BareTable::Statement select(table.db(), scanSql);
    Items items;
    std::int64_t recNo = 0;
    while (select.step()) {
        appendNumber(items.text, ++recNo);
        items.text += ": ";
        items.text += select.text(0);
        items.text += ", ";
        appendMoney(items.text, select.integer(1));
        items.endItem();
    }
    return items;
}

// Example 2: one item per run of equal "Field 1" values in Field_1_Index order. The index holds
// ("Field 1", "Key"), every column the query needs, so SQLite reads the index alone and never
// the table:
//   SCAN record_data USING COVERING INDEX index field_1_index
// Runs are told apart as the example does, with the host's comparison against the last value
// written; equal bytes are equal without asking it.
constexpr std::string_view uniqueScanSql =
    R"(SELECT "Field 1" FROM record_data ORDER BY "Field 1|key", "Key|key")";

Items baselineUniqueScan(BareTable& table) {
    BareTable::Statement select(table.db(), uniqueScanSql);
    Items items;
    std::string prevValue;
    while (select.step()) {
        const std::string_view value = select.text(0);
        if (value != prevValue && !ddl::textEqual(prevValue, value)) {
            appendNumber(items.text, static_cast<std::int64_t>(items.size() + 1));
            items.text += ": ";
            items.text += value;
            items.endItem();
            prevValue = value;
        }
    }
    return items;
}

// Example 3: every record's "Field 1" in key order, from the table itself:
//   SCAN record_data
constexpr std::string_view field1Sql = R"(SELECT "Field 1" FROM record_data ORDER BY "Key|key")";

Items baselineField1(BareTable& table) {
    BareTable::Statement select(table.db(), field1Sql);
    Items items;
    while (select.step())
        items.push(select.text(0));
    return items;
}

// Example 4: each distinct "Field 1" once, ascending by the host's comparison. SQLite walks the
// covering index and drops the repeats itself, which is faster than handing every row to a loop
// that drops them:
//   SCAN record_data USING COVERING INDEX index field_1_index
constexpr std::string_view distinctField1Sql =
    R"(SELECT min("Field 1") FROM record_data GROUP BY "Field 1|key" ORDER BY "Field 1|key")";

Items baselineCheckQuery(BareTable& table) {
    BareTable::Statement select(table.db(), distinctField1Sql);
    Items items;
    while (select.step())
        items.push(select.text(0));
    return items;
}

// Example 5: the distinct "Field 2" amounts of the records whose "Field 1" is "East", in
// amount order. No index holds both fields. One pass over the table comparing the stored
// collation keys with the criterion's (the unary plus keeps SQLite from searching
// Field_1_Index and fetching each record by its key) and a sort of the amounts in memory beat
// both plans SQLite has for
// SELECT DISTINCT … ORDER BY (the index search with a temporary b-tree, or Field_2_Index with a
// lookup per record):
//   SCAN record_data
constexpr std::string_view filteredQuerySql =
    R"(SELECT "Field 2" FROM record_data WHERE +"Field 1|key" = ?1)";

Items baselineFilteredQuery(BareTable& table) {
    BareTable::Statement select(table.db(), filteredQuerySql);
    static const std::string east = ddl::collationKey("East");
    sqlite3_bind_blob(select.get(), 1, east.data(), static_cast<int>(east.size()), SQLITE_STATIC);
    std::vector<std::int64_t> amounts;
    while (select.step())
        amounts.push_back(select.integer(0));
    std::sort(amounts.begin(), amounts.end());
    amounts.erase(std::unique(amounts.begin(), amounts.end()), amounts.end());
    Items items;
    items.ends.reserve(amounts.size());
    for (const std::int64_t amount : amounts) {
        appendMoney(items.text, amount);
        items.endItem();
    }
    return items;
}

// Example 6: the "Field 2" amounts from 5.00 to 150.00, ends included, in Field_2_Index order:
// a range of the index, which holds ("Field 2", "Key"), read alone:
//   SEARCH record_data USING COVERING INDEX index field_2_index ("Field 2">? AND "Field 2"<?)
constexpr std::string_view filteredCursorSql =
    R"(SELECT "Field 2" FROM record_data WHERE "Field 2" BETWEEN 500 AND 15000 ORDER BY "Field 2", "Key|key")";

Items baselineFilteredCursor(BareTable& table) {
    BareTable::Statement select(table.db(), filteredCursorSql);
    Items items;
    while (select.step()) {
        appendMoney(items.text, select.integer(0));
        items.endItem();
    }
    return items;
}

// ---- The form's presses ----------------------------------------------------------------

struct Example {
    const char* button;
    const char* list;
    Items (*baseline)(BareTable&);
    std::string_view sql;
    // What EXPLAIN QUERY PLAN must show for the baseline's query.
    std::string_view plan;
    // Whether the press and the baseline report the heap their items hold per text byte.
    bool memory = false;
};

const std::array<Example, 6> examples{{
    {"#BUTTON5", "loadDropDownList1", baselineScan, scanSql, "SCAN record_data\n"},
    {"#BUTTON14", "loadDropDownList2", baselineUniqueScan, uniqueScanSql,
     "SCAN record_data USING COVERING INDEX index field_1_index\n"},
    {"#BUTTON20", "loadDropDownList3", baselineField1, field1Sql, "SCAN record_data\n", true},
    {"#BUTTON25", "loadDropDownList4", baselineCheckQuery, distinctField1Sql,
     "SCAN record_data USING COVERING INDEX index field_1_index\n"},
    {"#BUTTON31", "loadDropDownList5", baselineFilteredQuery, filteredQuerySql, "SCAN record_data\n"},
    {"LoadDropDownFromDataModel", "loadDropDownList6", baselineFilteredCursor, filteredCursorSql,
     "SEARCH record_data USING COVERING INDEX index field_2_index (Field 2>? AND Field 2<?)\n"},
}};

void pressExample(benchmark::State& state, const Example& example) {
    FormUnderTest& form = formUnderTest(state.range(0));
    // The press must give what the baseline gives, or the two figures measure different work.
    form.session.form().click(example.button);
    if (form.errors.failed(state))
        return;
    ddl::List& list = form.session.form().list(example.list);
    if (list.items() != example.baseline(bareTable(state.range(0))).texts()) {
        state.SkipWithError("the press and the baseline give different items");
        return;
    }
    for (auto _ : state) {
        form.session.form().click(example.button);
        benchmark::DoNotOptimize(list.items().size());
    }
    state.counters["items"] = static_cast<double>(list.items().size());
    if (example.memory) {
        // What a press leaves on the heap, from an empty list on.
        list.setItems({});
        const std::size_t before = ddl::bench::heapBytesInUse();
        form.session.form().click(example.button);
        const double held = static_cast<double>(ddl::bench::heapBytesInUse() - before);
        double textBytes = 0;
        for (const ddl::ItemText item : list.items())
            textBytes += static_cast<double>(item.size());
        state.counters["bytes per text byte"] = held / textBytes;
    }
}

void runBaseline(benchmark::State& state, const Example& example) {
    BareTable& table = bareTable(state.range(0));
    if (const std::string plan = table.plan(example.sql); plan != example.plan) {
        state.SkipWithError(("the baseline's plan changed to: " + plan).c_str());
        return;
    }
    std::size_t count = 0;
    for (auto _ : state) {
        Items items = example.baseline(table);
        count = items.size();
        benchmark::DoNotOptimize(items.text.data());
    }
    state.counters["items"] = static_cast<double>(count);
    if (example.memory) {
        const std::size_t before = ddl::bench::heapBytesInUse();
        const Items items = example.baseline(table);
        const double held = static_cast<double>(ddl::bench::heapBytesInUse() - before);
        state.counters["bytes per text byte"] = held / static_cast<double>(items.text.size());
    }
}

const bool registered = [] {
    for (const Example& example : examples) {
        const std::string press = std::string("press/") + example.button;
        const std::string baseline = std::string("baseline/") + example.button;
        ddl::bench::compareWithBaselines({{press.c_str(), baseline.c_str()}});
        for (const std::int64_t records : recordCounts) {
            benchmark::RegisterBenchmark(baseline.c_str(), runBaseline, example)
                ->Arg(records)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(press.c_str(), pressExample, example)
                ->Arg(records)
                ->Unit(benchmark::kMillisecond);
        }
    }
    return true;
}();

} // namespace

int main(int argc, char** argv) {
    return ddl::bench::runBenchmarks(argc, argv);
}
