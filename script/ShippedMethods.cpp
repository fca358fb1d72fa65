// The shipped Lua methods: which example each is, where it is attached, and its text.

#include "script/LuaMethods.h"

#include "host/text/Text.h"

#include <array>
#include <utility>

namespace ddl {

// Made at build time from examples/lua (cmake/EmbedFiles.cmake).
std::span<const std::pair<std::string_view, std::string_view>> shippedLuaFiles();

namespace {

// The list of further files in Example5's row; the other rows leave theirs empty. It stands at
// namespace scope so that it lasts as long as the table that refers to it.
constexpr std::string_view fillDropDownFiltered[] = {"examples/lua/FillDropDownFiltered.lua"};

} // namespace

// The table has static storage, so the span, and the pointers the two lookups below take from it,
// stay valid for the whole run.
std::span<const ScriptedMethod> scriptedMethods() {
    using enum EventKind;
    // The count is fixed: a sixteenth row does not compile until it is raised. Open has an empty
    // object because scriptedMethodOn ignores the object for that event.
    static constexpr std::array<ScriptedMethod, 15> methods{{
        {"Open", "The form's open method", Open, "", "examples/lua/Open.lua", {}},
        {"Example1", "Example 1's method", PushButton, "#BUTTON5", "examples/lua/Example1.lua", {}},
        {"Example2", "Example 2's method", PushButton, "#BUTTON14", "examples/lua/Example2.lua", {}},
        {"Example3", "Example 3's method", PushButton, "#BUTTON20", "examples/lua/Example3.lua", {}},
        {"Example4", "Example 4's method", PushButton, "#BUTTON25", "examples/lua/Example4.lua", {}},
        {"Example5", "Example 5's method", PushButton, "#BUTTON31", "examples/lua/Example5.lua", fillDropDownFiltered},
        {"Example6", "Example 6's method", PushButton, "LoadDropDownFromDataModel", "examples/lua/Example6.lua", {}},
        {"Example7", "Example 7's method", Arrive, "useDropDownField7", "examples/lua/Example7.lua", {}},
        {"Example8", "Example 8's method", KeyChar, "useDropDownField8", "examples/lua/Example8.lua", {}},
        {"Example9", "Example 9's method", KeyChar, "useDropDownField9", "examples/lua/Example9.lua", {}},
        {"Example10", "Example 10's method", KeyChar, "useDropDownField10", "examples/lua/Example10.lua", {}},
        {"Example11", "Example 11's method", Depart, "checkDropDownField11", "examples/lua/Example11.lua", {}},
        {"Example12", "Example 12's method", CanDepart, "checkDropDownField12", "examples/lua/Example12.lua", {}},
        {"Example13", "Example 13's method", PushButton, "#BUTTON54", "examples/lua/Example13.lua", {}},
        {"Example14", "Example 14's method", PushButton, "#BUTTON62", "examples/lua/Example14.lua", {}},
    }};
    return methods;
}

// Case does not matter: "EXAMPLE5" finds Example5. The result is null for an unknown name, so a
// caller must test it.
const ScriptedMethod* scriptedMethod(std::string_view name) {
    for (const ScriptedMethod& method : scriptedMethods())
        if (equalsIgnoringAsciiCase(method.name, name))
            return &method;
    return nullptr;
}

const ScriptedMethod* scriptedMethodOn(std::string_view object, EventKind event) {
    // The event must match first, then the object unless the event is Open. "#button5" with
    // PushButton gives Example1, with Arrive nothing. The first match wins, so a second row for
    // the same pair would never be found.
    for (const ScriptedMethod& method : scriptedMethods())
        if (method.event == event && (event == EventKind::Open || equalsIgnoringAsciiCase(method.object, object)))
            return &method;
    return nullptr;
}

// The path is compared exactly, case included, unlike the names above. An unknown file gives an
// empty view, which looks the same as a file without text.
std::string_view shippedLuaText(std::string_view file) {
    for (const auto& [name, text] : shippedLuaFiles())
        if (name == file)
            return text;
    return {};
}

} // namespace ddl
