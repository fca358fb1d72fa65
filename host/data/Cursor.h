#pragma once

#include "host/data/Value.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace ddl {

class DataServices;
class DataBound;
struct CursorState;

// A cursor on a table: key order on open, another order after switchIndex, a range after
// setFilter. Reading is by field name on the current record.
class TCursor {
public:
    explicit TCursor(DataServices& data);
    ~TCursor();
    TCursor(TCursor&&) noexcept;
    TCursor& operator=(TCursor&&) noexcept;

    void open(std::string_view tableRef);
    // Works on the records behind a bound form field, through the form's data model.
    void attach(const DataBound& field);

    void switchIndex(std::string_view indexName);
    // Keeps only records whose value in the current index's field lies in [low, high], both
    // ends included. Without a secondary index the key field is meant.
    void setFilter(const Value& low, const Value& high);

    // Runs `body` once per record, first to last in the cursor's order. Inside, RecNo and
    // field reads refer to the record being visited.
    void scan(const std::function<void()>& body);

    std::int64_t RecNo() const;
    Value field(std::string_view name) const;

    // Editing: edit, then insertRecord and field assignments, then endEdit stores the records.
    // A value too long for its field, a repeated key or an unknown field is a HostError and
    // the stored records stay as they were.
    void edit();
    void insertRecord();
    void setField(std::string_view name, const Value& value);
    void endEdit();

    // `TC["Key"] = "00001";` and `String(TC["Field 2"])` read like the form's field access.
    class FieldRef {
    public:
        FieldRef& operator=(const Value& value) {
            m_cursor.setField(m_name, value);
            return *this;
        }
        operator Value() const { return m_cursor.field(m_name); }

    private:
        friend class TCursor;
        FieldRef(TCursor& cursor, std::string_view name) : m_cursor(cursor), m_name(name) {}
        TCursor& m_cursor;
        std::string m_name;
    };
    FieldRef operator[](std::string_view name) { return FieldRef(*this, name); }

private:
    // The data model follows a cursor's table, order and filter (reSync) and reads through one.
    friend class DataModel;
    std::unique_ptr<CursorState> m_state;
};

} // namespace ddl
