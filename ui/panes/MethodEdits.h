#pragma once

// What the method source pane asks of the program around it, which owns the methods and the
// learner's edits of them: the window edits and attaches them and links nothing of the program.

#include "script/LuaMethods.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ddl {

class MethodEdits {
public:
    virtual ~MethodEdits() = default;

    // The twin attached now, and a change of it (the form's state kept); an edit that does not
    // load leaves its shipped method attached, and its error is returned.
    virtual MethodLanguage methods() const = 0;
    virtual std::vector<std::pair<std::string, LoadError>> useMethods(MethodLanguage language) = 0;
    // The form's Lua methods, attached or not.
    virtual ScriptMethods& scripts() = 0;

    // The learner's edits, kept across starts, by the method's name ("Example9").
    virtual std::optional<std::string> editedMethod(std::string_view name) const = 0;
    virtual void keepEdit(std::string_view name, std::string_view text) = 0;
    virtual void forgetEdit(std::string_view name) = 0;
};

} // namespace ddl
