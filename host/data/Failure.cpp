#include "host/data/Failure.h"

#include <cstdio>

namespace ddl {

namespace {
thread_local const char* currentOperation = nullptr;
}

OperationScope::OperationScope(const char* operation) : m_outermost(currentOperation == nullptr) {
    if (m_outermost)
        currentOperation = operation;
}

OperationScope::~OperationScope() {
    if (m_outermost)
        currentOperation = nullptr;
}

void fail(std::string reason) {
    throw HostError(currentOperation ? currentOperation : "data services", std::move(reason));
}

namespace {

// Length of the well-formed UTF-8 character at the start of `text`, 0 when it is ill-formed.
std::size_t characterLength(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF; // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (text.size() < length || byte(1) < low || byte(1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xBF)
            return 0;
    return length;
}

// Longer texts are cut in messages: a name of a million characters helps nobody read one.
constexpr std::size_t maxQuotedCharacters = 200;

} // namespace

std::string inQuotes(std::string_view text) {
    std::string result = "\"";
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++characters) {
        if (characters == maxQuotedCharacters)
            return result + "\"… (" + std::to_string(text.size()) + " bytes in all)";
        const std::size_t length = characterLength(text.substr(i));
        const auto byte = static_cast<unsigned char>(text[i]);
        if (length == 0 || byte < 0x20 || byte == 0x7F) {
            // Control characters and bytes that are not UTF-8 stay visible, and the message
            // stays valid text.
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", byte);
            result += escape;
            ++i;
        } else {
            result.append(text.substr(i, length));
            i += length;
        }
    }
    return result + "\"";
}

} // namespace ddl
