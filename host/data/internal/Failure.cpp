/*
 * One name per thread is enough: the outermost scope sets and clears it, nested scopes leave it
 * alone, and without one fail() says "data services".
 */
#include "host/data/internal/Failure.h"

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

} // namespace ddl
