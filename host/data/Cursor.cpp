// TCursor. Sections: opening; order and filter; reading; editing.

#include "host/data/Cursor.h"

#include "host/data/DataModel.h"
#include "host/data/DataServices.h"
#include "host/data/FaultInjection.h"
#include "host/data/internal/CursorState.h"
#include "host/data/internal/Failure.h"
#include "host/data/internal/Storage.h"
#include "host/text/Text.h"

namespace ddl {

namespace {

CursorState& opened(const std::unique_ptr<CursorState>& state) {
    if (!state->store)
        fail("the cursor is not open on a table");
    return *state;
}

// Order, filter and table stay as they are while a scan or an edit relies on them.
void requireIdle(const CursorState& state) {
    if (state.mode != CursorState::Mode::Resting)
        fail("the cursor on " + state.table.display() + " is busy (editing or scanning)");
}

// The table a cursor works on, as its observer is told it; "" before the cursor is opened.
std::string tableShown(const CursorState& state) {
    return state.store ? state.table.display() : std::string();
}

// A new order, filter or table puts the cursor on its first record, read afresh.
void toFirstRecord(CursorState& state) {
    state.current.reset();
    state.recNo = 1;
}

} // namespace

std::size_t CursorState::fieldIndex(std::string_view name) const {
    for (const auto& [known, position] : lookups)
        if (known == name)
            return position;
    const std::size_t position = store->field(name);
    lookups.emplace_back(std::string(name), position);
    return position;
}

sql::Statement CursorState::select(std::string_view suffix, std::string_view columns) const {
    const IndexInfo* order = currentIndex();
    std::string text =
        "SELECT " + (columns.empty() ? store->columns() : std::string(columns)) + " FROM record_data";
    if (filter) {
        const std::size_t field = order ? order->field : *store->keyField();
        text += " WHERE " + orderColumn(store->fields()[field]) + " BETWEEN ?1 AND ?2";
    }
    text += store->orderBy(order);
    text += suffix;
    sql::Statement statement(store->db(), text, store->display());
    if (filter) {
        bindOrder(statement, 1, filter->lowStored);
        bindOrder(statement, 2, filter->highStored);
    }
    return statement;
}

const std::vector<Value>& CursorState::fetchRecord() {
    if (fetched)
        return *fetched;
    const IndexInfo* order = currentIndex();
    if (!fetch.get())
        fetch =
            sql::Statement(store->db(),
                           "SELECT " + store->columns() + ", " + orderColumn(store->fields()[order->field]) +
                               " FROM record_data WHERE " + store->recordColumn() + " = ?1",
                           store->display());
    fetch.reset();
    sqlite3_value* record = sqlite3_column_value(scanRow->get(), scanRecordColumn);
    sqlite3_bind_value(fetch.get(), 1, record);
    std::vector<Value> values;
    if (!fetch.step())
        store->damaged("a record of the index " + inQuotes(index) + " is missing from the table");
    const std::size_t fieldCount = store->fields().size();
    const int key = store->keyField() ? static_cast<int>(*store->keyField()) : -1;
    for (std::size_t i = 0; i < fieldCount; ++i)
        values.push_back(store->read(fetch, static_cast<int>(i), i, key));
    fetched = std::move(values);
    // Records with no value in the field come first, and a row value with a NULL in it
    // compares as nothing, so the scan goes on from the first record with one.
    sqlite3_value* orderValue = sqlite3_column_value(fetch.get(), static_cast<int>(fieldCount));
    if (sqlite3_value_type(orderValue) != SQLITE_NULL) {
        resumeOrder.reset(sqlite3_value_dup(orderValue));
        resumeRecord.reset(sqlite3_value_dup(record));
        widen = resumeOrder && resumeRecord;
    }
    return *fetched;
}

TCursor::TCursor(DataServices& data) : m_state(std::make_unique<CursorState>(data)) {}

TCursor::~TCursor() = default; // an edit without endEdit is rolled back with the transaction

TCursor::TCursor(TCursor&&) noexcept = default;
TCursor& TCursor::operator=(TCursor&&) noexcept = default;

// ---- Opening -----------------------------------------------------------------------------

void TCursor::open(std::string_view tableRef, CallSite where) {
    m_state->data.notify(DataOperation::Open, tableRef, {}, 0, where);
    openTable(tableRef);
}

void TCursor::openTable(std::string_view tableRef) {
    OperationScope scope("TCursor.open");
    CursorState& state = *m_state;
    requireIdle(state);
    TableName name = parseTableName(tableRef);
    std::shared_ptr<TableStore> store = state.data.m_storage->store(name);
    state.store = std::move(store);
    state.table = std::move(name);
    state.index.clear();
    state.filter.reset();
    state.lookups.clear();
    toFirstRecord(state);
}

void TCursor::attach(const DataBound& field, CallSite where) {
    const std::string& binding = field.fieldName();
    if (m_state->data.observer()) {
        // The table the field is bound to, which the cursor is about to open.
        std::string table;
        try {
            table = parseTableName(splitFieldReference(binding).table).display();
        } catch (const HostError&) {
            // A field without a proper binding fails below, named as it is.
        }
        m_state->data.notify(DataOperation::Attach, table, binding, 0, where);
    }
    OperationScope scope("TCursor.attach");
    if (binding.empty())
        fail("the field is not bound to a table");
    m_state->data.dataModel().checkBinding(binding);
    openTable(splitFieldReference(binding).table);
}

// ---- Order and filter --------------------------------------------------------------------

void TCursor::switchIndex(std::string_view indexName, CallSite where) {
    if (m_state->data.observer())
        m_state->data.notify(DataOperation::SwitchIndex, tableShown(*m_state), indexName, 0, where);
    OperationScope scope("TCursor.switchIndex");
    CursorState& state = opened(m_state);
    requireIdle(state);
    state.index = indexName.empty() ? std::string() : state.store->index(indexName).name;
    // A filter is on the field of the index it was set under.
    state.filter.reset();
    toFirstRecord(state);
}

void TCursor::setFilter(const Value& low, const Value& high, CallSite where) {
    if (m_state->data.observer())
        m_state->data.notify(DataOperation::SetFilter, tableShown(*m_state),
                             String(low) + ".." + String(high), 0, where);
    OperationScope scope("TCursor.setFilter");
    CursorState& state = opened(m_state);
    requireIdle(state);
    const IndexInfo* index = state.currentIndex();
    if (!index && !state.store->keyField())
        fail(state.table.display() + " has neither a key nor a current index to filter on");
    const FieldInfo& field = state.store->fields()[index ? index->field : *state.store->keyField()];
    if (std::holds_alternative<std::monostate>(low) || std::holds_alternative<std::monostate>(high))
        fail("a filter on " + inQuotes(field.name) + " needs both ends");
    CursorState::Filter filter{low, high, convert(low, field, Conversion::Compare),
                               convert(high, field, Conversion::Compare)};
    state.filter = std::move(filter);
    toFirstRecord(state);
}

// ---- Reading -----------------------------------------------------------------------------

void TCursor::scan(const std::function<void()>& body, CallSite where) {
    DataServices& data = m_state->data;
    const std::string table = data.observer() ? tableShown(*m_state) : std::string();
    data.notify(DataOperation::Scan, table, {}, 0, where);
    OperationScope scope("TCursor.scan");
    CursorState& state = opened(m_state);
    requireIdle(state);
    // In an index's order the scan reads the field from the index, and the record column that
    // finds the rest of the record when the body reads another field.
    const TableStore& store = *state.store;
    const std::size_t fieldCount = store.fields().size();
    const IndexInfo* order = state.currentIndex();
    const auto key = store.keyField();
    state.scanColumns.assign(fieldCount, -1);
    state.scanKeyColumn = -1;
    state.scanRecordColumn = -1;
    std::string columns;
    if (order && !(key && order->field == *key)) {
        columns = sql::quote(store.fields()[order->field].name) + ", " + store.recordColumn();
        state.scanColumns[order->field] = 0;
        state.scanRecordColumn = 1;
    } else {
        for (std::size_t i = 0; i < fieldCount; ++i)
            state.scanColumns[i] = static_cast<int>(i);
        if (key)
            state.scanKeyColumn = static_cast<int>(*key);
    }
    sql::Statement rows = state.select({}, columns);
    sql::Statement wide;
    struct Guard {
        CursorState& state;
        ~Guard() {
            state.mode = CursorState::Mode::Resting;
            state.scanRow = nullptr;
            state.fetch = sql::Statement();
            state.fetched.reset();
            state.widen = false;
            state.resumeOrder.reset();
            state.resumeRecord.reset();
            state.current.reset(); // read again, by position, after the scan
        }
    } guard{state};
    state.mode = CursorState::Mode::Scanning;
    state.scanRow = &rows;
    // Whoever asks how far the scan is finds it until it ends.
    struct Registered {
        DataServices& data;
        DataServices::ScanUnderWay scan;
        ~Registered() { data.m_scan = scan.outer; }
    } registered{data, {state, data.m_scan, std::nullopt}};
    data.m_scan = &registered.scan;
    std::int64_t number = 0;
    while (state.scanRow->step()) {
        state.recNo = ++number;
        state.fetched.reset();
        ++data.m_rowsRead;
        data.notify(DataOperation::ScanStep, table, {}, number, where);
        body();
        if (state.widen && !wide.get()) {
            const std::string orderColumns =
                orderColumn(store.fields()[order->field]) + ", " + store.recordColumn();
            std::string text =
                "SELECT " + store.columns() + ", " + store.recordColumn() + " FROM record_data WHERE ";
            if (state.filter)
                text += orderColumn(store.fields()[order->field]) + " BETWEEN ?1 AND ?2 AND ";
            text += "(" + orderColumns + ") > (?3, ?4)" + store.orderBy(order);
            wide = sql::Statement(store.db(), text, store.display());
            if (state.filter) {
                bindOrder(wide, 1, state.filter->lowStored);
                bindOrder(wide, 2, state.filter->highStored);
            }
            sqlite3_bind_value(wide.get(), 3, state.resumeOrder.get());
            sqlite3_bind_value(wide.get(), 4, state.resumeRecord.get());
            for (std::size_t i = 0; i < fieldCount; ++i)
                state.scanColumns[i] = static_cast<int>(i);
            state.scanKeyColumn = key ? static_cast<int>(*key) : -1;
            state.scanRecordColumn = static_cast<int>(fieldCount);
            state.scanRow = &wide;
        }
    }
}

std::optional<DataServices::ScanProgress> DataServices::scanProgress() {
    if (!m_scan)
        return std::nullopt;
    ScanUnderWay& scan = *m_scan;
    if (!scan.records) {
        const CursorState& state = scan.state;
        if (state.filter) {
            sql::Statement count = state.select({}, "count(*)");
            count.step();
            scan.records = count.columnInteger(0);
        } else {
            scan.records = state.store->recordCount();
        }
    }
    return ScanProgress{scan.state.recNo, *scan.records};
}

std::int64_t TCursor::RecNo() const {
    const CursorState& state = *m_state;
    if (!state.store)
        return 0;
    return state.recNo;
}

Value TCursor::field(std::string_view name) const {
    OperationScope scope("field read");
    CursorState& state = opened(m_state);
    const std::size_t index = state.fieldIndex(name);
    if (state.mode == CursorState::Mode::Scanning) {
        const int column = state.scanColumns[index];
        if (column >= 0)
            return state.store->read(*state.scanRow, column, index, state.scanKeyColumn,
                                     state.scanRecordColumn);
        return state.fetchRecord()[index];
    }
    if (!state.current) {
        std::vector<Value> record;
        sql::Statement row =
            state.select(" LIMIT 1 OFFSET " + std::to_string(std::max<std::int64_t>(state.recNo - 1, 0)));
        const auto key = state.store->keyField();
        if (row.step()) {
            ++state.data.m_rowsRead;
            for (std::size_t i = 0; i < state.store->fields().size(); ++i)
                record.push_back(
                    state.store->read(row, static_cast<int>(i), i, key ? static_cast<int>(*key) : -1));
        }
        state.current = std::move(record);
    }
    if (state.current->empty())
        fail(state.table.display() + " has no current record to read " + inQuotes(name) + " from");
    return (*state.current)[index];
}

// ---- Editing -----------------------------------------------------------------------------
// A batch (edit … endEdit) is one transaction: a failure anywhere in it stores none of its
// records and leaves the stored ones as they were.

namespace {

struct EditFailure {
    CursorState& state;
    bool armed = true;
    ~EditFailure() {
        if (armed) {
            state.insert = sql::Statement();
            state.counter.reset();
            state.transaction.reset(); // rolls back
            state.mode = CursorState::Mode::Resting;
        }
    }
};

void storePending(CursorState& state) {
    if (state.mode != CursorState::Mode::Inserting)
        return;
    state.mode = CursorState::Mode::Editing;
    const auto key = state.store->keyField();
    if (key && state.pending[*key].kind == SqlValue::Kind::Null)
        fail(state.table.display() + ": a record needs a value in its key " +
             inQuotes(state.store->fields()[*key].name) + "; none of this edit's records were stored");
    if (faults::insertionFails())
        fail(state.table.display() +
             ": the record could not be stored (injected failure); none of this edit's "
             "records were stored");
    state.insert.reset();
    state.store->bindRecord(state.insert, state.pending);
    const int code = state.insert.stepCode();
    if (code == SQLITE_DONE) {
        if (state.counter)
            state.counter->stored();
        return;
    }
    if ((code & 0xFF) == SQLITE_CONSTRAINT && key)
        fail(state.table.display() + ": a record with the key " +
             inQuotes(state.pending[*key].text.empty() ? std::to_string(state.pending[*key].integer)
                                                       : state.pending[*key].text) +
             " is stored already and was kept; none of this edit's records were stored");
    sql::raise(state.store->db(), code, state.table.display());
}

} // namespace

void TCursor::edit(CallSite where) {
    if (m_state->data.observer())
        m_state->data.notify(DataOperation::Edit, tableShown(*m_state), {}, 0, where);
    OperationScope scope("TCursor.edit");
    CursorState& state = opened(m_state);
    if (state.editing())
        return;
    if (state.mode == CursorState::Mode::Scanning)
        fail("the cursor on " + state.table.display() + " is scanning");
    state.store->requireWritable();
    auto transaction = std::make_unique<WriteTransaction>(*state.store);
    // Under the write lock: a table rebuilt by another process since this cursor opened it
    // lives in a new file, and a write to the old one would be lost.
    if (state.store->replaced())
        fail(state.table.display() + ": the table file was replaced since the cursor was opened (another "
                                     "program rebuilt it); open the cursor again; nothing was changed");
    state.transaction = std::move(transaction);
    state.insert = sql::Statement(state.store->db(), state.store->insertStatement(), state.table.display());
    // Records that go into a table being built are counted for its builder.
    if (const Storage::Build* build = state.data.m_storage->build(state.table);
        build && build->store == state.store)
        state.counter = build->counter;
    state.mode = CursorState::Mode::Editing;
}

void TCursor::insertRecord(CallSite where) {
    if (m_state->data.observer())
        m_state->data.notify(DataOperation::InsertRecord, tableShown(*m_state), {}, 0, where);
    OperationScope scope("TCursor.insertRecord");
    CursorState& state = opened(m_state);
    if (!state.editing())
        fail("the cursor on " + state.table.display() + " is not editing: edit comes first");
    EditFailure guard{state};
    storePending(state);
    state.pending.assign(state.store->fields().size(), SqlValue{});
    state.mode = CursorState::Mode::Inserting;
    guard.armed = false;
}

void TCursor::setField(std::string_view name, const Value& value, CallSite where) {
    if (m_state->data.observer())
        m_state->data.notify(DataOperation::SetField, tableShown(*m_state),
                             std::string(name) + " = " + String(value), 0, where);
    OperationScope scope("field assignment");
    CursorState& state = opened(m_state);
    if (state.mode != CursorState::Mode::Inserting)
        fail(state.table.display() + ": no record to assign " + inQuotes(name) +
             " to: edit and insertRecord come first");
    EditFailure guard{state};
    const std::size_t index = state.fieldIndex(name);
    state.pending[index] = convert(value, state.store->fields()[index], Conversion::Assign);
    guard.armed = false;
}

void TCursor::endEdit(CallSite where) {
    if (m_state->data.observer())
        m_state->data.notify(DataOperation::EndEdit, tableShown(*m_state), {}, 0, where);
    OperationScope scope("TCursor.endEdit");
    CursorState& state = opened(m_state);
    if (!state.editing())
        return;
    EditFailure guard{state};
    storePending(state);
    if (state.counter)
        state.counter->editEnds();
    state.insert = sql::Statement();
    state.counter.reset();
    state.transaction->commit();
    // Committed: the guard's clean-up only ends the edit now.
    state.transaction.reset();
    state.mode = CursorState::Mode::Resting;
    state.current.reset();
    guard.armed = false;
}

} // namespace ddl
