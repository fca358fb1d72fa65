// The methods of page 3, "Drop-Down Lists: ValChecks": four ways of checking or extending a
// field's value against a drop-down list. Each is written as the form's own event method, in
// the order of its steps, through the host's operations only.
//
// Sections: Example 11 (fill-in of partial values on departure); Example 12 (validity check on
// departure); Example 13 (membership test); Example 14 (ordered insertion); attaching the
// methods.

#include "examples/valchecks/ValCheckExamples.h"

#include "host/form/Event.h"
#include "host/form/Form.h"
#include "host/form/Object.h"
#include "host/text/Text.h"

#include <cstdint>
#include <string>

namespace ddl {
namespace {

// ---- Example 11: fill-in of partial values on departure --------------------------------

// depart of checkDropDownField11: a typed beginning becomes the first item that begins with
// it. The departure itself is never refused and its default handling takes its usual course.
void fillInOnDepart(Form& form, MoveEvent& eventInfo) {
    Field& self = eventInfo.self<Field>();
    List& list = form.list("checkDropDownList11");

    // Nothing typed, nothing to fill in.
    if (isBlank(self.value()))
        return;

    // The typed text, upper-cased, and how many characters of each item to compare with it.
    const std::int16_t compareLength = SmallInt(size(self.value()));
    const std::string selfVal = upper(self.value());

    // From the top, so that among several items that begin alike the first one wins.
    for (std::int64_t pointer = 1; pointer <= list.count(); ++pointer) {
        list.setSelection(pointer);
        if (textEqual(upper(substr(list.value(), 1, compareLength)), selfVal)) {
            self.setValue(list.value());
            return;
        }
    }
    // No item begins with the text: it stays as typed.
}

// ---- Example 12: validity check on departure -------------------------------------------

// canDepart of checkDropDownField12: a value that is not the list's current item may not
// leave the field. Only the current item is looked at; the list is not searched.
void valCheckOnDepart(Form& form, MoveEvent& eventInfo) {
    Field& self = eventInfo.self<Field>();

    // An empty field may always be left.
    if (isBlank(self.value()))
        return;

    // A value other than the current item keeps focus here, with the list open to choose from.
    if (!textEqual(form.list("checkDropDownList12").value(), self.value())) {
        eventInfo.setErrorCode(ErrorCode::CanNotDepart);
        form.field("checkDropDownField12").action(FieldAction::EditDropDownList);
        form.msgInfo("Cannot depart", self.value() + " not on the list");
    }
    // Otherwise the departure goes ahead.
}

// ---- Example 13: membership test -------------------------------------------------------

// pushButton of #BUTTON54 ("Check Test Value"): one box says whether the test value is an
// item of the list, compared whole with the host's comparison.
void checkTestValue(Form& form, Event&) {
    List& list = form.list("checkDropDownList13");
    const Field& checkTestValue13 = form.field("checkTestValue13");

    // Every item in turn, until one equals the test value.
    for (std::int64_t counter = 1; counter <= list.count(); ++counter) {
        list.setSelection(counter);
        if (textEqual(list.value(), checkTestValue13.value())) {
            form.msgInfo("Yes", checkTestValue13.value() + " is in the list");
            return;
        }
    }
    // None did.
    form.msgInfo("No", checkTestValue13.value() + " is not in the list");
}

// ---- Example 14: ordered insertion -----------------------------------------------------

// pushButton of #BUTTON62 ("Add Value"): the add value goes into the list at its place in
// ascending order, in place, from the end of the list upwards.
void addValue(Form& form, Event&) {
    Field& checkDropDownField14 = form.field("checkDropDownField14");
    List& list = form.list("checkDropDownList14");
    const Field& checkAddValue14 = form.field("checkAddValue14");

    // The list opens, so that the user sees the value go in.
    checkDropDownField14.action(FieldAction::EditDropDownList);

    // pointer is a SmallInt. On a list longer than 32,767 items SmallInt refuses the count
    // with a HostError here, before the list gains its empty item, so the list stays as it
    // was instead of being shifted through a position that has wrapped round.
    std::int16_t pointer = SmallInt(list.count());

    // The list gains an empty last item.
    list.setCount(list.count() + 1);

    // Every item greater than the new text moves one place down; an equal one stays, so the
    // new text lands after it.
    if (pointer > 0) {
        list.setSelection(pointer);
        while (compareText(list.value(), checkAddValue14.value()) > 0) {
            const std::string tempValue = list.value();
            list.setSelection(pointer + 1);
            list.setValue(tempValue);
            --pointer;
            if (pointer >= 1)
                list.setSelection(pointer);
            else
                break; // quitLoop
        }
    }

    // The new text fills the gap.
    list.setSelection(pointer + 1);
    list.setValue(checkAddValue14.value());
}

} // namespace

// ---- Attaching the methods -------------------------------------------------------------

void attachValCheckExamples(Form& form) {
    form.onDepart("checkDropDownField11", fillInOnDepart);
    form.onCanDepart("checkDropDownField12", valCheckOnDepart);
    form.onPushButton("#BUTTON54", checkTestValue);
    form.onPushButton("#BUTTON62", addValue);
}

} // namespace ddl
