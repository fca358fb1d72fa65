#pragma once

// Names of an enumeration's values, written as a table in the enumeration's order and read by
// index. The table is checked when it is compiled: a value added to the enumeration and not to
// the table, or rows out of order, fail the build.
//
//     constexpr NameTable<Colour, 2> colourNames{{{{Colour::Red, "red"}, {Colour::Blue, "blue"}}}};
//     static_assert(colourNames.complete(Colour::Blue));
//     colourNames.name(Colour::Red) == "red"

#include <array>
#include <cstddef>
#include <string_view>

namespace ddl {

template <class Enum, std::size_t N> struct NameTable {
    struct Row {
        Enum value;
        std::string_view name;
    };
    std::array<Row, N> rows;

    // True when row i names the value i, and `last` (the enumeration's last value) is the last
    // row: every value has its name.
    constexpr bool complete(Enum last) const {
        for (std::size_t i = 0; i < N; ++i)
            if (static_cast<std::size_t>(rows[i].value) != i)
                return false;
        return static_cast<std::size_t>(last) + 1 == N;
    }
    // The value's name; `otherwise` for a number that is no value of the enumeration.
    constexpr std::string_view name(Enum value, std::string_view otherwise = {}) const {
        const auto index = static_cast<std::size_t>(value);
        return index < N ? rows[index].name : otherwise;
    }
};

} // namespace ddl
