// The form's `open` method, in the order of its steps, and Restore sample data. The table is
// built aside and published whole, so that a failure or a kill during creation leaves no
// half-built "Load1" behind: the next opening finds no table and builds it again.

#include "data/SourceTable.h"

#include "host/data/Cursor.h"
#include "host/data/DataServices.h"
#include "host/data/Table.h"
#include "host/data/Value.h"
#include "host/form/Event.h"
#include "host/form/Form.h"
#include "host/text/Text.h"

#include <array>

namespace ddl {

std::span<const SeedRecord> seedRecords() {
    static const std::array<SeedRecord, 10> records{{
        {"00001", "West", SmallInt(874)},
        {"00002", "West", 328.5},
        {"00003", "West", 17.01},
        {"00004", "West", SmallInt(4)},
        {"00005", "West", 22.40},
        {"00006", "West", SmallInt(8)},
        {"00007", "East", 100.1},
        {"00008", "East", 12.22},
        {"00009", "East", SmallInt(450)},
        {"00010", "Mid", SmallInt(450)},
    }};
    return records;
}

namespace {

// Load1, its two indexes and the ten seed records, made in the build under way.
void createSourceTable(DataServices& data) {
    Table tab = data.createTable("Load1", {{"Key", "A5"}, {"Field 1", "A5"}, {"Field 2", "$"}}, "Key");

    // The indexes come before the records, so the host keeps them current as they go in.
    data.createIndex("Load1", "Field 1", "Field_1_Index");
    data.createIndex("Load1", "Field 2", "Field_2_Index");

    TCursor TC(data);
    TC.open("Load1");
    TC.edit();
    for (const SeedRecord& record : seedRecords()) {
        TC.insertRecord();
        TC["Key"] = record.key;
        TC["Field 1"] = record.field1;
        TC["Field 2"] = record.field2;
    }
    TC.endEdit();
}

} // namespace

void openDropDownList(Form& form, Event& eventInfo) {
    if (eventInfo.isPreFilter())
        return;

    if (!form.IsTable("Load1")) {
        form.message("Creating source table");

        TableBuild build(form.data(), "Load1");
        createSourceTable(form.data());
        // Only now does "Load1" exist for IsTable, for the loading examples and for any
        // other process; when another opening published it first, theirs is kept.
        build.publish();
    }

    form.message("");
}

void restoreSourceTable(DataServices& data) {
    TableBuild build(data, "Load1");
    createSourceTable(data);
    build.publish(TableBuild::Existing::Replace);
}

void attachSourceTable(Form& form) {
    form.onOpen(openDropDownList);
}

} // namespace ddl
