#pragma once

// The storage engine behind DataServices: the two directories, where each table's file is, the
// open table files, and the tables being built aside (TableBuild).

#include "host/data/internal/StagingFile.h"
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

    const std::filesystem::path& directoryOf(const TableName& name) const {
        return name.priv ? m_private : m_working;
    }
    // The published file of a table, found without regard to case; nullopt when absent.
    std::optional<std::filesystem::path> existingFile(const TableName& name) const;

    // The open table, its build if one is under way in this process, else its published file.
    // Fails naming the table when it does not exist.
    std::shared_ptr<TableStore> store(const TableName& name);
    std::shared_ptr<TableStore> store(std::string_view reference) { return store(parseTableName(reference)); }
    // The table's store if this process has it open and it is still the table's file; nothing
    // is opened.
    std::shared_ptr<TableStore> opened(const TableName& name) const;
    void adopt(const TableName& name, std::shared_ptr<TableStore> store) {
        m_stores[name.key()] = std::move(store);
    }

    // A table being built aside (TableBuild), from its start until it is published or dropped.
    struct Build {
        TableName name;
        std::optional<StagingFile> staging; // empty once the build is over
        std::shared_ptr<TableStore> store;  // once createTable made the table
    };
    // The build under way for `name` in this process, if any.
    Build* build(const TableName& name);
    void beginBuild(Build& build) { m_builds[build.name.key()] = &build; }
    void endBuild(const Build& build);

private:
    std::filesystem::path m_working;
    std::filesystem::path m_private;
    std::map<std::string, std::shared_ptr<TableStore>> m_stores;
    std::map<std::string, Build*> m_builds;
};

} // namespace ddl
