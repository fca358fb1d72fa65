// The table file as other programs see it: the stock sqlite3 tool reads it, a file of the first
// format is brought to the present one, and a file edited by hand is read only as far as its
// values fit their fields.

#include "tests/host/data/DataFixture.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>

namespace ddl::test {
namespace {

using TableFileTest = DataTest;

// Runs `sql` on the file with a plain connection that knows nothing of this program but the
// function host_key, the host's collation key of a text, for edits that keep the order right.
void editByHand(const std::filesystem::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    sqlite3_create_function(
        db, "host_key", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
        [](sqlite3_context* context, int, sqlite3_value** arguments) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(arguments[0]));
            const std::string key = collationKey(
                std::string_view(text, static_cast<std::size_t>(sqlite3_value_bytes(arguments[0]))));
            sqlite3_result_blob(context, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        },
        nullptr, nullptr);
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// The same, and the file's check stamp moved along with the edit, as if this program had
// checked the file since: damage made behind its back, which its opening trusts.
void editBehindTheCheck(const std::filesystem::path& file, const std::string& sql) {
    const std::string header = fileBytes(file).substr(24, 4);
    std::uint32_t counter = 0;
    for (const char byte : header)
        counter = counter << 8 | static_cast<unsigned char>(byte);
    editByHand(file, "BEGIN; " + sql + "; UPDATE ddl_table SET checked = " + std::to_string(counter + 1) +
                         "; COMMIT");
}

// The output of the stock sqlite3 tool on the file, or nullopt where the tool is absent.
std::optional<std::string> stockTool(const std::filesystem::path& file, const std::string& sql) {
    if (std::system("command -v sqlite3 >/dev/null 2>&1") != 0)
        return std::nullopt;
    const std::string command = "sqlite3 -bail '" + file.string() + "' '" + sql + "' 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string output;
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, got);
    ::pclose(pipe);
    return output;
}

const char* const seedAsTheToolShowsIt =
    "00001|West|87400\n00002|West|32850\n00003|West|1701\n00004|West|400\n"
    "00005|West|2240\n00006|West|800\n00007|East|10010\n00008|East|1222\n"
    "00009|East|45000\n00010|Mid|45000\n";

TEST_F(TableFileTest, TheStockSqliteToolReadsAndChecksATable) {
    createLoad1(data());
    const auto file = m_working.path() / "Load1.DB";
    const auto records = stockTool(file, "SELECT * FROM records");
    if (!records)
        GTEST_SKIP() << "the sqlite3 tool is not installed (tools/setup installs it)";
    EXPECT_EQ(*records, seedAsTheToolShowsIt);
    EXPECT_EQ(stockTool(file, "PRAGMA integrity_check"), "ok\n");
    // The order the host's indexes keep is there for any reader: "East" < "Mid" < "West".
    EXPECT_EQ(stockTool(file, "SELECT DISTINCT \"Field 1\" FROM record_data ORDER BY \"Field 1|key\""),
              "East\nMid\nWest\n");
}

// The first format declared its text columns with a collation only this program had.
void writeFirstFormat(const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    sqlite3_create_collation(
        db, "HOST", SQLITE_UTF8, nullptr, [](void*, int a, const void* x, int b, const void* y) {
            return compareText(std::string_view(static_cast<const char*>(x), static_cast<std::size_t>(a)),
                               std::string_view(static_cast<const char*>(y), static_cast<std::size_t>(b)));
        });
    std::string sql =
        "PRAGMA application_id = 1145326641; BEGIN;"
        "CREATE TABLE ddl_table (format INTEGER NOT NULL, name TEXT NOT NULL, key TEXT, "
        "collation TEXT NOT NULL);"
        "CREATE TABLE ddl_fields (position INTEGER PRIMARY KEY, name TEXT NOT NULL, type TEXT NOT NULL);"
        "CREATE TABLE ddl_indexes (name TEXT PRIMARY KEY, field TEXT NOT NULL);"
        "CREATE TABLE records (\"Key\" TEXT COLLATE HOST, \"Field 1\" TEXT COLLATE HOST, "
        "\"Field 2\" INTEGER, PRIMARY KEY (\"Key\")) WITHOUT ROWID;"
        "CREATE INDEX \"index field_1_index\" ON records (\"Field 1\" COLLATE HOST, \"Key\");"
        "CREATE INDEX \"index field_2_index\" ON records (\"Field 2\", \"Key\");"
        "INSERT INTO ddl_table VALUES (1, 'Load1', 'Key', '" +
        collatorVersion() +
        "');"
        "INSERT INTO ddl_fields VALUES (1, 'Key', 'A5'), (2, 'Field 1', 'A5'), (3, 'Field 2', '$');"
        "INSERT INTO ddl_indexes VALUES ('Field_1_Index', 'Field 1'), ('Field_2_Index', 'Field 2');";
    // The seed records, as the tool shows them: key, word, hundredths.
    std::istringstream lines(seedAsTheToolShowsIt);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t first = line.find('|');
        const std::size_t second = line.find('|', first + 1);
        sql += "INSERT INTO records VALUES ('" + line.substr(0, first) + "', '" +
               line.substr(first + 1, second - first - 1) + "', " + line.substr(second + 1) + ");";
    }
    sql += "COMMIT;";
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

TEST_F(TableFileTest, AFileOfTheFirstFormatIsUpgradedWholeOnFirstOpen) {
    const auto file = m_working.path() / "Load1.DB";
    writeFirstFormat(file);
    restart();
    TCursor tc(data());
    tc.open("Load1");
    tc.switchIndex("Field_1_Index");
    EXPECT_EQ(scanned(tc, {"Field 1", "Key"}).front(), "East,00007");
    const DataServices::Dump dump = data().dump("Load1");
    ASSERT_EQ(dump.records.size(), 10u);
    EXPECT_EQ(dump.records[1], (std::vector<std::string>{"00002", "West", "328.50"}));
    EXPECT_EQ(namesIn(m_working.path()), (std::vector<std::string>{"Load1.DB"}))
        << "built aside, nothing left";
    if (const auto records = stockTool(file, "SELECT * FROM records")) {
        EXPECT_EQ(*records, seedAsTheToolShowsIt);
    }
    // Writes go on in the upgraded file.
    tc.switchIndex("");
    tc.edit();
    tc.insertRecord();
    tc["Key"] = "00011";
    tc["Field 1"] = "North";
    tc.endEdit();
    restart();
    EXPECT_EQ(data().fieldValues("Load1", "Field 1").back(), "North");
}

TEST_F(TableFileTest, AReadOnlyFileOfTheFirstFormatIsRefusedAndLeftAsItWas) {
    const auto file = m_working.path() / "Load1.DB";
    writeFirstFormat(file);
    std::filesystem::permissions(file,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    const std::string before = fileBytes(file);
    restart();
    expectHostError([&] { data().fieldValues("Load1", "Field 1"); }, "first format");
    expectHostError([&] { data().fieldValues("Load1", "Field 1"); }, "read-only");
    EXPECT_EQ(fileBytes(file), before);
    EXPECT_EQ(namesIn(m_working.path()), (std::vector<std::string>{"Load1.DB"}));
}

// Another program's edits that break a value's type once came out as if they were data: text
// in the money field as text, twelve characters out of an "A5" field, a NULL key as a blank,
// bytes that are not UTF-8 as U+FFFD. Each is now damage naming the table, the field and the
// record: found by the opening's check of a file changed behind this program's back (which
// once stamped the file checked before it read a value), and, where the damage was made so
// that the opening trusts the file, when the value is read, the other values staying readable.
TEST_F(TableFileTest, HandEditedValuesThatBreakTheirFieldsTypeAreReportedAsDamage) {
    struct Row {
        const char* what;
        const char* sql;
        const char* field;
        const char* mentions; // the record, as the message names it
        // Seen when the value is read; a collation key is only compared by the full check.
        bool seenWhenRead = true;
    };
    const std::array rows = {
        Row{"text in the money field", "UPDATE record_data SET \"Field 2\" = 'lots' WHERE \"Key\" = '00003'",
            "Field 2", "\"00003\""},
        Row{"a fraction of a hundredth", "UPDATE record_data SET \"Field 2\" = 12.5 WHERE \"Key\" = '00003'",
            "Field 2", "\"00003\""},
        Row{"twelve characters in an A5 field",
            "UPDATE record_data SET \"Field 1\" = 'WestWestWest', \"Field 1|key\" = host_key('WestWestWest') "
            "WHERE \"Key\" = '00004'",
            "Field 1", "\"00004\""},
        Row{"bytes that are not UTF-8",
            "UPDATE record_data SET \"Field 1\" = CAST(x'57C3' AS TEXT), \"Field 1|key\" = "
            "host_key(CAST(x'57C3' AS TEXT)) WHERE \"Key\" = '00005'",
            "Field 1", "\"00005\""},
        Row{"a NULL key", "UPDATE record_data SET \"Key\" = NULL WHERE \"Key\" = '00006'", "Key", "a record"},
        Row{"a text whose collation key is another's",
            "UPDATE record_data SET \"Field 1\" = 'Zed' WHERE \"Key\" = '00002'", "Field 1", "\"00002\"",
            false},
    };
    const auto file = m_working.path() / "Load1.DB";
    for (const Row& row : rows)
        for (const bool trusted : {false, true}) {
            if (trusted && !row.seenWhenRead)
                continue;
            SCOPED_TRACE(std::string(row.what) + (trusted ? ", behind the check" : ""));
            m_data.reset();
            std::filesystem::remove(file);
            restart();
            createLoad1(data());
            m_data.reset();
            (trusted ? editBehindTheCheck : editByHand)(file, row.sql);
            const std::string edited = fileBytes(file);
            restart();
            const std::string field = row.field;
            for (const std::string& part :
                 {std::string("Load1"), std::string("damaged"), inQuotes(field), std::string(row.mentions)}) {
                expectHostError([&] { data().fieldValues("Load1", field); }, part);
                expectHostError([&] { data().dump("Load1"); }, part);
                expectHostError(
                    [&] {
                        TCursor tc(data());
                        tc.open("Load1");
                        tc.scan([&] { tc.field(field); });
                    },
                    part);
            }
            // Once a twelve-character text went into the answer, whose error then blamed Answer.DB.
            for (const std::string& part :
                 {std::string("Load1: the table file \"Load1.DB\" is damaged"), inQuotes(field)})
                expectHostError(
                    [&] { data().executeQBEString("QUERY\nLoad1 | " + field + " |\n| CHECK |\nENDQUERY\n"); },
                    part);
            if (trusted && field == "Field 2") {
                EXPECT_EQ(data().fieldValues("Load1", "Field 1").size(), 10u)
                    << "the sound fields stay readable";
            }
            EXPECT_EQ(fileBytes(file), edited) << "the damaged file was written (or stamped checked)";
        }
}

// The root page of a table or index of the file, from 1.
int rootPage(const std::filesystem::path& file, const std::string& name) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* root = nullptr;
    sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_schema WHERE name = ?1", -1, &root, nullptr);
    sqlite3_bind_text(root, 1, name.c_str(), -1, SQLITE_TRANSIENT);
    const int page = sqlite3_step(root) == SQLITE_ROW ? sqlite3_column_int(root, 0) : 0;
    sqlite3_finalize(root);
    sqlite3_close(db);
    return page;
}

// A file changed since this program last checked it, or never checked, is checked whole when it
// opens, and damage found there is reported and leaves the file as it was (not stamped checked).
// Regressions: the comparison of each text with its order was answered from an index that
// covers both, so a text changed in the table's own rows alone went unseen; and a check stamp
// that is NULL must not pass for a file's last check.
TEST_F(TableFileTest, AFileChangedSinceItsLastCheckIsCheckedWholeWhenItOpens) {
    const auto file = m_working.path() / "Load1.DB";
    struct Row {
        const char* what;
        std::function<void()> change;
        const char* mentions;
    };
    const std::array rows = {
        Row{"a text changed in the table's rows alone",
            [&] {
                std::string bytes = fileBytes(file);
                const auto page = static_cast<std::size_t>(rootPage(file, "record_data"));
                const std::size_t at = bytes.find("West", (page - 1) * 4096);
                ASSERT_LT(at, page * 4096);
                bytes[at] = 'X';
                // As another program's write leaves it: the change counter one up.
                for (const std::size_t counter : {24, 92})
                    bytes[counter + 3] = static_cast<char>(bytes[counter + 3] + 1);
                std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
            },
            "is damaged"},
        Row{"a text whose order is another's, the check stamp NULL",
            [&] {
                editByHand(file, "BEGIN; UPDATE record_data SET \"Field 1\" = 'Zed' WHERE \"Key\" = '00002'; "
                                 "UPDATE ddl_table SET checked = NULL; COMMIT");
            },
            "is damaged: the order of \"Field 1\" in the record \"00002\" is not that of its text"},
        Row{"an index whose entries are in another order than declared",
            [&] {
                editByHand(file, "PRAGMA writable_schema = ON; UPDATE sqlite_schema SET sql = replace(sql, "
                                 "'\"Field 2\",', '\"Field 2\" DESC,') WHERE name = 'index field_2_index'");
            },
            "is damaged"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        m_data.reset();
        std::filesystem::remove(file);
        restart();
        createLoad1(data());
        m_data.reset();
        row.change();
        const std::string changed = fileBytes(file);
        restart();
        expectHostError([&] { data().fieldValues("Load1", "Field 1"); }, row.mentions);
        expectHostError([&] { data().fieldValues("Load1", "Field 1"); },
                        "Load1: the table file \"Load1.DB\"");
        EXPECT_EQ(fileBytes(file), changed) << "the damaged file was written";
    }
}

// A query that meets a damaged value half-way through writing its answer leaves the previous
// answer as it was, fields and records.
TEST_F(TableFileTest, AQueryThatMeetsDamageLeavesThePreviousAnswer) {
    createLoad1(data());
    m_data.reset();
    editBehindTheCheck(m_working.path() / "Load1.DB",
                       "UPDATE record_data SET \"Field 2\" = 'lots' WHERE \"Key\" = '00003'");
    restart();
    data().executeQBEString("QUERY\nLoad1 | Field 1 |\n| CHECK |\nENDQUERY\n");
    expectHostError(
        [&] { data().executeQBEString("QUERY\nLoad1 | Field 2 | Field 1 |\n| CHECK | West |\nENDQUERY\n"); },
        "\"00003\"");
    EXPECT_EQ(data().dump(":PRIV:Answer").fields, (std::vector<std::string>{"Field 1"}));
    EXPECT_EQ(data().fieldValues(":PRIV:Answer", "Field 1"),
              (std::vector<std::string>{"East", "Mid", "West"}));
}

// A file whose bytes were damaged behind sqlite's back keeps its change counter, so its opening
// trusts it; reading the damage reports it as the opening's check would, and the first write of
// the run checks the file first, so that nothing is written into it.
TEST_F(TableFileTest, DamageTheOpeningDidNotCheckIsReportedWhenReadAndStopsTheFirstWrite) {
    createLoad1(data());
    m_data.reset();
    const auto file = m_working.path() / "Load1.DB";
    int page = 0;
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        sqlite3_stmt* root = nullptr;
        sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_schema WHERE name = 'index field_2_index'", -1,
                           &root, nullptr);
        ASSERT_EQ(sqlite3_step(root), SQLITE_ROW);
        page = sqlite3_column_int(root, 0);
        sqlite3_finalize(root);
        sqlite3_close(db);
    }
    std::string bytes = fileBytes(file);
    ASSERT_GE(bytes.size(), static_cast<std::size_t>(page) * 4096);
    for (std::size_t i = (static_cast<std::size_t>(page) - 1) * 4096;
         i < static_cast<std::size_t>(page) * 4096; ++i)
        bytes[i] = static_cast<char>(0xA5);
    { std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes; }
    restart();
    expectHostError(
        [&] {
            TCursor tc(data());
            tc.open("Load1");
            tc.switchIndex("Field_2_Index");
            tc.scan([&] { tc.field("Field 2"); });
        },
        "Load1: the table file \"Load1.DB\" is damaged");
    // A new index touches nothing of the damaged one, and would be written beside it.
    expectHostError([&] { data().createIndex("Load1", "Key", "Key_Index"); },
                    "Load1: the table file \"Load1.DB\" is damaged");
    EXPECT_EQ(fileBytes(file), bytes) << "the damaged file was written";
}

} // namespace
} // namespace ddl::test
