// The design loader fed any text as a stored design. The promise: it builds the form, or it
// throws the loader's HostError; nothing else comes out of it.

#include "fuzz/FuzzSupport.h"
#include "host/data/DataServices.h"
#include "host/form/Design.h"
#include "host/form/Form.h"
#include "host/text/HostError.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

ddl::DataServices& services() {
    static ddl::DataServices data(ddl::fuzz::scratchDirectory() / "work",
                                  ddl::fuzz::scratchDirectory() / "priv");
    return data;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::string_view design(reinterpret_cast<const char*>(bytes), size);
    ddl::Form form("DropDownList", services());
    try {
        ddl::loadDesign(form, design);
    } catch (const ddl::HostError& error) {
        if (error.operation() != "loadDesign")
            ddl::fuzz::broken("only the loader's own error comes out of it", error.what());
    }
    // Any other exception escapes to libFuzzer, which reports it with this input.
    return 0;
}
