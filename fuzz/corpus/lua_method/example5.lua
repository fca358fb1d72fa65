-- Example 5, "Load using DataSource on a filtered query Answer": pushButton of #BUTTON31. The
-- distinct "Field 2" amounts of the records whose "Field 1" is "East".
function pushButton(EventInfo)
    local loadDropDownField5 = form.field("loadDropDownField5")
    local loadDropDownList5 = form.list("loadDropDownList5")

    loadDropDownField5:action(EditDropDownList)
    loadDropDownList5.count = 0

    -- UIObj.attach(loadDropDownList5): from here on UIObj denotes the list.
    local UIObj = loadDropDownList5
    FillDropDownFiltered(UIObj, "Load1", "Field 2", "Field 1", "East")
end
