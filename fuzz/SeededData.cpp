// Apart from FuzzSupport.cpp, so that a target that does not open the form links no session.

#include "app/Session.h"
#include "fuzz/FuzzSupport.h"

namespace ddl::fuzz {

namespace {

SeededData seed() {
    SeededData made{scratchDirectory() / "data", {}, {}};
    {
        Session session(made.path);
        session.open();
    }
    made.tableBytes = fileBytes(made.path / "Load1.DB");
    made.files = listing(made.path);
    if (made.tableBytes.empty())
        broken("the form's opening makes Load1", made.files);
    return made;
}

} // namespace

const SeededData& seededData() {
    static const SeededData instance = seed();
    return instance;
}

} // namespace ddl::fuzz
