/*
 * Turns doubles and whole numbers into exact hundredths, throwing HostError for an amount out of
 * range before any scaling is done, so the integer arithmetic cannot overflow.
 */
#include "host/text/Money.h"

#include "host/text/HostError.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace ddl {

namespace {

constexpr std::int64_t maxWhole = std::numeric_limits<std::int64_t>::max() / 100;

std::string shortest(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

} // namespace

Money Money::fromDouble(double value) {
    // Must come first: NaN fails both comparisons below and would reach the digit loops as
    // letters.
    if (!std::isfinite(value))
        throw HostError("Money", shortest(value) + " is not a money amount");
    const double magnitude = std::fabs(value);
    if (magnitude >= static_cast<double>(maxWhole))
        throw HostError("Money", shortest(value) + " is too large for a money amount");
    // Such values round to zero anyway, and in fixed notation a tiny one such as 1e-300 would not
    // fit the buffer.
    if (magnitude < 0.001)
        return Money(0);
    // Rounded on the decimal digits that read back to the value, so that 0.285 (stored as
    // 0.28499999…) becomes 0.29, as the user wrote it, and 17.01 stays 17.01.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::fixed);
    const std::string_view digits(buffer, static_cast<std::size_t>(result.ptr - buffer));
    const std::size_t point = digits.find('.');
    const std::string_view whole = digits.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : digits.substr(point + 1);
    std::int64_t hundredths = 0;
    for (char c : whole)
        hundredths = hundredths * 10 + (c - '0');
    // A missing digit counts as 0, so 17.5 goes 17, 175, 1750.
    for (std::size_t i = 0; i < 2; ++i)
        hundredths = hundredths * 10 + (i < fraction.size() ? fraction[i] - '0' : 0);
    // The third digit alone decides: 0.2849 stays 28, 0.285 becomes 29.
    if (fraction.size() > 2 && fraction[2] >= '5')
        ++hundredths; // half away from zero: the sign is applied afterwards
    return Money(value < 0 ? -hundredths : hundredths);
}

Money Money::fromInteger(std::int64_t value) {
    // Both bounds are themselves accepted, since maxWhole * 100 still fits in 64 bits.
    if (value > maxWhole || value < -maxWhole)
        throw HostError("Money", std::to_string(value) + " is too large for a money amount");
    return Money(value * 100);
}

} // namespace ddl
