/*
 * Turns a field value into text by visiting its variant, leaving numbers and money to the text
 * library's overloads.
 */
#include "host/data/Value.h"

#include "host/text/Text.h"

#include <utility>

namespace ddl {

std::string String(const Value& value) {
    struct Visitor {
        std::string operator()(std::monostate) const { return {}; }
        std::string operator()(const std::string& text) const { return text; }
        std::string operator()(std::int64_t number) const { return ddl::String(number); }
        std::string operator()(double number) const { return ddl::String(number); }
        std::string operator()(Money amount) const { return ddl::String(amount); }
    };
    return std::visit(Visitor{}, value);
}

std::string String(Value&& value) {
    // Null for every alternative but text, so only a string is moved from; the caller's value then
    // holds a string of unspecified content.
    if (auto* text = std::get_if<std::string>(&value))
        return std::move(*text);
    return String(static_cast<const Value&>(value));
}

} // namespace ddl
