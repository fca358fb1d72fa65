#pragma once

#include <string>
#include <vector>

namespace ddl {

// A field of a table: its name and its type code. "A1".."A255" text of at most that many
// characters, "$" money, "N" floating-point, "S" SmallInt, "I" LongInt.
struct FieldSpec {
    std::string name;
    std::string type;
};

// The handle that table creation yields: names the table and what it was made with.
class Table {
public:
    Table() = default;
    Table(std::string name, std::vector<FieldSpec> fields, std::string keyField)
        : m_name(std::move(name)), m_fields(std::move(fields)), m_keyField(std::move(keyField)) {}

    const std::string& name() const { return m_name; }
    const std::vector<FieldSpec>& fields() const { return m_fields; }
    const std::string& keyField() const { return m_keyField; }

private:
    std::string m_name;
    std::vector<FieldSpec> m_fields;
    std::string m_keyField;
};

} // namespace ddl
