#pragma once

// What the benchmarks share: one temporary data directory per run, a view that catches error
// boxes so that a press or a key that failed is never timed as a fast one, a long list of
// accented items, and the bytes the heap holds.

#include "host/form/FormView.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace ddl {
class DataServices;
}

namespace ddl::bench {

// Made on first use under the temporary directory, removed with everything in it at exit.
const std::filesystem::path& benchDirectory();

// `count` items (at most 100,000) in ascending order: item n is a word and n in five digits,
// "Âtre 00000" to "Zèle 99999" at 100,000. The 26 words, one for each letter and each
// accented, share the list in runs of equal length; neither the host's comparison nor its
// upper-casing can take an ASCII shortcut on them.
std::vector<std::string> accentedItems(int count);

// "item 1" to "item N", numbers as written, unpadded.
std::vector<std::string> generatedItems(std::int64_t count);

// `count` items "STEM 000000", "STEM 000001" and on, their numbers `digits` wide.
std::vector<std::string> numberedItems(int count, std::string_view stem = "Item", int digits = 6);

// Fills `data`'s new Load1 with `records` records in the form's shape: keys "000001" on (A6),
// five regions in turn, money amounts with cents; with the form's two indexes.
void createNumberedLoad1(DataServices& data, int records);

// Bytes of the heap in use, as glibc's mallinfo2 counts them: the chunks handed out (with their
// headers and rounding) and the blocks mapped for large allocations. It counts the main arena
// only, which is the one a single-threaded benchmark allocates from.
std::size_t heapBytesInUse();

class ErrorWatch : public FormView {
public:
    void msgInfo(const std::string&, const std::string& text, BoxKind kind) override {
        if (kind == BoxKind::Error)
            lastError = text;
    }
    // Marks the run as failed when an error box came up, so that it is not read as a figure.
    bool failed(benchmark::State& state) const {
        if (lastError.empty())
            return false;
        state.SkipWithError(lastError.c_str());
        return true;
    }

    std::string lastError;
};

} // namespace ddl::bench
