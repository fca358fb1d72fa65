// The host's form services under load: one key typed into a drop-down field whose list has
// 100,000 items, beside a bare scan of the same items; the worst key into 1,000 to 1,000,000
// accented items, beside a sorted index of collation keys; 1,000,000 items appended through
// list.selection and list.value in a button's method, beside a bare std::vector push_back;
// 1,000,000 characters typed one key at a time into a labeled field, beside a bare
// std::string append; and the heap a 1,000,000-item list holds, beside one buffer with offsets.
//
// Sections: the form; typing into a long list; appending; typing into a labeled field; the
// memory of a list.

#include "bench/support/BenchSupport.h"
#include "bench/support/Comparison.h"
#include "host/data/DataServices.h"
#include "host/data/PrivateDirectory.h"
#include "host/form/Form.h"
#include "host/form/FormView.h"
#include "host/form/Object.h"
#include "host/text/Collation.h"
#include "host/text/Text.h"

#include <benchmark/benchmark.h>
#include <unicode/ucol.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace ddl;

// ---- The form ----------------------------------------------------------------------------

// numberedItems: at 100,000 items every item begins with "Item 0", so a text that only the last
// items begin with makes the default handling try nearly all of them.
using ddl::bench::numberedItems;

// A view that is told everything and draws nothing, so that the notices themselves are paid for.
class CountingView : public FormView {
public:
    long redraws = 0;
    void redraw() override { ++redraws; }
};

struct BenchForm {
    PrivateDirectory privateDir;
    DataServices data{privateDir.path() / "work", privateDir.path()};
    Form form{"BenchForm", data};
    CountingView view;
    Field* field = nullptr;
    List* list = nullptr;
    Field* labeled = nullptr; // a label and an edit region, no list

    BenchForm() {
        auto& page = form.add(form, std::make_unique<Page>("Page1"));
        field = &static_cast<Field&>(form.add(page, std::make_unique<Field>("benchField")));
        list = &static_cast<List&>(form.add(*field, std::make_unique<List>("benchList")));
        form.add(page, std::make_unique<Button>("benchButton"));
        labeled = &static_cast<Field&>(form.add(page, std::make_unique<Field>("benchLabeled")));
        form.add(*labeled, std::make_unique<Text>("benchLabel"));
        form.add(*labeled, std::make_unique<EditRegion>("benchEditRegion"));
        form.setView(&view);
        form.open();
    }
};

// ---- Typing into a long list -------------------------------------------------------------

constexpr int typedListSize = 100'000;

void BM_TypeCharIntoLongList(benchmark::State& state) {
    BenchForm bench;
    bench.list->setItems(numberedItems(typedListSize));
    bench.form.clickInto("benchField");
    for (auto _ : state) {
        state.PauseTiming();
        bench.field->setValue("Item 09999"); // the caret goes to the end
        bench.list->setSelection(1);
        state.ResumeTiming();
        bench.form.typeChar("9"); // only the last item begins with "Item 099999"
    }
    if (bench.list->selection() != typedListSize)
        state.SkipWithError("the selection did not follow the text");
}
BENCHMARK(BM_TypeCharIntoLongList)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The same with accented items, which the host's comparison cannot take by its ASCII shortcut,
// at 1,000, 100,000 and 1,000,000 items: the worst key, as only the last item begins with the
// text. The host's default typing should cost the same at every size.
std::string lastItemNumber(std::int64_t count) {
    std::string digits = std::to_string(count - 1);
    digits.insert(0, digits.size() < 6 ? 6 - digits.size() : 0, '0');
    return digits;
}

void BM_TypeCharIntoLongAccentedList(benchmark::State& state) {
    const auto count = state.range(0);
    const std::string last = lastItemNumber(count);
    const std::string typed = last.substr(last.size() - 1);
    const std::string before = "p\xC3\xA2t\xC3\xA9 " + last.substr(0, last.size() - 1);
    BenchForm bench;
    bench.list->setItems(numberedItems(static_cast<int>(count), "P\xC3\xA2t\xC3\xA9"));
    bench.form.clickInto("benchField");
    for (auto _ : state) {
        state.PauseTiming();
        bench.field->setValue(before);
        bench.list->setSelection(1);
        state.ResumeTiming();
        bench.form.typeChar(typed);
    }
    if (bench.list->selection() != count)
        state.SkipWithError("the selection did not follow the text");
    state.counters["items"] = static_cast<double>(count);
}
BENCHMARK(BM_TypeCharIntoLongAccentedList)
    ->Arg(1'000)
    ->Arg(typedListSize)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// Baseline for the worst key: a sorted index of the items' collation keys at the host's
// strength, built once beside the list. A text's primary-level bounds (ucol_getBound) enclose
// every item that begins with it under the collator; each candidate is confirmed with the
// host's prefix test, and the earliest list position among them wins. For this text the range
// holds the one matching item.
class CollationKeyIndex {
public:
    explicit CollationKeyIndex(const std::vector<std::string>& items) : m_items(items) {
        UErrorCode status = U_ZERO_ERROR;
        const std::string locale = ddl::collation::locale();
        m_collator = ucol_open(locale == "root" ? "" : locale.c_str(), &status);
        if (U_FAILURE(status))
            throw std::runtime_error("no collator for " + locale);
        ucol_setStrength(m_collator, UCOL_SECONDARY);
        m_sorted.reserve(items.size());
        for (std::size_t i = 0; i < items.size(); ++i)
            m_sorted.push_back({sortKey(items[i]), static_cast<std::int64_t>(i + 1)});
        std::sort(m_sorted.begin(), m_sorted.end());
    }
    ~CollationKeyIndex() { ucol_close(m_collator); }
    CollationKeyIndex(const CollationKeyIndex&) = delete;
    CollationKeyIndex& operator=(const CollationKeyIndex&) = delete;

    // The position (from 1) of the first item that begins with `text`; 0 when none does.
    std::int64_t firstBeginningWith(std::string_view text) const {
        const std::string key = sortKey(text);
        const std::string low = bound(key, UCOL_BOUND_LOWER);
        const std::string high = bound(key, UCOL_BOUND_UPPER_LONG);
        auto from = std::lower_bound(m_sorted.begin(), m_sorted.end(), Entry{low, 0});
        std::int64_t first = 0;
        for (auto at = from; at != m_sorted.end() && at->key < high; ++at)
            if ((first == 0 || at->position < first) &&
                ddl::textStartsWith(m_items[static_cast<std::size_t>(at->position - 1)], text))
                first = at->position;
        return first;
    }

private:
    struct Entry {
        std::string key;
        std::int64_t position;
        bool operator<(const Entry& other) const { return key < other.key; }
    };

    std::string sortKey(std::string_view text) const {
        const icu::UnicodeString wide = icu::UnicodeString::fromUTF8(
            icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
        std::string key(64, '\0');
        for (;;) {
            const std::int32_t length = ucol_getSortKey(m_collator, wide.getBuffer(), wide.length(),
                                                        reinterpret_cast<std::uint8_t*>(key.data()),
                                                        static_cast<std::int32_t>(key.size()));
            if (length <= static_cast<std::int32_t>(key.size())) {
                key.resize(static_cast<std::size_t>(length));
                return key;
            }
            key.resize(static_cast<std::size_t>(length));
        }
    }

    static std::string bound(const std::string& key, UColBoundMode mode) {
        std::string result(key.size() + 8, '\0');
        UErrorCode status = U_ZERO_ERROR;
        const std::int32_t length = ucol_getBound(reinterpret_cast<const std::uint8_t*>(key.data()),
                                                  static_cast<std::int32_t>(key.size()), mode, 1,
                                                  reinterpret_cast<std::uint8_t*>(result.data()),
                                                  static_cast<std::int32_t>(result.size()), &status);
        if (U_FAILURE(status))
            throw std::runtime_error("ucol_getBound failed");
        // The bound ends with the terminating zero, which is no part of what it compares.
        result.resize(static_cast<std::size_t>(length > 0 ? length - 1 : 0));
        return result;
    }

    const std::vector<std::string>& m_items;
    UCollator* m_collator = nullptr;
    std::vector<Entry> m_sorted;
};

void BM_SortedCollationKeys(benchmark::State& state) {
    const auto count = state.range(0);
    const std::string last = lastItemNumber(count);
    const std::vector<std::string> items = numberedItems(static_cast<int>(count), "P\xC3\xA2t\xC3\xA9");
    const CollationKeyIndex index(items);
    const std::string text = "p\xC3\xA2t\xC3\xA9 " + last;
    for (auto _ : state)
        benchmark::DoNotOptimize(index.firstBeginningWith(text));
    if (index.firstBeginningWith(text) != count)
        state.SkipWithError("the index found another item than the host");
    state.counters["items"] = static_cast<double>(count);
}
BENCHMARK(BM_SortedCollationKeys)
    ->Arg(1'000)
    ->Arg(typedListSize)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// Baseline: the same scan with a bare byte comparison.
void BM_BareScanOfLongList(benchmark::State& state) {
    const std::vector<std::string> items = numberedItems(typedListSize);
    const std::string text = "Item 099999";
    for (auto _ : state) {
        std::size_t found = 0;
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (items[i].starts_with(text)) {
                found = i + 1;
                break;
            }
        }
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_BareScanOfLongList)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// ---- Appending ---------------------------------------------------------------------------

constexpr int appendCount = 1'000'000;

std::vector<std::string> appendTexts() {
    std::vector<std::string> texts;
    texts.reserve(appendCount);
    for (int i = 0; i < appendCount; ++i)
        texts.push_back(std::to_string(i) + ": West, 874");
    return texts;
}

// As the loading examples write their items: selection one past the last, then value.
void BM_AppendThroughSelectionAndValue(benchmark::State& state) {
    BenchForm bench;
    const std::vector<std::string> texts = appendTexts();
    bench.form.onPushButton("benchButton", [&](Form& form, Event&) {
        List& list = form.list("benchList");
        list.setCount(0);
        for (const std::string& text : texts) {
            list.setSelection(list.count() + 1);
            list.setValue(text);
        }
    });
    bench.view.redraws = 0;
    for (auto _ : state) {
        bench.form.click("benchButton");
        benchmark::DoNotOptimize(bench.list->count());
    }
    if (bench.list->count() != appendCount)
        state.SkipWithError("not every item was appended");
    state.counters["redraws per press"] =
        benchmark::Counter(static_cast<double>(bench.view.redraws), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_AppendThroughSelectionAndValue)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// Baseline: the same texts pushed onto a bare vector, emptied first as the list is.
void BM_BareVectorPushBack(benchmark::State& state) {
    const std::vector<std::string> texts = appendTexts();
    std::vector<std::string> items;
    for (auto _ : state) {
        items.clear();
        items.shrink_to_fit();
        for (const std::string& text : texts)
            items.push_back(text);
        benchmark::DoNotOptimize(items.data());
    }
}
BENCHMARK(BM_BareVectorPushBack)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// ---- Typing into a labeled field ---------------------------------------------------------

constexpr int typedCount = 1'000'000;

// Each key is one keyChar event with its default handling: the character goes in at the caret
// and the field is redrawn, so every key must cost the same however long the text has grown.
void BM_TypeMillionCharactersIntoLabeledField(benchmark::State& state) {
    BenchForm bench;
    bench.form.clickInto("benchLabeled");
    for (auto _ : state) {
        state.PauseTiming();
        bench.labeled->setValue("");
        bench.view.redraws = 0;
        state.ResumeTiming();
        for (int i = 0; i < typedCount; ++i)
            bench.form.typeChar(i % 10 == 9 ? "\xC3\xA9" : "x");
    }
    if (size(bench.labeled->value()) != typedCount || bench.labeled->caret() != typedCount)
        state.SkipWithError("not every character went in at the caret");
    state.counters["redraws per key"] = static_cast<double>(bench.view.redraws) / typedCount;
}
BENCHMARK(BM_TypeMillionCharactersIntoLabeledField)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// Baseline: the same characters appended to a bare string.
void BM_BareStringAppend(benchmark::State& state) {
    std::string text;
    for (auto _ : state) {
        text.clear();
        text.shrink_to_fit();
        for (int i = 0; i < typedCount; ++i)
            text += i % 10 == 9 ? "\xC3\xA9" : "x";
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_BareStringAppend)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// ---- The memory of a list ----------------------------------------------------------------
// "bytes per text byte": what the heap holds once the list is filled, over the bytes of the
// items' text; that counter, not the time, is the figure to compare. Both sides make the same
// 1,000,000 texts as Example 1 writes them ("123: West, 874.00") one at a time, so no copy of
// them is held elsewhere.

constexpr int memoryItems = 1'000'000;

std::string exampleOneItem(int number) {
    static const std::array<const char*, 3> words{"West", "East", "Mid"};
    char text[64];
    const int hundredths = static_cast<int>(static_cast<std::int64_t>(number) * 7919 % 100'000);
    std::snprintf(text, sizeof text, "%d: %s, %d.%02d", number, words[static_cast<std::size_t>(number) % 3],
                  hundredths / 100, hundredths % 100);
    return text;
}

std::size_t exampleOneTextBytes() {
    std::size_t bytes = 0;
    for (int number = 1; number <= memoryItems; ++number)
        bytes += exampleOneItem(number).size();
    return bytes;
}

// Times one filling and notes the bytes it left on the heap.
template <class Fill> void measureHeld(benchmark::State& state, Fill&& fill) {
    const double textBytes = static_cast<double>(exampleOneTextBytes());
    double held = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::size_t before = bench::heapBytesInUse();
        state.ResumeTiming();
        auto filled = fill();
        state.PauseTiming();
        held = static_cast<double>(bench::heapBytesInUse() - before);
        filled.reset();
        state.ResumeTiming();
    }
    state.counters["bytes per text byte"] = held / textBytes;
    state.counters["items"] = memoryItems;
}

// The list as the loading examples fill it: selection one past the last, then value.
void BM_ListMemory_Appended(benchmark::State& state) {
    measureHeld(state, [] {
        auto bench = std::make_unique<BenchForm>();
        bench->form.onPushButton("benchButton", [](Form& form, Event&) {
            List& list = form.list("benchList");
            for (int number = 1; number <= memoryItems; ++number) {
                list.setSelection(list.count() + 1);
                list.setValue(exampleOneItem(number));
            }
        });
        bench->form.click("benchButton");
        if (bench->list->count() != memoryItems)
            throw std::runtime_error("not every item was appended");
        return bench;
    });
}
BENCHMARK(BM_ListMemory_Appended)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Baseline: every text appended to one buffer, with the end offset of each item beside it,
// trimmed to size once the list is complete.
struct OneBuffer {
    std::string text;
    std::vector<std::uint32_t> ends;
};

void BM_ListMemory_OneBuffer(benchmark::State& state) {
    measureHeld(state, [] {
        auto list = std::make_unique<OneBuffer>();
        for (int number = 1; number <= memoryItems; ++number) {
            list->text += exampleOneItem(number);
            list->ends.push_back(static_cast<std::uint32_t>(list->text.size()));
        }
        list->text.shrink_to_fit();
        list->ends.shrink_to_fit();
        return list;
    });
}
BENCHMARK(BM_ListMemory_OneBuffer)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

const bool compared = bench::compareWithBaselines({
    {"BM_TypeCharIntoLongList", "BM_BareScanOfLongList"},
    {"BM_TypeCharIntoLongAccentedList", "BM_SortedCollationKeys"},
    {"BM_AppendThroughSelectionAndValue", "BM_BareVectorPushBack"},
    {"BM_TypeMillionCharactersIntoLabeledField", "BM_BareStringAppend"},
});

} // namespace

int main(int argc, char** argv) {
    return ddl::bench::runBenchmarks(argc, argv);
}
