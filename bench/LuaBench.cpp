// The Lua twins beside their C++ methods, in one run: a key into Example 9 that begins no item
// and the key that completes in Example 10, both at 100,000 accented items (against one frame);
// Example 1's fill at 1,000,000 records; Apply of an edited method; and the line hook with no
// step or breakpoint set (an observer that wants no lines) beside no observer at all, with the
// hook fully on (every line heard, none stopped at) for its own figure.
//
// Sections: the forms; Examples 9 and 10; Example 1; Apply; the line hook.

#include "app/Session.h"
#include "bench/support/BenchPage.h"
#include "bench/support/BenchSupport.h"
#include "bench/support/Comparison.h"
#include "host/form/Form.h"
#include "host/form/Object.h"
#include "script/LuaMethods.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>

namespace {

using ddl::MethodLanguage;
using ddl::bench::benchDirectory;
using ddl::bench::ErrorWatch;

constexpr int accentedCount = 100'000;

// ---- The forms -------------------------------------------------------------------------

// Page 2 with 100,000 accented items in the lists of Examples 9 and 10, its methods in `language`.
class UsingPage : public ddl::bench::BenchPage {
public:
    explicit UsingPage(MethodLanguage language)
        : BenchPage(benchDirectory() / (language == MethodLanguage::Lua ? "lua" : "cpp"), language) {
        form().click("#BUTTON94");
        const std::vector<std::string> items = ddl::bench::accentedItems(accentedCount);
        for (const char* list : {"useDropDownList9", "useDropDownList10"})
            form().list(list).setItems(items);
        watchErrors();
    }
};

// ---- Examples 9 and 10 -----------------------------------------------------------------

void noMatch(benchmark::State& state, MethodLanguage language, ddl::LineObserver* observer = nullptr) {
    UsingPage page(language);
    page.session().scripts().setLineObserver(observer);
    page.form().clickInto("useDropDownField9");
    for (auto _ : state)
        page.form().typeChar("9");
    page.session().scripts().setLineObserver(nullptr);
    if (page.failed(state))
        return;
    if (page.form().list("useDropDownList9").selection() != accentedCount)
        state.SkipWithError("the search did not end on the last item");
}

void completingKey(benchmark::State& state, MethodLanguage language) {
    UsingPage page(language);
    ddl::Field& field = page.form().field("useDropDownField10");
    page.form().clickInto("useDropDownField10");
    for (auto _ : state) {
        state.PauseTiming();
        field.setValue("z\xC3\xA8le 9999");
        state.ResumeTiming();
        page.form().typeChar("8");
    }
    if (page.failed(state))
        return;
    if (field.value() != "Z\xC3\xA8le 99998")
        state.SkipWithError(("not completed: " + field.value()).c_str());
}

void BM_Cpp_BrowserPicks_NoMatch100k(benchmark::State& state) {
    noMatch(state, MethodLanguage::Cpp);
}
void BM_Lua_BrowserPicks_NoMatch100k(benchmark::State& state) {
    noMatch(state, MethodLanguage::Lua);
}
void BM_Cpp_AutoUnique_CompletingKey100k(benchmark::State& state) {
    completingKey(state, MethodLanguage::Cpp);
}
void BM_Lua_AutoUnique_CompletingKey100k(benchmark::State& state) {
    completingKey(state, MethodLanguage::Lua);
}
BENCHMARK(BM_Cpp_BrowserPicks_NoMatch100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lua_BrowserPicks_NoMatch100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Cpp_AutoUnique_CompletingKey100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lua_AutoUnique_CompletingKey100k)->Unit(benchmark::kMillisecond);

// ---- Example 1 -------------------------------------------------------------------------

constexpr int fillRecords = 1'000'000;

// The sample table of a million records (as --sample 1000000 makes it), generated once in the
// run's directory; a session on it for each language.
void fill(benchmark::State& state, MethodLanguage language) {
    ddl::Session session(benchDirectory() / "million", language);
    session.useSample(fillRecords);
    ErrorWatch watch;
    session.open();
    session.form().setView(&watch);
    for (auto _ : state)
        session.form().click("#BUTTON5");
    session.form().setView(nullptr);
    if (watch.failed(state))
        return;
    if (session.form().list("loadDropDownList1").count() != fillRecords)
        state.SkipWithError("the list does not hold every record");
}

void BM_Cpp_LoadFromTable_1M(benchmark::State& state) {
    fill(state, MethodLanguage::Cpp);
}
void BM_Lua_LoadFromTable_1M(benchmark::State& state) {
    fill(state, MethodLanguage::Lua);
}
BENCHMARK(BM_Cpp_LoadFromTable_1M)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Lua_LoadFromTable_1M)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- Apply -----------------------------------------------------------------------------

// What Apply costs the host: Example 9's text loaded into a new state and attached in place of
// the method attached now.
void BM_Lua_Apply(benchmark::State& state) {
    UsingPage page(MethodLanguage::Lua);
    const ddl::ScriptedMethod& method = *ddl::scriptedMethod("Example9");
    const std::string text(ddl::shippedLuaText(method.file));
    for (auto _ : state) {
        if (page.session().scripts().attach(method, text))
            state.SkipWithError("the shipped text does not load");
    }
}
BENCHMARK(BM_Lua_Apply)->Unit(benchmark::kMicrosecond);

// ---- The line hook ---------------------------------------------------------------------

// The window's stepping at Normal speed with no breakpoint: it wants no lines.
class NoLines : public ddl::LineObserver {
public:
    bool linesWanted() const override { return false; }
    bool stopsAt(const char*, int) override { return false; }
    void stopped(const ddl::LineStop&) override {}
};
// Every line heard, none stopped at: what a breakpoint elsewhere costs.
class EveryLine : public ddl::LineObserver {
public:
    bool linesWanted() const override { return true; }
    bool stopsAt(const char*, int) override { return false; }
    void stopped(const ddl::LineStop&) override {}
};

void BM_Lua_NoMatch100k_HookOff(benchmark::State& state) {
    noMatch(state, MethodLanguage::Lua);
}
void BM_Lua_NoMatch100k_HookOnNoBreakpoint(benchmark::State& state) {
    NoLines observer;
    noMatch(state, MethodLanguage::Lua, &observer);
}
void BM_Lua_NoMatch100k_EveryLineHeard(benchmark::State& state) {
    EveryLine observer;
    noMatch(state, MethodLanguage::Lua, &observer);
}
BENCHMARK(BM_Lua_NoMatch100k_HookOff)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lua_NoMatch100k_HookOnNoBreakpoint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lua_NoMatch100k_EveryLineHeard)->Unit(benchmark::kMillisecond);

const bool compared = ddl::bench::compareWithBaselines({
    {"BM_Lua_BrowserPicks_NoMatch100k", "BM_Cpp_BrowserPicks_NoMatch100k"},
    {"BM_Lua_AutoUnique_CompletingKey100k", "BM_Cpp_AutoUnique_CompletingKey100k"},
    {"BM_Lua_LoadFromTable_1M", "BM_Cpp_LoadFromTable_1M"},
    {"BM_Lua_NoMatch100k_HookOnNoBreakpoint", "BM_Lua_NoMatch100k_HookOff"},
    {"BM_Lua_NoMatch100k_EveryLineHeard", "BM_Lua_NoMatch100k_HookOff"},
});
const bool inFrames = ddl::bench::measureInFrames(
    {"BM_Lua_BrowserPicks_NoMatch100k", "BM_Lua_AutoUnique_CompletingKey100k", "BM_Cpp_BrowserPicks_NoMatch100k",
     "BM_Cpp_AutoUnique_CompletingKey100k"});

} // namespace

int main(int argc, char** argv) {
    return ddl::bench::runBenchmarks(argc, argv);
}
