#include "bench/support/BenchSupport.h"

#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace ddl::bench {

const std::filesystem::path& benchDirectory() {
    static const std::filesystem::path dir = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "ddl-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a temporary directory");
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(benchDirectory(), ignored);
        });
        return std::filesystem::path(pattern);
    }();
    return dir;
}

} // namespace ddl::bench
