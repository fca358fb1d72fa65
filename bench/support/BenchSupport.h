#pragma once

// What the benchmarks share: one temporary data directory per run, and a view that catches
// error boxes so that a press or a key that failed is never timed as a fast one.

#include "host/form/FormView.h"

#include <filesystem>
#include <string>

namespace ddl::bench {

// Made on first use under the temporary directory, removed with everything in it at exit.
const std::filesystem::path& benchDirectory();

class ErrorWatch : public FormView {
public:
    void msgInfo(const std::string&, const std::string& text, BoxKind kind) override {
        if (kind == BoxKind::Error)
            lastError = text;
    }
    std::string lastError;
};

} // namespace ddl::bench
