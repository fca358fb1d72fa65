#include "tests/host/data/DataFixture.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <array>
#include <chrono>

namespace ddl::test {
namespace {

using TableBuildTest = DataTest;

TEST_F(TableBuildTest, TableIsInvisibleUntilPublished) {
    DataServices elsewhere(m_working.path(), m_private.path());
    {
        TableBuild build(data(), "Load1");
        createLoad1(data());
        EXPECT_FALSE(data().IsTable("Load1"));
        EXPECT_FALSE(elsewhere.IsTable("Load1"));
        EXPECT_EQ(data().fieldValues("Load1", "Key").size(), 10u) << "the builder works on its table";
        build.publish();
        EXPECT_TRUE(elsewhere.IsTable("Load1"));
        EXPECT_EQ(data().fieldValues("Load1", "Key").size(), 10u);
    }
    EXPECT_EQ(namesIn(m_working.path()), (std::vector<std::string>{"Load1.DB"}));
    EXPECT_EQ(elsewhere.fieldValues("Load1", "Field 2").back(), "450.00");
}

TEST_F(TableBuildTest, DroppedBuildLeavesNothing) {
    {
        TableBuild build(data(), "Load1");
        createLoad1(data());
    }
    EXPECT_FALSE(data().IsTable("Load1"));
    EXPECT_TRUE(namesIn(m_working.path()).empty());
    createLoad1(data()); // and the name is free for a plain creation
    EXPECT_TRUE(data().IsTable("Load1"));
}

TEST_F(TableBuildTest, PublishKeepsTheTableAnotherPublishedFirst) {
    DataServices other(m_working.path(), m_private.path());
    TableBuild build(data(), "Load1");
    data().createTable("Load1", {{"Key", "A5"}, {"Field 1", "A5"}, {"Field 2", "$"}}, "Key");
    TCursor tc(data());
    tc.open("Load1");
    tc.edit();
    tc.insertRecord();
    tc["Key"] = "99999";
    tc.endEdit();
    createLoad1(other, "LOAD1");
    build.publish();
    EXPECT_EQ(data().fieldValues("Load1", "Key").size(), 10u);
    EXPECT_EQ(scanned(tc, {"Key"}).front(), "00001") << "the builder's cursor now reads the published table";
    EXPECT_EQ(namesIn(m_working.path()), (std::vector<std::string>{"LOAD1.DB"}));
}

TEST_F(TableBuildTest, PublishingNeedsATableAndNoEditUnderWay) {
    TableBuild build(data(), "Load1");
    expectHostError([&] { build.publish(); }, "nothing was built");
    expectHostError([&] { TableBuild again(data(), "load1"); }, "being built");
    data().createTable("Load1", {{"Key", "A5"}}, "Key");
    TCursor tc(data());
    tc.open("Load1");
    tc.edit();
    tc.insertRecord();
    tc["Key"] = "1";
    expectHostError([&] { build.publish(); }, "endEdit");
    tc.endEdit();
    build.publish();
    EXPECT_EQ(data().fieldValues("Load1", "Key"), (std::vector<std::string>{"1"}));
}

// The builder hears the records of its own table only, and a Stop holds even when the builder
// catches its error and goes on.
TEST_F(TableBuildTest, AStoppedBuildStoresNothingAndCannotBePublished) {
    createLoad1(data(), "Other");
    std::vector<std::int64_t> heard;
    TableBuild build(
        data(), "Load1",
        [&](std::int64_t stored, std::int64_t expected) {
            EXPECT_EQ(expected, 600);
            heard.push_back(stored);
            return stored >= 512 ? BuildAnswer::Stop : BuildAnswer::GoOn;
        },
        600);
    data().createTable("Load1", {{"Key", "A5"}}, "Key");
    TCursor other(data());
    other.open("Other");
    other.edit();
    for (int i = 0; i < 300; ++i) {
        other.insertRecord();
        other["Key"] = std::to_string(10'000 + i);
    }
    other.endEdit();
    EXPECT_TRUE(heard.empty()) << "records of another table were counted";

    TCursor tc(data());
    tc.open("Load1");
    tc.edit();
    expectHostError(
        [&] {
            for (int i = 1; i <= 600; ++i) {
                tc.insertRecord();
                tc["Key"] = std::to_string(i);
            }
        },
        "stopped by the user");
    EXPECT_EQ(heard, (std::vector<std::int64_t>{256, 512}));
    EXPECT_TRUE(data().fieldValues("Load1", "Key").empty()) << "the stopped edit stored records";
    tc.endEdit();
    expectHostError([&] { build.publish(); }, "stopped by the user");
    EXPECT_FALSE(data().IsTable("Load1"));
}

TEST_F(TableBuildTest, StagingFilesOfDeadBuildersAreIgnoredAndLaterRemoved) {
    const auto leftover = m_working.path() / ".ddl-build-Load1-abcdef";
    { std::ofstream(leftover) << "half a table"; }
    EXPECT_FALSE(data().IsTable("Load1"));
    {
        TableBuild build(data(), "Load1");
        EXPECT_TRUE(std::filesystem::exists(leftover)) << "a recent file may be a live build";
    }
    std::filesystem::last_write_time(leftover,
                                     std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    { TableBuild build(data(), "Other"); }
    EXPECT_FALSE(std::filesystem::exists(leftover));
}

// A kill during the table's creation left its staging file, and once the table existed no build
// ran again to remove it: it stayed for good. Now every opening of the data directory clears
// those that are stale and unlocked, and leaves a live builder's alone.
TEST_F(TableBuildTest, StaleStagingFileBesideAnExistingTableIsRemovedWhenTheDirectoryOpens) {
    createLoad1(data());
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::minutes(5);
    struct Row {
        const char* name;
        bool stale;
        bool locked;
        bool stays;
    };
    const std::array<Row, 3> rows = {{
        {".ddl-build-Load1-killed", true, false, false},
        {".ddl-build-Load1-recent", false, false, true},
        {".ddl-build-Load1-livebuilder", true, true, true},
    }};
    std::vector<int> locks;
    for (const Row& row : rows) {
        const auto file = m_working.path() / row.name;
        { std::ofstream(file) << "half a table"; }
        { std::ofstream(file.string() + "-journal") << "its journal"; }
        if (row.stale) {
            std::filesystem::last_write_time(file, old);
            std::filesystem::last_write_time(file.string() + "-journal", old);
        }
        if (row.locked) {
            locks.push_back(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
            ASSERT_EQ(::flock(locks.back(), LOCK_EX), 0);
        }
    }
    restart();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(std::filesystem::exists(m_working.path() / row.name), row.stays);
        EXPECT_EQ(std::filesystem::exists(m_working.path() / (std::string(row.name) + "-journal")),
                  row.stays);
    }
    EXPECT_EQ(data().fieldValues("Load1", "Key").size(), 10u) << "the table itself is untouched";
    for (const int lock : locks)
        ::close(lock);
}

// Restore sample data publishes over the table there: its contents go into the table's own
// file, in one write under its lock. Every reader finds the old table or the new one, whole;
// cursors of this process and of any other that holds the file open read the new one at once,
// and a writer that opened the old table before writes into the new one, which everyone reads.
TEST_F(TableBuildTest, PublishingOverATableReplacesItWholeForEveryReader) {
    createLoad1(data(), "LOAD1");
    DataServices elsewhere(m_working.path(), m_private.path());
    TCursor reader(data());
    reader.open("Load1");
    reader.switchIndex("Field_1_Index");
    EXPECT_EQ(reader.readRecords(4, 2).size(), 2u);
    TCursor staleWriter(elsewhere);
    staleWriter.open("Load1");
    {
        TableBuild build(data(), "Load1");
        data().createTable("Load1", {{"Key", "A5"}, {"Field 1", "A5"}, {"Field 2", "$"}}, "Key");
        data().createIndex("Load1", "Field 1", "Field_1_Index");
        TCursor tc(data());
        tc.open("Load1");
        tc.edit();
        for (const char* key : {"r1", "r2", "r3"}) {
            tc.insertRecord();
            tc["Key"] = key;
            tc["Field 1"] = "Mid";
        }
        tc.endEdit();
        EXPECT_EQ(elsewhere.fieldValues("Load1", "Key").size(), 10u) << "not before it is published";
        build.publish(TableBuild::Existing::Replace);
    }
    EXPECT_EQ(namesIn(m_working.path()), (std::vector<std::string>{"LOAD1.DB"}))
        << "in place of the old file, under its name, and nothing left beside it";
    EXPECT_EQ(scanned(reader, {"Key"}), (std::vector<std::string>{"r1", "r2", "r3"}))
        << "a cursor opened on the old table reads the new one";
    EXPECT_EQ(reader.readRecords(2, 5).size(), 2u);
    EXPECT_EQ(elsewhere.fieldValues("Load1", "Key"), (std::vector<std::string>{"r1", "r2", "r3"}));
    staleWriter.edit();
    staleWriter.insertRecord();
    staleWriter["Key"] = "r4";
    staleWriter.endEdit();
    EXPECT_EQ(data().fieldValues("Load1", "Key"), (std::vector<std::string>{"r1", "r2", "r3", "r4"}));

    // With no table there, the build is published as a new one.
    {
        TableBuild build(data(), "Load2");
        createLoad1(data(), "Load2");
        build.publish(TableBuild::Existing::Replace);
    }
    EXPECT_EQ(data().fieldValues("Load2", "Key").size(), 10u);
}

// The table to be replaced must be one that could be changed: a sound table of this program,
// writable, with nothing of this process in the middle of it. Otherwise the publish fails, and
// the old table and its directory stay exactly as they were once the build is dropped.
TEST_F(TableBuildTest, AReplacementThatCannotBeMadeLeavesTheOldTable) {
    struct Row {
        const char* why;
        // Readies the old table; what it returns lives until the publish has failed.
        std::function<std::unique_ptr<TCursor>(DataServices&, const std::filesystem::path&)> prepare;
        const char* mentions;
    };
    const std::array rows{
        Row{"a read-only file",
            [](DataServices&, const std::filesystem::path& file) {
                std::filesystem::permissions(file, std::filesystem::perms::owner_read);
                return std::unique_ptr<TCursor>();
            },
            "read-only"},
        Row{"a damaged file",
            [](DataServices&, const std::filesystem::path& file) {
                std::filesystem::resize_file(file, std::filesystem::file_size(file) - 100);
                return std::unique_ptr<TCursor>();
            },
            "damaged"},
        Row{"an edit under way",
            [](DataServices& data, const std::filesystem::path&) {
                auto tc = std::make_unique<TCursor>(data);
                tc->open("Load1");
                tc->edit();
                tc->insertRecord();
                tc->setField("Key", "00011");
                return tc;
            },
            "being read or edited"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        TempDir working;
        const auto file = working.path() / "Load1.DB";
        std::string before;
        {
            DataServices first(working.path(), m_private.path());
            createLoad1(first);
        }
        DataServices services(working.path(), m_private.path());
        const std::unique_ptr<TCursor> holder = row.prepare(services, file);
        before = fileBytes(file);
        {
            TableBuild build(services, "Load1");
            services.createTable("Load1", {{"Key", "A5"}}, "Key");
            expectHostError([&] { build.publish(TableBuild::Existing::Replace); }, row.mentions);
        }
        EXPECT_EQ(fileBytes(file), before);
        EXPECT_EQ(namesIn(working.path()), (std::vector<std::string>{"Load1.DB"}));
        std::filesystem::permissions(file, std::filesystem::perms::owner_all);
    }
}

} // namespace
} // namespace ddl::test
