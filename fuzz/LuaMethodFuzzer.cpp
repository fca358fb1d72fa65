// Random Lua methods attached to the form and run, as a learner's edits are: each input is the
// text of a method, attached as Example 1's pushButton and as Example 9's keyChar of a form on
// a fresh copy of one data directory, then pressed and typed. The promises: nothing crashes or
// hangs (a method is stopped by its limits); nothing is written outside the data directory (the
// form's own tables); and the form goes on: while Load1 is as it was, Example 2 still fills its
// list with the three values of the seed.

#include "app/Session.h"
#include "fuzz/FuzzSupport.h"
#include "host/form/Form.h"
#include "host/form/Object.h"
#include "script/LuaMethods.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    using namespace std::chrono_literals;
    const ddl::fuzz::SeededData& directory = ddl::fuzz::seededData();
    // Each input runs on a fresh copy, since a method may change the tables.
    static const std::filesystem::path run = ddl::fuzz::scratchDirectory() / "run";
    const std::string text(reinterpret_cast<const char*>(bytes), size);
    const std::string cwdBefore = ddl::fuzz::listing(std::filesystem::current_path());
    std::filesystem::remove_all(run);
    std::filesystem::copy(directory.path, run, std::filesystem::copy_options::recursive);
    const std::string scratchBefore = ddl::fuzz::listing(ddl::fuzz::scratchDirectory());
    {
        ddl::Session session(run, ddl::MethodLanguage::Lua);
        session.scripts().setLimits({100ms, std::size_t{8} << 20});
        ddl::Form& form = session.form();
        ddl::reportHostErrors(form, [&] { session.open(); });
        const std::string method = "function pushButton(eventInfo)\n" + text + "\nend\n";
        const std::string key = "function keyChar(eventInfo)\n" + text + "\nend\n";
        (void)session.scripts().attach(*ddl::scriptedMethod("Example1"), method);
        (void)session.scripts().attach(*ddl::scriptedMethod("Example9"), key);
        // Whole as given, too: a text that defines the functions itself.
        (void)session.scripts().attach(*ddl::scriptedMethod("Example13"), text);
        ddl::reportHostErrors(form, [&] { form.click("#BUTTON5"); });
        ddl::reportHostErrors(form, [&] { form.click("#BUTTON14"); });
        if (ddl::fuzz::fileBytes(run / "Load1.DB") == directory.tableBytes &&
            form.list("loadDropDownList2").count() != 3)
            ddl::fuzz::broken("Example 2 still fills its list after a Lua method ran", text);
        ddl::reportHostErrors(form, [&] { form.showPage("Page2_Uses"); });
        ddl::reportHostErrors(form, [&] { form.clickInto("useDropDownField9"); });
        ddl::reportHostErrors(form, [&] { form.typeChar("C"); });
        ddl::reportHostErrors(form, [&] { form.showPage("Page3_ValChecks"); });
        ddl::reportHostErrors(form, [&] { form.click("#BUTTON54"); });
    }
    if (ddl::fuzz::listing(ddl::fuzz::scratchDirectory()) != scratchBefore)
        ddl::fuzz::broken("a Lua method writes nothing beside the data directory",
                          ddl::fuzz::listing(ddl::fuzz::scratchDirectory()));
    if (ddl::fuzz::listing(std::filesystem::current_path()) != cwdBefore)
        ddl::fuzz::broken("a Lua method writes no file", text);
    return 0;
}
