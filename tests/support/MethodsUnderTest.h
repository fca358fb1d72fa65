#pragma once

// The twin of the examples' methods that a test run drives: the C++ methods, or with
// DDL_TEST_METHODS=lua (the ctest variants named "lua.") their Lua twins. Each test that drives
// the examples runs under both and must see the same.

#include "app/Session.h"

#include <cstdlib>
#include <string_view>

namespace ddl::test {

inline MethodLanguage methodsUnderTest() {
    const char* chosen = std::getenv("DDL_TEST_METHODS");
    return chosen && std::string_view(chosen) == "lua" ? MethodLanguage::Lua : MethodLanguage::Cpp;
}

} // namespace ddl::test
