#pragma once

// What the window tells a learner about each of the fourteen examples (Help > About this
// example, F1): what the technique does, which event carries its code and when to use it; and
// which example an object of the form belongs to.

#include <span>
#include <string_view>

namespace ddl {

class UIObject;

struct ExampleHelp {
    int number = 0;           // 1 to 14
    std::string_view title;   // "Load from table"
    std::string_view carrier; // the event that carries the code: "pushButton of #BUTTON5"
    std::string_view text;    // a few sentences in plain words
};

// The fourteen, in order.
std::span<const ExampleHelp> exampleHelp();
// nullptr for a number that is no example.
const ExampleHelp* helpFor(int example);
// What F1 says where no example is at hand.
std::string_view generalHelp();

// The example whose panel ("Example1" to "Example14") holds `object`; 0 for none (the page
// buttons, the titles, a field that a method created on the page).
int exampleOf(const UIObject& object);

} // namespace ddl
