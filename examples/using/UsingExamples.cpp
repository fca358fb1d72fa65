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

// The normal ends of the method release the hold on redraws themselves, in the order of its
// steps. A host operation that fails in between ends the method by a HostError; this guard
// releases the hold then, so that no hold outlives the call and the form keeps redrawing.
class RedrawHoldGuard {
public:
    explicit RedrawHoldGuard(Form& form) : m_form(form) {}
    ~RedrawHoldGuard() {
        if (!m_form.redrawsHeld())
            return;
        try {
            m_form.delayScreenUpdates(Hold::No);
        } catch (...) {
            // A destructor must not throw; the error already on its way is the one to report.
        }
    }
    RedrawHoldGuard(const RedrawHoldGuard&) = delete;
    RedrawHoldGuard& operator=(const RedrawHoldGuard&) = delete;

private:
    Form& m_form;
};

// keyChar of useDropDownField9: the typed letter picks the next item that begins with it,
// going on from the top of the list when none follows; the key itself is never entered.
void browserPicks(Form& form, KeyEvent& eventInfo) {
    Field& self = eventInfo.self<Field>();
    List& list = form.list("useDropDownList9");

    // 1. Never let the key through.
    eventInfo.disableDefault();

    // 2. Walking the selection through the list should not be drawn item by item.
    form.delayScreenUpdates(Hold::Yes);
    RedrawHoldGuard holdGuard(form);

    // 3. Start after the current item only when the field shows it; otherwise from the top.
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
    // 6. The item's text as the list holds it goes into the field.
    auto pick = [&] {
        self.setValue(list.value());
        self.postAction(FieldAction::DataRefresh);
        form.delayScreenUpdates(Hold::No);
    };

    // 4. Down the rest of the list.
    for (std::int64_t pointer = startSelection + 1; pointer <= list.count(); ++pointer) {
        if (isPick(pointer)) {
            pick();
            return;
        }
    }
    // 5. From the top, the item the search started from last, so that a letter only it
    //    bears picks it again.
    if (startSelection > 0) {
        for (std::int64_t pointer = 1; pointer <= startSelection; ++pointer) {
            if (isPick(pointer)) {
                pick();
                return;
            }
        }
    }

    // 7. No pick: the field keeps its value.
    form.delayScreenUpdates(Hold::No);
}

// ---- Example 10: auto-unique completion ------------------------------------------------

// keyChar of useDropDownField10: after the host has entered the key, the field's text is
// completed to the current item when that item begins with it and the item after it does not.
void autoUnique(Form& form, KeyEvent& eventInfo) {
    Field& self = eventInfo.self<Field>();
    List& list = form.list("useDropDownList10");

    // 1. Display and update list.selection.
    eventInfo.doDefault();

    // 2.
    if (isBlank(self.value()))
        return;

    // 3.
    form.message(String(list.selection()) + ":" + list.value());

    // The current item begins with the field's text, letter case ignored on both sides.
    auto matches = [&] {
        return textEqual(upper(self.value()), substr(upper(list.value()), 1, size(self.value())));
    };

    // 4.
    if (!matches())
        return;

    // 5. No item follows the last one, so it is the only one meant.
    if (list.selection() == list.count()) {
        self.setValue(list.value());
        self.postAction(FieldAction::DataRefresh);
        return;
    }

    // 6. Look one item ahead; the list is in ascending order, so if the next item does not
    //    match, no later one does.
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
