#pragma once

#include "host/data/Value.h"
#include "host/text/CallSite.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ddl {

class DataServices;
class DataBound;
struct CursorState;

// A cursor on a table: key order on open, another order after switchIndex, a range after
// setFilter. Reading is by field name on the current record.
//
// Each operation takes, last, the place in the caller's source that called it; the default is
// the caller's own line, which the data services hand to their observer (DataActivity.h).
class TCursor {
public:
    explicit TCursor(DataServices& data);
    ~TCursor();
    TCursor(TCursor&&) noexcept;
    TCursor& operator=(TCursor&&) noexcept;

    void open(std::string_view tableRef, CallSite where = CallSite::current());
    // Works on the records behind a bound form field, through the form's data model.
    void attach(const DataBound& field, CallSite where = CallSite::current());

    void switchIndex(std::string_view indexName, CallSite where = CallSite::current());
    // Keeps only records whose value in the current index's field lies in [low, high], both
    // ends included. Without a secondary index the key field is meant.
    void setFilter(const Value& low, const Value& high, CallSite where = CallSite::current());

    // Runs `body` once per record, first to last in the cursor's order. Inside, RecNo and
    // field reads refer to the record being visited.
    void scan(const std::function<void()>& body, CallSite where = CallSite::current());

    std::int64_t RecNo() const;
    Value field(std::string_view name) const;

    // The number of records in the cursor's order and filter.
    std::int64_t nRecords(CallSite where = CallSite::current()) const;
    // Up to `count` records from record number `first` (from 1) on, in the cursor's order and
    // filter, each with its values in field order; fewer at the end, none past it. For a view
    // that shows a window of a large table: a read near one made before counts its way from
    // there rather than from the first record. The cursor's own record stays as it was.
    std::vector<std::vector<Value>> readRecords(std::int64_t first, std::int64_t count,
                                                CallSite where = CallSite::current());
    // Moves to the first record, in the cursor's order and filter, whose field `name` equals
    // `value` under the host's comparison. False, and the cursor where it was, when none does.
    // A record under way in an edit is stored first, as moving off it stores it.
    bool locate(std::string_view name, const Value& value, CallSite where = CallSite::current());

    // Editing: edit, then changes, then endEdit stores them all in one step. A change is
    // insertRecord followed by field assignments (a new record); field assignments with no
    // insertRecord before them (the current record, changed); or deleteRecord (the current
    // record, deleted; the cursor is then on the record after it). A value too long for its
    // field, a repeated key or an unknown field is a HostError, the edit ends, and the stored
    // records stay as they were before edit: none of its changes is stored.
    void edit(CallSite where = CallSite::current());
    void insertRecord(CallSite where = CallSite::current());
    void setField(std::string_view name, const Value& value, CallSite where = CallSite::current());
    void deleteRecord(CallSite where = CallSite::current());
    void endEdit(CallSite where = CallSite::current());

    // A field name with the place that named it: `TC["Key"]` takes the line it stands on, since
    // an operator[] has no room for a second parameter.
    struct FieldName {
        // One constructor per kind of text, each converting on its own: a conversion through
        // std::string_view first would be two steps, which C++ does not take unasked.
        FieldName(const char* name, CallSite place = CallSite::current()) : text(name), where(place) {}
        FieldName(const std::string& name, CallSite place = CallSite::current()) : text(name), where(place) {}
        FieldName(std::string_view name, CallSite place = CallSite::current()) : text(name), where(place) {}
        std::string_view text;
        CallSite where;
    };

    // `TC["Key"] = "00001";` and `String(TC["Field 2"])` read like the form's field access.
    class FieldRef {
    public:
        FieldRef& operator=(const Value& value) {
            m_cursor.setField(m_name, value, m_where);
            return *this;
        }
        operator Value() const { return m_cursor.field(m_name); }

    private:
        friend class TCursor;
        FieldRef(TCursor& cursor, FieldName name)
            : m_cursor(cursor), m_name(name.text), m_where(name.where) {}
        TCursor& m_cursor;
        std::string m_name;
        CallSite m_where;
    };
    FieldRef operator[](FieldName name) { return FieldRef(*this, name); }

private:
    // The data model follows a cursor's table, order and filter (reSync) and reads through one.
    friend class DataModel;
    // open without telling the observer: attach opens the table as part of its own work.
    void openTable(std::string_view tableRef);
    std::unique_ptr<CursorState> m_state;
};

} // namespace ddl
