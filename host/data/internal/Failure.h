#pragma once

// How the data layer fails: every public operation opens an OperationScope with the name the
// form calls it by, and anything below it that goes wrong calls fail() with the reason, which
// throws a HostError naming that operation.

#include "host/text/HostError.h"

#include <string>

namespace ddl {

class OperationScope {
public:
    // The outermost scope names the operation; inner ones (an operation built on another)
    // leave it as the form called it.
    explicit OperationScope(const char* operation);
    ~OperationScope();
    OperationScope(const OperationScope&) = delete;
    OperationScope& operator=(const OperationScope&) = delete;

private:
    bool m_outermost;
};

[[noreturn]] void fail(std::string reason);

} // namespace ddl
