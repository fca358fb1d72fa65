#pragma once

#include "host/data/Value.h"

#include <span>

namespace ddl {

class DataServices;
class Form;
class Event;

// One record of Load1 as the form's open method writes it. The amounts go in as numbers, the
// whole ones as 16-bit integers, the others as floating-point numbers; the field assignment
// makes them money.
struct SeedRecord {
    const char* key;
    const char* field1;
    Value field2;
};

// The ten seed records, in insertion order, which is also key order. Tests and benchmarks
// that need the seed read it here.
std::span<const SeedRecord> seedRecords();

// The form's `open` method: creates and seeds the table Load1 when it is missing.
void openDropDownList(Form& form, Event& eventInfo);

// Restore sample data: Load1 made again as `open` makes it, built aside and put in place of
// the table there whole (see TableBuild, Existing::Replace), or made when there is none. A
// failure is a HostError and leaves the table as it was.
void restoreSourceTable(DataServices& data);

// Attaches `open` to the form.
void attachSourceTable(Form& form);

} // namespace ddl
