/*
 * Tests the table layer under the form: which table, field and index names are accepted, what
 * creation checks, and how files that are damaged, read-only or ordered by another collation are
 * treated. Most checks go through the data services and a cursor, then look at the directory or
 * the file's bytes to show that a refusal changed nothing. Where a test alters a file behind the
 * services' back, it calls restart() so that the file is opened afresh. SQLite is used directly to
 * prepare or inspect what the services do not offer.
 */
#include "host/data/TableName.h"
#include "tests/data/DataFixture.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <array>

namespace ddl::test {
namespace {

using TableTest = DataTest;

// Sorted because a directory gives its entries in no fixed order, so that several names can be
// compared as a list.
std::vector<std::string> filesIn(const std::filesystem::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(TableTest, BadTableNamesAreRefusedBeforeAnyFileIsTouched) {
    // The name with a zero byte is built with its length; from the bare literal it would end at
    // the zero and become the acceptable "Lo". The 65 letters are one more than the longest name
    // allowed.
    const std::array<std::string, 11> bad = {
        "../x", "/etc/passwd", "Load'1", "Load\"1",    std::string("Lo\0ad", 5), std::string(65, 'a'), "",
        ".DB",  ":PRIV:",      "Load 1", "Load1.DB.DB"};
    for (const std::string& name : bad) {
        SCOPED_TRACE(name);
        // A bad name throws even here, where false would be a possible answer; false is kept for
        // good names without a table.
        EXPECT_THROW(data().IsTable(name), HostError);
        EXPECT_THROW(data().createTable(name, {{"Key", "A5"}}, "Key"), HostError);
        TCursor tc(data());
        EXPECT_THROW(tc.open(name), HostError);
    }
    // The message shows the zero byte as \x00, so the rest of the name is not cut off in it.
    expectHostError([&] { data().IsTable(std::string("Lo\0ad", 5)); }, "Lo\\x00ad");
    EXPECT_TRUE(filesIn(m_working.path()).empty());
    EXPECT_TRUE(filesIn(m_private.path()).empty());
}

TEST_F(TableTest, TableNamesCompareWithoutCaseAndTakeAnOptionalExtension) {
    for (const std::string good : {"Load1", "load1.db", "LOAD1.DB", ":priv:Answer"})
        EXPECT_FALSE(data().IsTable(good)) << good;
    // 64 characters is the longest accepted name, next to the 65 refused above.
    EXPECT_FALSE(data().IsTable(std::string(64, 'x')));
    createLoad1(data());
    // One file, spelled as it was created; the lookups below reach it under other spellings.
    EXPECT_EQ(filesIn(m_working.path()), (std::vector<std::string>{"Load1.DB"}));
    EXPECT_TRUE(data().IsTable("LOAD1.db"));
    expectHostError([&] { data().createTable("load1", {{"Key", "A5"}}, "Key"); }, "exists");
    EXPECT_EQ(data().fieldValues("lOaD1.DB", "Key").size(), 10u);
    EXPECT_EQ(data().fieldValues("Load1", "Key").size(), 10u) << "the refused creation changed nothing";
}

TEST_F(TableTest, FieldReferencesSplitIntoTableAndField) {
    struct Row {
        const char* text;
        const char* table;
        const char* field;
    };
    // The table part keeps its prefix and extension as typed. "Load1.DB.Field 2" splits into
    // Load1.DB and Field 2, not at the first dot into Load1 and "DB.Field 2".
    const std::array rows = {
        Row{"Load1.Field 1", "Load1", "Field 1"},
        Row{"Load1.DB.Field 2", "Load1.DB", "Field 2"},
        Row{":PRIV:Answer.Field 1", ":PRIV:Answer", "Field 1"},
        Row{"load1.db.Key", "load1.db", "Key"},
    };
    for (const Row& row : rows) {
        const FieldReference reference = splitFieldReference(row.text);
        EXPECT_EQ(reference.table, row.table) << row.text;
        EXPECT_EQ(reference.field, row.field) << row.text;
    }
    // In turn: no dot, no field, no table, nothing at all, and a table part that is not a valid
    // name.
    for (const char* bad : {"Load1", "Load1.", ".Field 1", "", "../x.Field"})
        EXPECT_THROW(splitFieldReference(bad), HostError) << bad;
}

TEST_F(TableTest, CreationChecksFieldsTypesAndKey) {
    struct Row {
        std::vector<FieldSpec> fields;
        const char* key;
        const char* mentions;
    };
    // "Key" and "key" count as the same field. A0 and A256 lie just outside the text lengths,
    // whose upper end A255 is accepted further down.
    const std::vector<Row> rows = {
        {{{"Key", "A5"}, {"key", "A5"}}, "Key", "twice"},
        {{{"Key", "A0"}}, "Key", "A0"},
        {{{"Key", "A256"}}, "Key", "A256"},
        {{{"Key", "X"}}, "Key", "\"X\""},
        {{{"Key", "A5"}}, "Other", "Other"},
        {{{"Bad|Name", "A5"}}, "Bad|Name", "Bad|Name"},
        {{}, "Key", "at least one field"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mentions);
        expectHostError([&] { data().createTable("T", row.fields, row.key); }, row.mentions);
        // A refused creation leaves nothing behind, which is also what lets the same name T be
        // used for the good table after the loop.
        EXPECT_FALSE(data().IsTable("T"));
    }
    const Table table = data().createTable("T", {{"Key", "A255"}, {"Amount", "$"}}, "key");
    // The key was given as "key"; the table reports it in the spelling of the field list.
    EXPECT_EQ(table.keyField(), "Key");
    EXPECT_EQ(table.fields().size(), 2u);
    expectHostError([&] { data().createIndex("T", "Amount", "Bad-Name"); }, "Bad-Name");
    expectHostError([&] { data().createIndex("T", "Nope", "Nope_Index"); }, "Nope");
    data().createIndex("T", "Amount", "Amount_Index");
    // Index names are compared without case as well, so this is a duplicate although it is on
    // another field.
    expectHostError([&] { data().createIndex("T", "Key", "amount_index"); }, "already");
    expectHostError([&] { data().createIndex("Missing", "Key", "Key_Index"); }, "Missing");
}

// Files that are not sound tables: each is reported naming the table, and none is written,
// re-created or re-seeded.
TEST_F(TableTest, DamagedFilesAreReportedAndNeverWritten) {
    createLoad1(data());
    const std::string sound = fileBytes(m_working.path() / "Load1.DB");
    // The garbling below writes up to the end of the third 4096-byte page, so the file has to be
    // longer than that.
    ASSERT_GT(sound.size(), 3 * 4096u);
    std::string garbled = sound;
    // Overwrites bytes 8200 to 12287. The first eight bytes of the page stay, the length of a leaf
    // page's header in SQLite, so the damage is in the page's contents and the file's own header
    // is intact.
    for (std::size_t i = 2 * 4096 + 8; i < 3 * 4096; ++i)
        garbled[i] = static_cast<char>(0xA5);
    // A well-formed database that lacks the ddl_table the services keep in their files, so it
    // opens as SQLite and still is no table of theirs.
    std::string foreign;
    {
        const auto path = m_private.path() / "foreign.db";
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        sqlite3_exec(db, "CREATE TABLE records (x); INSERT INTO records VALUES (1)", nullptr, nullptr,
                     nullptr);
        // Closed before the bytes are read, so that the copy is of a finished file.
        sqlite3_close(db);
        foreign = fileBytes(path);
        std::filesystem::remove(path);
    }
    struct Row {
        const char* what;
        std::string bytes;
    };
    // The cuts fall at 8192 bytes, exactly two pages, and at 5000, which is 904 bytes into the
    // second page.
    const std::array<Row, 6> rows = {{
        {"text", "Key,Field 1,Field 2\n00001,West,874\n"},
        {"empty", ""},
        {"truncated at a page", sound.substr(0, 2 * 4096)},
        {"truncated mid-page", sound.substr(0, 5000)},
        {"garbled page", garbled},
        {"another program's database", foreign},
    }};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        restart();
        const auto file = m_working.path() / "Load1.DB";
        {
            // The braces around the stream close it, and so flush it, before the services look at
            // the file.
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out << row.bytes;
        }
        // Existence goes by the file and not by its contents. That is why createTable below
        // answers "exists" and does not replace a damaged table.
        EXPECT_TRUE(data().IsTable("Load1"));
        TCursor tc(data());
        expectHostError([&] { tc.open("Load1"); }, "Load1");
        expectHostError([&] { data().fieldValues("Load1", "Field 1"); }, "Load1");
        expectHostError([&] { data().createIndex("Load1", "Field 1", "Another_Index"); }, "Load1");
        expectHostError([&] { data().createTable("Load1", {{"Key", "A5"}}, "Key"); }, "exists");
        EXPECT_EQ(fileBytes(file), row.bytes) << "the file was written";
        // Trying to open a damaged file must not leave a journal or a staging file either.
        EXPECT_EQ(filesIn(m_working.path()), (std::vector<std::string>{"Load1.DB"}));
    }
}

TEST_F(TableTest, ReadOnlyFileReadsAndRefusesWritesLosingNothing) {
    createLoad1(data());
    const auto file = m_working.path() / "Load1.DB";
    // The call replaces the whole mode, so write permission is gone for everyone.
    std::filesystem::permissions(file,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    const std::string before = fileBytes(file);
    // Opens the file anew under the changed permissions; services that had it open from before
    // could still write through their old handle.
    restart();
    EXPECT_EQ(data().fieldValues("Load1", "Key").size(), 10u);
    TCursor tc(data());
    tc.open("Load1");
    // The refusal comes on entering edit mode, before a user could type changes that would then be
    // lost.
    expectHostError([&] { tc.edit(); }, "read-only");
    expectHostError([&] { data().createIndex("Load1", "Key", "Key_Index"); }, "read-only");
    EXPECT_EQ(fileBytes(file), before);
    EXPECT_EQ(data().fieldValues("Load1", "Field 1").front(), "West");
}

TEST_F(TableTest, IndexesAreReorderedWhenTheCollationChanged) {
    createLoad1(data());
    const auto file = m_working.path() / "Load1.DB";
    {
        sqlite3* db = nullptr;
        sqlite3_open(file.c_str(), &db);
        // Only the recorded collation is changed and the index entries stay as they are, so the
        // mismatch alone has to trigger the reordering.
        sqlite3_exec(db, "UPDATE ddl_table SET collation = 'an older collator'", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    restart();
    TCursor tc(data());
    tc.open("Load1");
    tc.switchIndex("Field_1_Index");
    // The first record by key is a West one, so East shows that the index is in use.
    EXPECT_EQ(String(tc.field("Field 1")), "East");
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT collation FROM ddl_table", -1, &stmt, nullptr);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    // The reordering must also record the current collation, or the mismatch would be found again
    // at the next opening.
    EXPECT_EQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), collatorVersion());
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}

TEST_F(TableTest, DumpAndFieldValuesGiveKeyOrderAsStringGivesThem) {
    createLoad1(data());
    const DataServices::Dump dump = data().dump("Load1");
    EXPECT_EQ(dump.fields, (std::vector<std::string>{"Key", "Field 1", "Field 2"}));
    ASSERT_EQ(dump.records.size(), 10u);
    EXPECT_EQ(dump.records.front(), (std::vector<std::string>{"00001", "West", "874.00"}));
    EXPECT_EQ(dump.records.back(), (std::vector<std::string>{"00010", "Mid", "450.00"}));
    // Unlike a checked query, fieldValues keeps repeated values and gives them in key order.
    EXPECT_EQ(data().fieldValues("Load1", "Field 1"),
              (std::vector<std::string>{"West", "West", "West", "West", "West", "West", "East", "East",
                                        "East", "Mid"}));
    expectHostError([&] { data().fieldValues("Load1", "Field 3"); }, "Field 3");
    expectHostError([&] { data().fieldValues("Load2", "Field 1"); }, "Load2");
}

} // namespace
} // namespace ddl::test
