#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ddl {

class DataServices;
class TCursor;

// A form object that can be bound to a table field through the data model
// ("Load1.DB.Field 2"). Implemented by the form's fields.
class DataBound {
public:
    virtual ~DataBound() = default;
    // The binding as written ("Load1.DB.Field 2"); "" when unbound.
    virtual const std::string& fieldName() const = 0;
};

// The tables of the form's data model and how the form presents each of them: a table's
// records are presented in key order until a field bound to it is re-synchronised with a
// cursor, after which they follow that cursor's index order and filter.
class DataModel {
public:
    explicit DataModel(DataServices& data);
    ~DataModel();

    void dmAddTable(std::string_view tableRef);
    // Removing a table that is not in the data model is a HostError.
    void dmRemoveTable(std::string_view tableRef);
    bool contains(std::string_view tableRef) const;
    std::vector<std::string> tables() const;

    // Checks a binding such as "Load1.DB.Field 2": the table must be in the data model and
    // have the field. Throws a HostError naming what is wrong.
    void checkBinding(std::string_view binding) const;

    // The bound field's table is presented in the cursor's order and filter from now on.
    void reSync(const DataBound& field, const TCursor& cursor);

    // The values of a field of a data-model table as the form now presents them, as `String`
    // gives them. Serves the unbracketed data source "Load1.Field 2".
    std::vector<std::string> presentedValues(std::string_view tableRef, std::string_view field) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace ddl
