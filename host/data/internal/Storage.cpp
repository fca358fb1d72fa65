/*
 * Finds a table's file by name and hands out the shared store that works on it. A lookup prefers a
 * build under way that already has its store, then a cached store that is still the file on disk,
 * and otherwise opens the file. Builds and cached stores are filed under the name's key.
 * BuildCounter carries a build's record count to its callback, which may answer that the build
 * should stop.
 */
#include "host/data/internal/Storage.h"

#include "host/data/internal/Failure.h"
#include "host/text/Text.h"

#include <sys/stat.h>

#include <system_error>

namespace ddl {

bool BuildCounter::ask() {
    // Noted before the callback runs, so that editEnds stays silent if no record follows. A stop
    // is final: later answers, or the end of the build, do not clear m_stopped.
    m_told = m_stored;
    if (m_live && m_progress && m_progress(m_stored, m_expected) == BuildAnswer::Stop)
        m_stopped = true;
    return !m_stopped;
}

void BuildCounter::failStopped() const {
    fail(m_table + ": the build was stopped by the user; the table was not made");
}

Storage::Storage(std::filesystem::path workingDirectory, std::filesystem::path privateDirectory)
    : m_working(std::move(workingDirectory)), m_private(std::move(privateDirectory)) {}

std::optional<std::filesystem::path> Storage::existingFile(const TableName& name) const {
    const std::filesystem::path& directory = directoryOf(name);
    const std::string fileName = name.fileName();
    std::filesystem::path exact = directory / fileName;
    struct stat info {};
    // The exact spelling wins over names that differ in case; among those, the first in directory
    // order is taken, and that order is unspecified.
    if (::stat(exact.c_str(), &info) == 0)
        return exact;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
        const std::string entryName = entry.path().filename().string();
        if (equalsIgnoringAsciiCase(entryName, fileName))
            return entry.path();
    }
    return std::nullopt;
}

Storage::Build* Storage::build(const TableName& name) {
    // The map holds plain pointers, so a Build has to stay in place until endBuild removes it.
    const auto found = m_builds.find(name.key());
    return found == m_builds.end() ? nullptr : found->second;
}

void Storage::endBuild(const Build& build) {
    // Compares addresses because beginBuild overwrites the entry of the same key: a later build
    // must not be unregistered by an earlier one.
    if (const auto entry = m_builds.find(build.name.key());
        entry != m_builds.end() && entry->second == &build)
        m_builds.erase(entry);
}

std::shared_ptr<TableStore> Storage::opened(const TableName& name) const {
    const auto cached = m_stores.find(name.key());
    if (cached == m_stores.end())
        return nullptr;
    const auto file = existingFile(name);
    return file && cached->second->isFile(*file) ? cached->second : nullptr;
}

std::shared_ptr<TableStore> Storage::store(const TableName& name) {
    // A build that has not made its table yet has no store, so the published table answers
    // meanwhile.
    if (const Build* underWay = build(name); underWay && underWay->store)
        return underWay->store;
    return published(name);
}

void Storage::setWorkingDirectory(std::filesystem::path directory) {
    // Checked before anything changes, so a failure leaves the directory and the cache as they
    // were.
    for (const auto& [key, underWay] : m_builds)
        if (!underWay->name.priv)
            fail(underWay->name.display() + " is being built in " + inQuotes(m_working.string()));
    m_working = std::move(directory);
    // Stores of the old directory's tables stay with whoever holds them; they are no longer
    // found by name. Private tables' keys are marked (TableName::key).
    std::erase_if(m_stores, [](const auto& entry) { return !entry.first.starts_with(":priv:"); });
}

std::shared_ptr<TableStore> Storage::published(const TableName& name) {
    const auto file = existingFile(name);
    if (!file)
        fail("there is no table " + name.display());
    const auto cached = m_stores.find(name.key());
    if (cached != m_stores.end() && cached->second->isFile(*file)) {
        // Just the cached store needs a refresh; a replaced file is opened anew below.
        cached->second->refresh();
        return cached->second;
    }
    auto opened = TableStore::open(*file, name.display());
    // Stored after open has succeeded, so an open that throws leaves the old entry. Holders of a
    // replaced store keep it alive through their own pointers.
    m_stores[name.key()] = opened;
    return opened;
}

} // namespace ddl
