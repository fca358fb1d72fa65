// What keeping the host's account costs, at normal speed (no observer waiting), beside the same
// work with the account off in the same run:
//   - Example 1 pressed on a 100,000-record Load1 (a scan step, list.selection and list.value per
//     record: some 300,000 operations of its method);
//   - one key into a 100,000-item list, through Example 10 (doDefault, then a few operations)
//     and through Example 9 (its method walks the whole list: 100,000 list.selection writes);
//   - 1,000,000 items appended through list.selection and list.value in a button's method, as
//     the form benchmarks do it (2,000,000 operations, the most any benchmark's method calls).
// Each runs with the account off (the baseline), on as the program keeps it (an action's first
// 4,096 entries kept, the rest counted), on with each kept entry's time since its action began
// (as the window's event log asks for it: a read of the clock per kept entry), on with two
// observers of actions (as the window's cost
// meter and its watch on long work hear it: each action's edges, and its progress every
// 100 ms), and on keeping every entry of the action; "ratio" is the time over the time with the
// account off. The runs share one process and its heap, which
// the million appends leave in another state for whatever runs next: run the binary with
// --benchmark_enable_random_interleaving=true, so that no variant always comes after them.
//
// Sections: the form; the presses; the keys.

#include "app/Session.h"
#include "bench/support/BenchSupport.h"
#include "bench/support/Comparison.h"
#include "host/data/DataServices.h"
#include "host/form/ActionLog.h"
#include "host/form/Form.h"
#include "host/form/Object.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using ddl::bench::benchDirectory;
using ddl::bench::createNumberedLoad1;
using ddl::bench::ErrorWatch;
using ddl::bench::numberedItems;

constexpr int recordCount = 100'000;
constexpr int itemCount = 100'000;
constexpr int appendCount = 1'000'000;

// ---- The form --------------------------------------------------------------------------

enum class Account { Off, On, Timed, ObservedByActions, KeepingAll };

// Hears what the window's cost meter and long work hear, and does nothing with it.
class ActionsHeard : public ddl::ActionLog::Observer {
public:
    void entryRecorded(ddl::ActionLog&, const ddl::LogEntry& entry) override {
        benchmark::DoNotOptimize(entry.totals.itemsWritten);
    }
    void actionProgress(ddl::ActionLog&, const ddl::ActionProgress& progress) override {
        benchmark::DoNotOptimize(progress.sofar.itemsWritten);
    }
};
ActionsHeard meter;
ActionsHeard longWork;

// The account as each run keeps it. Keeping every entry of a 300,000-operation press takes
// buffers sized for it.
void setAccount(ddl::Form& form, Account account) {
    ddl::ActionLog& log = form.actionLog();
    log.setEnabled(account != Account::Off);
    ddl::ActionLog::Limits limits;
    if (account == Account::KeepingAll)
        limits = {1'000'000, std::size_t{64} << 20, 1'000'000};
    log.setLimits(limits);
    log.setTimesEntries(account == Account::Timed);
    for (ActionsHeard* observer : {&meter, &longWork}) {
        if (account == Account::ObservedByActions)
            log.addObserver(*observer, ddl::ActionLog::Hearing::Actions);
        else
            log.removeObserver(*observer);
    }
}

// The form on a Load1 of 100,000 records, with the lists of Examples 9 and 10 holding 100,000
// items each.
struct AccountForm {
    AccountForm() : session(benchDirectory() / "account") {
        createNumberedLoad1(session.data(), recordCount);
        session.open();
        form().list("useDropDownList9").setItems(numberedItems(itemCount));
        form().list("useDropDownList10").setItems(numberedItems(itemCount));
        addAppendButton();
        form().setView(&errors);
    }
    // A button of page 1 whose method appends a million items to Example 3's list.
    void addAppendButton() {
        for (int i = 0; i < appendCount; ++i)
            appendTexts.push_back(std::to_string(i) + ": West, 874");
        form().add(form().page("Page1_Loading"), std::make_unique<ddl::Button>("appendButton"));
        form().onPushButton("appendButton", [this](ddl::Form& self, ddl::Event&) {
            ddl::List& list = self.list("loadDropDownList3");
            list.setCount(0);
            for (const std::string& text : appendTexts) {
                list.setSelection(list.count() + 1);
                list.setValue(text);
            }
        });
    }
    ddl::Form& form() { return session.form(); }

    ddl::Session session;
    ErrorWatch errors;
    std::vector<std::string> appendTexts;
};

AccountForm& accountForm() {
    static AccountForm form;
    return form;
}

// ---- The presses -----------------------------------------------------------------------

void pressExample1(benchmark::State& state, Account account) {
    AccountForm& bench = accountForm();
    ddl::Form& form = bench.form();
    form.page("Page1_Loading").moveTo();
    setAccount(form, account);
    for (auto _ : state) {
        form.click("#BUTTON5");
        benchmark::DoNotOptimize(form.list("loadDropDownList1").count());
    }
    if (!bench.errors.failed(state) && form.list("loadDropDownList1").count() != recordCount)
        state.SkipWithError("the press did not write one item per record");
    state.counters["entries kept"] = static_cast<double>(form.actionLog().entries().size());
}

void pressAppendButton(benchmark::State& state, Account account) {
    AccountForm& bench = accountForm();
    ddl::Form& form = bench.form();
    form.page("Page1_Loading").moveTo();
    setAccount(form, account);
    for (auto _ : state) {
        form.click("appendButton");
        benchmark::DoNotOptimize(form.list("loadDropDownList3").count());
    }
    if (!bench.errors.failed(state) && form.list("loadDropDownList3").count() != appendCount)
        state.SkipWithError("not every item was appended");
}

// ---- The keys --------------------------------------------------------------------------

// Example 10: the key goes in (doDefault), the selection follows the text to the last item,
// and the method completes the field to it.
void keyIntoExample10(benchmark::State& state, Account account) {
    AccountForm& bench = accountForm();
    ddl::Form& form = bench.form();
    form.page("Page2_Uses").moveTo();
    form.clickInto("useDropDownField10");
    ddl::Field& field = form.field("useDropDownField10");
    ddl::List& list = form.list("useDropDownList10");
    setAccount(form, account);
    for (auto _ : state) {
        state.PauseTiming();
        field.setValue("Item 09999");
        list.setSelection(1);
        state.ResumeTiming();
        form.typeChar("9"); // only the last item begins with "Item 099999"
    }
    if (!bench.errors.failed(state) && (list.selection() != itemCount || field.value() != "Item 099999"))
        state.SkipWithError("the key did not complete the field to the last item");
}

// Example 9: no item begins with the letter, so the method visits every item, one
// list.selection write each, and the field keeps its value.
void keyIntoExample9(benchmark::State& state, Account account) {
    AccountForm& bench = accountForm();
    ddl::Form& form = bench.form();
    form.page("Page2_Uses").moveTo();
    form.clickInto("useDropDownField9");
    ddl::List& list = form.list("useDropDownList9");
    setAccount(form, account);
    for (auto _ : state) {
        form.typeChar("Z");
        benchmark::DoNotOptimize(list.selection());
    }
    if (!bench.errors.failed(state) && list.selection() != itemCount)
        state.SkipWithError("the key did not walk the whole list");
}

const bool registered = [] {
    struct Case {
        const char* name;
        void (*run)(benchmark::State&, Account);
    };
    const Case cases[] = {{"press Example 1, 100000 records", pressExample1},
                          {"key into Example 10, 100000 items", keyIntoExample10},
                          {"key into Example 9, 100000 items", keyIntoExample9},
                          {"1000000 appends through selection and value", pressAppendButton}};
    for (const Case& each : cases) {
        // The account off is the baseline: the same work, and nothing recorded.
        const std::string off = std::string(each.name) + "/account off";
        const std::string on = std::string(each.name) + "/account on";
        const std::string timed = std::string(each.name) + "/account on, entries timed";
        const std::string heard = std::string(each.name) + "/account on, two observers of actions";
        const std::string all = std::string(each.name) + "/account keeping all";
        ddl::bench::compareWithBaselines({{on.c_str(), off.c_str()},
                                          {timed.c_str(), off.c_str()},
                                          {heard.c_str(), off.c_str()},
                                          {all.c_str(), off.c_str()}});
        benchmark::RegisterBenchmark(off.c_str(), each.run, Account::Off)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(on.c_str(), each.run, Account::On)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(timed.c_str(), each.run, Account::Timed)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(heard.c_str(), each.run, Account::ObservedByActions)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(all.c_str(), each.run, Account::KeepingAll)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

} // namespace

int main(int argc, char** argv) {
    return ddl::bench::runBenchmarks(argc, argv);
}
