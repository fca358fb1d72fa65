#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace ddl::test {

// A fresh temporary directory for one test, removed with everything in it afterwards.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// The names in `directory`, sorted; none when it cannot be read.
std::vector<std::string> namesIn(const std::filesystem::path& directory);

} // namespace ddl::test
