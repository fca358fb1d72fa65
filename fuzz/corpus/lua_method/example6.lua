-- Example 6, "Load using DataSource on a filtered TCursor attached to the Data Model":
-- pushButton of LoadDropDownFromDataModel. The "Field 2" amounts from 5 to 150, in amount
-- order, through a hidden field that exists for one press.
function pushButton(eventInfo)
    local loadDropDownField6 = form.field("loadDropDownField6")
    local loadDropDownList6 = form.list("loadDropDownList6")

    loadDropDownField6:action(EditDropDownList)
    loadDropDownList6.count = 0

    form.message("Adding a table to the data model")
    form.dmAddTable("Load1.DB")

    form.message("Adding a field (invisible) to the form")
    local dataSourceUIObject = form.create(FieldTool, 100, 100, 1000, 1000, form.page("Page1_Loading"))
    dataSourceUIObject.fieldName = "Load1.DB.Field 2"

    form.message("Opening a TCursor and setting a filter on it")
    local dataSourceFilterTCursor = TCursor()
    dataSourceFilterTCursor:attach(dataSourceUIObject)
    -- The filter's ends apply to the field of the current index, so the index comes first.
    dataSourceFilterTCursor:switchIndex("Field_2_Index")
    dataSourceFilterTCursor:setFilter(5.00, 150.00)

    form.message("Apply the filtered TCursor to the field on the form")
    dataSourceUIObject:reSync(dataSourceFilterTCursor)

    form.message("Filling the drop down list from the field's table")
    loadDropDownList6.dataSource = "Load1.Field 2"

    dataSourceUIObject:deleteObject()
    form.dmRemoveTable("Load1.DB")
    form.message("")
end
