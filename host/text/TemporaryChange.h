#pragma once

// A change to a variable for as long as a scope lasts: the old value comes back when the scope
// ends, however it ends. One helper for every flag, pointer and counter the host sets for the
// length of a call, so that an error thrown on the way cannot leave one set.
//
//     const TemporaryChange moving(m_movingFocus, true);

#include <utility>

namespace ddl {

template <class T> class TemporaryChange {
public:
    TemporaryChange(T& variable, T value) : m_variable(variable), m_old(std::exchange(variable, std::move(value))) {}
    ~TemporaryChange() { m_variable = std::move(m_old); }
    TemporaryChange(const TemporaryChange&) = delete;
    TemporaryChange& operator=(const TemporaryChange&) = delete;

private:
    T& m_variable;
    T m_old;
};

} // namespace ddl
