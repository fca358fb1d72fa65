#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

namespace ddl {

// A money amount held exactly, in hundredths. Numbers assigned to a money field convert to it;
// it never passes through a double once stored.
class Money {
public:
    constexpr Money() = default;
    static constexpr Money fromHundredths(std::int64_t hundredths) { return Money(hundredths); }
    // Rounds half away from zero to the nearest hundredth; a value outside the range that
    // 64-bit hundredths can hold is a HostError.
    static Money fromDouble(double value);
    static Money fromInteger(std::int64_t value);
    // Decimal text as a user types it ("12.345", "-5", "+0.5", "1.5e3", blanks around it),
    // read exactly, digit by digit, and rounded half away from zero to the hundredth. Text
    // that is no such number, or one that 64-bit hundredths cannot hold, is a HostError that
    // shows the text as it was given.
    static Money fromText(std::string_view text);

    constexpr std::int64_t hundredths() const { return m_hundredths; }
    double toDouble() const { return static_cast<double>(m_hundredths) / 100.0; }

    constexpr auto operator<=>(const Money&) const = default;

private:
    constexpr explicit Money(std::int64_t hundredths) : m_hundredths(hundredths) {}
    std::int64_t m_hundredths = 0;
};

} // namespace ddl
