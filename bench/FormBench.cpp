// The host's form services under load: one key typed into a drop-down field whose list has
// 100,000 items, beside a bare scan of the same items; 1,000,000 items appended through
// list.selection and list.value in a button's method, beside a bare std::vector push_back;
// 1,000,000 characters typed one key at a time into a labeled field, beside a bare
// std::string append.

#include "host/data/DataServices.h"
#include "host/data/PrivateDirectory.h"
#include "host/form/Form.h"
#include "host/form/FormView.h"
#include "host/form/Object.h"
#include "host/text/Text.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace ddl;

// "Item 000000" to "Item 099999": every item begins with "Item 0", so a text that only the
// last items begin with makes the default handling try nearly all of them.
std::vector<std::string> numberedItems(int count, const char* stem = "Item") {
    std::vector<std::string> items;
    items.reserve(static_cast<std::size_t>(count));
    char text[48];
    for (int i = 0; i < count; ++i) {
        std::snprintf(text, sizeof text, "%s %06d", stem, i);
        items.emplace_back(text);
    }
    return items;
}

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

// The same with accented items, which the host's comparison cannot take by its ASCII shortcut.
void BM_TypeCharIntoLongAccentedList(benchmark::State& state) {
    BenchForm bench;
    bench.list->setItems(numberedItems(typedListSize, "P\xC3\xA2t\xC3\xA9"));
    bench.form.clickInto("benchField");
    for (auto _ : state) {
        state.PauseTiming();
        bench.field->setValue("p\xC3\xA2t\xC3\xA9 09999");
        bench.list->setSelection(1);
        state.ResumeTiming();
        bench.form.typeChar("9");
    }
    if (bench.list->selection() != typedListSize)
        state.SkipWithError("the selection did not follow the text");
}
BENCHMARK(BM_TypeCharIntoLongAccentedList)
    ->Unit(benchmark::kMillisecond)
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

} // namespace

BENCHMARK_MAIN();
