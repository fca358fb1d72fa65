/*
 * Turns each data operation into the short text that reports about it use; it is a plain lookup
 * that keeps no state.
 */
#include "host/data/DataActivity.h"

namespace ddl {

// The view returned points at a string literal, so it stays valid for the whole run and may be
// kept without copying.
std::string_view dataOperationName(DataOperation operation) {
    switch (operation) {
    case DataOperation::Open:
        return "open";
    case DataOperation::Attach:
        return "attach";
    case DataOperation::SwitchIndex:
        return "switchIndex";
    case DataOperation::SetFilter:
        return "setFilter";
    case DataOperation::Scan:
        return "scan";
    case DataOperation::ScanStep:
        return "step";
    case DataOperation::Edit:
        return "edit";
    case DataOperation::InsertRecord:
        return "insertRecord";
    case DataOperation::SetField:
        return "setField";
    case DataOperation::EndEdit:
        return "endEdit";
    case DataOperation::DeleteRecord:
        return "deleteRecord";
    case DataOperation::Locate:
        return "locate";
    case DataOperation::NRecords:
        return "nRecords";
    case DataOperation::ReadRecords:
        return "readRecords";
    case DataOperation::CreateTable:
        return "createTable";
    case DataOperation::CreateIndex:
        return "createIndex";
    case DataOperation::BuildTable:
        return "build";
    case DataOperation::PublishTable:
        return "publish";
    }
    // Reached only by a value that is no enumerator, such as one cast from an integer; an
    // operation added without its own case would also end here.
    return "";
}

} // namespace ddl
