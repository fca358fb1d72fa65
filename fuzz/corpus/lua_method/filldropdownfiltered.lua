-- The form's custom method FillDropDownFiltered: fills listObj with the distinct values of
-- dataFieldName among the records of tableName whose criterionFieldName equals criterionValue,
-- ascending. It sets only the list's data source: the caller opens and empties the list when
-- it wants that.
function FillDropDownFiltered(listObj, tableName, dataFieldName, criterionFieldName, criterionValue)
    local qString = "QUERY\n\n" ..
                    tableName .. ".DB | " .. dataFieldName .. "|" .. criterionFieldName .. "|\n" ..
                    "| Check |" .. criterionValue .. "|\n\n" ..
                    "ENDQUERY\n"
    form.executeQBEString(qString)
    listObj.dataSource = "[:PRIV:Answer." .. dataFieldName .. "]"
end
