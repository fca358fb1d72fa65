#pragma once

// Field types and the conversion of the form's values to and from what a table file stores.
//
// "A1".."A255": text of at most that many characters, stored as TEXT, with its collation key
// beside it as a BLOB (the column "<field>|key": no field name holds a vertical bar), which
// every order, index and comparison of the field uses. "$": money, stored as INTEGER
// hundredths. "N": floating-point, REAL. "S": SmallInt, INTEGER in -32768..32767. "I": LongInt,
// INTEGER in 32 bits.

#include "host/data/Table.h"
#include "host/data/Value.h"
#include "host/data/internal/Sqlite.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace ddl {

enum class FieldKind { Alpha, Money, Number, SmallInt, LongInt };

struct FieldInfo {
    std::string name;
    std::string typeCode;
    FieldKind kind = FieldKind::Alpha;
    int length = 0; // characters, for Alpha

    bool isText() const { return kind == FieldKind::Alpha; }
};

// Fails naming the field when its name or type code cannot be used.
FieldInfo makeFieldInfo(const FieldSpec& declared);

// The field's columns as CREATE TABLE declares them: the value, and for text its collation key.
std::string columnDefinition(const FieldInfo& field);
// The quoted column that orders and compares the field: the collation key of a text field,
// the value itself of a number field.
std::string orderColumn(const FieldInfo& field);

// A value as sqlite stores or compares it.
struct SqlValue {
    enum class Kind { Null, Text, Integer, Real };
    Kind kind = Kind::Null;
    std::string text;
    std::int64_t integer = 0;
    double real = 0;
};

// Assign: what a field assignment stores (text checked: valid UTF-8, within the field's
// length, no control characters, which no key types into a field either).
// Stored: a value read from the table and written back with a change of its record, as it is.
// Compare: what a filter or a query criterion compares the field with (no checks).
enum class Conversion { Assign, Stored, Compare };

// Numbers convert to the field's type, texts are read as numbers for number fields; a value
// the field cannot hold fails naming the field.
SqlValue convert(const Value& value, const FieldInfo& field, Conversion conversion);
void bind(sql::Statement& statement, int index, const SqlValue& value);
// Binds what the field's order column holds for `value`: a text's collation key, else the value.
void bindOrder(sql::Statement& statement, int index, const SqlValue& value);

// A stored value as the form sees it, after the test that it fits its field: when it does not,
// `damage` says what it holds instead ("text, not money") and the value is not to be used. A
// blank (NULL) fits every field but the key. A hand-edited file can hold any of these; the test
// costs one look at the value's type, and for text a scan of its bytes.
Value readValue(const sql::Statement& statement, int column, const FieldInfo& field, bool isKey,
                const char*& damage);

} // namespace ddl
