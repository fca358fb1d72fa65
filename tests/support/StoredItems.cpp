/*
 * Looks up a list's items in the stored design's JSON, matching objects by kind and name.
 */
#include "tests/support/StoredItems.h"

#include "form/DropDownListForm.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace ddl::test {

std::vector<std::string> storedItems(std::string_view list) {
    // Parsed on the first call only; later calls search the same document.
    static const nlohmann::json design = nlohmann::json::parse(storedDesign());
    for (const nlohmann::json& object : design.at("objects"))
        if (object.value("kind", "") == "List" && object.value("name", "") == list)
            return object.at("items").get<std::vector<std::string>>();
    throw std::invalid_argument("the stored design has no list named " + std::string(list));
}

} // namespace ddl::test
