// Examples 9 and 10 typed into on a 10,000-item list, each key through the form as a user
// types it, beside two baselines in the same run: the same key into a field of the same page
// that carries no keyChar method (the host's default handling alone), and for Example 9 a bare
// loop that finds the same item in a plain vector of the same texts. And both at 100,000
// accented items, against one frame: as written, their loops read the list item by item
// through list.selection and list.value and call the text built-ins on each item, and a key
// should still cost no more than a frame.
//
// Sections: the list and the session; Example 9; Example 10; the baselines; against a frame.

#include "app/Session.h"
#include "bench/support/BenchPage.h"
#include "bench/support/BenchSupport.h"
#include "bench/support/Comparison.h"
#include "host/form/Form.h"
#include "host/form/FormView.h"
#include "host/form/Object.h"

#include <benchmark/benchmark.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

using ddl::bench::benchDirectory;

constexpr int itemCount = 10'000;

// ---- The list and the session ----------------------------------------------------------

// Ascending items spread over the alphabet, "Aitem 00000" to "Zitem 09999", so that every
// letter begins a run of some 385 items, as the stored lists' items share beginnings.
std::vector<std::string> generatedItems() {
    std::vector<std::string> items;
    items.reserve(itemCount);
    for (int n = 0; n < itemCount; ++n) {
        std::string digits = std::to_string(n);
        digits.insert(0, 5 - digits.size(), '0');
        items.push_back(std::string(1, static_cast<char>('A' + n * 26 / itemCount)) + "item " + digits);
    }
    return items;
}

// The form on page 2 with the items (by default the 10,000 above) in the lists of Examples 7,
// 9 and 10.
class UsingPage : public ddl::bench::BenchPage {
public:
    explicit UsingPage(const std::vector<std::string>& items = generatedItems()) : BenchPage(benchDirectory()) {
        form().click("#BUTTON94");
        for (const char* list : {"useDropDownList7", "useDropDownList9", "useDropDownList10"})
            form().list(list).setItems(items);
        watchErrors();
    }

    // Types `keys` one character at a time into the field that has focus.
    void type(std::string_view keys) {
        for (char key : keys)
            form().typeChar(std::string(1, key));
    }
};

// ---- Example 9 -------------------------------------------------------------------------

// "C" again and again: each key steps on to the next of the ~385 items that begin with C, and
// once per round it runs to the end of the list and wraps to the top.
void BM_BrowserPicks_NextItem(benchmark::State& state) {
    UsingPage page;
    page.form().clickInto("useDropDownField9");
    for (auto _ : state)
        page.type("C");
    if (page.failed(state))
        return;
    benchmark::DoNotOptimize(page.form().field("useDropDownField9").value());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BrowserPicks_NextItem);

// A key that begins no item: the longest search, all 10,000 items tried.
void BM_BrowserPicks_NoMatch(benchmark::State& state) {
    UsingPage page;
    page.form().clickInto("useDropDownField9");
    for (auto _ : state)
        page.type("9");
    if (page.failed(state))
        return;
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BrowserPicks_NoMatch);

// ---- Example 10 ------------------------------------------------------------------------

// "citem 0077" and one digit more, typed key by key from an empty field: ten items share the
// beginning until the last key, which completes. Timed per key.
constexpr std::string_view completedWord = "citem 00775";

void BM_AutoUnique_TypeWord(benchmark::State& state) {
    UsingPage page;
    ddl::Field& field = page.form().field("useDropDownField10");
    page.form().clickInto("useDropDownField10");
    for (auto _ : state) {
        field.setValue("");
        page.type(completedWord);
    }
    if (page.failed(state))
        return;
    if (field.value() != "Citem 00775") {
        state.SkipWithError(("not completed: " + field.value()).c_str());
        return;
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(completedWord.size()));
}
BENCHMARK(BM_AutoUnique_TypeWord);

// ---- Baselines -------------------------------------------------------------------------

// The same keys into useDropDownField7, whose list holds the same items and which has no
// keyChar method: what a key costs with the host's default handling alone.
void BM_Baseline_DefaultKeyHandling(benchmark::State& state) {
    UsingPage page;
    ddl::Field& field = page.form().field("useDropDownField7");
    page.form().clickInto("useDropDownField7");
    for (auto _ : state) {
        field.setValue("");
        page.type(completedWord);
    }
    if (page.failed(state))
        return;
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(completedWord.size()));
}
BENCHMARK(BM_Baseline_DefaultKeyHandling);

// Example 9's longest search without the host: a plain loop over a vector of the same texts,
// testing the upper-cased first letter.
void BM_Baseline_BareScan(benchmark::State& state) {
    const std::vector<std::string> items = generatedItems();
    for (auto _ : state) {
        std::int64_t picked = 0;
        for (std::size_t pointer = 0; pointer < items.size(); ++pointer) {
            if (std::toupper(static_cast<unsigned char>(items[pointer][0])) == '9') {
                picked = static_cast<std::int64_t>(pointer) + 1;
                break;
            }
        }
        benchmark::DoNotOptimize(picked);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Baseline_BareScan);

// ---- Against a frame -------------------------------------------------------------------

constexpr int accentedCount = 100'000;

// Example 9, a key that begins no item: both scans try all 100,000 items.
void BM_BrowserPicks_NoMatch100kAccented(benchmark::State& state) {
    UsingPage page(ddl::bench::accentedItems(accentedCount));
    page.form().clickInto("useDropDownField9");
    for (auto _ : state)
        page.type("9");
    if (page.failed(state))
        return;
    if (page.form().list("useDropDownList9").selection() != accentedCount)
        state.SkipWithError("the search did not end on the last item");
    state.counters["items"] = accentedCount;
}
BENCHMARK(BM_BrowserPicks_NoMatch100kAccented)->Unit(benchmark::kMillisecond);

// Example 10, the key that completes "zèle 99998" to the second-last item: the host's default
// handling finds it near the end of the list, then the method looks one item ahead.
void BM_AutoUnique_CompletingKey100kAccented(benchmark::State& state) {
    UsingPage page(ddl::bench::accentedItems(accentedCount));
    ddl::Field& field = page.form().field("useDropDownField10");
    page.form().clickInto("useDropDownField10");
    for (auto _ : state) {
        state.PauseTiming();
        field.setValue("z\xC3\xA8le 9999");
        state.ResumeTiming();
        page.type("8");
    }
    if (page.failed(state))
        return;
    if (field.value() != "Z\xC3\xA8le 99998")
        state.SkipWithError(("not completed: " + field.value()).c_str());
    state.counters["items"] = accentedCount;
}
BENCHMARK(BM_AutoUnique_CompletingKey100kAccented)->Unit(benchmark::kMillisecond);

const bool compared = ddl::bench::compareWithBaselines({
    {"BM_BrowserPicks_NoMatch", "BM_Baseline_BareScan"},
    {"BM_AutoUnique_TypeWord", "BM_Baseline_DefaultKeyHandling"},
});
const bool inFrames = ddl::bench::measureInFrames(
    {"BM_BrowserPicks_NoMatch100kAccented", "BM_AutoUnique_CompletingKey100kAccented"});

} // namespace

int main(int argc, char** argv) {
    return ddl::bench::runBenchmarks(argc, argv);
}
