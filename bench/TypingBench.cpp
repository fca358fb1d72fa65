// Long texts typed into a drop-down field, and long lines of the script driver.
//
// 10,000, 100,000 and 1,000,000 characters typed one key at a time into Example 2's field, with
// its three stored items and with 100,000 items in its list, the text of printable ASCII or
// with an accented letter in every ten; beside a bare std::string append of the same characters
// in the same run. Each key is one keyChar event with its default handling, the list's
// selection following the text, so the time must grow with the number of keys alone.
//
// And what a long `type` or `paste` line of the script driver holds at its peak, over the
// bytes of the line: with no field focused (the error comes at once) and into Example 2's
// field; beside reading the same line alone, and appending its characters to a bare string
// where they go into the field. The heap is counted by this binary's own operator
// new and delete; "peak bytes per line byte" is the figure to compare, not the time.
//
// Sections: counting the heap; typing into a drop-down field; the bare append; script lines.

#include "app/ScriptDriver.h"
#include "app/Session.h"
#include "bench/support/BenchPage.h"
#include "bench/support/BenchSupport.h"
#include "bench/support/Comparison.h"
#include "host/form/Form.h"
#include "host/form/Object.h"
#include "host/text/Text.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <sstream>
#include <string>
#include <string_view>

// ---- Counting the heap -----------------------------------------------------------------
// Every C++ allocation of the process goes through these: the bytes live now, and the most
// that were live since the last reset.

namespace {

std::atomic<std::size_t> liveBytes{0};
std::atomic<std::size_t> peakBytes{0};

void* counted(std::size_t size) {
    void* block = std::malloc(size == 0 ? 1 : size);
    if (!block)
        throw std::bad_alloc();
    const std::size_t now = liveBytes += malloc_usable_size(block);
    std::size_t peak = peakBytes.load(std::memory_order_relaxed);
    while (now > peak && !peakBytes.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
    return block;
}

void uncounted(void* block) noexcept {
    if (!block)
        return;
    liveBytes -= malloc_usable_size(block);
    std::free(block);
}

} // namespace

void* operator new(std::size_t size) {
    return counted(size);
}
void* operator new[](std::size_t size) {
    return counted(size);
}
void operator delete(void* block) noexcept {
    uncounted(block);
}
void operator delete[](void* block) noexcept {
    uncounted(block);
}
void operator delete(void* block, std::size_t) noexcept {
    uncounted(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    uncounted(block);
}

namespace {

using ddl::bench::benchDirectory;

// The peak of live bytes from now on is measured above what is live now.
std::size_t resetPeak() {
    const std::size_t now = liveBytes.load();
    peakBytes.store(now);
    return now;
}

// ---- Typing into a drop-down field -----------------------------------------------------

// The n-th character of the typed text: "3: West" first, then letters; with `accented`, every
// tenth character is "é".
std::string_view typedCharacter(std::int64_t n, bool accented) {
    static constexpr std::string_view start = "3: West";
    if (n < static_cast<std::int64_t>(start.size()))
        return start.substr(static_cast<std::size_t>(n), 1);
    if (accented && n % 10 == 9)
        return "\xC3\xA9";
    static constexpr std::string_view letters = "abcdefghijklmnopqrstuvwxyz";
    return letters.substr(static_cast<std::size_t>(n % 26), 1);
}

class LoadingPage : public ddl::bench::BenchPage {
public:
    LoadingPage() : BenchPage(benchDirectory()) { watchErrors(); }
};

// Arguments: the characters typed, the list's items (3: the three stored ones; else that many
// numbered items), and 1 for a text with accented letters.
void BM_TypeIntoDropDownField(benchmark::State& state) {
    const std::int64_t count = state.range(0);
    const bool accented = state.range(2) != 0;
    LoadingPage page;
    ddl::Field& field = page.form().field("loadDropDownField2");
    ddl::List& list = page.form().list("loadDropDownList2");
    if (state.range(1) != 3)
        list.setItems(ddl::bench::numberedItems(static_cast<int>(state.range(1)), "3: West"));
    page.form().clickInto("loadDropDownField2");
    for (auto _ : state) {
        state.PauseTiming();
        field.setValue("");
        state.ResumeTiming();
        for (std::int64_t n = 0; n < count; ++n)
            page.form().typeChar(typedCharacter(n, accented));
    }
    if (page.failed(state))
        return;
    if (ddl::size(field.value()) != count)
        state.SkipWithError("not every character went into the field");
    state.counters["keys"] = static_cast<double>(count);
}
BENCHMARK(BM_TypeIntoDropDownField)
    ->ArgNames({"chars", "items", "accented"})
    ->ArgsProduct({{10'000, 100'000, 1'000'000}, {3, 100'000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// ---- The bare append -------------------------------------------------------------------

// Baseline: the same characters appended to a bare string. The list and the text's kind do
// not matter to it; it takes the same arguments so that each run has its own baseline.
void BM_BareStringAppend(benchmark::State& state) {
    const std::int64_t count = state.range(0);
    const bool accented = state.range(2) != 0;
    std::string text;
    for (auto _ : state) {
        text.clear();
        text.shrink_to_fit();
        for (std::int64_t n = 0; n < count; ++n)
            text += typedCharacter(n, accented);
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_BareStringAppend)
    ->ArgNames({"chars", "items", "accented"})
    ->ArgsProduct({{10'000, 100'000, 1'000'000}, {3, 100'000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// ---- Script lines ----------------------------------------------------------------------

enum class Line { TypeUnfocused, PasteUnfocused, TypeFocused, PasteFocused };

constexpr std::int64_t unfocusedBytes = 20'000'000;
constexpr std::int64_t focusedBytes = 1'000'000;

std::string longText(std::int64_t bytes) {
    std::string text;
    text.reserve(static_cast<std::size_t>(bytes));
    for (std::int64_t n = 0; text.size() < static_cast<std::size_t>(bytes); ++n)
        text += typedCharacter(n, true);
    return text;
}

// Argument: the Line. The script is made before the peak is reset: both sides hold it.
void BM_ScriptLinePeak(benchmark::State& state) {
    const auto line = static_cast<Line>(state.range(0));
    const bool focused = line == Line::TypeFocused || line == Line::PasteFocused;
    const std::string text = longText(focused ? focusedBytes : unfocusedBytes);
    const std::string command = line == Line::TypeUnfocused || line == Line::TypeFocused ? "type " : "paste ";
    const std::string script = (focused ? "focus loadDropDownField2\n" : "") + command + text + "\n";
    double peakPerByte = 0;
    for (auto _ : state) {
        state.PauseTiming();
        LoadingPage page;
        std::ostringstream out;
        std::istringstream in(script);
        ddl::ScriptDriver driver(page.session(), out, {});
        const std::size_t before = resetPeak();
        state.ResumeTiming();
        driver.run(in);
        state.PauseTiming();
        peakPerByte = static_cast<double>(peakBytes.load() - before) / static_cast<double>(text.size());
        const bool error = out.str().find("\"error\"") != std::string::npos;
        if (error != !focused)
            state.SkipWithError(("unexpected output: " + out.str().substr(0, 200)).c_str());
        state.ResumeTiming();
    }
    state.counters["peak bytes per line byte"] = peakPerByte;
}
BENCHMARK(BM_ScriptLinePeak)
    ->ArgName("line")
    ->DenseRange(0, 3)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// Baseline: the same script's line read as the driver reads it, and for a field focused, its
// characters appended one at a time to a bare string, as the field's text grows.
void BM_BareLineRead(benchmark::State& state) {
    const auto line = static_cast<Line>(state.range(0));
    const bool focused = line == Line::TypeFocused || line == Line::PasteFocused;
    const std::string text = longText(focused ? focusedBytes : unfocusedBytes);
    const std::string script = "type " + text + "\n";
    double peakPerByte = 0;
    for (auto _ : state) {
        std::istringstream in(script);
        const std::size_t before = resetPeak();
        std::string read;
        std::getline(in, read);
        std::string field;
        if (focused) {
            const std::string_view typed = std::string_view(read).substr(5);
            for (std::size_t at = 0; at < typed.size();) {
                const std::size_t length = ddl::characterLength(typed.substr(at));
                field.append(typed.substr(at, length));
                at += length;
            }
        }
        benchmark::DoNotOptimize(field.data());
        peakPerByte = static_cast<double>(peakBytes.load() - before) / static_cast<double>(text.size());
    }
    state.counters["peak bytes per line byte"] = peakPerByte;
}
BENCHMARK(BM_BareLineRead)->ArgName("line")->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(1);

const bool paired = ddl::bench::compareWithBaselines({
    {"BM_TypeIntoDropDownField", "BM_BareStringAppend"},
    {"BM_ScriptLinePeak", "BM_BareLineRead"},
});

} // namespace

int main(int argc, char** argv) {
    return ddl::bench::runBenchmarks(argc, argv);
}
