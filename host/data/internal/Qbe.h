#pragma once

// Query-by-example texts: the grammar is in README, "Query texts".

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ddl {

class Storage;

struct QbeQuery {
    struct Column {
        std::string field;
        int line = 0;
        bool check = false;
        std::optional<std::string> equals; // the criterion, blanks trimmed
    };
    std::string table;
    int headerLine = 0;
    int rowLine = 0;
    std::vector<Column> columns;
};

// Reads a query text; a text it cannot read fails with "line N: why".
QbeQuery parseQbe(std::string_view text);

// Runs a query text and replaces :PRIV:Answer with its answer, all or nothing.
void runQuery(Storage& data, std::string_view text);

} // namespace ddl
