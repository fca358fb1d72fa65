/*
 * Exercises the table services from outside: names, creation, damaged or tampered files,
 * permissions, links, collation changes, dumps and moves between working directories. The tests
 * work on Load1 as createLoad1 makes it, with ten records, in the temporary directories of the
 * fixture. Those on file states follow one path: make the table, change its file, mode bits or
 * schema by other means, restart, and expect a HostError whose text holds a given part. The bytes
 * read after the change and before the services open the file are then compared with those at the
 * end, so the order of these steps matters. Permission tests for an ordinary user run in a child
 * process that hands its results back as text.
 */
#include "tests/host/data/DataFixture.h"

#include <grp.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <optional>

namespace ddl::test {
namespace {

using TableTest = DataTest;

// The same names go through the question, the creation and the opening, so that none of the three
// takes a name the others refuse. IsTable has to throw here and not answer false, since false
// would read as "free to create".
TEST_F(TableTest, BadTableNamesAreRefusedBeforeAnyFileIsTouched) {
    // The name with the NUL byte needs its length given; built from the literal alone it would end
    // as "Lo", a good name. 65 characters is one more than the next test accepts, and
    // "Load1.DB.DB" shows that just one extension is taken off.
    const std::array<std::string, 11> bad = {
        "../x", "/etc/passwd", "Load'1", "Load\"1",    std::string("Lo\0ad", 5), std::string(65, 'a'), "",
        ".DB",  ":PRIV:",      "Load 1", "Load1.DB.DB"};
    for (const std::string& name : bad) {
        SCOPED_TRACE(name);
        EXPECT_THROW(data().IsTable(name), HostError);
        EXPECT_THROW(data().createTable(name, {{"Key", "A5"}}, "Key"), HostError);
        TCursor tc(data());
        EXPECT_THROW(tc.open(name), HostError);
    }
    // The message has to spell the NUL out as the four characters \x00; put in raw, it would cut
    // the text short for a reader that takes it as a C string.
    expectHostError([&] { data().IsTable(std::string("Lo\0ad", 5)); }, "Lo\\x00ad");
    // Both directories are looked at because ":PRIV:" names lead to the private one.
    EXPECT_TRUE(namesIn(m_working.path()).empty());
    EXPECT_TRUE(namesIn(m_private.path()).empty());
}

TEST_F(TableTest, TableNamesCompareWithoutCaseAndTakeAnOptionalExtension) {
    for (const std::string good : {"Load1", "load1.db", "LOAD1.DB", ":priv:Answer"})
        EXPECT_FALSE(data().IsTable(good)) << good;
    // 64 characters is the longest name shown to be accepted: the answer is a plain false and not
    // an error.
    EXPECT_FALSE(data().IsTable(std::string(64, 'x')));
    createLoad1(data());
    EXPECT_EQ(namesIn(m_working.path()), (std::vector<std::string>{"Load1.DB"}));
    EXPECT_TRUE(data().IsTable("LOAD1.db"));
    // On a file system that tells case apart, "load1" would get a file of its own beside Load1.DB.
    // The creation must therefore compare names without case and not just ask for a file of that
    // exact name.
    expectHostError([&] { data().createTable("load1", {{"Key", "A5"}}, "Key"); }, "exists");
    EXPECT_EQ(data().fieldValues("lOaD1.DB", "Key").size(), 10u);
    EXPECT_EQ(data().fieldValues("Load1", "Key").size(), 10u) << "the refused creation changed nothing";
}

// The extension and the :PRIV: prefix stay with the table part and the spelling is kept as given:
// "Load1.DB.Field 2" gives "Load1.DB" and "Field 2", not "Load1" and "DB.Field 2".
TEST_F(TableTest, FieldReferencesSplitIntoTableAndField) {
    struct Row {
        const char* text;
        const char* table;
        const char* field;
    };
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
    // No dot, nothing after the dot, nothing before it, nothing at all, and a table part that is
    // itself a refused name: the split checks both parts and does not leave that to a later call.
    for (const char* bad : {"Load1", "Load1.", ".Field 1", "", "../x.Field"})
        EXPECT_THROW(splitFieldReference(bad), HostError) << bad;
}

TEST_F(TableTest, CreationChecksFieldsTypesAndKey) {
    struct Row {
        std::vector<FieldSpec> fields;
        const char* key;
        const char* mentions;
    };
    // "Key" and "key" count as one field, so field names compare without case. A0 and A256 lie
    // just outside the lengths allowed, and A255 is accepted further down. The bar is refused in a
    // field name; the stored columns use it themselves, as in "Key|key".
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
        // The fields are handed over in one call, and a refusal must leave no table T behind, or
        // the next row would fail with "exists" and not with its own cause.
        expectHostError([&] { data().createTable("T", row.fields, row.key); }, row.mentions);
        EXPECT_FALSE(data().IsTable("T"));
    }
    // The key is given as "key" but declared as "Key"; the table reports the declared spelling, so
    // later lookups and messages agree with the field list.
    const Table table = data().createTable("T", {{"Key", "A255"}, {"Amount", "$"}}, "key");
    EXPECT_EQ(table.keyField(), "Key");
    EXPECT_EQ(table.fields().size(), 2u);
    expectHostError([&] { data().createIndex("T", "Amount", "Bad-Name"); }, "Bad-Name");
    expectHostError([&] { data().createIndex("T", "Nope", "Nope_Index"); }, "Nope");
    data().createIndex("T", "Amount", "Amount_Index");
    // Differs from the index just made in case and in its field, and is still refused: an index is
    // known by its name alone, compared without case.
    expectHostError([&] { data().createIndex("T", "Key", "amount_index"); }, "already");
    expectHostError([&] { data().createIndex("Missing", "Key", "Key_Index"); }, "Missing");
}

// Files that are not sound tables: each is reported naming the table, and none is written,
// re-created or re-seeded.
TEST_F(TableTest, DamagedFilesAreReportedAndNeverWritten) {
    createLoad1(data());
    const std::string sound = fileBytes(m_working.path() / "Load1.DB");
    // The loop below overwrites bytes up to the end of the third page, so the file must be longer
    // than three pages of 4096 bytes.
    ASSERT_GT(sound.size(), 3 * 4096u);
    std::string garbled = sound;
    // Runs from byte 8200 to byte 12287: the third page but for its first eight bytes. The file
    // keeps its length and its header, so the damage shows only when that page is read or checked.
    for (std::size_t i = 2 * 4096 + 8; i < 3 * 4096; ++i)
        garbled[i] = static_cast<char>(0xA5);
    std::string foreign;
    {
        // A sound sqlite database with a table named "records", a name this program uses as well,
        // so neither the sqlite format nor that name may be enough to pass for a table. It is made
        // in the private directory and removed, leaving just its bytes.
        const auto path = m_private.path() / "foreign.db";
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        sqlite3_exec(db, "CREATE TABLE records (x); INSERT INTO records VALUES (1)", nullptr, nullptr,
                     nullptr);
        sqlite3_close(db);
        foreign = fileBytes(path);
        std::filesystem::remove(path);
    }
    struct Row {
        const char* what;
        std::string bytes;
    };
    // The empty file matters because sqlite takes a file of no bytes for a new, empty database,
    // which a careless opening would fill. 5000 bytes is one whole page and 904 bytes of the
    // second.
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
            // The inner block closes the stream, so the bytes are in the file before the services
            // look at it.
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out << row.bytes;
        }
        // The name counts as taken although the file cannot be read. If this were false, a caller
        // that creates missing tables would write over a file that may still be rescued.
        EXPECT_TRUE(data().IsTable("Load1"));
        TCursor tc(data());
        expectHostError([&] { tc.open("Load1"); }, "Load1");
        expectHostError([&] { data().fieldValues("Load1", "Field 1"); }, "Load1");
        expectHostError([&] { data().createIndex("Load1", "Field 1", "Another_Index"); }, "Load1");
        expectHostError([&] { data().createTable("Load1", {{"Key", "A5"}}, "Key"); }, "exists");
        EXPECT_EQ(fileBytes(file), row.bytes) << "the file was written";
        EXPECT_EQ(namesIn(m_working.path()), (std::vector<std::string>{"Load1.DB"}));
    }
}

// Root can write to a file whatever its mode bits, so when this runs as root a failed write cannot
// be what brings the refusal: the services have to go by the mode bits themselves.
TEST_F(TableTest, ReadOnlyFileReadsAndRefusesWritesLosingNothing) {
    createLoad1(data());
    const auto file = m_working.path() / "Load1.DB";
    std::filesystem::permissions(file,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    const std::string before = fileBytes(file);
    restart();
    EXPECT_EQ(data().fieldValues("Load1", "Key").size(), 10u);
    TCursor tc(data());
    tc.open("Load1");
    // The refusal comes at edit(), before a record has been typed that could not be stored.
    expectHostError([&] { tc.edit(); }, "read-only");
    expectHostError([&] { data().createIndex("Load1", "Key", "Key_Index"); }, "read-only");
    EXPECT_EQ(fileBytes(file), before);
    EXPECT_EQ(data().fieldValues("Load1", "Field 1").front(), "West");
}

// Runs `body` in a child process as a user without root's power over mode bits and hands back
// what it wrote: as "nobody" when this runs as root (as in CI), else as the user itself.
// nullopt when no such user can be had.
std::optional<std::string> asOrdinaryUser(const std::vector<std::filesystem::path>& directories,
                                          const std::function<std::string()>& body) {
    constexpr uid_t nobody = 65534;
    // Mode bits are judged by owner, so the directories and what they hold go to the new user
    // first; otherwise the child would be refused for not owning them and not for the modes the
    // test sets.
    if (::geteuid() == 0)
        for (const auto& directory : directories) {
            if (::chown(directory.c_str(), nobody, nobody) != 0)
                return std::nullopt;
            for (const auto& entry : std::filesystem::recursive_directory_iterator(directory))
                if (::chown(entry.path().c_str(), nobody, nobody) != 0)
                    return std::nullopt;
        }
    // A failed EXPECT in the child would be counted in the child's copy of the test program and
    // lost, so the child sends text through this pipe and the parent does the judging.
    int report[2];
    if (::pipe(report) != 0)
        return std::nullopt;
    const pid_t child = ::fork();
    if (child < 0)
        return std::nullopt;
    if (child == 0) {
        ::close(report[0]);
        // The order is needed: once setuid has given up root, the process may no longer change its
        // groups. Left in root's groups, it could still be let in by the group bits.
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0))
            ::_exit(2);
        // Makes sure that root is really gone before the body runs, since under root the mode bits
        // would refuse nothing. Status 2 tells the parent that no ordinary user was to be had.
        if (::geteuid() == 0)
            ::_exit(2);
        std::string text;
        // An exception that left this branch would unwind into the child's copy of the running
        // test, and two processes would carry on with it. For the same reason the child leaves
        // through _exit, which also skips the exit handlers and buffered output inherited from the
        // parent.
        try {
            text = body();
        } catch (const std::exception& error) {
            text = std::string("unexpected: ") + error.what();
        }
        const bool written =
            ::write(report[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
        ::_exit(written ? 0 : 1);
    }
    ::close(report[1]);
    // The parent has closed its own write end above; while that stayed open, read would never
    // report the end. Reading comes before waitpid because a child with more text than the pipe
    // holds waits in write until someone reads.
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = ::read(report[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(got));
    ::close(report[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Status 2, or an end by a signal, gives nullopt, which the caller turns into a skipped test.
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 2)
        return std::nullopt;
    return text;
}

// What an operation ends in, as one line: "ok" or the error's text.
std::string outcome(const std::function<void()>& body) {
    // Catches HostError alone, the services' own refusals, so that another kind of exception is
    // not mistaken for an expected one.
    try {
        body();
        return "ok\n";
    } catch (const HostError& error) {
        return std::string(error.what()) + "\n";
    }
}

// Mode bits bind an ordinary user: a read-only table file, and a table in a read-only
// directory, are read, and every change is refused naming the cause, losing nothing. A change
// in a read-only directory once failed only when it was stored, blaming the table file.
TEST_F(TableTest, ReadOnlyFileAndReadOnlyDirectoryAsAnOrdinaryUser) {
    createLoad1(data());
    createLoad1(data(), "Load2");
    const auto load1 = m_working.path() / "Load1.DB";
    const auto load2 = m_working.path() / "Load2.DB";
    const std::string before1 = fileBytes(load1), before2 = fileBytes(load2);
    // The services are let go before the fork: an sqlite connection must not be carried into a
    // child process. The child opens its own in the body.
    m_data.reset();
    ::chmod(load1.c_str(), 0444);
    const auto report = asOrdinaryUser({m_working.path(), m_private.path()}, [&] {
        DataServices services(m_working.path(), m_private.path());
        // Goes through a whole insertion, so a refusal that came late, at endEdit, would show in
        // the message: the expected lines begin with "TCursor.edit".
        auto change = [&](const std::string& table) {
            return outcome([&] {
                TCursor tc(services);
                tc.open(table);
                tc.edit();
                tc.insertRecord();
                tc["Key"] = "00011";
                tc.endEdit();
            });
        };
        std::string text;
        text += outcome([&] { services.fieldValues("Load1", "Key"); });
        text += change("Load1");
        text += outcome([&] { services.createIndex("Load1", "Key", "Key_Index"); });
        ::chmod(m_working.path().c_str(), 0555);
        // From here the directory is read-only while Load2.DB itself may be written. A change
        // still cannot be made, as sqlite ordinarily needs to create its journal beside the file.
        text += outcome([&] { services.fieldValues("Load2", "Key"); });
        text += change("Load2");
        text += outcome([&] { services.createTable("Load3", {{"Key", "A5"}}, "Key"); });
        text +=
            outcome([&] { services.executeQBEString("QUERY\nLoad2 | Field 1 |\n| CHECK |\nENDQUERY\n"); });
        ::chmod(m_working.path().c_str(), 0755);
        // The directory has its write permission back by now; without it an ordinary user could
        // not remove the files in it when the test is over.
        return text;
    });
    if (!report)
        GTEST_SKIP() << "no ordinary user to run as";
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < report->size();) {
        const std::size_t end = report->find('\n', at);
        lines.push_back(report->substr(at, end - at));
        at = end + 1;
    }
    ASSERT_EQ(lines.size(), 7u) << *report;
    EXPECT_EQ(lines[0], "ok");
    EXPECT_EQ(lines[1], "TCursor.edit: Load1: the table file is read-only; nothing was changed");
    EXPECT_EQ(lines[2], "INDEX: Load1: the table file is read-only; nothing was changed");
    EXPECT_EQ(lines[3], "ok");
    // The message names the temporary directory, whose path differs from run to run, so its fixed
    // parts are looked for singly.
    EXPECT_NE(lines[4].find("TCursor.edit: Load2: the directory"), std::string::npos) << lines[4];
    EXPECT_NE(lines[4].find("is read-only; nothing was changed"), std::string::npos) << lines[4];
    EXPECT_NE(lines[5].find("CREATE: Load3: cannot make a file in"), std::string::npos) << lines[5];
    EXPECT_EQ(lines[6], "ok") << "the answer lives in the private directory";
    EXPECT_EQ(fileBytes(load1), before1);
    EXPECT_EQ(fileBytes(load2), before2);
    EXPECT_EQ(namesIn(m_working.path()), (std::vector<std::string>{"Load1.DB", "Load2.DB"}));
}

// A table file that is a symbolic link is refused, wherever it leads: through it a table's
// writes could reach any file of the user's. IsTable still sees the name taken, so the form's
// opening does not put a table in its place.
TEST_F(TableTest, SymbolicLinkInPlaceOfATableFileIsRefusedAndItsTargetUntouched) {
    TempDir elsewhere;
    {
        DataServices other(elsewhere.path(), m_private.path());
        createLoad1(other);
    }
    const auto target = elsewhere.path() / "Load1.DB";
    const std::string before = fileBytes(target);
    createLoad1(data(), "Load2");
    // The links lead to a table in another directory, to a table in the same one, and to a file
    // that is not there. The last makes IsTable look at the link itself: a test that followed it
    // would find nothing and call the name free.
    std::filesystem::create_symlink(target, m_working.path() / "Load1.DB");
    std::filesystem::create_symlink(m_working.path() / "Load2.DB", m_working.path() / "Load3.DB");
    std::filesystem::create_symlink(m_working.path() / "Missing.DB", m_working.path() / "Load4.DB");
    restart();
    for (const char* table : {"Load1", "Load3", "Load4"}) {
        SCOPED_TRACE(table);
        EXPECT_TRUE(data().IsTable(table));
        TCursor tc(data());
        expectHostError([&] { tc.open(table); }, "is a symbolic link");
        expectHostError([&] { data().createIndex(table, "Key", "Key_Index"); }, "is a symbolic link");
        expectHostError([&] { data().createTable(table, {{"Key", "A5"}}, "Key"); }, "exists");
        expectHostError(
            [&] {
                data().executeQBEString("QUERY\n" + std::string(table) + " | Key |\n| CHECK |\nENDQUERY\n");
            },
            "line 2");
    }
    // The target was read before the links were made, so equal bytes show that neither the
    // creation nor the index reached it through the link.
    EXPECT_EQ(fileBytes(target), before);
    EXPECT_EQ(data().fieldValues("Load2", "Key").size(), 10u);
}

// Files whose sqlite structure is sound but whose table description is not this program's.
TEST_F(TableTest, TamperedTableDescriptionIsReportedAndNeverWritten) {
    struct Row {
        const char* what;
        const char* sql;
        const char* mentions;
    };
    // The rows on sqlite indexes that stay in place keep the index's name and change one thing
    // about it: direction, columns, a WHERE, uniqueness or collation. A check that went by name
    // would pass them, and scans would then come out in another order or lack records. Editing
    // sqlite_schema changes a declaration's text and leaves the stored entries as they were.
    const std::array rows = {
        Row{"unknown type code", "UPDATE ddl_fields SET type = 'A0' WHERE position = 2",
            "not a table of this program"},
        Row{"no fields", "DELETE FROM ddl_fields", "not a table of this program"},
        Row{"key not a field", "UPDATE ddl_table SET key = 'Nope'", "not a table of this program"},
        Row{"later format", "UPDATE ddl_table SET format = 3",
            "was made by a later version of this program (its format is 3"},
        Row{"index without its sqlite index", "DROP INDEX \"index field_1_index\"",
            "is damaged: its index \"Field_1_Index\" is missing"},
        Row{"description lost", "DROP TABLE ddl_table", "not a table of this program"},
        Row{"records lost", "DROP TABLE record_data", "Load1"},
        Row{"field without its column", "UPDATE ddl_fields SET name = 'Field 9' WHERE position = 2",
            "is damaged: its field \"Field 9\" has no column among its records"},
        // Once all "not a table of this program", or not seen at all.
        Row{"a column renamed", "ALTER TABLE record_data RENAME COLUMN \"Field 1\" TO \"Region\"",
            "is damaged: its field \"Field 1\" has no column among its records"},
        Row{"key re-pointed to another field", "UPDATE ddl_table SET key = 'Field 1'",
            "is damaged: its key \"Field 1\" is not the field its records are kept in order of "
            "(\"Key|key\")"},
        Row{"an index re-declared descending",
            "PRAGMA writable_schema = ON; UPDATE sqlite_schema SET sql = replace(sql, '\"Field 1|key\",', "
            "'\"Field 1|key\" DESC,') WHERE name = 'index field_1_index'",
            "is damaged: its index \"Field_1_Index\" is not defined as this program makes it"},
        Row{"an index on other columns",
            "DROP INDEX \"index field_2_index\"; CREATE INDEX \"index field_2_index\" ON record_data "
            "(\"Key\")",
            "is damaged: its index \"Field_2_Index\" is not defined as this program makes it"},
        Row{"an index of some records only",
            "DROP INDEX \"index field_2_index\"; CREATE INDEX \"index field_2_index\" ON record_data "
            "(\"Field 2\", \"Key|key\", \"Key\") WHERE \"Field 2\" > 500",
            "is damaged: its index \"Field_2_Index\" is not defined as this program makes it"},
        Row{"an index made unique",
            "DROP INDEX \"index field_2_index\"; CREATE UNIQUE INDEX \"index field_2_index\" ON record_data "
            "(\"Field 2\", \"Key|key\", \"Key\")",
            "is damaged: its index \"Field_2_Index\" is not defined as this program makes it"},
        Row{"an index in another collation",
            "DROP INDEX \"index field_2_index\"; CREATE INDEX \"index field_2_index\" ON record_data "
            "(\"Field 2\" COLLATE NOCASE, \"Key|key\", \"Key\")",
            "is damaged: its index \"Field_2_Index\" is not defined as this program makes it"},
        Row{"a field's column re-typed",
            "PRAGMA writable_schema = ON; UPDATE sqlite_schema SET sql = replace(sql, '\"Field 2\" INTEGER', "
            "'\"Field 2\" TEXT') WHERE name = 'record_data'",
            "is damaged: the table of its records is not defined as its fields say"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The services are dropped before the file is removed, and again before it is edited, so
        // that no open connection holds the old file. A new table for each row keeps one row's
        // damage out of the next.
        m_data.reset();
        const auto file = m_working.path() / "Load1.DB";
        std::filesystem::remove(file);
        restart();
        createLoad1(data());
        m_data.reset();
        {
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
            ASSERT_EQ(sqlite3_exec(db, row.sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
            sqlite3_close(db);
        }
        const std::string before = fileBytes(file);
        restart();
        TCursor tc(data());
        // Opening and scanning stand in one body, so a row holds whichever of the two reports the
        // damage; what counts is that no scan gets to its end.
        expectHostError(
            [&] {
                tc.open("Load1");
                tc.scan([&] { tc.field("Field 1"); });
            },
            row.mentions);
        expectHostError([&] { data().executeQBEString("QUERY\nLoad1 | Field 1 |\n| CHECK |\nENDQUERY\n"); },
                        "line 2");
        // Writing is tried as well as reading, since a write into a table with a wrong key or
        // index would spread the damage. Here the message need only name the table.
        expectHostError(
            [&] {
                TCursor writer(data());
                writer.open("Load1");
                writer.edit();
                writer.insertRecord();
                writer["Key"] = "00011";
                writer.endEdit();
            },
            "Load1");
        EXPECT_EQ(fileBytes(file), before) << "the file was written";
    }
}

// Under a new collation two keys can become equal. Rebuilding the order then fails; that once
// came out as sqlite's bare constraint message.
TEST_F(TableTest, KeysThatTheNewCollationMakesEqualAreReportedAndNothingChanges) {
    createLoad1(data());
    m_data.reset();
    const auto file = m_working.path() / "Load1.DB";
    {
        // The keys 'a' and 'A' go in with the collation keys x'61' and x'41', which differ, so
        // sqlite takes both records. The changed collation name makes the next opening work out
        // the keys anew, and there the two become one.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        // Collation keys of an old collator that told letter case apart.
        ASSERT_EQ(sqlite3_exec(db,
                               "INSERT INTO record_data VALUES ('a', x'61', 'x', x'78', 1), "
                               "('A', x'41', 'y', x'79', 2);"
                               "UPDATE ddl_table SET collation = 'a case-sensitive collator'",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK)
            << sqlite3_errmsg(db);
        sqlite3_close(db);
    }
    const std::string before = fileBytes(file);
    restart();
    TCursor tc(data());
    // The second opening must be refused like the first: the failed rebuild may not leave a
    // half-made state that passes for a good table.
    expectHostError([&] { tc.open("Load1"); }, "two of its keys are equal under this collation");
    expectHostError([&] { tc.open("Load1"); }, "nothing was changed");
    EXPECT_EQ(fileBytes(file), before);
}

TEST_F(TableTest, IndexesAreReorderedWhenTheCollationChanged) {
    createLoad1(data());
    const auto file = m_working.path() / "Load1.DB";
    {
        sqlite3* db = nullptr;
        sqlite3_open(file.c_str(), &db);
        // Changes just the recorded name of the collation; the stored keys stay good. The order
        // alone would thus look right without a rebuild, and the proof that one took place is the
        // name read back at the end.
        sqlite3_exec(db, "UPDATE ddl_table SET collation = 'an older collator'", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    restart();
    TCursor tc(data());
    tc.open("Load1");
    tc.switchIndex("Field_1_Index");
    // "East" comes first in the order of the field, while the first record by key holds "West", so
    // this also shows that the index is in use.
    EXPECT_EQ(String(tc.field("Field 1")), "East");
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT collation FROM ddl_table", -1, &stmt, nullptr);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_EQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), collatorVersion());
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}

TEST_F(TableTest, DumpAndFieldValuesGiveKeyOrderAsStringGivesThem) {
    createLoad1(data());
    const DataServices::Dump dump = data().dump("Load1");
    EXPECT_EQ(dump.fields, (std::vector<std::string>{"Key", "Field 1", "Field 2"}));
    ASSERT_EQ(dump.records.size(), 10u);
    // Money is stored as whole hundredths and given as text with two decimals: 87400 comes out as
    // "874.00".
    EXPECT_EQ(dump.records.front(), (std::vector<std::string>{"00001", "West", "874.00"}));
    EXPECT_EQ(dump.records.back(), (std::vector<std::string>{"00010", "Mid", "450.00"}));
    // The values follow the order of the keys and keep their repeats: six times West, three times
    // East, then Mid. They are neither sorted nor made distinct.
    EXPECT_EQ(data().fieldValues("Load1", "Field 1"),
              (std::vector<std::string>{"West", "West", "West", "West", "West", "West", "East", "East",
                                        "East", "Mid"}));
    expectHostError([&] { data().fieldValues("Load1", "Field 3"); }, "Field 3");
    expectHostError([&] { data().fieldValues("Load2", "Field 1"); }, "Load2");
}

// A sample size of its own is a working directory of its own: the services move there between
// presses, the private directory and its answer stay, and a cursor open before keeps its table.
TEST_F(TableTest, SwitchingTheWorkingDirectoryFindsThatDirectorysTablesAndKeepsTheAnswer) {
    createLoad1(data());
    TempDir other;
    {
        // The other directory's Load1 gets an eleventh record, so a count of 10 or 11 tells which
        // directory a table was read from.
        DataServices there(other.path(), m_private.path());
        createLoad1(there);
        TCursor tc(there);
        tc.open("Load1");
        tc.edit();
        tc.insertRecord();
        tc["Key"] = "00011";
        tc.endEdit();
    }
    data().executeQBEString("QUERY\n\nLoad1.DB | Field 1 |\n | CHECK |\n\nENDQUERY\n");
    TCursor before(data());
    before.open("Load1");

    data().setWorkingDirectory(other.path());
    EXPECT_EQ(data().workingDirectory(), other.path());
    EXPECT_EQ(data().fieldValues("Load1", "Key").size(), 11u);
    EXPECT_EQ(scanned(before, {"Key"}).size(), 10u) << "an open cursor stays on the table it opened";
    EXPECT_EQ(data().fieldValues(":PRIV:Answer", "Field 1"),
              (std::vector<std::string>{"East", "Mid", "West"}));

    {
        // The build lasts to the end of this block and holds the services where they are; a move
        // in the middle would split one table's making between two directories.
        TableBuild build(data(), "Load2");
        expectHostError([&] { data().setWorkingDirectory(m_working.path()); }, "being built");
    }
    // A table in the data model blocks the move too. It is taken out again before the next moves,
    // which would otherwise be refused.
    data().dataModel().dmAddTable("Load1");
    expectHostError([&] { data().setWorkingDirectory(m_working.path()); }, "data model");
    data().dataModel().dmRemoveTable("Load1");
    EXPECT_EQ(data().fieldValues("Load1", "Key").size(), 11u) << "a refused move moves nothing";

    data().setWorkingDirectory(m_working.path());
    EXPECT_EQ(data().fieldValues("Load1", "Key").size(), 10u);
    // Neither "samples" nor "1000" exists yet: moving there makes the directory with its parents,
    // and it starts without tables.
    data().setWorkingDirectory(other.path() / "samples" / "1000");
    EXPECT_TRUE(std::filesystem::is_directory(other.path() / "samples" / "1000"));
    EXPECT_FALSE(data().IsTable("Load1"));
}

TEST_F(TableTest, ADescriptionGivesFieldsWithTheirTypesTheKeyAndTheIndexes) {
    createLoad1(data());
    // Asked for in another case and with the extension, the description still gives fields and
    // indexes in the spelling of their creation, the fields in their declared order.
    const Table table = data().describeTable("load1.db");
    std::vector<std::string> fields;
    for (const FieldSpec& field : table.fields())
        fields.push_back(field.name + " " + field.type);
    EXPECT_EQ(fields, (std::vector<std::string>{"Key A5", "Field 1 A5", "Field 2 $"}));
    EXPECT_EQ(table.keyField(), "Key");
    std::vector<std::string> indexes;
    for (const IndexSpec& index : table.indexes())
        indexes.push_back(index.name + " on " + index.field);
    EXPECT_EQ(indexes, (std::vector<std::string>{"Field_1_Index on Field 1", "Field_2_Index on Field 2"}));
    expectHostError([&] { data().describeTable("Load9"); }, "no table Load9");
}

} // namespace
} // namespace ddl::test
