// The generated sample tables. Sections: sizes and directories; the records; building.

#include "data/SampleTables.h"

#include "data/SourceTable.h"

#include "host/data/Cursor.h"
#include "host/data/DataServices.h"
#include "host/data/PrivateDirectory.h"
#include "host/text/HostError.h"
#include "host/text/Text.h"

#include <sys/stat.h>

#include <algorithm>
#include <string>

namespace ddl {

namespace {

// Changing it changes every generated table, and the figures measured on them.
constexpr std::uint64_t sampleSeed = 0x4C6F616431; // "Load1"

// splitmix64's finaliser: a fixed, well-spread value for each record number, the same on every
// platform and compiler (the standard distributions are not), and computed for record n alone.
std::uint64_t mixed(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15u;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9u;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBu;
    return x ^ (x >> 31);
}

int digits(std::int64_t number) {
    int count = 1;
    while (number >= 10) {
        number /= 10;
        ++count;
    }
    return count;
}

// As wide as the sample's keys, or as the largest key needs.
int keyWidth(std::int64_t records) {
    return std::max(5, digits(records));
}

void requireSampleSize(std::int64_t records) {
    if (!isSampleSize(records))
        throw HostError("sample table", std::to_string(records) +
                                            " is not a sample size; the sizes are 10, 1000, 100000 "
                                            "and 1000000 records");
}

// A sample directory, or the "samples" directory above it, that is a symbolic link would lead
// a build of 100 MB, and Restore, out of the data directory to wherever it points; a table
// file that is a link is refused in the same way.
void requireNoLink(const std::filesystem::path& directory) {
    struct stat info {};
    if (::lstat(directory.c_str(), &info) == 0 && S_ISLNK(info.st_mode))
        throw HostError("sample table", "the sample directory " + inQuotes(directory.string()) +
                                            " is a symbolic link; sample tables are made only inside the "
                                            "data directory, and it was left as it was");
}

} // namespace

// ---- Sizes and directories ---------------------------------------------------------------

bool isSampleSize(std::int64_t records) {
    return std::find(sampleSizes.begin(), sampleSizes.end(), records) != sampleSizes.end();
}

std::filesystem::path sampleDirectory(const std::filesystem::path& dataDirectory, std::int64_t records) {
    requireSampleSize(records);
    if (records == sampleSizes.front())
        return dataDirectory;
    requireNoLink(dataDirectory / "samples");
    const std::filesystem::path directory = dataDirectory / "samples" / std::to_string(records);
    requireNoLink(directory);
    return directory;
}

// ---- The records -------------------------------------------------------------------------

GeneratedRecord generatedRecord(std::int64_t records, std::int64_t n) {
    std::string key = std::to_string(n);
    key.insert(0, static_cast<std::size_t>(std::max(0, keyWidth(records) - static_cast<int>(key.size()))),
               '0');

    const std::uint64_t bits = mixed(sampleSeed + static_cast<std::uint64_t>(n));
    // Six in ten West, three East, one Mid, as in the ten sample records.
    const std::uint64_t region = bits % 10;
    std::string field1 = region < 6 ? "West" : region < 9 ? "East" : "Mid";
    // One in twenty-five in another case, which the case-insensitive indexes, the queries and
    // the comparison of Example 2 take for the same region. The first hundred records keep the
    // sample's spelling, so that the first record of each region in key order, which stands for
    // its region in the lists of Examples 2 and 4, reads as it does there.
    switch (n <= 100 ? 2 : bits / 10 % 50) {
    case 0:
        std::transform(field1.begin(), field1.end(), field1.begin(), [](char c) { return c & ~0x20; });
        break;
    case 1:
        std::transform(field1.begin(), field1.end(), field1.begin(), [](char c) { return c | 0x20; });
        break;
    default:
        break;
    }
    const auto hundredths = static_cast<std::int64_t>(1 + bits / 500 % 99'999);
    return {std::move(key), std::move(field1), Money::fromHundredths(hundredths)};
}

// ---- Building ----------------------------------------------------------------------------

namespace {

// Generates Load1 of `records` records in the data services' working directory.
SampleTable generate(DataServices& data, std::int64_t records, const BuildProgress& progress,
                     TableBuild::Existing existing) {
    // The callback's Stop ends the build with a HostError; this flag tells that end from a
    // failure.
    bool stopped = false;
    BuildProgress heard = [&](std::int64_t stored, std::int64_t expected) {
        const BuildAnswer answer = progress ? progress(stored, expected) : BuildAnswer::GoOn;
        stopped = answer == BuildAnswer::Stop;
        return answer;
    };
    try {
        TableBuild build(data, "Load1", heard, records);
        // Appended, not "A" + text: g++ 12 takes a literal before a temporary string for an
        // overlapping copy in a release build (-Wrestrict).
        std::string keyType = "A";
        keyType += std::to_string(keyWidth(records));
        data.createTable("Load1", {{"Key", keyType}, {"Field 1", "A5"}, {"Field 2", "$"}}, "Key");

        TCursor TC(data);
        TC.open("Load1");
        TC.edit();
        for (std::int64_t n = 1; n <= records; ++n) {
            GeneratedRecord record = generatedRecord(records, n);
            TC.insertRecord();
            TC["Key"] = std::move(record.key);
            TC["Field 1"] = std::move(record.field1);
            TC["Field 2"] = record.field2;
        }
        TC.endEdit();
        // Made after the records, unlike in the form's open: one sort of a million entries
        // costs less than half of keeping the index current through a million insertions.
        data.createIndex("Load1", "Field 1", "Field_1_Index");
        data.createIndex("Load1", "Field 2", "Field_2_Index");
        build.publish(existing);
    } catch (const HostError&) {
        if (stopped)
            return SampleTable::Stopped;
        throw;
    }
    return SampleTable::Built;
}

} // namespace

SampleTable ensureSampleTable(const std::filesystem::path& dataDirectory, std::int64_t records,
                              const BuildProgress& progress) {
    const std::filesystem::path directory = sampleDirectory(dataDirectory, records);
    if (records == sampleSizes.front())
        return SampleTable::LeftToOpen;

    // The build reads and writes no query answer, but the data services want a private
    // directory; this one goes when the build is over.
    PrivateDirectory privateDirectory;
    DataServices data(directory, privateDirectory.path());
    if (data.IsTable("Load1"))
        return SampleTable::Present;
    return generate(data, records, progress, TableBuild::Existing::Keep);
}

SampleTable restoreSampleTable(DataServices& data, std::int64_t records, const BuildProgress& progress) {
    requireSampleSize(records);
    if (records == sampleSizes.front()) {
        restoreSourceTable(data);
        return SampleTable::Built;
    }
    // The services were moved there before; a link may have been put in its place since.
    requireNoLink(data.workingDirectory().parent_path());
    requireNoLink(data.workingDirectory());
    return generate(data, records, progress, TableBuild::Existing::Replace);
}

} // namespace ddl
