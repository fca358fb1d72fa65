// The data services. Sections: the services; building a table aside.

#include "host/data/DataServices.h"

#include "host/data/DataModel.h"
#include "host/data/internal/Failure.h"
#include "host/data/internal/Qbe.h"
#include "host/data/internal/StagingFile.h"
#include "host/data/internal/Storage.h"
#include "host/text/Text.h"

#include <exception>
#include <functional>
#include <system_error>

namespace ddl {

// ---- The services ------------------------------------------------------------------------

DataServices::DataServices(std::filesystem::path workingDirectory, std::filesystem::path privateDirectory) {
    std::error_code error;
    std::filesystem::create_directories(workingDirectory, error);
    if (error)
        throw HostError("data directory",
                        "cannot make " + inQuotes(workingDirectory.string()) + ": " + error.message());
    // A build killed during the table's creation leaves its staging file; whoever opens the
    // directory next clears those that are stale and that no live builder holds.
    StagingFile::removeAbandoned(workingDirectory);
    m_storage = std::make_unique<Storage>(std::move(workingDirectory), std::move(privateDirectory));
    m_model = std::make_unique<DataModel>(*this);
}

DataServices::~DataServices() = default;

DataModel& DataServices::dataModel() {
    return *m_model;
}

void DataServices::setWorkingDirectory(std::filesystem::path directory) {
    OperationScope scope("data directory");
    if (!m_model->tables().empty())
        fail("the form's data model holds " + inQuotes(m_model->tables().front()) +
             "; the data directory stays " + inQuotes(m_storage->workingDirectory().string()));
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    if (error)
        fail("cannot make " + inQuotes(directory.string()) + ": " + error.message());
    m_storage->setWorkingDirectory(directory);
    StagingFile::removeAbandoned(directory);
}

const std::filesystem::path& DataServices::workingDirectory() const {
    return m_storage->workingDirectory();
}

Table DataServices::describeTable(std::string_view tableRef) {
    OperationScope scope("describeTable");
    const TableName name = parseTableName(tableRef);
    const auto store = m_storage->store(name);
    std::vector<FieldSpec> fields;
    for (const FieldInfo& field : store->fields())
        fields.push_back({field.name, field.typeCode});
    std::vector<IndexSpec> indexes;
    for (const IndexInfo& index : store->indexes())
        indexes.push_back({index.name, store->fields()[index.field].name});
    const auto key = store->keyField();
    return Table(name.display(), std::move(fields), key ? store->fields()[*key].name : std::string(),
                 std::move(indexes));
}

DataServices::TableVersion DataServices::tableVersion(std::string_view tableRef) {
    OperationScope scope("tableVersion");
    const auto [file, changes] = m_storage->published(parseTableName(tableRef))->version();
    return {file, changes};
}

bool DataServices::IsTable(std::string_view tableRef) {
    OperationScope scope("IsTable");
    return m_storage->existingFile(parseTableName(tableRef)).has_value();
}

void DataServices::notify(DataOperation operation, std::string_view table, std::string_view detail,
                          std::int64_t number, const CallSite& where) const {
    if (m_observer)
        m_observer->dataOperation(operation, table, detail, number, where);
}

Table DataServices::createTable(std::string_view tableRef, std::vector<FieldSpec> fields,
                                std::string_view keyField, CallSite where) {
    notify(DataOperation::CreateTable, tableRef, {}, 0, where);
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

    if (Storage::Build* build = m_storage->build(name)) {
        if (build->store)
            fail(display + " has been made in this build already");
        build->store = TableStore::create(build->staging->path(), display, std::move(infos), key);
        return table;
    }
    if (m_storage->existingFile(name))
        fail("a table " + display + " exists already; it was left as it was");
    // Even a plain creation is built aside and published, so that a table appears whole.
    const std::filesystem::path& directory = m_storage->directoryOf(name);
    StagingFile staging(directory, name.base, display);
    TableStore::create(staging.path(), display, std::move(infos), key)->close();
    if (!staging.publish(directory / name.fileName()))
        fail("a table " + display + " exists already; it was left as it was");
    return table;
}

namespace {

// While one statement of a table being built runs (an index of a million records takes most of
// a second), sqlite calls back about every 1,000 of its instructions, a few milliseconds apart;
// the builder hears its count again, and its Stop interrupts the statement. What the callback
// throws cannot pass through sqlite, so it is kept and thrown after.
class BuildHeardDuring {
public:
    BuildHeardDuring(sqlite3* db, BuildCounter* counter) : m_db(db), m_counter(counter) {
        if (m_counter)
            sqlite3_progress_handler(m_db, 1000, &BuildHeardDuring::call, this);
    }
    ~BuildHeardDuring() {
        if (m_counter)
            sqlite3_progress_handler(m_db, 0, nullptr, nullptr);
    }
    BuildHeardDuring(const BuildHeardDuring&) = delete;
    BuildHeardDuring& operator=(const BuildHeardDuring&) = delete;

    // After a failure of the statement: the callback's own exception, or the stop's error.
    void rethrow() const {
        if (m_thrown)
            std::rethrow_exception(m_thrown);
        if (m_counter && m_counter->stopped())
            m_counter->failStopped();
    }

private:
    static int call(void* self) {
        auto& heard = *static_cast<BuildHeardDuring*>(self);
        try {
            return heard.m_counter->goOn() ? 0 : 1;
        } catch (...) {
            heard.m_thrown = std::current_exception();
            return 1;
        }
    }

    sqlite3* m_db;
    BuildCounter* m_counter;
    std::exception_ptr m_thrown;
};

} // namespace

void DataServices::createIndex(std::string_view tableRef, std::string_view field, std::string_view indexName,
                               CallSite where) {
    if (m_observer)
        notify(DataOperation::CreateIndex, tableRef, std::string(indexName) + " on " + std::string(field), 0,
               where);
    OperationScope scope("INDEX");
    const TableName name = parseTableName(tableRef);
    const auto store = m_storage->store(name);
    store->requireWritable();
    const Storage::Build* build = m_storage->build(name);
    const bool building = build && build->store == store;
    BuildCounter* counter = building ? build->counter.get() : nullptr;
    if (counter && counter->stopped())
        counter->failStopped();
    // A table being built has no reader yet: the index's sort may take helper threads, which
    // sqlite sorts a million entries with in two thirds of the time.
    if (building)
        sqlite3_exec(store->db(), "PRAGMA threads = 4", nullptr, nullptr, nullptr);
    BuildHeardDuring heard(store->db(), counter);
    try {
        store->createIndex(store->field(field), std::string(indexName));
    } catch (const HostError&) {
        heard.rethrow();
        throw;
    }
}

void DataServices::executeQBEString(std::string_view queryText) {
    OperationScope scope("executeQBEString");
    runQuery(*m_storage, queryText);
}

std::vector<std::string> DataServices::fieldValues(std::string_view tableRef, std::string_view field) {
    std::vector<std::string> values;
    eachFieldValue(tableRef, field, [&values](std::string_view value) { values.emplace_back(value); });
    return values;
}

void DataServices::eachFieldValue(std::string_view tableRef, std::string_view field,
                                  const std::function<void(std::string_view)>& take) {
    OperationScope scope("dataSource");
    const auto store = m_storage->store(tableRef);
    const std::size_t column = store->field(field);
    if (const std::vector<std::string>* presented = store->presentedValues(column)) {
        // The answer's records, as its query handed them over: read, as far as the account goes.
        m_rowsRead += static_cast<std::int64_t>(presented->size());
        for (const std::string& value : *presented)
            take(value);
        return;
    }
    std::string columns = sql::quote(store->fields()[column].name);
    int keyColumn = -1;
    if (const auto key = store->keyField()) {
        keyColumn = 0;
        if (*key != column) {
            columns += ", " + sql::quote(store->fields()[*key].name);
            keyColumn = 1;
        }
    }
    sql::Statement select(store->db(), "SELECT " + columns + " FROM record_data" + store->orderBy(nullptr),
                          store->display());
    std::int64_t read = 0;
    while (select.step()) {
        take(String(store->read(select, 0, column, keyColumn)));
        ++read;
    }
    m_rowsRead += read;
}

DataServices::Dump DataServices::dump(std::string_view tableRef) {
    OperationScope scope("table");
    const auto store = m_storage->store(tableRef);
    Dump dump;
    for (const FieldInfo& field : store->fields())
        dump.fields.push_back(field.name);
    sql::Statement select(store->db(),
                          "SELECT " + store->columns() + " FROM record_data" + store->orderBy(nullptr),
                          store->display());
    const int keyColumn = store->keyField() ? static_cast<int>(*store->keyField()) : -1;
    while (select.step()) {
        std::vector<std::string> record;
        for (std::size_t i = 0; i < store->fields().size(); ++i)
            record.push_back(String(store->read(select, static_cast<int>(i), i, keyColumn)));
        dump.records.push_back(std::move(record));
    }
    return dump;
}

// ---- Building a table aside --------------------------------------------------------------

struct TableBuild::State {
    DataServices& data;
    Storage& storage;
    Storage::Build build;
};

TableBuild::TableBuild(DataServices& data, std::string_view tableRef, CallSite where)
    : TableBuild(data, tableRef, {}, 0, where) {}

TableBuild::TableBuild(DataServices& data, std::string_view tableRef, BuildProgress progress,
                       std::int64_t expectedRecords, CallSite where) {
    data.notify(DataOperation::BuildTable, tableRef, {}, 0, where);
    OperationScope scope("TableBuild");
    TableName name = parseTableName(tableRef);
    Storage& storage = *data.m_storage;
    if (storage.build(name))
        fail(name.display() + " is being built already");
    const std::filesystem::path& directory = storage.directoryOf(name);
    StagingFile::removeAbandoned(directory);
    // Made in place: the staging file it will hold never moves.
    m_state.reset(new State{data, storage, {std::move(name), std::nullopt, nullptr, nullptr}});
    Storage::Build& build = m_state->build;
    build.staging.emplace(directory, build.name.base, build.name.display());
    if (progress)
        build.counter =
            std::make_shared<BuildCounter>(std::move(progress), expectedRecords, build.name.display());
    storage.beginBuild(build);
}

TableBuild::~TableBuild() {
    Storage::Build& build = m_state->build;
    if (build.counter)
        build.counter->buildOver();
    m_state->storage.endBuild(build);
    // Unpublished, the staging file goes; sqlite's connection to it closes first, before the
    // staging file lets go of its lock.
    if (build.staging && build.store)
        build.store->close();
}

namespace {

// Puts the build's table in place of the published one (TableBuild, Existing::Replace): its
// contents go into the published file itself, which every program that holds it open reads
// from then on. Renaming the new file over the old one would leave such a program on a file
// that is gone, where it could take the new file's journal for its own and play it back into
// the old file.
void replacePublished(Storage& storage, Storage::Build& build) {
    const std::string display = build.name.display();
    // The table it replaces opens as any table does: a damaged file, or one that is not a
    // table of this program, is reported and left as it was.
    std::shared_ptr<TableStore> old = storage.published(build.name);
    std::function<bool()> goOn;
    if (build.counter)
        goOn = [counter = build.counter] { return counter->goOn(); };
    for (int attempt = 1;; ++attempt) {
        // Asked under the file's lock: its name still leads to it.
        const TableStore::Replaced replaced = old->replaceContents(
            build.staging->path(), [](const TableStore& store) { return !store.replaced(); }, goOn);
        if (replaced == TableStore::Replaced::Done)
            break;
        if (replaced == TableStore::Replaced::Stopped)
            build.counter->failStopped();
        // Another program put a file of its own in the table's place meanwhile; that file is
        // the one to replace.
        if (attempt == 3)
            fail(display + " is being replaced by another program; it was left as it was");
        old = storage.published(build.name);
    }
    build.staging.reset();
    storage.endBuild(build);
    // Every store of the table in this process reads the table's file from now on.
    build.store->reopen(old->file());
    storage.adopt(build.name, old);
}

} // namespace

void TableBuild::publish(Existing existing, CallSite where) {
    Storage& storage = m_state->storage;
    Storage::Build& build = m_state->build;
    m_state->data.notify(DataOperation::PublishTable, build.name.display(), {}, 0, where);
    OperationScope scope("TableBuild.publish");
    const std::string display = build.name.display();
    if (!build.staging)
        fail(display + " has been published already");
    if (!build.store)
        fail("nothing was built for " + display);
    if (build.counter && build.counter->stopped())
        fail("the build of " + display + " was stopped by the user; it is not published");
    if (!build.store->idle())
        fail(display + ": records are still being edited; endEdit comes before publishing");
    build.store->close();
    if (existing == Existing::Replace && storage.existingFile(build.name)) {
        replacePublished(storage, build);
        return;
    }

    std::filesystem::path final = storage.directoryOf(build.name) / build.name.fileName();
    // Another process may have published the same table, under any spelling: keep theirs.
    const auto theirs = storage.existingFile(build.name);
    if (theirs)
        final = *theirs;
    else if (!build.staging->publish(final))
        final = storage.existingFile(build.name).value_or(final);
    build.staging.reset();
    storage.endBuild(build);
    // Cursors opened during the build go on working, now on the published table.
    build.store->reopen(final);
    storage.adopt(build.name, build.store);
}

} // namespace ddl
