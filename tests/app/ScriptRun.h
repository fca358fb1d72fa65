#pragma once

// Runs a script through the driver in this process, against a form opened on a fresh data
// directory, and gives back its exit status and its output lines parsed as JSON.

#include "app/ScriptDriver.h"
#include "app/Session.h"
#include "tests/support/MethodsUnderTest.h"
#include "tests/support/TempDir.h"

#include <nlohmann/json.hpp>

#include <sstream>
#include <string>
#include <vector>

namespace ddl::test {

struct ScriptResult {
    int status = -1;
    std::vector<nlohmann::json> lines;
};

inline std::vector<nlohmann::json> parseLines(const std::string& output) {
    std::vector<nlohmann::json> lines;
    std::istringstream in(output);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(nlohmann::json::parse(line)); // every line must be one JSON object
    return lines;
}

inline std::vector<nlohmann::json> jsonLines(std::initializer_list<const char*> texts) {
    std::vector<nlohmann::json> lines;
    for (const char* text : texts)
        lines.push_back(nlohmann::json::parse(text));
    return lines;
}

inline ScriptResult runScript(const std::filesystem::path& dataDirectory, const std::string& script,
                              ScriptDriver::Options options = {}) {
    Session session(dataDirectory, methodsUnderTest());
    std::ostringstream out;
    ScriptResult result;
    {
        ScriptDriver driver(session, out, std::move(options));
        std::istringstream in(script);
        result.status = driver.run(in);
    }
    result.lines = parseLines(out.str());
    return result;
}

} // namespace ddl::test
