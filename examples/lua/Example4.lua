-- Example 4, "Load using DataSource on a query Answer": pushButton of #BUTTON25. A CHECK query
-- leaves each distinct value once, sorted, in the private answer table, and the list reads the
-- answer.
function pushButton(eventInfo)
    local loadDropDownField4 = form.field("loadDropDownField4")
    local loadDropDownList4 = form.list("loadDropDownList4")

    loadDropDownField4:action(EditDropDownList)
    loadDropDownList4.count = 0

    local myTableName = "Load1"
    local myDataFieldName = "Field 1"
    local qString = "QUERY\n\n" ..
                    myTableName .. ".DB | " .. myDataFieldName .. " |\n" ..
                    " | CHECK |\n\n" ..
                    "ENDQUERY\n"
    form.executeQBEString(qString)
    -- The one variable names the field both in the query and in the answer, so the list reads
    -- the field that the query checked.
    loadDropDownList4.dataSource = "[:PRIV:Answer." .. myDataFieldName .. "]"
end
