#pragma once

// What the data services tell whoever follows a method's work: each cursor and table-building
// operation that a caller asks for, with the place in the caller's source that asked, before the
// operation does its work. The form's account of an action is built on it.

#include "host/text/CallSite.h"

#include <cstdint>
#include <string_view>

namespace ddl {

enum class DataOperation {
    Open,         // TCursor.open: the table
    Attach,       // TCursor.attach: the field's binding
    SwitchIndex,  // the index ("" for key order)
    SetFilter,    // the range, "low..high"
    Scan,         // a scan begins
    ScanStep,     // a scan comes to its next record: the record number
    Edit,         // edit
    InsertRecord, // insertRecord
    SetField,     // a field assignment: the field name and the value
    EndEdit,      // endEdit
    DeleteRecord, // deleteRecord
    Locate,       // locate: the field name and the value
    NRecords,     // nRecords
    ReadRecords,  // readRecords: the record numbers, "first..last"
    CreateTable,  // CREATE … ENDCREATE: the table
    CreateIndex,  // INDEX … ENDINDEX: the index, on its field
    BuildTable,   // a table build aside begins
    PublishTable, // the build is published
};

// The operation's name as a method calls it: "open", "attach", "switchIndex", "setFilter",
// "scan", "step", "edit", "insertRecord", "setField", "endEdit", "deleteRecord", "locate",
// "nRecords", "readRecords", "createTable", "createIndex", "build", "publish".
std::string_view dataOperationName(DataOperation operation);

class DataObserver {
public:
    virtual ~DataObserver() = default;
    // Called before the operation runs. `table` is the table the cursor or build works on (as
    // the caller named it, or "" when the cursor is not open yet); `detail` what the name above
    // says; `number` a scan step's record number, else 0. The texts live for the call only.
    virtual void dataOperation(DataOperation operation, std::string_view table, std::string_view detail,
                               std::int64_t number, const CallSite& where) = 0;
};

} // namespace ddl
