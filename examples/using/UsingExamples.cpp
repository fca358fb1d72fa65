// The methods of page 2, "Drop-Down Lists: Using": four ways of making a drop-down field behave
// while the user works in it. Each is written as the form's own event method, in the order of
// its steps, through the host's operations only.
//
// Sections: Example 7 (drop-down on arrival); Example 8 (disable type-in); Example 9 (browser
// picks); Example 10 (auto-unique completion); attaching the methods.

#include "examples/using/UsingExamples.h"

#include "host/form/Event.h"
#include "host/form/Form.h"
#include "host/form/Object.h"
#include "host/text/Text.h"

#include <cstdint>
#include <string>

namespace ddl {
namespace {

// ---- Example 7: drop-down on arrival ---------------------------------------------------

// arrive of useDropDownField7.
void dropDownOnArrival(Form&, MoveEvent& eventInfo) {
    // The arrival must be complete before the list is opened in the field.
    eventInfo.doDefault();
    eventInfo.self<Field>().action(FieldAction::EditDropDownList);
}

// ---- Example 8: disable type-in --------------------------------------------------------

// keyChar of useDropDownField8. Only the typed character is suppressed: choosing an item from
// the list is the host's own handling and still sets the value.
void disableTypeIn(Form&, KeyEvent& eventInfo) {
    eventInfo.disableDefault();
}

// ---- Example 9: browser picks ----------------------------------------------------------

// keyChar of useDropDownField9: the typed letter picks the next item that begins with it,
// going on from the top of the list when none follows; the key itself is never entered.
void browserPicks(Form& form, KeyEvent& eventInfo) {
    Field& self = eventInfo.self<Field>();
    List& list = form.list("useDropDownList9");

    // The key itself never goes into the field.
    eventInfo.disableDefault();

    // Walking the selection through the list should not be drawn item by item.
    form.delayScreenUpdates(Hold::Yes);

    // Start after the current item only when the field shows it; otherwise from the top.
    std::int16_t startSelection = 0;
    if (isBlank(self.value()) || !textEqual(self.value(), list.value()))
        startSelection = 0;
    else
        startSelection = SmallInt(list.selection());

    // Makes item `pointer` current and tests it; only the item's side is upper-cased.
    auto isPick = [&](std::int64_t pointer) {
        list.setSelection(pointer);
        return textEqual(eventInfo.vChar(), substr(upper(list.value()), 1, 1));
    };
    // A pick: the item's text as the list holds it goes into the field.
    auto pick = [&] {
        self.setValue(list.value());
        self.postAction(FieldAction::DataRefresh);
        form.delayScreenUpdates(Hold::No);
    };

    // Down the rest of the list.
    for (std::int64_t pointer = startSelection + 1; pointer <= list.count(); ++pointer) {
        if (isPick(pointer)) {
            pick();
            return;
        }
    }
    // Then from the top, the item the search started from last, so that a letter only it
    // bears picks it again.
    if (startSelection > 0) {
        for (std::int64_t pointer = 1; pointer <= startSelection; ++pointer) {
            if (isPick(pointer)) {
                pick();
                return;
            }
        }
    }

    // No item begins with the letter: the field keeps its value.
    form.delayScreenUpdates(Hold::No);
}

// ---- Example 10: auto-unique completion ------------------------------------------------

// keyChar of useDropDownField10: after the host has entered the key, the field's text is
// completed to the current item when that item begins with it and the item after it does not.
void autoUnique(Form& form, KeyEvent& eventInfo) {
    Field& self = eventInfo.self<Field>();
    List& list = form.list("useDropDownList10");

    // The host enters the key, so that the field shows it, and moves list.selection to the
    // first item that begins with the text.
    eventInfo.doDefault();

    // A blank text completes nothing.
    if (isBlank(self.value()))
        return;

    // The current item's number and text go to the status line.
    form.message(String(list.selection()) + ":" + list.value());

    // The current item begins with the field's text, letter case ignored on both sides.
    auto matches = [&] {
        return textEqual(upper(self.value()), substr(upper(list.value()), 1, size(self.value())));
    };

    // When not even the current item begins with the text, it stays as typed.
    if (!matches())
        return;

    // No item follows the last one, so it is the only one meant.
    if (list.selection() == list.count()) {
        self.setValue(list.value());
        self.postAction(FieldAction::DataRefresh);
        return;
    }

    // Look one item ahead; the list is in ascending order, so if the next item does not
    // match, no later one does.
    const std::string thisValue = list.value();
    list.setSelection(list.selection() + 1);
    if (!matches()) {
        self.setValue(thisValue);
        self.postAction(FieldAction::DataRefresh);
    }
    list.setSelection(list.selection() - 1);
}

} // namespace

// ---- Attaching the methods -------------------------------------------------------------

void attachUsingExamples(Form& form) {
    form.onArrive("useDropDownField7", dropDownOnArrival);
    form.onKeyChar("useDropDownField8", disableTypeIn);
    form.onKeyChar("useDropDownField9", browserPicks);
    form.onKeyChar("useDropDownField10", autoUnique);
}

} // namespace ddl
