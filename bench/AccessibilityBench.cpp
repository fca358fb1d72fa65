// The accessible tree of a drop-down's list of 1,000,000 items, as a screen reader reads its
// beginning: the list found under its field, then the name and state of its first 100 items,
// from a window a client has not read before. The baseline is what Qt gives a client for a plain
// QListView over a QStringListModel of the same texts, read the same way.
//
// Both make their item nodes as they are asked for, so the cost is that of the items read, not
// of the list: the figure at 1,000 items and at 1,000,000 should be the same.

#include "app/Session.h"
#include "bench/support/BenchSupport.h"
#include "bench/support/WindowBench.h"
#include "host/form/Form.h"
#include "ui/view/FormWidget.h"

#include <QAccessible>
#include <QListView>
#include <QStringListModel>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using ddl::bench::benchDirectory;
using ddl::bench::generatedItems;

constexpr int itemsRead = 100;

// Reads the name and state of the first items of `list`, as a client walking it does.
std::int64_t readItems(QAccessibleInterface& list) {
    std::int64_t read = 0;
    for (int i = 0; i < itemsRead && i < list.childCount(); ++i) {
        QAccessibleInterface* item = list.child(i);
        read += item->text(QAccessible::Name).size();
        benchmark::DoNotOptimize(item->state());
    }
    return read;
}

QAccessibleInterface* firstList(QAccessibleInterface* node) {
    if (node->role() == QAccessible::List)
        return node;
    for (int i = 0; i < node->childCount(); ++i)
        if (QAccessibleInterface* found = firstList(node->child(i)))
            return found;
    return nullptr;
}

// Example 3's field holds the list; the window is made anew for each round (not timed), so that
// no node a round made is there for the next.
void BM_FormListFirstItemsRead(benchmark::State& state) {
    ddl::Session session(benchDirectory());
    session.open();
    session.form().list("loadDropDownList3").setItems(generatedItems(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        auto widget = std::make_unique<ddl::FormWidget>(session.form());
        state.ResumeTiming();
        QAccessibleInterface* root = QAccessible::queryAccessibleInterface(widget.get());
        QAccessibleInterface* list = nullptr;
        for (int i = 0; root && i < root->childCount() && !list; ++i) {
            QAccessibleInterface* page = root->child(i);
            for (int j = 0; j < page->childCount() && !list; ++j)
                if (page->child(j)->text(QAccessible::Name).startsWith(QStringLiteral("Example 3")))
                    list = firstList(page->child(j));
        }
        if (!list || list->childCount() != state.range(0)) {
            state.SkipWithError("Example 3's list was not found with its items");
            break;
        }
        benchmark::DoNotOptimize(readItems(*list));
        state.PauseTiming();
        widget.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FormListFirstItemsRead)->Arg(1'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);

// Baseline: Qt's own list view over the same texts, read the same way.
void BM_BareListViewFirstItemsRead(benchmark::State& state) {
    const std::vector<std::string> items = generatedItems(state.range(0));
    QStringList texts;
    texts.reserve(static_cast<qsizetype>(items.size()));
    for (const std::string& item : items)
        texts.push_back(QString::fromStdString(item));
    QStringListModel model(texts);
    for (auto _ : state) {
        state.PauseTiming();
        auto view = std::make_unique<QListView>();
        view->setModel(&model);
        state.ResumeTiming();
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view.get());
        benchmark::DoNotOptimize(readItems(*list));
        state.PauseTiming();
        view.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BareListViewFirstItemsRead)->Arg(1'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return ddl::bench::runWindowBenchmarks(argc, argv);
}
