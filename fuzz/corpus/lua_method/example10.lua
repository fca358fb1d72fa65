-- Example 10, auto-unique completion: keyChar of useDropDownField10. After the host has entered
-- the key, the field's text is completed to the current item when that item begins with it and
-- the item after it does not.
function keyChar(eventInfo)
    local self = eventInfo.self
    local list = form.list("useDropDownList10")

    -- The host enters the key, so that the field shows it, and moves list.selection to the
    -- first item that begins with the text.
    eventInfo:doDefault()

    -- A blank text completes nothing.
    if isBlank(self.value) then
        return
    end

    -- The current item's number and text go to the status line.
    form.message(String(list.selection) .. ":" .. list.value)

    -- The current item begins with the field's text, letter case ignored on both sides.
    local function matches()
        return textEqual(upper(self.value), substr(upper(list.value), 1, size(self.value)))
    end

    -- When not even the current item begins with the text, it stays as typed.
    if not matches() then
        return
    end

    -- No item follows the last one, so it is the only one meant.
    if list.selection == list.count then
        self.value = list.value
        self:postAction(DataRefresh)
        return
    end

    -- Look one item ahead; the list is in ascending order, so if the next item does not
    -- match, no later one does.
    local thisValue = list.value
    list.selection = list.selection + 1
    if not matches() then
        self.value = thisValue
        self:postAction(DataRefresh)
    end
    list.selection = list.selection - 1
end
