/*
 * Turns a field value into text by dispatching on the alternative the variant holds.
 */
#include "host/data/Value.h"

#include "host/text/Text.h"

namespace ddl {

std::string String(const Value& value) {
    struct Visitor {
        // Blank and empty text both give "", so the result cannot tell them apart.
        std::string operator()(std::monostate) const { return {}; }
        std::string operator()(const std::string& text) const { return text; }
        std::string operator()(std::int64_t number) const { return ddl::String(number); }
        std::string operator()(double number) const { return ddl::String(number); }
        std::string operator()(Money amount) const { return ddl::String(amount); }
    };
    return std::visit(Visitor{}, value);
}

} // namespace ddl
