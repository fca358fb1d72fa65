#pragma once

// What the window's Data menu asks of the program around it, which owns the sample tables: the
// window shows them and links nothing of them.

#include "host/data/BuildProgress.h"

#include <cstdint>
#include <vector>

namespace ddl {

class SampleData {
public:
    virtual ~SampleData() = default;

    // The sizes Load1 comes in, and the one the form works on now.
    virtual std::vector<std::int64_t> sampleSizes() const = 0;
    virtual std::int64_t sampleSize() const = 0;

    // Moves the form to Load1 of `records` records, building it first when it is missing, with
    // `progress` hearing how far the build is. False when `progress` stopped it: the form then
    // stays on its size, as it does when it fails with a HostError.
    virtual bool useSample(std::int64_t records, const BuildProgress& progress) = 0;

    // Restore sample data: the Load1 the form works on made again from its own records and put
    // in place of the table whole. False when `progress` stopped it; then, as after a
    // HostError, the table is as it was.
    virtual bool restoreSampleData(const BuildProgress& progress) = 0;
};

} // namespace ddl
