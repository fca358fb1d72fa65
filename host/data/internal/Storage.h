#pragma once

// The storage engine behind DataServices: the two directories, where each table's file is, the
// open table files, and the tables being built aside (TableBuild).

#include "host/data/internal/TableName.h"
#include "host/data/internal/TableStore.h"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace ddl {

class Storage {
public:
    Storage(std::filesystem::path workingDirectory, std::filesystem::path privateDirectory);

    const std::filesystem::path& workingDirectory() const { return m_working; }
    const std::filesystem::path& privateDirectory() const { return m_private; }
    const std::filesystem::path& directoryOf(const TableName& name) const {
        return name.priv ? m_private : m_working;
    }
    // The published file of a table, found without regard to case; nullopt when absent.
    std::optional<std::filesystem::path> existingFile(const TableName& name) const;

    // The open table, its build if one is under way in this process, else its published file.
    // Fails naming the table when it does not exist.
    std::shared_ptr<TableStore> store(const TableName& name);
    std::shared_ptr<TableStore> store(std::string_view reference) { return store(parseTableName(reference)); }
    void adopt(const TableName& name, std::shared_ptr<TableStore> store) {
        m_stores[name.key()] = std::move(store);
    }

    // Tables being built aside, by TableName::key().
    struct Staged {
        TableName name;
        std::filesystem::path file;
        int lockFd = -1;
        std::shared_ptr<TableStore> store; // once createTable made the table
    };
    Staged* staged(const TableName& name);
    std::map<std::string, Staged*>& builds() { return m_builds; }

private:
    std::filesystem::path m_working;
    std::filesystem::path m_private;
    std::map<std::string, std::shared_ptr<TableStore>> m_stores;
    std::map<std::string, Staged*> m_builds;
};

// Makes a file in `directory` that no table name can match (a leading point), for building a
// table aside; returns its path and an open descriptor, locked (flock) for the builder's life.
std::pair<std::filesystem::path, int> makeStagingFile(const std::filesystem::path& directory,
                                                      std::string_view base);
// Makes a staged file visible under its final name, without ever replacing a file there.
// False when a table of that name was there first (the staged file is then left as it was).
bool publishFile(const std::filesystem::path& staged, const std::filesystem::path& final, int lockFd,
                 const std::string& display);
void removeStagingFile(const std::filesystem::path& staged, int lockFd);

} // namespace ddl
