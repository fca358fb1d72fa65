#include "examples/loading/LoadingExamples.h"

#include "host/data/Cursor.h"
#include "host/data/DataServices.h"
#include "host/data/Value.h"
#include "host/form/Event.h"
#include "host/form/Form.h"
#include "host/form/Object.h"
#include "host/text/Text.h"

#include <cstdint>

// Sections: the query texts; Examples 1 and 2 (a cursor scan writes the items); Examples 3 and
// 4 (a data source, on the table or on a query answer); FillDropDownFiltered and Example 5;
// Example 6 (a filtered cursor in the data model); attaching the methods.

namespace ddl {

// ---- The query texts -------------------------------------------------------------------

std::string checkQueryText(std::string_view myTableName, std::string_view myDataFieldName) {
    std::string qString;
    qString += "QUERY\n\n";
    qString += myTableName;
    qString += ".DB | ";
    qString += myDataFieldName;
    qString += " |\n";
    qString += " | CHECK |\n\n";
    qString += "ENDQUERY\n";
    return qString;
}

std::string filteredQueryText(std::string_view tableName, std::string_view dataFieldName,
                              std::string_view criterionFieldName, std::string_view criterionValue) {
    std::string qString;
    qString += "QUERY\n\n";
    qString += tableName;
    qString += ".DB | ";
    qString += dataFieldName;
    qString += "|";
    qString += criterionFieldName;
    qString += "|\n";
    qString += "| Check |";
    qString += criterionValue;
    qString += "|\n\n";
    qString += "ENDQUERY\n";
    return qString;
}

// ---- Examples 1 and 2: the method writes every item itself ------------------------------

// "Load from table": one item per record, in key order, numbered by the record number.
void loadFromTable(Form& form, Event& /*eventInfo*/) {
    Field& loadDropDownField1 = form.field("loadDropDownField1");
    List& loadDropDownList1 = form.list("loadDropDownList1");

    // The list opens first so that the user watches it being emptied and filled.
    loadDropDownField1.action(FieldAction::EditDropDownList);
    loadDropDownList1.setCount(0);

    TCursor DataTableTCursor(form.data());
    DataTableTCursor.open("Load1");
    DataTableTCursor.scan([&] {
        // The list is empty and record numbers run from 1, so each selection is one past the
        // last item and setting the value appends.
        loadDropDownList1.setSelection(DataTableTCursor.RecNo());
        loadDropDownList1.setValue(String(DataTableTCursor.RecNo()) + ": " +
                                   String(DataTableTCursor["Field 1"]) + ", " +
                                   String(DataTableTCursor["Field 2"]));
    });
}

// "Load unique from table": one item per run of equal "Field 1" values in index order.
void loadUniqueFromTable(Form& form, Event& /*eventInfo*/) {
    Field& loadDropDownField2 = form.field("loadDropDownField2");
    List& loadDropDownList2 = form.list("loadDropDownList2");

    loadDropDownField2.action(FieldAction::EditDropDownList);
    loadDropDownList2.setCount(0);

    TCursor DataTableTCursor(form.data());
    DataTableTCursor.open("Load1");
    // The index brings values that are equal, case ignored, next to each other, so comparing
    // with the last value written is enough to drop the repeats.
    DataTableTCursor.switchIndex("Field_1_Index");

    std::string prevValue = "";
    std::int16_t counter = 1;
    DataTableTCursor.scan([&] {
        if (!textEqual(prevValue, String(DataTableTCursor["Field 1"]))) {
            loadDropDownList2.setSelection(counter);
            loadDropDownList2.setValue(String(counter) + ": " + String(DataTableTCursor["Field 1"]));
            counter = SmallInt(counter + 1);
            prevValue = String(DataTableTCursor["Field 1"]);
        }
    });
}

// ---- Examples 3 and 4: the host fills the list from a data source -----------------------

// "Load using DataSource": one item per record, duplicates included. Setting the data source
// replaces the items, so the list is not emptied first.
void loadUsingDataSource(Form& form, Event& /*eventInfo*/) {
    form.field("loadDropDownField3").action(FieldAction::EditDropDownList);
    form.list("loadDropDownList3").setDataSource("[Load1.Field 1]");
}

// "Load using DataSource on a query Answer": a CHECK query leaves each distinct value once,
// sorted, in the private answer table, and the list reads the answer.
void loadUsingQueryAnswer(Form& form, Event& /*eventInfo*/) {
    Field& loadDropDownField4 = form.field("loadDropDownField4");
    List& loadDropDownList4 = form.list("loadDropDownList4");

    loadDropDownField4.action(FieldAction::EditDropDownList);
    loadDropDownList4.setCount(0);

    std::string myTableName = "Load1";
    std::string myDataFieldName = "Field 1";
    std::string qString = checkQueryText(myTableName, myDataFieldName);
    form.executeQBEString(qString);
    // The one variable names the field both in the query and in the answer, so the list reads
    // the field that the query checked.
    loadDropDownList4.setDataSource("[:PRIV:Answer." + myDataFieldName + "]");
}

// ---- FillDropDownFiltered and Example 5 -------------------------------------------------

void FillDropDownFiltered(Form& form, List& listObj, std::string tableName, std::string dataFieldName,
                          std::string criterionFieldName, std::string criterionValue) {
    std::string qString = filteredQueryText(tableName, dataFieldName, criterionFieldName, criterionValue);
    form.executeQBEString(qString);
    listObj.setDataSource("[:PRIV:Answer." + dataFieldName + "]");
}

// "Load using DataSource on a filtered query Answer": the distinct "Field 2" amounts of the
// records whose "Field 1" is "East".
void loadUsingFilteredQueryAnswer(Form& form, Event& /*EventInfo*/) {
    Field& loadDropDownField5 = form.field("loadDropDownField5");
    List& loadDropDownList5 = form.list("loadDropDownList5");

    loadDropDownField5.action(FieldAction::EditDropDownList);
    loadDropDownList5.setCount(0);

    // UIObj.attach(loadDropDownList5): from here on UIObj denotes the list.
    List& UIObj = loadDropDownList5;
    FillDropDownFiltered(form, UIObj, "Load1", "Field 2", "Field 1", "East");
}

// ---- Example 6: a filtered cursor in the data model -------------------------------------

// "Load using DataSource on a filtered TCursor attached to the Data Model": the "Field 2"
// amounts from 5 to 150, in amount order, through a hidden field that exists for one press.
void loadDropDownFromDataModel(Form& form, Event& /*eventInfo*/) {
    Field& loadDropDownField6 = form.field("loadDropDownField6");
    List& loadDropDownList6 = form.list("loadDropDownList6");

    loadDropDownField6.action(FieldAction::EditDropDownList);
    loadDropDownList6.setCount(0);

    form.message("Adding a table to the data model");
    form.dmAddTable("Load1.DB");

    form.message("Adding a field (invisible) to the form");
    Field& dataSourceUIObject =
        form.create(ObjectTool::FieldTool, 100, 100, 1000, 1000, form.page("Page1_Loading"));
    dataSourceUIObject.setFieldName("Load1.DB.Field 2");

    form.message("Opening a TCursor and setting a filter on it");
    TCursor dataSourceFilterTCursor(form.data());
    dataSourceFilterTCursor.attach(dataSourceUIObject);
    // The filter's ends apply to the field of the current index, so the index comes first.
    dataSourceFilterTCursor.switchIndex("Field_2_Index");
    dataSourceFilterTCursor.setFilter(5.00, 150.00);

    form.message("Apply the filtered TCursor to the field on the form");
    dataSourceUIObject.reSync(dataSourceFilterTCursor);

    form.message("Filling the drop down list from the field's table");
    loadDropDownList6.setDataSource("Load1.Field 2");

    dataSourceUIObject.deleteObject();
    form.dmRemoveTable("Load1.DB");
    form.message("");
}

// ---- Attaching the methods --------------------------------------------------------------

void attachLoadingExamples(Form& form) {
    form.onPushButton("#BUTTON5", loadFromTable);
    form.onPushButton("#BUTTON14", loadUniqueFromTable);
    form.onPushButton("#BUTTON20", loadUsingDataSource);
    form.onPushButton("#BUTTON25", loadUsingQueryAnswer);
    form.onPushButton("#BUTTON31", loadUsingFilteredQueryAnswer);
    form.onPushButton("LoadDropDownFromDataModel", loadDropDownFromDataModel);
}

} // namespace ddl
