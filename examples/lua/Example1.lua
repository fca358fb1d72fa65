-- Example 1, "Load from table": pushButton of #BUTTON5. One item per record, in key order,
-- numbered by the record number.
function pushButton(eventInfo)
    local loadDropDownField1 = form.field("loadDropDownField1")
    local loadDropDownList1 = form.list("loadDropDownList1")

    -- The list opens first so that the user watches it being emptied and filled.
    loadDropDownField1:action(EditDropDownList)
    loadDropDownList1.count = 0

    local DataTableTCursor = TCursor()
    DataTableTCursor:open("Load1")
    DataTableTCursor:scan(function()
        -- The list is empty and record numbers run from 1, so each selection is one past the
        -- last item and setting the value appends.
        loadDropDownList1.selection = DataTableTCursor:RecNo()
        loadDropDownList1.value = String(DataTableTCursor:RecNo()) .. ": " ..
                                  String(DataTableTCursor["Field 1"]) .. ", " ..
                                  String(DataTableTCursor["Field 2"])
    end)
end
