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

// A secondary index of a table: its name and its field.
struct IndexSpec {
    std::string name;
    std::string field;
};

// The handle that table creation yields: names the table and what it was made with; for a
// table described later (DataServices::describeTable), its secondary indexes too.
class Table {
public:
    Table() = default;
    Table(std::string name, std::vector<FieldSpec> fields, std::string keyField,
          std::vector<IndexSpec> indexes = {})
        : m_name(std::move(name)), m_fields(std::move(fields)), m_keyField(std::move(keyField)),
          m_indexes(std::move(indexes)) {}

    const std::string& name() const { return m_name; }
    const std::vector<FieldSpec>& fields() const { return m_fields; }
    const std::string& keyField() const { return m_keyField; } // "" for a table without a key
    const std::vector<IndexSpec>& indexes() const { return m_indexes; }

private:
    std::string m_name;
    std::vector<FieldSpec> m_fields;
    std::string m_keyField;
    std::vector<IndexSpec> m_indexes;
};

} // namespace ddl
