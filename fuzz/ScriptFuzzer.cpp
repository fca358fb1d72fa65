// Whole scripts run through the script driver in this process, as `dropdownlist --script`
// runs them, each against a new session on one data directory. The promises: every output
// line is a JSON object; the status is 2 exactly when an error line was printed, else 0; the
// table Load1 is left as it was.

#include "app/ScriptDriver.h"
#include "app/Session.h"
#include "fuzz/FuzzSupport.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const ddl::fuzz::SeededData& directory = ddl::fuzz::seededData();
    const std::string script(reinterpret_cast<const char*>(bytes), size);

    std::ostringstream out;
    int status = -1;
    {
        ddl::Session session(directory.path);
        ddl::ScriptDriver::Options options;
        options.trace = ddl::ScriptDriver::Trace::On;
        ddl::ScriptDriver driver(session, out, std::move(options));
        std::istringstream in(script);
        status = driver.run(in);
    }

    bool errorLine = false;
    std::istringstream lines(out.str());
    for (std::string line; std::getline(lines, line);) {
        const nlohmann::json parsed = nlohmann::json::parse(line, nullptr, false);
        if (parsed.is_discarded() || !parsed.is_object())
            ddl::fuzz::broken("every output line is a JSON object", line);
        errorLine = errorLine || parsed.contains("error");
    }
    if (status != (errorLine ? 2 : 0))
        ddl::fuzz::broken("the status is 2 exactly when an error line was printed",
                          "status " + std::to_string(status) + " after:\n" + out.str());
    if (ddl::fuzz::fileBytes(directory.path / "Load1.DB") != directory.tableBytes)
        ddl::fuzz::broken("a script leaves the table Load1 as it was", out.str());
    if (ddl::fuzz::listing(directory.path) != directory.files)
        ddl::fuzz::broken("a script leaves the data directory as it was", ddl::fuzz::listing(directory.path));
    return 0;
}
