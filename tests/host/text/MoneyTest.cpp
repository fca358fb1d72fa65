/*
 * Checks that doubles and integers become Money in whole hundredths, and that unrepresentable
 * amounts throw HostError.
 */
#include "host/text/Money.h"
#include "host/text/HostError.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

namespace ddl {
namespace {

TEST(Money, ConvertsNumbersExactlyToHundredths) {
    // Halves of a hundredth go away from zero: 0.285 is 28.5 hundredths and gives 29, -0.005 gives
    // -1.
    const std::array<std::pair<double, std::int64_t>, 9> rows = {{
        {874, 87400},
        {328.5, 32850},
        {17.01, 1701},
        {22.40, 2240},
        {100.1, 10010},
        {12.22, 1222},
        {0.285, 29},
        {-0.005, -1},
        {-17.01, -1701},
    }};
    for (const auto& [number, hundredths] : rows)
        EXPECT_EQ(Money::fromDouble(number).hundredths(), hundredths) << number;
    EXPECT_EQ(Money::fromInteger(450).hundredths(), 45000);
    EXPECT_LT(Money::fromDouble(12.22), Money::fromDouble(17.01));
}

TEST(Money, RefusesWhatItCannotHold) {
    // 1e18 is finite, but its 1e20 hundredths exceed a 64-bit integer.
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity(), 1e18})
        EXPECT_THROW(Money::fromDouble(bad), HostError) << bad;
    EXPECT_THROW(Money::fromInteger(std::numeric_limits<std::int64_t>::max()), HostError);
}

} // namespace
} // namespace ddl
