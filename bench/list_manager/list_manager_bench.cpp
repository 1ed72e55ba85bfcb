// Building the All list against a bare loop of stat calls on the same paths.
// The list is rebuilt twice per frame, so its cost beyond the unavoidable
// file-system queries should stay small: the ratio printed at the end is
// (All list) / (bare stat loop) for the same entries, in the same run, by CPU
// time (user + system) so that being preempted by other work does not count.
// Release build; on a busy machine interleave the runs so load drifts hit both:
//   list_manager_bench --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "list_manager/list_manager.h"

namespace fs = std::filesystem;

namespace {

const char* const k_names[] = {
    "Visual Studio Code", "Blender",       "GIMP Image Editor", "Krita",
    "Notepad++",          "Firefox",       "Thunderbird Mail",  "OBS Studio",
    "Half-Life 2",        "Portal",        "Stardew Valley",    "Hollow Knight",
    "Ärger Manager",      "Café Timer",    "Ωmega Tracker",     "Steam Big Picture",
    "Android Studio",     "Audacity",      "Inkscape",          "VLC Media Player",
};

// N entries alternating tool / game-with-path; every other pair's path exists.
// Missing paths are split between a missing file in an existing directory and
// a path through a missing directory.
struct Setup {
    fs::path root;
    Config config;
    std::vector<std::string> stat_paths;  // every path the list looks up, in order

    explicit Setup(int n)
    {
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        root = fs::temp_directory_path() / ("zyl_list_bench_" + std::to_string(stamp));
        const fs::path programs = root / "Programs";
        fs::create_directories(programs);
        for (int i = 0; i < n; ++i) {
            const std::string name = std::string(k_names[i % std::size(k_names)]) + " " + std::to_string(i);
            const std::string folder = "App " + std::to_string(i);
            std::string path;
            if ((i / 2) % 2 == 0) {
                fs::create_directories(programs / folder);
                path = (programs / folder / "app.exe").string();
                std::ofstream(path) << "x";
            } else if ((i / 4) % 2 == 0) {
                path = (programs / "app.exe").string() + std::to_string(i);
            } else {
                path = (programs / folder / "app.exe").string();
            }
            if (i % 2 == 0)
                config.run_items.tools.push_back(ToolEntry{name, path, "\"" + path + "\" --start"});
            else
                config.run_items.games.push_back(GameEntry{name, std::nullopt, path});
        }
        for (const auto& t : config.run_items.tools)
            stat_paths.push_back(t.validate_path);
        for (const auto& g : config.run_items.games)
            stat_paths.push_back(*g.path);
    }
    ~Setup()
    {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

Setup& setup_for(int n)
{
    static std::map<int, std::unique_ptr<Setup>> setups;
    auto& s = setups[n];
    if (!s)
        s = std::make_unique<Setup>(n);
    return *s;
}

void BM_AllItems(benchmark::State& state)
{
    const Setup& s = setup_for(static_cast<int>(state.range(0)));
    const std::string search = state.range(1) ? "Studio" : "";
    size_t rows = 0;
    for (auto _ : state) {
        auto items = all_items(s.config, search);
        rows = items.size();
        benchmark::DoNotOptimize(items.data());
    }
    state.counters["rows"] = static_cast<double>(rows);
}

// The same entries with the file system left out (every game has a Steam id,
// every tool an empty path), so what remains is copying and matching.
void BM_AllItemsNoLookup(benchmark::State& state)
{
    Config config = setup_for(static_cast<int>(state.range(0))).config;
    for (auto& t : config.run_items.tools)
        t.validate_path.clear();
    for (auto& g : config.run_items.games)
        g.steam_appid = "123450";
    const std::string search = state.range(1) ? "Studio" : "";
    for (auto _ : state) {
        auto items = all_items(config, search);
        benchmark::DoNotOptimize(items.data());
    }
}

void BM_BareStat(benchmark::State& state)
{
    const Setup& s = setup_for(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        int found = 0;
        for (const std::string& path : s.stat_paths) {
            struct stat st;
            found += ::stat(path.c_str(), &st) == 0;
        }
        benchmark::DoNotOptimize(found);
    }
}

BENCHMARK(BM_BareStat)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AllItems)->ArgsProduct({{1000, 10000}, {0, 1}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AllItemsNoLookup)->ArgsProduct({{1000, 10000}, {0, 1}})->Unit(benchmark::kMicrosecond);

// Console output as usual, then the ratios of each All list to its stat loop.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const std::string key = run.run_name.function_name + "/" + run.run_name.args;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (median || (run.run_type == Run::RT_Iteration && !medians_.count(key))) {
                times_[key] = run.GetAdjustedCPUTime();
                if (median)
                    medians_[key] = true;
            }
        }
    }

    void print_ratios() const
    {
        std::printf("\nAll list / bare stat loop (bar: <= 1.5)\n");
        for (const char* n : {"1000", "10000"}) {
            const auto stat = times_.find(std::string("BM_BareStat/") + n);
            if (stat == times_.end())
                continue;
            for (const char* search : {"0", "1"}) {
                const auto list = times_.find(std::string("BM_AllItems/") + n + "/" + search);
                if (list == times_.end())
                    continue;
                const auto bare = times_.find(std::string("BM_AllItemsNoLookup/") + n + "/" + search);
                std::printf("  %5s entries, %-9s search: %.2f", n,
                            search[0] == '1' ? "\"Studio\"" : "empty", list->second / stat->second);
                if (bare != times_.end())
                    std::printf("  (without lookups: %.3f)", bare->second / stat->second);
                std::printf("\n");
            }
        }
    }

private:
    std::map<std::string, double> times_;
    std::map<std::string, bool> medians_;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_ratios();
    benchmark::Shutdown();
    return 0;
}
