// TCursor. Sections: opening; order and filter; reading; editing; record numbers and ranges.

#include "host/data/Cursor.h"

#include "host/data/DataModel.h"
#include "host/data/DataServices.h"
#include "host/data/internal/CursorState.h"
#include "host/data/internal/Failure.h"
#include "host/data/internal/FaultInjection.h"
#include "host/data/internal/Storage.h"
#include "host/text/TemporaryChange.h"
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
    state.currentRecord.reset();
    state.landmarks.clear();
    state.anchor.reset();
    state.recNo = 1;
}

} // namespace

std::size_t CursorState::fieldIndex(std::string_view name) const {
    // Read once per field and record in a scan, so compared in place: a table's field names
    // often share their beginning ("Field 1", "Field 2") and differ at the end, which is
    // compared first.
    const auto same = [name](std::string_view known) {
        if (known.size() != name.size())
            return false;
        for (std::size_t i = name.size(); i-- > 0;)
            if (known[i] != name[i])
                return false;
        return true;
    };
    for (const auto& [known, position] : lookups)
        if (same(known))
            return position;
    const std::size_t position = store->field(name);
    lookups.emplace_back(std::string(name), position);
    return position;
}

bool CursorState::keyOrder() const {
    const IndexInfo* order = currentIndex();
    return !order || (store->keyField() && order->field == *store->keyField());
}

std::string CursorState::orderColumnOf() const {
    return keyOrder() ? store->recordColumn() : orderColumn(store->fields()[currentIndex()->field]);
}

std::string CursorState::where(std::string_view also) const {
    std::string clause;
    if (filter) {
        const IndexInfo* order = currentIndex();
        const std::size_t field = order ? order->field : *store->keyField();
        clause = orderColumn(store->fields()[field]) + " BETWEEN ?1 AND ?2";
    }
    if (!also.empty())
        clause += (clause.empty() ? "" : " AND ") + std::string(also);
    return clause.empty() ? std::string() : " WHERE " + clause;
}

void CursorState::bindFilter(sql::Statement& statement) const {
    if (filter) {
        bindOrder(statement, 1, filter->lowStored);
        bindOrder(statement, 2, filter->highStored);
    }
}

sql::Statement CursorState::select(std::string_view suffix, std::string_view columns) const {
    std::string text = "SELECT " + (columns.empty() ? store->columns() : std::string(columns)) +
                       " FROM record_data" + where() + store->orderBy(currentIndex());
    text += suffix;
    sql::Statement statement(store->db(), text, store->display());
    bindFilter(statement);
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

namespace {

// ---- Positions: where a record number is, counted from the nearest landmark ---------------
// A position is sought by a row value over the order and record columns, which an index (or
// the table itself, in key order) answers at once; only the distance from the nearest known
// record number is counted, and counting reads the order's columns alone.

using Position = CursorState::Position;

// The order's columns: the record column in key order, else the order column and it.
std::string positionColumns(const CursorState& state) {
    return state.keyOrder() ? state.store->recordColumn()
                            : state.orderColumnOf() + ", " + state.store->recordColumn();
}

std::string orderedBy(const CursorState& state, bool descending) {
    const char* direction = descending ? " DESC" : "";
    if (state.keyOrder())
        return " ORDER BY " + state.store->recordColumn() + direction;
    return " ORDER BY " + state.orderColumnOf() + direction + ", " + state.store->recordColumn() + direction;
}

// The records on one side of a position, which binds ?3 (the order) and ?4 (the record).
std::string beside(const CursorState& state, std::string_view comparison) {
    const std::string op = " " + std::string(comparison) + " ";
    if (state.keyOrder())
        return state.store->recordColumn() + op + "?4";
    return "(" + state.orderColumnOf() + ", " + state.store->recordColumn() + ")" + op + "(?3, ?4)";
}

void bindPosition(sql::Statement& statement, const Position& position) {
    if (position.order)
        sqlite3_bind_value(statement.get(), 3, position.order.get());
    sqlite3_bind_value(statement.get(), 4, position.record.get());
}

StoredValue copied(sqlite3_value* value) {
    return StoredValue(sqlite3_value_dup(value));
}

Position copied(const Position& position) {
    return {position.order ? copied(position.order.get()) : nullptr, copied(position.record.get())};
}

// The position of a row whose order's columns begin at `column`. None for a record without a
// value in the order's field: a row value with a NULL in it compares as nothing, so such a
// record (they come first) can only be counted to from the first record.
std::optional<Position> positionOf(const CursorState& state, const sql::Statement& row, int column) {
    Position position;
    if (!state.keyOrder()) {
        sqlite3_value* order = sqlite3_column_value(row.get(), column++);
        if (sqlite3_value_type(order) == SQLITE_NULL)
            return std::nullopt;
        position.order = copied(order);
    }
    position.record = copied(sqlite3_column_value(row.get(), column));
    if (!position.record || (!state.keyOrder() && !position.order))
        throw std::bad_alloc();
    return position;
}

// Landmarks hold for the file and the state of it they were found in.
void checkLandmarks(CursorState& state) {
    const auto version = state.store->version();
    if (state.landmarksAt != version) {
        state.landmarks.clear();
        state.landmarksAt = version;
    }
}

void remember(CursorState& state, std::int64_t number, const Position& position) {
    // A view that jumps about leaves one or two a page; this many is a few hundred kilobytes.
    constexpr std::size_t mostLandmarks = 4096;
    if (state.landmarks.size() >= mostLandmarks)
        state.landmarks.clear();
    state.landmarks.insert_or_assign(number, copied(position));
}

enum class Found { At, PastTheEnd, Unsought };

// Where record `number` is: found (At, in `position`), past the last record, or one that a row
// value cannot seek (Unsought: it has no value in the order's field).
Found findRecord(CursorState& state, std::int64_t number, std::optional<Position>& position) {
    checkLandmarks(state);
    if (const auto exact = state.landmarks.find(number); exact != state.landmarks.end()) {
        position = copied(exact->second);
        return Found::At;
    }
    const TableStore& store = *state.store;
    auto seek = [&](const Position* from, bool backward, std::int64_t distance) {
        std::string text = "SELECT " + positionColumns(state) + " FROM record_data";
        text += from ? state.where(beside(state, backward ? "<" : ">")) : state.where();
        text += orderedBy(state, backward) + " LIMIT 1 OFFSET " + std::to_string(distance);
        sql::Statement row(store.db(), text, store.display());
        state.bindFilter(row);
        if (from)
            bindPosition(row, *from);
        if (!row.step())
            return Found::PastTheEnd;
        position = positionOf(state, row, 0);
        return position ? Found::At : Found::Unsought;
    };
    // The nearest of: the first record, the landmark before, the landmark after.
    const Position* from = nullptr;
    bool backward = false;
    std::int64_t distance = number - 1;
    const auto after = state.landmarks.upper_bound(number);
    if (after != state.landmarks.begin()) {
        const auto before = std::prev(after);
        if (number - before->first - 1 < distance) {
            from = &before->second;
            distance = number - before->first - 1;
        }
    }
    if (after != state.landmarks.end() && after->first - number - 1 < distance) {
        from = &after->second;
        backward = true;
        distance = after->first - number - 1;
    }
    Found found = seek(from, backward, distance);
    // Counting back from a landmark passes over no record without a value in the order's
    // field; when the count runs out among them, it is made again from the first record.
    if (found == Found::PastTheEnd && backward)
        found = seek(nullptr, false, number - 1);
    if (found == Found::At)
        remember(state, number, *position);
    return found;
}

// Reads up to `count` records from record number `first`: `each` gets each row, whose values
// are in field order from column 0 and whose order's columns follow them.
std::int64_t readRange(CursorState& state, std::int64_t first, std::int64_t count,
                       const std::function<void(const sql::Statement&)>& each) {
    std::optional<Position> position;
    const Found found = findRecord(state, first, position);
    if (found == Found::PastTheEnd)
        return 0;
    const TableStore& store = *state.store;
    const std::string columns = store.columns() + ", " + positionColumns(state);
    std::string text = "SELECT " + columns + " FROM record_data";
    if (found == Found::At)
        text +=
            state.where(beside(state, ">=")) + orderedBy(state, false) + " LIMIT " + std::to_string(count);
    else
        text += state.where() + orderedBy(state, false) + " LIMIT " + std::to_string(count) + " OFFSET " +
                std::to_string(first - 1);
    sql::Statement rows(store.db(), text, store.display());
    state.bindFilter(rows);
    if (position)
        bindPosition(rows, *position);
    const int positionColumn = static_cast<int>(store.fields().size());
    std::int64_t read = 0;
    std::optional<Position> last;
    while (rows.step()) {
        each(rows);
        ++read;
        last = positionOf(state, rows, positionColumn);
    }
    if (read > 1 && last)
        remember(state, first + read - 1, *last);
    return read;
}

// The values of a row whose fields are in field order from column 0.
std::vector<Value> valuesOf(const CursorState& state, const sql::Statement& row) {
    const TableStore& store = *state.store;
    const auto key = store.keyField();
    std::vector<Value> values;
    values.reserve(store.fields().size());
    for (std::size_t i = 0; i < store.fields().size(); ++i)
        values.push_back(store.read(row, static_cast<int>(i), i, key ? static_cast<int>(*key) : -1));
    return values;
}

// The record column's value in a row read by readRange.
StoredValue recordOf(const CursorState& state, const sql::Statement& row) {
    const int column = static_cast<int>(state.store->fields().size()) + (state.keyOrder() ? 0 : 1);
    return copied(sqlite3_column_value(row.get(), column));
}

// ---- The anchor: a place in the order, for a record whose number is not counted yet ---------

using Anchor = CursorState::Anchor;

// The place of a row whose order's columns begin at `column`.
Anchor anchorOf(const CursorState& state, const sql::Statement& row, int column) {
    Anchor anchor;
    if (!state.keyOrder()) {
        sqlite3_value* order = sqlite3_column_value(row.get(), column++);
        if (sqlite3_value_type(order) != SQLITE_NULL)
            anchor.order = copied(order);
    }
    anchor.record = copied(sqlite3_column_value(row.get(), column));
    return anchor;
}

// The records on one side of the anchor (`comparison` "<", "<=", ">" or ">="); binds ?3, ?4.
std::string besideAnchor(const CursorState& state, const Anchor& anchor, std::string_view comparison) {
    const std::string record = state.store->recordColumn();
    if (state.keyOrder())
        return record + " " + std::string(comparison) + " ?4";
    if (anchor.order)
        return beside(state, comparison);
    // A record without a value in the order's field: among those, which come first, by record.
    const std::string order = state.orderColumnOf();
    if (comparison.front() == '<')
        return order + " IS NULL AND " + record + " " + std::string(comparison) + " ?4";
    return "(" + order + " IS NULL AND " + record + " " + std::string(comparison) + " ?4 OR " + order +
           " IS NOT NULL)";
}

void bindAnchor(sql::Statement& statement, const Anchor& anchor) {
    if (anchor.order)
        sqlite3_bind_value(statement.get(), 3, anchor.order.get());
    sqlite3_bind_value(statement.get(), 4, anchor.record.get());
}

// Counts the records before the anchor, which gives the current record's number.
void countRecNo(CursorState& state) {
    if (!state.anchor)
        return;
    const Anchor& anchor = *state.anchor;
    const TableStore& store = *state.store;
    std::string text = "SELECT count(*) FROM record_data" + state.where(besideAnchor(state, anchor, "<"));
    // Records without a value in the order's field come first, and no row value counts them.
    if (!state.keyOrder() && anchor.order && !state.filter)
        text = "SELECT (" + text + ") + (SELECT count(*) FROM record_data WHERE " + state.orderColumnOf() +
               " IS NULL)";
    sql::Statement count(store.db(), text, store.display());
    state.bindFilter(count);
    bindAnchor(count, anchor);
    count.step();
    state.recNo = count.columnInteger(0) + 1;
    if (!anchor.passed && (state.keyOrder() || anchor.order)) {
        checkLandmarks(state);
        remember(state, state.recNo,
                 Position{anchor.order ? copied(anchor.order.get()) : nullptr, copied(anchor.record.get())});
    }
    state.anchor.reset();
}

// Reads the current record: the one at recNo, or at the anchor. True when there is one.
bool loadCurrent(CursorState& state) {
    std::vector<Value> record;
    StoredValue found;
    const auto take = [&](const sql::Statement& row) {
        record = valuesOf(state, row);
        found = recordOf(state, row);
    };
    if (state.anchor) {
        const TableStore& store = *state.store;
        sql::Statement row(
            store.db(),
            "SELECT " + store.columns() + ", " + positionColumns(state) + " FROM record_data" +
                state.where(besideAnchor(state, *state.anchor, state.anchor->passed ? ">" : ">=")) +
                orderedBy(state, false) + " LIMIT 1",
            store.display());
        state.bindFilter(row);
        bindAnchor(row, *state.anchor);
        if (row.step())
            take(row);
    } else {
        readRange(state, std::max<std::int64_t>(state.recNo, 1), 1, take);
    }
    state.current = std::move(record);
    state.currentRecord = std::move(found);
    return !state.current->empty();
}

} // namespace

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
    state.anchor.reset();
    state.scanRow = &rows;
    // Whoever asks how far the scan is finds it until it ends.
    DataServices::ScanUnderWay scan{state, data.m_scan, std::nullopt};
    const TemporaryChange registered(data.m_scan, &scan);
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
    CursorState& state = *m_state;
    if (!state.store)
        return 0;
    if (state.anchor) {
        OperationScope scope("RecNo");
        countRecNo(state);
    }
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
    if (!state.current && loadCurrent(state))
        ++state.data.m_rowsRead;
    if (state.current->empty())
        fail(state.table.display() + " has no current record to read " + inQuotes(name) + " from");
    return (*state.current)[index];
}

// ---- Editing -----------------------------------------------------------------------------
// A batch (edit … endEdit) is one transaction: a failure anywhere in it stores none of its
// changes and leaves the stored records as they were.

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
            state.changing.reset();
            // What was read inside the edit may have been rolled back with it.
            state.current.reset();
            state.currentRecord.reset();
            state.landmarks.clear();
        }
    }
};

std::string keyText(const CursorState& state) {
    const SqlValue& key = state.pending[*state.store->keyField()];
    return inQuotes(key.kind == SqlValue::Kind::Text ? key.text : std::to_string(key.integer));
}

// A change of the current record: every value stored back, the new ones in place.
void storeChange(CursorState& state) {
    TableStore& store = *state.store;
    const std::string& display = state.table.display();
    sql::Statement update(store.db(), store.updateStatement(), display);
    store.bindRecord(update, state.pending);
    sqlite3_bind_value(update.get(), store.recordParameter(), state.changing.get());
    const int code = update.stepCode();
    if ((code & 0xFF) == SQLITE_CONSTRAINT && store.keyField())
        fail(display + ": a record with the key " + keyText(state) +
             " is stored already and was kept; none of this edit's changes were stored");
    if (code != SQLITE_DONE)
        sql::raise(store.db(), code, display);
    if (sqlite3_changes(store.db()) == 0)
        fail(display + ": the record to change is no longer stored (another program deleted it); none of "
                       "this edit's changes were stored");
    state.changing.reset();
    state.current.reset();
    state.currentRecord.reset();
    state.landmarks.clear();
}

void storePending(CursorState& state) {
    if (state.mode != CursorState::Mode::Inserting && state.mode != CursorState::Mode::Changing)
        return;
    const bool change = state.mode == CursorState::Mode::Changing;
    state.mode = CursorState::Mode::Editing;
    const auto key = state.store->keyField();
    if (key && state.pending[*key].kind == SqlValue::Kind::Null)
        fail(state.table.display() + ": a record needs a value in its key " +
             inQuotes(state.store->fields()[*key].name) + "; none of this edit's records were stored");
    if (change) {
        storeChange(state);
        return;
    }
    // A new record changes the record numbers after it.
    state.landmarks.clear();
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
        fail(state.table.display() + ": a record with the key " + keyText(state) +
             " is stored already and was kept; none of this edit's records were stored");
    sql::raise(state.store->db(), code, state.table.display());
}

// The stored values of the current record, read again inside the edit (another program may
// have changed it since the cursor read it), become the record under way.
void beginChange(CursorState& state) {
    TableStore& store = *state.store;
    const std::string& display = state.table.display();
    if (!state.currentRecord && !loadCurrent(state))
        fail(display + ": there is no current record to change; insertRecord starts a new one");
    sql::Statement row(
        store.db(), "SELECT " + store.columns() + " FROM record_data WHERE " + store.recordColumn() + " = ?1",
        display);
    sqlite3_bind_value(row.get(), 1, state.currentRecord.get());
    if (!row.step())
        fail(display + ": the record to change is no longer stored (another program deleted it); nothing "
                       "was changed");
    const std::vector<Value> values = valuesOf(state, row);
    state.pending.clear();
    for (std::size_t i = 0; i < values.size(); ++i)
        state.pending.push_back(convert(values[i], store.fields()[i], Conversion::Stored));
    state.changing = copied(state.currentRecord.get());
    state.mode = CursorState::Mode::Changing;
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
    if (!state.editing())
        fail(state.table.display() + ": no record to assign " + inQuotes(name) +
             " to: edit comes first, then insertRecord for a new record");
    EditFailure guard{state};
    const std::size_t index = state.fieldIndex(name);
    if (state.mode == CursorState::Mode::Editing)
        beginChange(state);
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
    state.currentRecord.reset();
    guard.armed = false;
}

void TCursor::deleteRecord(CallSite where) {
    if (m_state->data.observer())
        m_state->data.notify(DataOperation::DeleteRecord, tableShown(*m_state), {}, 0, where);
    OperationScope scope("deleteRecord");
    CursorState& state = opened(m_state);
    if (!state.editing())
        fail("the cursor on " + state.table.display() + " is not editing: edit comes first");
    EditFailure guard{state};
    if (state.mode == CursorState::Mode::Inserting) {
        // The record under way is the current one: it is dropped, never stored.
        state.mode = CursorState::Mode::Editing;
        guard.armed = false;
        return;
    }
    // A change under way of the record is dropped with it.
    state.mode = CursorState::Mode::Editing;
    state.changing.reset();
    TableStore& store = *state.store;
    const std::string& display = state.table.display();
    if (!state.currentRecord && !loadCurrent(state))
        fail(display + " has no current record to delete");
    if (state.anchor) {
        // Its number is not counted yet: the cursor goes on from its place in the order.
        sql::Statement place(store.db(),
                             "SELECT " + positionColumns(state) + " FROM record_data WHERE " +
                                 store.recordColumn() + " = ?1",
                             display);
        sqlite3_bind_value(place.get(), 1, state.currentRecord.get());
        if (place.step()) {
            state.anchor = anchorOf(state, place, 0);
            state.anchor->passed = true;
        }
    }
    sql::Statement remove(store.db(), "DELETE FROM record_data WHERE " + store.recordColumn() + " = ?1",
                          display);
    sqlite3_bind_value(remove.get(), 1, state.currentRecord.get());
    remove.step();
    if (sqlite3_changes(store.db()) == 0)
        fail(display + ": the record to delete is no longer stored (another program deleted it); none of "
                       "this edit's changes were stored");
    // The cursor stays at its record number, which is now the record that followed.
    state.current.reset();
    state.currentRecord.reset();
    state.landmarks.clear();
    guard.armed = false;
}

// ---- Record numbers and ranges -----------------------------------------------------------

std::int64_t TCursor::nRecords(CallSite where) const {
    if (m_state->data.observer())
        m_state->data.notify(DataOperation::NRecords, tableShown(*m_state), {}, 0, where);
    OperationScope scope("nRecords");
    CursorState& state = opened(m_state);
    TableStore& store = *state.store;
    // The table's own count is kept until the file changes; an edit under way changes what
    // this connection sees before it changes the file.
    if (!state.filter && sqlite3_get_autocommit(store.db()))
        return store.recordCount();
    sql::Statement count(store.db(), "SELECT count(*) FROM record_data" + state.where(), store.display());
    state.bindFilter(count);
    count.step();
    return count.columnInteger(0);
}

std::vector<std::vector<Value>> TCursor::readRecords(std::int64_t first, std::int64_t count, CallSite where) {
    if (m_state->data.observer())
        m_state->data.notify(DataOperation::ReadRecords, tableShown(*m_state),
                             String(first) + ".." + String(first + count - 1), 0, where);
    OperationScope scope("readRecords");
    CursorState& state = opened(m_state);
    if (first < 1 || count < 0)
        fail(state.table.display() + ": records are numbered from 1; " + String(first) + " and a count of " +
             String(count) + " name none");
    std::vector<std::vector<Value>> records;
    if (count == 0)
        return records;
    records.reserve(static_cast<std::size_t>(std::min<std::int64_t>(count, 4096)));
    readRange(state, first, count,
              [&](const sql::Statement& row) { records.push_back(valuesOf(state, row)); });
    state.data.m_rowsRead += static_cast<std::int64_t>(records.size());
    return records;
}

bool TCursor::locate(std::string_view name, const Value& value, CallSite where) {
    if (m_state->data.observer())
        m_state->data.notify(DataOperation::Locate, tableShown(*m_state),
                             std::string(name) + " = " + String(value), 0, where);
    OperationScope scope("locate");
    CursorState& state = opened(m_state);
    if (state.mode == CursorState::Mode::Scanning)
        fail("the cursor on " + state.table.display() + " is scanning");
    const TableStore& store = *state.store;
    const std::size_t index = state.fieldIndex(name);
    const FieldInfo& field = store.fields()[index];
    const SqlValue wanted = convert(value, field, Conversion::Compare);
    if (wanted.kind == SqlValue::Kind::Null)
        fail(state.table.display() + ": locate needs a value to look for in " + inQuotes(field.name));
    if (state.mode == CursorState::Mode::Inserting || state.mode == CursorState::Mode::Changing) {
        EditFailure guard{state};
        storePending(state);
        guard.armed = false;
    }

    const std::string text = "SELECT " + store.columns() + ", " + positionColumns(state) +
                             " FROM record_data" + state.where(orderColumn(field) + " = ?5") +
                             orderedBy(state, false) + " LIMIT 1";
    sql::Statement row(store.db(), text, store.display());
    state.bindFilter(row);
    bindOrder(row, 5, wanted);
    if (!row.step())
        return false;
    ++state.data.m_rowsRead;
    // Its number is counted when RecNo asks for it.
    state.anchor = anchorOf(state, row, static_cast<int>(store.fields().size()));
    state.current = valuesOf(state, row);
    state.currentRecord = recordOf(state, row);
    return true;
}

} // namespace ddl
