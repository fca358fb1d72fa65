-- Example 13, membership test: pushButton of #BUTTON54 ("Check Test Value"). One box says
-- whether the test value is an item of the list, compared whole with the host's comparison.
function pushButton(eventInfo)
    local list = form.list("checkDropDownList13")
    local checkTestValue13 = form.field("checkTestValue13")

    -- Every item in turn, until one equals the test value.
    for counter = 1, list.count do
        list.selection = counter
        if textEqual(list.value, checkTestValue13.value) then
            form.msgInfo("Yes", checkTestValue13.value .. " is in the list")
            return
        end
    end
    -- None did.
    form.msgInfo("No", checkTestValue13.value .. " is not in the list")
end
