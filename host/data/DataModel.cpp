/*
 * Keeps, for each table added to a form's data model, the index and range in which the form
 * presents it, and reads field values out accordingly. Tables are matched by the key of their
 * parsed name, not by the text the caller wrote. A table starts in key order without a range;
 * reSync copies both settings from an open cursor, and presentedValues applies them to a fresh
 * cursor of its own at each call. The entries hold no records, so each read goes to the stored
 * table.
 */
#include "host/data/DataModel.h"

#include "host/data/Cursor.h"
#include "host/data/DataServices.h"
#include "host/data/internal/CursorState.h"
#include "host/data/internal/Failure.h"
#include "host/data/internal/Storage.h"
#include "host/data/internal/TableName.h"
#include "host/text/TemporaryChange.h"
#include "host/text/Text.h"

#include <algorithm>

namespace ddl {

struct DataModel::Impl {
    struct Entry {
        std::string key;       // TableName::key()
        std::string reference; // as added: "Load1.DB"
        // How the table is presented: key order until a bound field is re-synchronised.
        std::string index;
        // Low and high, both included, for the field of the index above, or for the key field when
        // that index is empty.
        std::optional<std::pair<Value, Value>> filter;
    };

    DataServices& data;
    std::vector<Entry> tables;

    // The pointer leads into the vector, so it holds only until a table is added or removed.
    Entry* find(std::string_view reference) {
        const std::string key = parseTableName(reference).key();
        const auto found =
            std::find_if(tables.begin(), tables.end(), [&](const Entry& entry) { return entry.key == key; });
        return found == tables.end() ? nullptr : &*found;
    }
    Entry& require(std::string_view reference) {
        Entry* entry = find(reference);
        if (!entry)
            fail(inQuotes(reference) + " is not in the form's data model");
        return *entry;
    }
};

DataModel::DataModel(DataServices& data) : m_impl(std::make_unique<Impl>(Impl{data, {}})) {}
DataModel::~DataModel() = default;

void DataModel::dmAddTable(std::string_view tableRef) {
    OperationScope scope("dmAddTable");
    const TableName name = parseTableName(tableRef);
    // Adding a table that is there already changes nothing: a press that failed half-way
    // must not keep the next one from running.
    if (m_impl->find(tableRef))
        return;
    if (!m_impl->data.IsTable(tableRef))
        fail("there is no table " + name.display());
    // The reference keeps the caller's spelling, which tables() hands back, while lookups go by
    // the key.
    m_impl->tables.push_back({name.key(), std::string(tableRef), {}, std::nullopt});
}

void DataModel::dmRemoveTable(std::string_view tableRef) {
    OperationScope scope("dmRemoveTable");
    Impl::Entry& entry = m_impl->require(tableRef);
    // The entry lies inside the vector, so its address less the start of the data is its position;
    // the reference is not to be used after the erase.
    m_impl->tables.erase(m_impl->tables.begin() + (&entry - m_impl->tables.data()));
}

bool DataModel::contains(std::string_view tableRef) const {
    return m_impl->find(tableRef) != nullptr;
}

std::vector<std::string> DataModel::tables() const {
    std::vector<std::string> references;
    for (const Impl::Entry& entry : m_impl->tables)
        references.push_back(entry.reference);
    return references;
}

void DataModel::checkBinding(std::string_view binding) const {
    OperationScope scope("fieldName");
    const FieldReference reference = splitFieldReference(binding);
    m_impl->require(reference.table);
    // Called only for its failure on an unknown field; the column number it returns is dropped.
    m_impl->data.m_storage->store(reference.table)->field(reference.field);
}

void DataModel::reSync(const DataBound& field, const TCursor& cursor) {
    OperationScope scope("reSync");
    const std::string& binding = field.fieldName();
    if (binding.empty())
        fail("the field is not bound to a table");
    const FieldReference reference = splitFieldReference(binding);
    Impl::Entry& entry = m_impl->require(reference.table);
    const CursorState& state = *cursor.m_state;
    if (!state.store)
        fail("the cursor is not open on a table");
    if (state.table.key() != entry.key)
        fail("the cursor is on " + state.table.display() + ", the field on " + inQuotes(reference.table));
    // A copy, not a link: if the cursor later changes its index or range, the form follows only
    // after another reSync. Resetting first lets a cursor without a filter clear an earlier range.
    entry.index = state.index;
    entry.filter.reset();
    if (state.filter)
        entry.filter.emplace(state.filter->low, state.filter->high);
}

std::vector<std::string> DataModel::presentedValues(std::string_view tableRef, std::string_view field) const {
    OperationScope scope("dataSource");
    const Impl::Entry& entry = m_impl->require(tableRef);
    // The cursor below is the data model's own, not the caller's: its steps are not told.
    DataServices& data = m_impl->data;
    const TemporaryChange<DataObserver*> quiet(data.m_observer, nullptr);
    TCursor cursor(data);
    cursor.open(tableRef);
    // The index comes before the filter, because setFilter applies its range to the current
    // index's field.
    if (!entry.index.empty())
        cursor.switchIndex(entry.index);
    if (entry.filter)
        cursor.setFilter(entry.filter->first, entry.filter->second);
    // Only the one field (and the key, which names a record whose value is damaged) is read,
    // so that an index on the field covers the scan.
    const CursorState& state = *cursor.m_state;
    const TableStore& store = *state.store;
    const std::size_t column = store.field(field);
    std::string columns = sql::quote(store.fields()[column].name);
    // Position of the key in the selected columns, or -1 for a table without one. Reading the key
    // field itself selects one column and gives 0; reading another field selects that field, then
    // the key, and gives 1.
    int keyColumn = -1;
    if (const auto key = store.keyField()) {
        keyColumn = 0;
        if (*key != column) {
            columns += ", " + sql::quote(store.fields()[*key].name);
            keyColumn = 1;
        }
    }
    sql::Statement rows = state.select({}, columns);
    std::vector<std::string> values;
    // The 0 is the value's place in the selected row, whereas column is the field's number in the
    // table.
    while (rows.step())
        values.push_back(String(store.read(rows, 0, column, keyColumn)));
    // Counted after the loop, so a read that throws part-way adds nothing.
    data.m_rowsRead += static_cast<std::int64_t>(values.size());
    return values;
}

} // namespace ddl
