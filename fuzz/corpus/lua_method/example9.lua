-- Example 9, browser picks: keyChar of useDropDownField9. The typed letter picks the next item
-- that begins with it, going on from the top of the list when none follows; the key itself is
-- never entered.
function keyChar(eventInfo)
    local self = eventInfo.self
    local list = form.list("useDropDownList9")

    -- The key itself never goes into the field.
    eventInfo:disableDefault()

    -- Walking the selection through the list should not be drawn item by item.
    form.delayScreenUpdates(true)

    -- Start after the current item only when the field shows it; otherwise from the top.
    local startSelection = 0
    if isBlank(self.value) or not textEqual(self.value, list.value) then
        startSelection = 0
    else
        startSelection = SmallInt(list.selection)
    end

    -- Makes item pointer current and tests it; only the item's side is upper-cased.
    local function isPick(pointer)
        list.selection = pointer
        return textEqual(eventInfo.vChar, substr(upper(list.value), 1, 1))
    end
    -- A pick: the item's text as the list holds it goes into the field.
    local function pick()
        self.value = list.value
        self:postAction(DataRefresh)
        form.delayScreenUpdates(false)
    end

    -- Down the rest of the list.
    for pointer = startSelection + 1, list.count do
        if isPick(pointer) then
            pick()
            return
        end
    end
    -- Then from the top, the item the search started from last, so that a letter only it
    -- bears picks it again.
    if startSelection > 0 then
        for pointer = 1, startSelection do
            if isPick(pointer) then
                pick()
                return
            end
        end
    end

    -- No item begins with the letter: the field keeps its value.
    form.delayScreenUpdates(false)
end
