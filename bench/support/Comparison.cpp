/*
 * Adds ratio and frames counters to benchmark results on their way to the real reporter. Names are
 * registered in one shared registry; runBenchmarks then wraps the screen reporter, and where asked
 * the file reporter, in a ComparingReporter. Each wrapper stores baseline times as they arrive,
 * holds back the runs of a paired benchmark until its baseline has a time for the same arguments,
 * and computes the counters just before passing runs on. Pairs have to be registered before the
 * benchmarks run, since the registry is read as results come in.
 */
#include "bench/support/Comparison.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <tuple>
#include <vector>

namespace ddl::bench {

namespace {

using Run = benchmark::BenchmarkReporter::Run;

struct Pairs {
    std::map<std::string, std::string> baselineOf; // host benchmark -> its baseline
    std::set<std::string> baselines;
    std::set<std::string> inFrames;
};

// A local static is made at the first call, so static initialisers in other source files can
// register pairs whatever order they run in.
Pairs& pairs() {
    static Pairs registry;
    return registry;
}

// What makes two runs comparable: the same arguments, the same aggregate ("median"), and
// without aggregates the same repetition.
using Slot = std::tuple<std::string, std::string, std::int64_t>;

// An aggregate belongs to no single repetition, so its index is fixed at 0 and the medians of host
// and baseline meet in one slot.
Slot slotOf(const Run& run) {
    const bool aggregate = run.run_type == Run::RT_Aggregate;
    return {run.run_name.args, run.aggregate_name, aggregate ? 0 : run.repetition_index};
}

// Wall time of one iteration in seconds; nullopt for aggregates that are not times (the
// coefficient of variation) and for failed runs.
std::optional<double> secondsPerIteration(const Run& run) {
    if (run.error_occurred || run.iterations <= 0)
        return std::nullopt;
    if (run.run_type == Run::RT_Aggregate && run.aggregate_unit != benchmark::StatisticUnit::kTime)
        return std::nullopt;
    // A standard deviation of times is a time too, but a ratio of two of them says nothing.
    if (run.aggregate_name == "stddev")
        return std::nullopt;
    // The library accumulates seconds whatever unit the benchmark prints in: 0.5 over 1,000
    // iterations gives 0.0005.
    return run.real_accumulated_time / static_cast<double>(run.iterations);
}

class ComparingReporter : public benchmark::BenchmarkReporter {
public:
    explicit ComparingReporter(benchmark::BenchmarkReporter* shown) : m_shown(shown) {}

    // The library sets the streams on this wrapper, so they are handed on before the inner
    // reporter writes its first line; otherwise it would write to its default streams.
    bool ReportContext(const Context& context) override {
        m_shown->SetOutputStream(&GetOutputStream());
        m_shown->SetErrorStream(&GetErrorStream());
        return m_shown->ReportContext(context);
    }

    void ReportRuns(const std::vector<Run>& reports) override {
        if (reports.empty())
            return;
        const std::string& name = reports.front().run_name.function_name;
        std::vector<Run> runs = reports;
        if (pairs().baselines.count(name)) {
            // Times go in before anything is shown, because show looks them up for the ratio. A
            // failed baseline stores none, and the runs waiting for it are then released without a
            // ratio.
            for (const Run& run : runs)
                if (const auto seconds = secondsPerIteration(run))
                    m_baselineSeconds[{name, slotOf(run)}] = *seconds;
            show(std::move(runs));
            releaseWaiting(name, reports.front().run_name.args);
            return;
        }
        const auto paired = pairs().baselineOf.find(name);
        if (paired != pairs().baselineOf.end() && !baselineRan(paired->second, runs.front())) {
            m_waiting.push_back({paired->second, std::move(runs)});
            return;
        }
        show(std::move(runs));
    }

    void Finalize() override {
        // The leftovers go first, since the inner reporter's Finalize ends the output: JSON closes
        // its list there.
        for (auto& waiting : m_waiting)
            show(std::move(waiting.runs));
        m_waiting.clear();
        m_shown->Finalize();
    }

private:
    struct Waiting {
        std::string baseline;
        std::vector<Run> runs;
    };

    bool baselineRan(const std::string& baseline, const Run& run) const {
        for (const auto& [key, seconds] : m_baselineSeconds)
            if (key.first == baseline && std::get<0>(key.second) == run.run_name.args)
                return true;
        return false;
    }

    void releaseWaiting(const std::string& baseline, const std::string& args) {
        // erase returns the next element, so the iterator is advanced by hand only when nothing
        // was removed.
        for (auto waiting = m_waiting.begin(); waiting != m_waiting.end();) {
            if (waiting->baseline == baseline && waiting->runs.front().run_name.args == args) {
                show(std::move(waiting->runs));
                waiting = m_waiting.erase(waiting);
            } else {
                ++waiting;
            }
        }
    }

    void show(std::vector<Run> runs) {
        for (Run& run : runs) {
            const auto seconds = secondsPerIteration(run);
            if (!seconds)
                continue;
            const std::string& name = run.run_name.function_name;
            if (const auto paired = pairs().baselineOf.find(name); paired != pairs().baselineOf.end()) {
                const auto baseline = m_baselineSeconds.find({paired->second, slotOf(run)});
                // A host time of 0.0003 over a baseline of 0.0001 gives ratio 3; a baseline of
                // zero gives no ratio rather than a division by zero.
                if (baseline != m_baselineSeconds.end() && baseline->second > 0)
                    run.counters["ratio"] = benchmark::Counter(*seconds / baseline->second);
            }
            if (pairs().inFrames.count(name))
                run.counters["frames"] = benchmark::Counter(*seconds / frameSeconds);
        }
        m_shown->ReportRuns(runs);
    }

    std::unique_ptr<benchmark::BenchmarkReporter> m_shown;
    std::map<std::pair<std::string, Slot>, double> m_baselineSeconds;
    std::vector<Waiting> m_waiting;
};

} // namespace

bool compareWithBaselines(std::initializer_list<std::pair<const char*, const char*>> hostAndBaseline) {
    for (const auto& [host, baseline] : hostAndBaseline) {
        // A host has one baseline: pairing it again replaces the earlier one.
        pairs().baselineOf[host] = baseline;
        pairs().baselines.insert(baseline);
    }
    return true;
}

bool measureInFrames(std::initializer_list<const char*> benchmarks) {
    for (const char* name : benchmarks)
        pairs().inFrames.insert(name);
    return true;
}

namespace {

// The value of `--flag=value` among the arguments, before the library takes its flags out.
std::optional<std::string> flagValue(int argc, char** argv, std::string_view flag) {
    // The closing equals sign keeps benchmark_out from matching --benchmark_out_format=json. When
    // a flag is repeated, the last value wins.
    const std::string prefix = "--" + std::string(flag) + "=";
    std::optional<std::string> value;
    for (int i = 1; i < argc; ++i)
        if (std::string_view(argv[i]).starts_with(prefix))
            value = std::string(argv[i] + prefix.size());
    return value;
}

// The reporter for --benchmark_out, in the format --benchmark_out_format asks for (JSON unless
// told otherwise), so that the file has the same counters as the screen. CSV, which the library
// deprecates, is left to the library and has no ratios.
std::unique_ptr<benchmark::BenchmarkReporter> fileReporter(int argc, char** argv) {
    // The library stops with an error when it is given a file reporter without this flag, so none
    // is made.
    if (!flagValue(argc, argv, "benchmark_out"))
        return nullptr;
    const std::string format = flagValue(argc, argv, "benchmark_out_format").value_or("json");
    if (format == "console")
        return std::make_unique<ComparingReporter>(
            new benchmark::ConsoleReporter(benchmark::ConsoleReporter::OO_None));
    if (format == "json")
        return std::make_unique<ComparingReporter>(new benchmark::JSONReporter);
    return nullptr;
}

} // namespace

int runBenchmarks(int argc, char** argv) {
    std::unique_ptr<benchmark::BenchmarkReporter> file = fileReporter(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Made after Initialize, which reads --benchmark_format, the flag that picks this reporter.
    ComparingReporter display(benchmark::CreateDefaultDisplayReporter());
    benchmark::RunSpecifiedBenchmarks(&display, file.get());
    benchmark::Shutdown();
    return 0;
}

} // namespace ddl::bench
