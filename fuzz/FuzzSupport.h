#pragma once

// What the fuzz targets share: a scratch directory for the life of the process (the temporary
// directory of the run points into it, so private directories land there too), a data
// directory seeded by the form's opening, reading a file whole, and the way an oracle reports a
// broken promise.

#include <filesystem>
#include <string>
#include <string_view>

namespace ddl::fuzz {

// Made on first use, removed when the process ends normally. TMPDIR is set to a folder in it.
const std::filesystem::path& scratchDirectory();

// The data directory "data" in the scratch directory, made on first use by a session's opening
// of the form (the table Load1 with its indexes and ten records), and what it held then.
struct SeededData {
    std::filesystem::path path;
    std::string tableBytes; // Load1.DB
    std::string files;      // the directory's listing
};
const SeededData& seededData();

// The file's bytes; "" when it cannot be read (or does not exist).
std::string fileBytes(const std::filesystem::path& file);

// The names in a directory, sorted.
std::string listing(const std::filesystem::path& directory);

// Prints what was promised and what came instead (control characters and bytes that are not
// ASCII as \xNN), then aborts, so that libFuzzer keeps the input as a crash.
[[noreturn]] void broken(std::string_view promise, std::string_view detail);

} // namespace ddl::fuzz
