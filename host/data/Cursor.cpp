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
        "SELECT " + (columns.empty() ? store->columns() : std::string(columns)) + " FROM records";
    if (filter) {
        const std::size_t field = order ? order->field : *store->keyField();
        text += " WHERE " + sql::quote(store->fields()[field].name) + " BETWEEN ?1 AND ?2";
    }
    text += store->orderBy(order);
    text += suffix;
    sql::Statement statement(store->db(), text, store->display());
    if (filter) {
        bind(statement, 1, filter->lowStored);
        bind(statement, 2, filter->highStored);
    }
    return statement;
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
    sql::Statement rows = state.select();
    struct Guard {
        CursorState& state;
        ~Guard() {
            state.mode = CursorState::Mode::Resting;
            state.scanRow = nullptr;
            state.current.reset(); // read again, by position, after the scan
        }
    } guard{state};
    state.mode = CursorState::Mode::Scanning;
    state.scanRow = &rows;
    std::int64_t number = 0;
    while (rows.step()) {
        state.recNo = ++number;
        ++data.m_rowsRead;
        data.notify(DataOperation::ScanStep, table, {}, number, where);
        body();
    }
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
    if (state.mode == CursorState::Mode::Scanning)
        return readColumn(*state.scanRow, static_cast<int>(index), state.store->fields()[index]);
    if (!state.current) {
        std::vector<Value> record;
        sql::Statement row =
            state.select(" LIMIT 1 OFFSET " + std::to_string(std::max<std::int64_t>(state.recNo - 1, 0)));
        if (row.step()) {
            ++state.data.m_rowsRead;
            for (std::size_t i = 0; i < state.store->fields().size(); ++i)
                record.push_back(readColumn(row, static_cast<int>(i), state.store->fields()[i]));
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
    for (std::size_t i = 0; i < state.pending.size(); ++i)
        bind(state.insert, static_cast<int>(i + 1), state.pending[i]);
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
    state.transaction = std::make_unique<sql::Transaction>(state.store->db(), state.table.display());
    state.insert = sql::Statement(state.store->db(),
                                  "INSERT INTO records (" + state.store->columns() + ") VALUES (" +
                                      sql::parameters(state.store->fields().size()) + ")",
                                  state.table.display());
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
