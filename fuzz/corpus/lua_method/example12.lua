-- Example 12, validity check on departure: canDepart of checkDropDownField12. A value that is
-- not the list's current item may not leave the field. Only the current item is looked at; the
-- list is not searched.
function canDepart(eventInfo)
    local self = eventInfo.self

    -- An empty field may always be left.
    if isBlank(self.value) then
        return
    end

    -- A value other than the current item keeps focus here, with the list open to choose from.
    if not textEqual(form.list("checkDropDownList12").value, self.value) then
        eventInfo:setErrorCode(CanNotDepart)
        form.field("checkDropDownField12"):action(EditDropDownList)
        form.msgInfo("Cannot depart", self.value .. " not on the list")
    end
    -- Otherwise the departure goes ahead.
end
