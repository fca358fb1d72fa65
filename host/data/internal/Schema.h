#pragma once

// Field types and the conversion of the form's values to and from what a table file stores.
//
// "A1".."A255": text of at most that many characters, stored as TEXT compared by the host's
// collation. "$": money, stored as INTEGER hundredths. "N": floating-point, REAL. "S":
// SmallInt, INTEGER in -32768..32767. "I": LongInt, INTEGER in 32 bits.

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

// The column as CREATE TABLE declares it.
std::string columnDefinition(const FieldInfo& field);

// A value as sqlite stores or compares it.
struct SqlValue {
    enum class Kind { Null, Text, Integer, Real };
    Kind kind = Kind::Null;
    std::string text;
    std::int64_t integer = 0;
    double real = 0;
};

// Assign: what a field assignment stores (text checked against the field's length).
// Compare: what a filter or a query criterion compares the field with (no length check).
enum class Conversion { Assign, Compare };

// Numbers convert to the field's type, texts are read as numbers for number fields; a value
// the field cannot hold fails naming the field.
SqlValue convert(const Value& value, const FieldInfo& field, Conversion conversion);
void bind(sql::Statement& statement, int index, const SqlValue& value);

// A stored value as the form sees it.
Value readColumn(const sql::Statement& statement, int column, const FieldInfo& field);

} // namespace ddl
