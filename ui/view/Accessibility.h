#pragma once

// The form as assistive technology reads it: an accessible tree under the form's widget, built
// from the host's objects of the shown page, and announcements of what the host changed.
//
// Qt asks for the tree when a screen reader (or any other client of the platform's
// accessibility bus) connects; until then these calls cost a test of QAccessible::isActive().
// What the nodes offer a client to do (press a button, move focus, type, choose an item) goes
// to the host as the user's input, as a click or a key would.

namespace ddl {

class FormWidget;

namespace accessibility {

// Lets Qt build the form widget's tree from the host's objects. Safe to call again.
void install();

// The widget has brought itself up to the form's state: announce what changed since the last
// time (the shown page, focus, fields' texts, carets and selections, lists opened, closed,
// refilled or moved).
void announceChanges(FormWidget& widget);
// The status line's text changed; also in the middle of a method, so that each stage is heard.
void announceStatus(FormWidget& widget);
// The widget took the keyboard focus: what the form has focused is what has it now.
void announceFocus(FormWidget& widget);

} // namespace accessibility
} // namespace ddl
