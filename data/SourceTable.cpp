// The form's `open` method, in the order of its steps. The table is built aside and published
// whole, so that a failure or a kill during creation leaves no half-built "Load1" behind: the
// next opening finds no table and builds it again.

#include "data/SourceTable.h"

#include "host/data/Cursor.h"
#include "host/data/DataServices.h"
#include "host/data/Table.h"
#include "host/form/Event.h"
#include "host/form/Form.h"
#include "host/text/Text.h"

namespace ddl {

void openDropDownList(Form& form, Event& eventInfo) {
    if (eventInfo.isPreFilter())
        return;

    if (!form.IsTable("Load1")) {
        form.message("Creating source table");

        TableBuild build(form.data(), "Load1");
        Table tab =
            form.data().createTable("Load1", {{"Key", "A5"}, {"Field 1", "A5"}, {"Field 2", "$"}}, "Key");

        form.data().createIndex("Load1", "Field 1", "Field_1_Index");
        form.data().createIndex("Load1", "Field 2", "Field_2_Index");

        TCursor TC(form.data());
        TC.open("Load1");
        TC.edit();

        TC.insertRecord();
        TC["Key"] = "00001";
        TC["Field 1"] = "West";
        TC["Field 2"] = SmallInt(874);

        TC.insertRecord();
        TC["Key"] = "00002";
        TC["Field 1"] = "West";
        TC["Field 2"] = 328.5;

        TC.insertRecord();
        TC["Key"] = "00003";
        TC["Field 1"] = "West";
        TC["Field 2"] = 17.01;

        TC.insertRecord();
        TC["Key"] = "00004";
        TC["Field 1"] = "West";
        TC["Field 2"] = SmallInt(4);

        TC.insertRecord();
        TC["Key"] = "00005";
        TC["Field 1"] = "West";
        TC["Field 2"] = 22.40;

        TC.insertRecord();
        TC["Key"] = "00006";
        TC["Field 1"] = "West";
        TC["Field 2"] = SmallInt(8);

        TC.insertRecord();
        TC["Key"] = "00007";
        TC["Field 1"] = "East";
        TC["Field 2"] = 100.1;

        TC.insertRecord();
        TC["Key"] = "00008";
        TC["Field 1"] = "East";
        TC["Field 2"] = 12.22;

        TC.insertRecord();
        TC["Key"] = "00009";
        TC["Field 1"] = "East";
        TC["Field 2"] = SmallInt(450);

        TC.insertRecord();
        TC["Key"] = "00010";
        TC["Field 1"] = "Mid";
        TC["Field 2"] = SmallInt(450);

        TC.endEdit();
        // Only now does "Load1" exist for IsTable, for the loading examples and for any
        // other process; when another opening published it first, theirs is kept.
        build.publish();
    }

    form.message("");
}

void attachSourceTable(Form& form) {
    form.onOpen(openDropDownList);
}

} // namespace ddl
