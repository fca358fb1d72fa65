#pragma once

// The storage engine behind DataServices: the two directories, where each table's file is, the
// open table files, and the tables being built aside (TableBuild).

#include "host/data/BuildProgress.h"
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

// The records stored in a table being built, told to the builder's callback. Shared with the
// cursors that edit the table, which may outlive the build: once the build is over it tells
// nobody.
class BuildCounter {
public:
    BuildCounter(BuildProgress progress, std::int64_t expected, std::string table)
        : m_progress(std::move(progress)), m_expected(expected), m_table(std::move(table)) {}

    // One more record stored; tells the builder at every buildProgressStep records. Fails when
    // the builder answers Stop.
    void stored() {
        if (++m_stored % buildProgressStep == 0)
            tell();
    }
    // An edit ends: tells the builder the count unless it has just heard it.
    void editEnds() {
        if (m_stored != m_told)
            tell();
    }
    // Tells the builder the count again, while the build does work that stores no record;
    // false when it answers Stop.
    bool goOn() { return ask(); }
    // Fails with the error of a stop.
    [[noreturn]] void failStopped() const;

    bool stopped() const { return m_stopped; }
    void buildOver() { m_live = false; }

private:
    bool ask();
    void tell() {
        if (!ask())
            failStopped();
    }

    BuildProgress m_progress;
    std::int64_t m_expected;
    std::string m_table;
    std::int64_t m_stored = 0;
    std::int64_t m_told = 0;
    bool m_stopped = false;
    bool m_live = true;
};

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
    // The published table, whether or not a build of it is under way.
    std::shared_ptr<TableStore> published(const TableName& name);
    // The table's store if this process has it open and it is still the table's file; nothing
    // is opened.
    std::shared_ptr<TableStore> opened(const TableName& name) const;
    void adopt(const TableName& name, std::shared_ptr<TableStore> store) {
        m_stores[name.key()] = std::move(store);
    }

    // A table being built aside (TableBuild), from its start until it is published or dropped.
    struct Build {
        TableName name;
        std::optional<StagingFile> staging;    // empty once the build is over
        std::shared_ptr<TableStore> store;     // once createTable made the table
        std::shared_ptr<BuildCounter> counter; // when the builder asked to hear of progress
    };
    // The build under way for `name` in this process, if any.
    Build* build(const TableName& name);
    void beginBuild(Build& build) { m_builds[build.name.key()] = &build; }
    void endBuild(const Build& build);

    // Tables are looked up in `directory` from now on; the private directory stays. Fails,
    // changing nothing, while a table of the working directory is being built.
    void setWorkingDirectory(std::filesystem::path directory);
    const std::filesystem::path& workingDirectory() const { return m_working; }

private:
    std::filesystem::path m_working;
    std::filesystem::path m_private;
    std::map<std::string, std::shared_ptr<TableStore>> m_stores;
    std::map<std::string, Build*> m_builds;
};

} // namespace ddl
