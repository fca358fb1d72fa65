#pragma once

#include <stdexcept>
#include <string>

namespace ddl {

// The one error type of the host. A host operation that fails throws it; it ends the running
// method, and the host shows it as an information box titled "Error" while the form goes on.
class HostError : public std::runtime_error {
public:
    HostError(std::string operation, std::string reason)
        : std::runtime_error(operation + ": " + reason), m_operation(std::move(operation)),
          m_reason(std::move(reason)) {}

    // The operation that failed, as the form calls it ("TCursor.open", "list.selection").
    const std::string& operation() const { return m_operation; }
    // Why it failed, naming the table, field, object or value concerned.
    const std::string& reason() const { return m_reason; }

private:
    std::string m_operation;
    std::string m_reason;
};

} // namespace ddl
