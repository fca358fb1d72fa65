-- Example 7, drop-down on arrival: arrive of useDropDownField7.
function arrive(eventInfo)
    -- The arrival must be complete before the list is opened in the field.
    eventInfo:doDefault()
    eventInfo.self:action(EditDropDownList)
end
