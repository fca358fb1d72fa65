// The data services. Sections: staging files; the services; building a table aside.

#include "host/data/DataServices.h"

#include "host/data/DataModel.h"
#include "host/data/internal/Failure.h"
#include "host/data/internal/Qbe.h"
#include "host/data/internal/Storage.h"
#include "host/text/Text.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <system_error>

namespace ddl {

// ---- Staging files ------------------------------------------------------------------------

namespace {

constexpr std::string_view stagingPrefix = ".ddl-build-";
// A staging file this old whose builder holds no lock on it was left by a killed process.
constexpr auto staleAfter = std::chrono::seconds(60);

void syncDirectory(const std::filesystem::path& directory) {
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Removes what killed builders left behind. A live builder holds a lock on its file.
void removeStaleBuilds(const std::filesystem::path& directory) {
    std::error_code error;
    const auto now = std::filesystem::file_time_type::clock::now();
    for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(stagingPrefix, 0) != 0 || name.ends_with("-journal"))
            continue;
        std::error_code timeError;
        const auto written = std::filesystem::last_write_time(entry.path(), timeError);
        if (timeError || now - written < staleAfter)
            continue;
        const int fd = ::open(entry.path().c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            ::unlink(entry.path().c_str());
            ::unlink((entry.path().string() + "-journal").c_str());
        }
        ::close(fd);
    }
}

} // namespace

std::pair<std::filesystem::path, int> makeStagingFile(const std::filesystem::path& directory,
                                                      std::string_view base) {
    std::string pattern = (directory / (std::string(stagingPrefix) + std::string(base) + "-XXXXXX")).string();
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        fail("cannot make a file in " + inQuotes(directory.string()) + ": " + std::strerror(errno));
    ::flock(fd, LOCK_EX);
    ::fchmod(fd, 0644);
    return {std::filesystem::path(pattern), fd};
}

bool publishFile(const std::filesystem::path& staged, const std::filesystem::path& final, int lockFd,
                 const std::string& display) {
    // The build ran without syncs; make it durable before it becomes visible.
    ::fsync(lockFd);
    if (::link(staged.c_str(), final.c_str()) != 0) {
        if (errno == EEXIST)
            return false;
        fail(display + ": cannot publish the new table as " + inQuotes(final.filename().string()) + ": " +
             std::strerror(errno));
    }
    ::unlink(staged.c_str());
    syncDirectory(final.parent_path());
    return true;
}

void removeStagingFile(const std::filesystem::path& staged, int lockFd) {
    ::unlink(staged.c_str());
    ::unlink((staged.string() + "-journal").c_str());
    if (lockFd >= 0)
        ::close(lockFd);
}

// ---- The services ------------------------------------------------------------------------

DataServices::DataServices(std::filesystem::path workingDirectory, std::filesystem::path privateDirectory) {
    std::error_code error;
    std::filesystem::create_directories(workingDirectory, error);
    if (error)
        throw HostError("data directory",
                        "cannot make " + inQuotes(workingDirectory.string()) + ": " + error.message());
    m_storage = std::make_unique<Storage>(std::move(workingDirectory), std::move(privateDirectory));
    m_model = std::make_unique<DataModel>(*this);
}

DataServices::~DataServices() = default;

const std::filesystem::path& DataServices::workingDirectory() const {
    return m_storage->workingDirectory();
}
const std::filesystem::path& DataServices::privateDirectory() const {
    return m_storage->privateDirectory();
}
DataModel& DataServices::dataModel() {
    return *m_model;
}

bool DataServices::IsTable(std::string_view tableRef) {
    OperationScope scope("IsTable");
    return m_storage->existingFile(parseTableName(tableRef)).has_value();
}

Table DataServices::createTable(std::string_view tableRef, std::vector<FieldSpec> fields,
                                std::string_view keyField) {
    OperationScope scope("CREATE");
    const TableName name = parseTableName(tableRef);
    const std::string display = name.display();
    if (fields.empty())
        fail(display + ": a table needs at least one field");
    std::vector<FieldInfo> infos;
    std::optional<std::size_t> key;
    for (const FieldSpec& declared : fields) {
        FieldInfo info = makeFieldInfo(declared);
        for (const FieldInfo& earlier : infos)
            if (textEqual(earlier.name, info.name))
                fail(display + ": the field " + inQuotes(info.name) + " is named twice");
        if (textEqual(info.name, keyField))
            key = infos.size();
        infos.push_back(std::move(info));
    }
    if (!key)
        fail(display + ": the key " + inQuotes(keyField) + " is not one of the fields");
    Table table(std::string(tableRef), fields, infos[*key].name);

    if (Storage::Staged* build = m_storage->staged(name)) {
        if (build->store)
            fail(display + " has been made in this build already");
        build->store = TableStore::create(build->file, display, std::move(infos), key);
        return table;
    }
    if (m_storage->existingFile(name))
        fail("a table " + display + " exists already; it was left as it was");
    // Even a plain creation is built aside and published, so that a table appears whole.
    const std::filesystem::path& directory = m_storage->directoryOf(name);
    auto [staged, fd] = makeStagingFile(directory, name.base);
    try {
        TableStore::create(staged, display, std::move(infos), key)->close();
        if (!publishFile(staged, directory / name.fileName(), fd, display))
            fail("a table " + display + " exists already; it was left as it was");
    } catch (...) {
        removeStagingFile(staged, fd);
        throw;
    }
    removeStagingFile(staged, fd);
    return table;
}

void DataServices::createIndex(std::string_view tableRef, std::string_view field,
                               std::string_view indexName) {
    OperationScope scope("INDEX");
    const auto store = m_storage->store(tableRef);
    store->requireWritable();
    store->createIndex(store->field(field), std::string(indexName));
}

void DataServices::executeQBEString(std::string_view queryText) {
    OperationScope scope("executeQBEString");
    runQuery(*m_storage, queryText);
}

std::vector<std::string> DataServices::fieldValues(std::string_view tableRef, std::string_view field) {
    OperationScope scope("dataSource");
    const auto store = m_storage->store(tableRef);
    const std::size_t column = store->field(field);
    const FieldInfo& info = store->fields()[column];
    sql::Statement select(store->db(),
                          "SELECT " + sql::quote(info.name) + " FROM records" + store->orderBy(nullptr),
                          store->display());
    std::vector<std::string> values;
    while (select.step())
        values.push_back(String(readColumn(select, 0, info)));
    return values;
}

DataServices::Dump DataServices::dump(std::string_view tableRef) {
    OperationScope scope("table");
    const auto store = m_storage->store(tableRef);
    Dump dump;
    for (const FieldInfo& field : store->fields())
        dump.fields.push_back(field.name);
    sql::Statement select(store->db(),
                          "SELECT " + store->columns() + " FROM records" + store->orderBy(nullptr),
                          store->display());
    while (select.step()) {
        std::vector<std::string> record;
        for (std::size_t i = 0; i < store->fields().size(); ++i)
            record.push_back(String(readColumn(select, static_cast<int>(i), store->fields()[i])));
        dump.records.push_back(std::move(record));
    }
    return dump;
}

// ---- Building a table aside --------------------------------------------------------------

struct TableBuild::State {
    Storage& storage;
    Storage::Staged staged;
    bool published = false;
};

TableBuild::TableBuild(DataServices& data, std::string_view tableRef) {
    OperationScope scope("TableBuild");
    TableName name = parseTableName(tableRef);
    Storage& storage = *data.m_storage;
    if (storage.staged(name))
        fail(name.display() + " is being built already");
    const std::filesystem::path& directory = storage.directoryOf(name);
    removeStaleBuilds(directory);
    auto [file, fd] = makeStagingFile(directory, name.base);
    m_state = std::make_unique<State>(State{storage, {std::move(name), std::move(file), fd, nullptr}});
    storage.builds()[m_state->staged.name.key()] = &m_state->staged;
}

TableBuild::~TableBuild() {
    if (!m_state)
        return;
    Storage::Staged& staged = m_state->staged;
    auto& builds = m_state->storage.builds();
    if (const auto entry = builds.find(staged.name.key()); entry != builds.end() && entry->second == &staged)
        builds.erase(entry);
    if (!m_state->published) {
        // Close sqlite's descriptor before the lock's: closing any descriptor of a file drops
        // the process's POSIX locks on it, sqlite's included.
        if (staged.store)
            staged.store->close();
        removeStagingFile(staged.file, staged.lockFd);
    }
}

void TableBuild::publish() {
    OperationScope scope("TableBuild.publish");
    Storage& storage = m_state->storage;
    Storage::Staged& staged = m_state->staged;
    const std::string display = staged.name.display();
    if (m_state->published)
        fail(display + " has been published already");
    if (!staged.store)
        fail("nothing was built for " + display);
    if (!staged.store->idle())
        fail(display + ": records are still being edited; endEdit comes before publishing");
    staged.store->close();

    const std::filesystem::path& directory = storage.directoryOf(staged.name);
    std::filesystem::path final = directory / staged.name.fileName();
    // Another process may have published the same table, under any spelling: keep theirs.
    const auto theirs = storage.existingFile(staged.name);
    if (theirs)
        final = *theirs;
    else if (!publishFile(staged.file, final, staged.lockFd, display))
        final = storage.existingFile(staged.name).value_or(final);
    removeStagingFile(staged.file, staged.lockFd);
    staged.lockFd = -1;
    m_state->published = true;
    storage.builds().erase(staged.name.key());
    // Cursors opened during the build go on working, now on the published table.
    staged.store->reopen(final);
    storage.adopt(staged.name, staged.store);
}

} // namespace ddl
