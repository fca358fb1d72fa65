// Query-by-example texts run against the seeded table Load1, as the loading examples run
// theirs. The promises: a text either gives an answer, stored in the private directory, that
// reads back as a table, or is a HostError that leaves the previous answer as it was; the table
// queried never changes.

#include "app/Session.h"
#include "fuzz/FuzzSupport.h"
#include "host/data/DataServices.h"
#include "host/text/HostError.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace {

// The one private directory of this process's session, in the scratch directory's TMPDIR.
std::filesystem::path privateDirectory() {
    for (const auto& entry : std::filesystem::directory_iterator(std::getenv("TMPDIR")))
        if (entry.path().filename().string().starts_with("dropdownlist-priv-"))
            return entry.path();
    ddl::fuzz::broken("the session has a private directory", std::getenv("TMPDIR"));
}

struct Seeded {
    std::filesystem::path data = ddl::fuzz::scratchDirectory() / "data";
    ddl::Session session{data};
    std::filesystem::path table = data / "Load1.DB";
    std::filesystem::path answer = privateDirectory() / "Answer.DB";
    std::string tableBytes;

    Seeded() {
        // The form's opening makes Load1 with its indexes and ten records.
        session.open();
        tableBytes = ddl::fuzz::fileBytes(table);
        if (tableBytes.empty())
            ddl::fuzz::broken("the form's opening makes Load1", ddl::fuzz::listing(data));
    }
};

Seeded& seeded() {
    static Seeded instance;
    return instance;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    Seeded& fixture = seeded();
    ddl::DataServices& data = fixture.session.data();
    const std::string_view text(reinterpret_cast<const char*>(bytes), size);
    const std::string answerBefore = ddl::fuzz::fileBytes(fixture.answer);

    bool answered = false;
    try {
        data.executeQBEString(text);
        answered = true;
    } catch (const ddl::HostError& error) {
        if (ddl::fuzz::fileBytes(fixture.answer) != answerBefore)
            ddl::fuzz::broken("a refused query text leaves the previous answer as it was", error.what());
    }
    if (answered) {
        if (ddl::fuzz::fileBytes(fixture.answer).empty())
            ddl::fuzz::broken("an answer is stored in the private directory", fixture.answer.string());
        try {
            data.dump(":PRIV:Answer");
        } catch (const ddl::HostError& error) {
            ddl::fuzz::broken("an answer reads back as a table", error.what());
        }
    }
    if (ddl::fuzz::fileBytes(fixture.table) != fixture.tableBytes)
        ddl::fuzz::broken("a query never changes the table it reads", std::string(text));
    return 0;
}
