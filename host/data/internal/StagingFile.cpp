#include "host/data/internal/StagingFile.h"

#include "host/data/internal/Failure.h"
#include "host/text/Text.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace ddl {

namespace {

// Both the constructor and removeAbandoned depend on this prefix; files made under another one
// would not be found.
constexpr std::string_view stagingPrefix = ".ddl-build-";
// A staging file this old whose builder holds no lock on it was left by a killed process.
constexpr auto staleAfter = std::chrono::seconds(60);

std::string journalOf(const std::filesystem::path& file) {
    return file.string() + "-journal";
}

void syncDirectory(const std::filesystem::path& directory) {
    // A new or renamed entry survives a power loss once its directory is synced. This is best
    // effort: a directory that cannot be opened is passed over.
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

StagingFile::StagingFile(const std::filesystem::path& directory, std::string_view base, std::string table)
    : m_table(std::move(table)) {
    std::string pattern = (directory / (std::string(stagingPrefix) + std::string(base) + "-XXXXXX")).string();
    // Fills in the six X's of pattern in place and creates the file with mode 0600; the fchmod
    // below opens it to other readers.
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        fail(m_table + ": cannot make a file in " + inQuotes(directory.string()) + ": " + std::strerror(errno));
    ::flock(fd, LOCK_EX);
    ::fchmod(fd, 0644);
    m_path = pattern;
    m_lock = fd;
}

StagingFile::~StagingFile() {
    if (!m_published)
        ::unlink(m_path.c_str());
    ::unlink(journalOf(m_path).c_str());
    // Last, as the lock: closing any descriptor of a file drops the process's POSIX locks on
    // it, sqlite's included, so whoever wrote the file closes its connection first.
    ::close(m_lock);
}

bool StagingFile::publish(const std::filesystem::path& final) {
    ::fsync(m_lock);
    // link fails with EEXIST when the name is taken, so the test and the creation are one step and
    // no other process can slip in between.
    if (::link(m_path.c_str(), final.c_str()) != 0) {
        if (errno == EEXIST)
            return false;
        fail(m_table + ": cannot publish the new table as " + inQuotes(final.filename().string()) + ": " +
             std::strerror(errno));
    }
    // From here the data has its final name, and the unlink removes just the second, temporary
    // one.
    m_published = true;
    ::unlink(m_path.c_str());
    syncDirectory(final.parent_path());
    return true;
}

void StagingFile::replace(const std::filesystem::path& final) {
    if (std::rename(m_path.c_str(), final.c_str()) != 0)
        fail(m_table + ": cannot replace " + inQuotes(final.filename().string()) + ": " +
             std::strerror(errno));
    m_published = true;
}

void StagingFile::removeAbandoned(const std::filesystem::path& directory) {
    std::error_code error;
    const auto now = std::filesystem::file_time_type::clock::now();
    // A directory that cannot be opened gives an empty loop, and nothing is removed.
    for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(stagingPrefix, 0) != 0 || name.ends_with("-journal"))
            continue;
        std::error_code timeError;
        const auto written = std::filesystem::last_write_time(entry.path(), timeError);
        // The age also protects a builder that has created its file but not yet locked it. A file
        // last written 59 seconds ago stays; at 60 the lock decides.
        if (timeError || now - written < staleAfter)
            continue;
        // A flock belongs to the open file, so this separate open conflicts even with a builder in
        // the same process.
        const int fd = ::open(entry.path().c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        // A live builder holds its lock for as long as its file exists.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            ::unlink(entry.path().c_str());
            ::unlink(journalOf(entry.path()).c_str());
        }
        ::close(fd);
    }
}

} // namespace ddl
