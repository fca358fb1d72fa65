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

std::string inQuotes(std::string_view text) {
    std::string result = "\"";
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", byte);
            result += escape;
        } else {
            result += c;
        }
    }
    return result + "\"";
}

} // namespace ddl
