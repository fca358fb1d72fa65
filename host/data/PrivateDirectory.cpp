#include "host/data/PrivateDirectory.h"

#include "host/text/HostError.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>

namespace ddl {

namespace {

constexpr std::string_view prefix = "dropdownlist-priv-";

// The process that made a private directory, read from its name
// ("dropdownlist-priv-<pid>-XXXXXX"); 0 for a name of another shape.
pid_t ownerOf(std::string_view name) {
    if (!name.starts_with(prefix))
        return 0;
    name.remove_prefix(prefix.size());
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
    if (error != std::errc() || end == name.data() || end == name.data() + name.size() || *end != '-')
        return 0;
    return pid;
}

// A run that was killed (SIGKILL, a crash, a signal in the middle of a script) could not remove
// its private directory. The next run removes those of this user whose process is gone; a
// directory whose process still lives, or that belongs to someone else, is left alone.
void removeLeftovers(const std::filesystem::path& base) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(base, error)) {
        const pid_t pid = ownerOf(entry.path().filename().string());
        if (pid <= 0)
            continue;
        struct stat info {};
        if (::lstat(entry.path().c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
            continue;
        if (::kill(pid, 0) == 0 || errno != ESRCH)
            continue;
        std::error_code ignored;
        std::filesystem::remove_all(entry.path(), ignored);
    }
}

} // namespace

PrivateDirectory::PrivateDirectory() {
    std::error_code error;
    std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error)
        base = "/tmp";
    removeLeftovers(base);
    std::string pattern = (base / (std::string(prefix) + std::to_string(::getpid()) + "-XXXXXX")).string();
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
