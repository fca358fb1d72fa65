#include "tests/host/data/DataFixture.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <array>
#include <chrono>

namespace ddl::test {
namespace {

using TableBuildTest = DataTest;

std::vector<std::string> filesIn(const std::filesystem::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    return names;
}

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
    EXPECT_EQ(filesIn(m_working.path()), (std::vector<std::string>{"Load1.DB"}));
    EXPECT_EQ(elsewhere.fieldValues("Load1", "Field 2").back(), "450.00");
}

TEST_F(TableBuildTest, DroppedBuildLeavesNothing) {
    {
        TableBuild build(data(), "Load1");
        createLoad1(data());
    }
    EXPECT_FALSE(data().IsTable("Load1"));
    EXPECT_TRUE(filesIn(m_working.path()).empty());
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
    EXPECT_EQ(filesIn(m_working.path()), (std::vector<std::string>{"LOAD1.DB"}));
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

} // namespace
} // namespace ddl::test
