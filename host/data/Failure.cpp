#include "host/data/Failure.h"

#include "host/text/Text.h"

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
