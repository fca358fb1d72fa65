-- Example 3, "Load using DataSource": pushButton of #BUTTON20. One item per record, duplicates
-- included. Setting the data source replaces the items, so the list is not emptied first.
function pushButton(eventInfo)
    form.field("loadDropDownField3"):action(EditDropDownList)
    form.list("loadDropDownList3").dataSource = "[Load1.Field 1]"
end
