// The generated sample tables, built as the window and the script driver build them, and read
// back through the data services.

#include "data/SampleTables.h"
#include "host/data/internal/FaultInjection.h"
#include "tests/host/data/DataFixture.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <map>

namespace ddl::test {
namespace {

// Every file and directory under `root`, as paths relative to it; hidden ones too.
std::vector<std::string> everythingUnder(const std::filesystem::path& root) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        names.push_back(std::filesystem::relative(entry.path(), root).string());
    std::sort(names.begin(), names.end());
    return names;
}

class SampleTablesTest : public ::testing::Test {
protected:
    TempDir m_dataDirectory;
    TempDir m_private;

    const std::filesystem::path& dataDirectory() const { return m_dataDirectory.path(); }
    // The data services on the sample directory of `records`, as a session there has them.
    std::unique_ptr<DataServices> servicesOn(std::int64_t records) {
        return std::make_unique<DataServices>(sampleDirectory(dataDirectory(), records), m_private.path());
    }
};

TEST_F(SampleTablesTest, TheThousandRecordTableHasTheShapeOfTheSample) {
    ASSERT_EQ(ensureSampleTable(dataDirectory(), 1'000), SampleTable::Built);
    EXPECT_EQ(everythingUnder(dataDirectory()),
              (std::vector<std::string>{"samples", "samples/1000", "samples/1000/Load1.DB"}))
        << "the data directory's own Load1 is not made, and nothing is left beside the table";

    auto data = servicesOn(1'000);
    const DataServices::Dump dump = data->dump("Load1");
    EXPECT_EQ(dump.fields, (std::vector<std::string>{"Key", "Field 1", "Field 2"}));
    ASSERT_EQ(dump.records.size(), 1'000u);
    EXPECT_EQ(dump.records.front(), (std::vector<std::string>{"00001", "West", "809.53"}));
    EXPECT_EQ(dump.records[1], (std::vector<std::string>{"00002", "East", "213.07"}));
    EXPECT_EQ(dump.records.back(), (std::vector<std::string>{"01000", "East", "818.33"}));

    std::map<std::string, int> spellings;
    int wholeAmounts = 0;
    for (const auto& record : dump.records) {
        ++spellings[record[1]];
        wholeAmounts += record[2].ends_with(".00");
        const double amount = std::stod(record[2]);
        EXPECT_TRUE(amount >= 0.01 && amount <= 999.99) << record[2];
    }
    EXPECT_EQ(spellings, (std::map<std::string, int>{{"West", 583},
                                                     {"East", 273},
                                                     {"Mid", 105},
                                                     {"west", 13},
                                                     {"east", 11},
                                                     {"WEST", 9},
                                                     {"EAST", 5},
                                                     {"mid", 1}}));
    EXPECT_LT(wholeAmounts, 30) << "the amounts have cents";

    // The key holds five characters, as the sample's does; the refused record is not stored.
    TCursor tc(*data);
    tc.open("Load1");
    tc.edit();
    tc.insertRecord();
    expectHostError([&] { tc["Key"] = "100001"; }, "Key");

    // Both indexes are there and keep their order: regions without regard to case, amounts
    // ascending.
    tc.switchIndex("Field_1_Index");
    const std::vector<std::string> regions = scanned(tc, {"Field 1"});
    ASSERT_EQ(regions.size(), 1'000u);
    EXPECT_TRUE(
        std::is_sorted(regions.begin(), regions.end(),
                       [](const std::string& a, const std::string& b) { return compareText(a, b) < 0; }));
    EXPECT_EQ(regions.front(), "East") << "equal regions come in key order, the first record first";
    tc.switchIndex("Field_2_Index");
    tc.setFilter(5.00, 150.00);
    EXPECT_EQ(scanned(tc, {"Field 2"}).size(), 155u);
}

TEST_F(SampleTablesTest, TwoBuildsGiveTheSameRecords) {
    TempDir elsewhere;
    ASSERT_EQ(ensureSampleTable(dataDirectory(), 1'000), SampleTable::Built);
    ASSERT_EQ(ensureSampleTable(elsewhere.path(), 1'000), SampleTable::Built);
    DataServices other(sampleDirectory(elsewhere.path(), 1'000), m_private.path());
    EXPECT_EQ(servicesOn(1'000)->dump("Load1").records, other.dump("Load1").records);
}

TEST_F(SampleTablesTest, AnExistingTableIsLeftAsItIs) {
    ASSERT_EQ(ensureSampleTable(dataDirectory(), 1'000), SampleTable::Built);
    const std::filesystem::path file = sampleDirectory(dataDirectory(), 1'000) / "Load1.DB";
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    const std::string bytes = fileBytes(file);

    EXPECT_EQ(ensureSampleTable(dataDirectory(), 1'000), SampleTable::Present);
    struct stat after {};
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the table was built again";
    EXPECT_EQ(fileBytes(file), bytes);
}

TEST_F(SampleTablesTest, OtherSizesAreRefusedNamingThem) {
    for (std::int64_t records : {0, 5, 999, 1'001, 10'000, -1'000}) {
        SCOPED_TRACE(records);
        expectHostError([&] { ensureSampleTable(dataDirectory(), records); },
                        std::to_string(records) + " is not a sample size");
        expectHostError([&] { sampleDirectory(dataDirectory(), records); }, "not a sample size");
    }
    EXPECT_TRUE(everythingUnder(dataDirectory()).empty());
}

// The build tells its progress every 256 records, at the end of the records and while it makes
// the indexes; a Stop at any of those points leaves nothing, and the next build makes the table
// whole.
TEST_F(SampleTablesTest, AStopLeavesNoTableAndNoStagingFile) {
    struct Row {
        const char* what;
        std::int64_t stopAt;
        int timesHeard; // Stop when the count `stopAt` is heard for this time
    };
    const std::array rows{Row{"at the first report", 256, 1}, Row{"midway", 512, 1},
                          Row{"after the last record", 1'000, 1},
                          Row{"while the indexes are made", 1'000, 2}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TempDir directory;
        int heard = 0;
        const SampleTable outcome =
            ensureSampleTable(directory.path(), 1'000, [&](std::int64_t stored, std::int64_t expected) {
                EXPECT_EQ(expected, 1'000);
                EXPECT_LE(stored, row.stopAt) << "heard after a Stop";
                heard += stored == row.stopAt;
                return heard == row.timesHeard ? BuildAnswer::Stop : BuildAnswer::GoOn;
            });
        EXPECT_EQ(outcome, SampleTable::Stopped);
        EXPECT_EQ(heard, row.timesHeard);
        EXPECT_EQ(everythingUnder(directory.path()), (std::vector<std::string>{"samples", "samples/1000"}))
            << "an empty directory may stay; no table, staging file or journal";
    }

    std::vector<std::int64_t> counts;
    EXPECT_EQ(ensureSampleTable(dataDirectory(), 1'000,
                                [&](std::int64_t stored, std::int64_t) {
                                    counts.push_back(stored);
                                    return BuildAnswer::GoOn;
                                }),
              SampleTable::Built);
    ASSERT_GT(counts.size(), 4u) << "nothing was heard while the indexes were made";
    EXPECT_EQ(std::vector<std::int64_t>(counts.begin(), counts.begin() + 4),
              (std::vector<std::int64_t>{256, 512, 768, 1'000}));
    EXPECT_TRUE(std::all_of(counts.begin() + 4, counts.end(), [](std::int64_t n) { return n == 1'000; }));
    EXPECT_EQ(servicesOn(1'000)->fieldValues("Load1", "Key").size(), 1'000u);
}

TEST_F(SampleTablesTest, AFailureLeavesNoTable) {
    faults::failInsertion(500);
    expectHostError([&] { ensureSampleTable(dataDirectory(), 1'000); }, "Load1");
    faults::failInsertion(0);
    EXPECT_EQ(everythingUnder(dataDirectory()), (std::vector<std::string>{"samples", "samples/1000"}));
    EXPECT_EQ(ensureSampleTable(dataDirectory(), 1'000), SampleTable::Built);

    // A plain file where the sample directories go: the error names it, and it stays.
    TempDir blocked;
    std::ofstream(blocked.path() / "samples") << "not a directory";
    expectHostError([&] { ensureSampleTable(blocked.path(), 100'000); }, "samples");
    EXPECT_EQ(everythingUnder(blocked.path()), (std::vector<std::string>{"samples"}));
    EXPECT_EQ(fileBytes(blocked.path() / "samples"), "not a directory");
}

// Restore sample data on each size's own directory: the table there is made again from the
// records it was first made of, and put in place of the changed one; a failure or a stop on
// the way leaves the changed table as it was, and nothing beside it.
TEST_F(SampleTablesTest, RestoreMakesEachSizesRecordsAgainAndAFailureOrAStopChangesNothing) {
    for (const std::int64_t records : {std::int64_t{10}, std::int64_t{1'000}}) {
        SCOPED_TRACE(records);
        auto data = servicesOn(records);
        // Made the first time, as it is where there is no table yet.
        ASSERT_EQ(restoreSampleTable(*data, records), SampleTable::Built);
        const DataServices::Dump original = data->dump("Load1");
        ASSERT_EQ(original.records.size(), static_cast<std::size_t>(records));
        if (records == 10)
            EXPECT_EQ(original.records.back(), (std::vector<std::string>{"00010", "Mid", "450.00"}));
        else
            EXPECT_EQ(original.records, [&] {
                TempDir fresh;
                ensureSampleTable(fresh.path(), records);
                return DataServices(sampleDirectory(fresh.path(), records), m_private.path())
                    .dump("Load1")
                    .records;
            }());

        TCursor tc(*data);
        tc.open("Load1");
        tc.edit();
        ASSERT_TRUE(tc.locate("Key", "00002"));
        tc.deleteRecord();
        ASSERT_TRUE(tc.locate("Key", "00005"));
        tc["Field 1"] = "North";
        tc.endEdit();
        const DataServices::Dump changed = data->dump("Load1");
        const std::vector<std::string> files = everythingUnder(dataDirectory());

        faults::failInsertion(3);
        expectHostError([&] { restoreSampleTable(*data, records); }, "Load1");
        faults::failInsertion(0);
        EXPECT_EQ(data->dump("Load1").records, changed.records);
        if (records > 10) {
            EXPECT_EQ(restoreSampleTable(*data, records,
                                         [](std::int64_t stored, std::int64_t) {
                                             return stored >= 512 ? BuildAnswer::Stop : BuildAnswer::GoOn;
                                         }),
                      SampleTable::Stopped);
            EXPECT_EQ(data->dump("Load1").records, changed.records);
        }
        EXPECT_EQ(everythingUnder(dataDirectory()), files) << "nothing left beside the table";

        ASSERT_EQ(restoreSampleTable(*data, records), SampleTable::Built);
        EXPECT_EQ(data->dump("Load1").records, original.records);
        EXPECT_EQ(scanned(tc, {"Key"}).size(), static_cast<std::size_t>(records))
            << "the cursor that changed it reads the restored table";
        EXPECT_EQ(everythingUnder(dataDirectory()), files);
    }
}

} // namespace
} // namespace ddl::test
