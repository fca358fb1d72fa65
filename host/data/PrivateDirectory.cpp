#include "host/data/PrivateDirectory.h"

#include "host/text/HostError.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

namespace ddl {

PrivateDirectory::PrivateDirectory() {
    std::error_code error;
    std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error)
        base = "/tmp";
    std::string pattern = (base / "dropdownlist-priv-XXXXXX").string();
    // mkdtemp makes the directory 0700 already; chmod says so whatever the umask did.
    if (!mkdtemp(pattern.data()))
        throw HostError("private directory",
                        "cannot make a private directory in " + base.string() + ": " + std::strerror(errno));
    ::chmod(pattern.c_str(), S_IRWXU);
    m_path = pattern;
}

PrivateDirectory::~PrivateDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

} // namespace ddl
