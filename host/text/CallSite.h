#pragma once

// Where a host operation was called from: the caller's file and line, taken by a defaulted last
// parameter (`CallSite where = CallSite::current()`), so that the host's account of an action can
// point into the method's source. std::source_location says the same, but not with every
// compiler this tree is built with (clang 14 over libstdc++ 12 has none); the two builtins below
// are GCC's and clang's alike, and a default argument takes them at the call.

#include <cstdint>

namespace ddl {

class CallSite {
public:
    static constexpr CallSite current(const char* file = __builtin_FILE(),
                                      int line = __builtin_LINE()) noexcept {
        return CallSite(file, static_cast<std::uint32_t>(line));
    }
    constexpr CallSite() noexcept = default;

    // As the compiler was given it; the build names files from the top of the source tree.
    constexpr const char* fileName() const noexcept { return m_file; }
    constexpr std::uint32_t line() const noexcept { return m_line; }

private:
    constexpr CallSite(const char* file, std::uint32_t line) noexcept : m_file(file), m_line(line) {}
    const char* m_file = "";
    std::uint32_t m_line = 0;
};

} // namespace ddl
