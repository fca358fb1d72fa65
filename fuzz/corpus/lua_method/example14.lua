-- Example 14, ordered insertion: pushButton of #BUTTON62 ("Add Value"). The add value goes into
-- the list at its place in ascending order, in place, from the end of the list upwards.
function pushButton(eventInfo)
    local checkDropDownField14 = form.field("checkDropDownField14")
    local list = form.list("checkDropDownList14")
    local checkAddValue14 = form.field("checkAddValue14")

    -- The list opens, so that the user sees the value go in.
    checkDropDownField14:action(EditDropDownList)

    -- pointer is a SmallInt. On a list longer than 32,767 items SmallInt refuses the count
    -- here, before the list gains its empty item, so the list stays as it was instead of being
    -- shifted through a position that has wrapped round.
    local pointer = SmallInt(list.count)

    -- The list gains an empty last item.
    list.count = list.count + 1

    -- Every item greater than the new text moves one place down; an equal one stays, so the
    -- new text lands after it.
    if pointer > 0 then
        list.selection = pointer
        while compareText(list.value, checkAddValue14.value) > 0 do
            local tempValue = list.value
            list.selection = pointer + 1
            list.value = tempValue
            pointer = pointer - 1
            if pointer >= 1 then
                list.selection = pointer
            else
                break -- quitLoop
            end
        end
    end

    -- The new text fills the gap.
    list.selection = pointer + 1
    list.value = checkAddValue14.value
end
