-- Example 8, disable type-in: keyChar of useDropDownField8. Only the typed character is
-- suppressed: choosing an item from the list is the host's own handling and still sets the
-- value.
function keyChar(eventInfo)
    eventInfo:disableDefault()
end
