#pragma once

// A file built aside and then published whole under its final name.
//
// Until it is published the file is hidden (".ddl-build-<name>-XXXXXX": a leading point, so no
// table name matches it) and locked (flock) for this object's life, so that a later build can
// tell a live builder's file from one a killed process left. The object removes the file, and
// sqlite's journal beside it, unless it was published.

#include <filesystem>
#include <string>
#include <string_view>

namespace ddl {

class StagingFile {
public:
    // Makes the file in `directory`; `table` names the table in messages.
    StagingFile(const std::filesystem::path& directory, std::string_view base, std::string table);
    ~StagingFile();
    StagingFile(const StagingFile&) = delete;
    StagingFile& operator=(const StagingFile&) = delete;

    const std::filesystem::path& path() const { return m_path; }

    // Makes the file visible as `final` without ever replacing a file there, durable first: it
    // was written without syncs. False when a file of that name was there first; this one is
    // then removed with the object.
    bool publish(const std::filesystem::path& final);
    // Puts the file in place of `final` in one rename, so that a reader finds the old file or
    // the new one, never neither; not synced. Only for a file that no other program opens (the
    // query answer in the private directory): a program holding the old file open would be
    // left on a file that is gone. A table replaces its contents inside its own file instead
    // (TableStore::replaceContents).
    void replace(const std::filesystem::path& final);

    // Removes the staging files in `directory` that builders killed at least a minute ago left
    // behind: those that nobody holds locked.
    static void removeAbandoned(const std::filesystem::path& directory);

private:
    std::filesystem::path m_path;
    std::string m_table;
    int m_lock = -1;
    bool m_published = false;
};

} // namespace ddl
