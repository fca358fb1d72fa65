// Example 11 on 100,000 accented items, against one frame: leaving the field with a text that
// begins no item, so that the method, as written, reads all 100,000 items through
// list.selection and list.value and calls substr and upper on each, and the departure should
// still cost no more than a frame. For reference, the same departure from Example 12's field
// left empty, whose canDepart then returns at once: what leaving a field costs without a loop.
//
// Sections: the page; Example 11.

#include "app/Session.h"
#include "bench/support/BenchPage.h"
#include "bench/support/BenchSupport.h"
#include "bench/support/Comparison.h"
#include "host/form/Form.h"
#include "host/form/Object.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using ddl::bench::benchDirectory;

constexpr int itemCount = 100'000;

// ---- The page --------------------------------------------------------------------------

// The form on page 3 with the accented items in the lists of Examples 11 and 12.
class ValChecksPage : public ddl::bench::BenchPage {
public:
    ValChecksPage() : BenchPage(benchDirectory()) {
        form().click("#BUTTON94");
        form().click("#BUTTON38");
        const std::vector<std::string> items = ddl::bench::accentedItems(itemCount);
        for (const char* list : {"checkDropDownList11", "checkDropDownList12"})
            form().list(list).setItems(items);
        watchErrors();
    }
};

// ---- Example 11 ------------------------------------------------------------------------

// Focus comes to `field` holding `text` outside the timing; the timed Tab leaves it.
void leaveWith(benchmark::State& state, const char* field, const char* text) {
    ValChecksPage page;
    ddl::Field& leaving = page.form().field(field);
    for (auto _ : state) {
        state.PauseTiming();
        page.form().clickInto(field);
        leaving.setValue(text);
        state.ResumeTiming();
        page.form().tab();
    }
    if (page.failed(state))
        return;
    if (page.form().focusedField() == &leaving || leaving.value() != text)
        state.SkipWithError(("the field was not left as typed: " + leaving.value()).c_str());
    state.counters["items"] = itemCount;
}

// "kiwi" begins no item: every item is tried, and the text stays as typed.
void BM_FillInOnDepart_NoMatch100kAccented(benchmark::State& state) {
    leaveWith(state, "checkDropDownField11", "kiwi");
}
BENCHMARK(BM_FillInOnDepart_NoMatch100kAccented)->Unit(benchmark::kMillisecond);

// The same Tab out of an empty Example 12 field: the departure's events and the move of focus
// with no loop in the method.
void BM_DepartWithoutLoop(benchmark::State& state) {
    leaveWith(state, "checkDropDownField12", "");
}
BENCHMARK(BM_DepartWithoutLoop)->Unit(benchmark::kMillisecond);

const bool inFrames = ddl::bench::measureInFrames({"BM_FillInOnDepart_NoMatch100kAccented"});

} // namespace

int main(int argc, char** argv) {
    return ddl::bench::runBenchmarks(argc, argv);
}
