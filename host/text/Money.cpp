#include "host/text/Money.h"

#include "host/text/HostError.h"
#include "host/text/Text.h"

#include <algorithm>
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

Money Money::fromText(std::string_view text) {
    std::string_view number = text;
    while (!number.empty() && (number.front() == ' ' || number.front() == '\t'))
        number.remove_prefix(1);
    while (!number.empty() && (number.back() == ' ' || number.back() == '\t'))
        number.remove_suffix(1);
    const auto notANumber = [&] { throw HostError("Money", inQuotes(text) + " is not a number"); };
    const auto tooLarge = [&] {
        throw HostError("Money", std::string(number) + " is too large for a money amount");
    };

    // [sign] digits [. digits] [e [sign] digits], at least one digit before the exponent.
    std::size_t at = 0;
    const auto peek = [&] { return at < number.size() ? number[at] : '\0'; };
    const bool negative = peek() == '-';
    if (peek() == '-' || peek() == '+')
        ++at;
    // The digits without the point, leading zeros dropped, and how many came after the point.
    std::string digits;
    std::int64_t fractionDigits = 0;
    bool anyDigit = false;
    bool point = false;
    for (; at < number.size(); ++at) {
        const char c = number[at];
        if (c == '.' && !point) {
            point = true;
        } else if (c >= '0' && c <= '9') {
            anyDigit = true;
            if (point)
                ++fractionDigits;
            // A zero before the first significant digit adds nothing but, after the point, a place.
            if (!digits.empty() || c != '0')
                digits += c;
        } else {
            break;
        }
    }
    if (!anyDigit)
        notANumber();
    std::int64_t exponent = 0;
    if (peek() == 'e' || peek() == 'E') {
        ++at;
        const bool negativeExponent = peek() == '-';
        if (peek() == '-' || peek() == '+')
            ++at;
        if (!(peek() >= '0' && peek() <= '9'))
            notANumber();
        for (; peek() >= '0' && peek() <= '9'; ++at)
            exponent = std::min<std::int64_t>(exponent * 10 + (peek() - '0'), 1'000'000);
        if (negativeExponent)
            exponent = -exponent;
    }
    if (at != number.size())
        notANumber();
    if (digits.empty())
        return Money(0);

    // The value is digits x 10^places, in hundredths.
    const std::int64_t places = exponent - fractionDigits + 2;
    const auto length = static_cast<std::int64_t>(digits.size());
    const std::int64_t wholeDigits = length + places; // digits before the hundredths' point
    constexpr std::uint64_t most = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (wholeDigits > 19)
        tooLarge();
    std::uint64_t hundredths = 0;
    for (std::int64_t i = 0; i < wholeDigits; ++i) {
        const std::uint64_t digit =
            i < length ? static_cast<std::uint64_t>(digits[static_cast<std::size_t>(i)] - '0') : 0;
        if (hundredths > (most - digit) / 10)
            tooLarge();
        hundredths = hundredths * 10 + digit;
    }
    // Half away from zero: the first digit dropped decides (the sign is applied afterwards).
    if (wholeDigits >= 0 && wholeDigits < length && digits[static_cast<std::size_t>(wholeDigits)] >= '5') {
        if (hundredths == most)
            tooLarge();
        ++hundredths;
    }
    const auto value = static_cast<std::int64_t>(hundredths);
    return Money(negative ? -value : value);
}

Money Money::fromInteger(std::int64_t value) {
    // Both bounds are themselves accepted, since maxWhole * 100 still fits in 64 bits.
    if (value > maxWhole || value < -maxWhole)
        throw HostError("Money", std::to_string(value) + " is too large for a money amount");
    return Money(value * 100);
}

} // namespace ddl
