#pragma once

// Load1 at larger sizes, so that the cost of each loading technique can be seen: 1,000, 100,000
// and 1,000,000 records beside the ten of the form's own open method. Each size lives in a data
// directory of its own, so the ten-record Load1 is never touched.
//
// A generated table has the sample's shape: the fields "Key", "Field 1" and "Field 2", keyed on
// "Key", with the indexes Field_1_Index and Field_2_Index. Record n has the key n in at least
// five digits ("00001"; as many as the largest key needs: "0000001" in the 1,000,000 table, whose
// key field is "A7"), a region ("West", "East" or "Mid" in the sample's proportions; after the
// first hundred records about one in twenty-five is spelt in another case, "WEST" or "east") and
// an amount from 0.01 to 999.99. The records come from a fixed seed, so every build of a size
// gives the same table, and record n is the same in every size but for the width of its key.

#include "host/data/BuildProgress.h"
#include "host/text/Money.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

namespace ddl {

class DataServices;

// The sizes Load1 comes in. 10 is the table the form's open method makes.
inline constexpr std::array<std::int64_t, 4> sampleSizes{10, 1'000, 100'000, 1'000'000};
bool isSampleSize(std::int64_t records);

// Where Load1 of `records` records lives: the data directory itself for the ten sample
// records, else its subdirectory "samples/<records>". A size that is not one of sampleSizes
// is a HostError naming it; so is a "samples" or "samples/<records>" that is a symbolic link.
std::filesystem::path sampleDirectory(const std::filesystem::path& dataDirectory, std::int64_t records);

struct GeneratedRecord {
    std::string key;
    std::string field1;
    Money field2;
};
// Record `n` (from 1) of the generated table of `records` records.
GeneratedRecord generatedRecord(std::int64_t records, std::int64_t n);

enum class SampleTable {
    Present,    // the table was there already and is left as it is, whatever it holds
    Built,      // it was generated now
    LeftToOpen, // the ten sample records: the form's open method makes them when missing
    Stopped,    // `progress` answered Stop: no table was made and nothing is left behind
};

// Makes Load1 of `records` records in its sample directory when it is missing, built aside and
// published whole (see TableBuild). `progress` hears how many records are in, out of
// `records`, and may stop the build. It works through data services of its own, on the
// calling thread; a window calls it on its GUI thread with a callback that keeps the window
// drawn and hears a cancel. A failure is a HostError and, like a stop, leaves no table and no
// staging file.
SampleTable ensureSampleTable(const std::filesystem::path& dataDirectory, std::int64_t records,
                              const BuildProgress& progress = {});

// Restore sample data, on the data services of a sample directory: Load1 made again as it was
// first made there, the ten sample records of the form's open method or the `records` generated
// ones, built aside and put in place of the table there, whole (TableBuild, Existing::Replace),
// or made when there is none. Built, or Stopped when `progress` stopped it; a failure is a
// HostError. Either way but Built leaves the table as it was.
SampleTable restoreSampleTable(DataServices& data, std::int64_t records, const BuildProgress& progress = {});

} // namespace ddl
