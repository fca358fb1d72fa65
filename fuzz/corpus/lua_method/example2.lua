-- Example 2, "Load unique from table": pushButton of #BUTTON14. One item per run of equal
-- "Field 1" values in index order.
function pushButton(eventInfo)
    local loadDropDownField2 = form.field("loadDropDownField2")
    local loadDropDownList2 = form.list("loadDropDownList2")

    loadDropDownField2:action(EditDropDownList)
    loadDropDownList2.count = 0

    local DataTableTCursor = TCursor()
    DataTableTCursor:open("Load1")
    -- The index brings values that are equal, case ignored, next to each other, so comparing
    -- with the last value written is enough to drop the repeats.
    DataTableTCursor:switchIndex("Field_1_Index")

    local prevValue = ""
    local counter = 1
    DataTableTCursor:scan(function()
        if not textEqual(prevValue, String(DataTableTCursor["Field 1"])) then
            loadDropDownList2.selection = counter
            loadDropDownList2.value = String(counter) .. ": " .. String(DataTableTCursor["Field 1"])
            counter = SmallInt(counter + 1)
            prevValue = String(DataTableTCursor["Field 1"])
        end
    end)
end
