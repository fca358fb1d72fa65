#pragma once

#include <filesystem>

namespace ddl {

// The private directory of one run of the program: made new, readable by its user only
// (0700), and removed with everything in it when the object goes.
class PrivateDirectory {
public:
    PrivateDirectory();
    ~PrivateDirectory();
    PrivateDirectory(const PrivateDirectory&) = delete;
    PrivateDirectory& operator=(const PrivateDirectory&) = delete;

    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

} // namespace ddl
