// The learner's texts, one per example, kept together so that they read as one guide.

#include "ui/panes/ExampleHelp.h"

#include "host/form/Object.h"

#include <array>
#include <charconv>

namespace ddl {

namespace {

// helpFor() takes entry n from index n - 1, so the entries must stay in order of their numbers,
// without a gap; an entry put in between has to renumber all that follow it. The array's size is
// part of its type: with fewer than fourteen entries the rest would be filled silently with number
// 0 and empty texts. Adjacent string pieces are joined as they stand, so each wrapped piece needs
// its own blank at the break, and "\n\n" parts the explanation from the advice on when to use the
// technique.
constexpr std::array<ExampleHelp, 14> helps{{
    {1, "Load from table", "pushButton of #BUTTON5",
     "The button's method opens the list, empties it, and walks a cursor over the table Load1 "
     "record by record. For each record it sets list.selection to the record's number and then "
     "list.value to a text it builds itself (\"1: West, 874.00\"), which appends one item.\n\n"
     "Use it when an item must be made of several fields or written your own way. It costs one "
     "write per record, so it suits short tables."},
    {2, "Load unique from table", "pushButton of #BUTTON14",
     "Like Example 1, but the cursor runs through the index on \"Field 1\", which brings equal "
     "values next to each other. The method writes an item only when the value differs from the "
     "last one it wrote, so each value appears once, in index order.\n\n"
     "Use it for the distinct values of a field that has an index, without a query."},
    {3, "Load using DataSource", "pushButton of #BUTTON20",
     "The method opens the list and sets its dataSource to \"[Load1.Field 1]\". The host then "
     "fills the list itself: one item per record, in key order, duplicates included.\n\n"
     "Use it when the list is simply a field's values: the shortest code, and the host does the "
     "work."},
    {4, "Load using DataSource on a query Answer", "pushButton of #BUTTON25",
     "The method runs a query-by-example text with CHECK on \"Field 1\" (executeQBEString). A "
     "CHECK query keeps each value once and sorts the values; its answer lands in the private "
     "table :PRIV:Answer. The list's data source is then the answer's field.\n\n"
     "Use it for sorted distinct values when the field has no index, or when you would rather "
     "not write the loop."},
    {5, "Load using DataSource on a filtered query Answer", "pushButton of #BUTTON31",
     "The button's method calls the form's own method FillDropDownFiltered with the list, the "
     "table, the field to list and a condition (\"Field 1\" is \"East\"). That method builds a "
     "query with CHECK on the data field and the value on the condition's field, runs it, and "
     "points the list at the answer.\n\n"
     "Use it when a list should hold only the values that meet a condition; one custom method "
     "then serves every list that needs it."},
    {6, "Load using DataSource on a filtered TCursor attached to the Data Model",
     "pushButton of LoadDropDownFromDataModel",
     "For the length of one press the method adds Load1 to the form's data model, creates a "
     "hidden field bound to \"Field 2\", opens a cursor on that field, switches it to the index "
     "on \"Field 2\" and sets a filter from 5 to 150, hands the cursor back to the field "
     "(reSync), and names the field's table as the list's data source. Then it deletes the field "
     "and takes the table out of the data model again. The status line names each stage; at "
     "Slow speed, or stepping, you can read them all.\n\n"
     "Use it for the values of an indexed field within a range, in index order, without a "
     "query."},
    {7, "Drop-down on arrival", "arrive of useDropDownField7",
     "Whenever focus comes to the field, its arrive method first lets the arrival finish "
     "(doDefault) and then opens the field's list (action EditDropDownList), however the focus "
     "came: a click, Tab, or a method.\n\n"
     "Use it where the user should choose from the list rather than type."},
    {8, "Disable type-in", "keyChar of useDropDownField8",
     "The keyChar method runs for each typed character and calls disableDefault, so the "
     "character is never entered. Choosing an item from the list still works: that is the host's "
     "own handling, not a typed character.\n\n"
     "Use it for a field whose value may only come from its list."},
    {9, "Browser picks", "keyChar of useDropDownField9",
     "The typed letter is never entered (disableDefault). Instead the method holds the drawing "
     "(delayScreenUpdates), walks the list from the item after the one the field shows to the "
     "next item that begins with the letter, going on from the top when none follows, and puts "
     "that item into the field. The same letter again steps on to the next such item.\n\n"
     "Use it for long lists in which users jump by first letter, as in a file browser."},
    {10, "Auto-unique", "keyChar of useDropDownField10",
     "The method first lets the host enter the character (doDefault), which also moves the "
     "list's selection to the first item that begins with the text. It shows that item on the "
     "status line, and when the item begins with the text and the item after it does not, only "
     "one item can be meant: the field is completed to it.\n\n"
     "Use it to finish the user's typing as soon as the text names one item; the list must be "
     "sorted."},
    {11, "Fill-in partial values on departure", "depart of checkDropDownField11",
     "When the user leaves the field, its depart method replaces a typed beginning by the first "
     "item that begins with it, letter case ignored. A text that begins no item stays as typed, "
     "and the departure is never refused.\n\n"
     "Use it to let users type a short beginning and have the whole value filled in when they "
     "move on."},
    {12, "ValCheck on departure", "canDepart of checkDropDownField12",
     "Before focus may leave, the host asks the field's canDepart method. When the text is not "
     "the list's current item, the method refuses (error code CanNotDepart), opens the list and "
     "says why in a box; focus stays in the field. An empty field may always be left.\n\n"
     "Use it when only the list's items are allowed and the check belongs at the moment the "
     "user tries to leave."},
    {13, "Check Test Value", "pushButton of #BUTTON54",
     "The button's method walks the list item by item, comparing each with the test value "
     "(letter case ignored), and says in a box whether the value is in the list.\n\n"
     "Use it to find out whether a value is one of the list's items without changing the "
     "list."},
    {14, "Add Value", "pushButton of #BUTTON62",
     "The button's method opens the list and adds an empty last item. Going up from the end, it "
     "moves every item greater than the new value one place down, and the new value fills the "
     "gap, so the list stays in order.\n\n"
     "Use it to keep a sorted list sorted as values are added, without sorting it again."},
}};

} // namespace

// The span points into the constant array above, which lasts as long as the program, so a caller
// may keep it or a pointer to one of its entries.
std::span<const ExampleHelp> exampleHelp() {
    return helps;
}

// Also serves exampleOf() as the test of whether a parsed number is an example at all.
const ExampleHelp* helpFor(int example) {
    // Both ends are tested before the index is formed: 0, negative numbers and 15 give nullptr.
    // The cast keeps the comparison between signed numbers.
    if (example < 1 || example > static_cast<int>(helps.size()))
        return nullptr;
    // Examples count from 1 and the array from 0, so 14 takes helps[13].
    return &helps[static_cast<std::size_t>(example - 1)];
}

// The view is of a string literal and so stays valid for the whole run.
std::string_view generalHelp() {
    return "Each panel of the form shows one technique. Bring focus to a field or a button of an "
           "example (a click, or Tab) and press F1 to read about it here, beside the code that "
           "carries it. View > Speed > Slow or Step lets you watch a method work one host "
           "operation at a time.";
}

// Climbs from the object through its parents and takes the nearest box that is named as an
// example's panel. A button inside the box "Example5" gives 5, however many other objects stand
// between them.
int exampleOf(const UIObject& object) {
    constexpr std::string_view prefix = "Example";
    // The walk begins with the object itself, so the panel's own box gives its number too; it ends
    // at the object without a parent.
    for (const UIObject* up = &object; up; up = up->parent()) {
        // The kind is tested before the name: a field or a text called "Example3" does not count
        // as a panel.
        if (up->kind() != ObjectKind::Box)
            continue;
        const std::string_view name = up->name();
        // substr() cuts at the end of a shorter name instead of failing, so a name such as "Box"
        // simply compares unequal. Letter case counts here. A box that does not match is passed
        // over, not taken as the end, since a panel may still enclose it.
        if (name.substr(0, prefix.size()) != prefix)
            continue;
        int number = 0;
        // The digits are read straight from the name's characters after the prefix, without a
        // copy. For a box called just "Example" begin equals end, which from_chars reports as an
        // error.
        const char* begin = name.data() + prefix.size();
        const char* end = name.data() + name.size();
        const auto [stop, error] = std::from_chars(begin, end, number);
        // All three tests are needed. The first rejects a name without digits or with a number too
        // large for int; the second rejects trailing characters, as in "Example7b", where reading
        // stops at the b; the third rejects numbers outside the guide, such as 15 or -1.
        // "Example12" passes them all and gives 12. A box that fails does not end the climb.
        if (error == std::errc() && stop == end && helpFor(number))
            return number;
    }
    // 0 is no example's number, so a caller can pass the result on to helpFor() and get nullptr
    // for an object outside the panels.
    return 0;
}

} // namespace ddl
