-- Example 11, fill-in of partial values on departure: depart of checkDropDownField11. A typed
-- beginning becomes the first item that begins with it. The departure itself is never refused
-- and its default handling takes its usual course.
function depart(eventInfo)
    local self = eventInfo.self
    local list = form.list("checkDropDownList11")

    -- Nothing typed, nothing to fill in.
    if isBlank(self.value) then
        return
    end

    -- The typed text, upper-cased, and how many characters of each item to compare with it.
    local compareLength = SmallInt(size(self.value))
    local selfVal = upper(self.value)

    -- From the top, so that among several items that begin alike the first one wins.
    for pointer = 1, list.count do
        list.selection = pointer
        if textEqual(upper(substr(list.value, 1, compareLength)), selfVal) then
            self.value = list.value
            return
        end
    end
    -- No item begins with the text: it stays as typed.
end
