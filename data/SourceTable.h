#pragma once

namespace ddl {

class Form;
class Event;

// The form's `open` method: creates and seeds the table Load1 when it is missing.
void openDropDownList(Form& form, Event& eventInfo);

// Attaches `open` to the form.
void attachSourceTable(Form& form);

} // namespace ddl
