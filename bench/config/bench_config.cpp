// Loader speed: parse_config (UTF-8 check, syntax, mapping onto the records)
// against RapidJSON's DOM parse (syntax and tree, no UTF-8 check) of the
// same configuration text, at about 100 KB, 1 MB and 10 MB. Prints MB/s for
// both and, at the end, the time ratio ours / RapidJSON per size.
#include "config/config.h"

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <string>

namespace {

// Realistic text: Windows paths (escaped backslashes), quoted arguments,
// raw non-ASCII names and a few \u escapes, colours and sizes.
std::string make_config(size_t target)
{
    std::mt19937 rng(12345);
    auto pick = [&](std::initializer_list<const char*> xs) {
        return std::string(xs.begin()[rng() % xs.size()]);
    };
    auto words = [&]() {
        return pick({"Notepad", "Editor", "Übersicht", "中文工具", "Terminal", "Caf\\u00e9 Shop", "Paint",
                     "Calc", "Explorer", "Musik 🎵", "Mail", "Zeichnen", "Βιβλίο", "Browser"});
    };
    std::string tools, games, workspaces;
    size_t n = 0;
    while (tools.size() + games.size() + workspaces.size() < target) {
        std::string id = std::to_string(n++);
        std::string vendor = pick({"Vendor", "Acme Corp", "Ünïcode Ltd", "Tools & Co"});
        if (!tools.empty())
            tools += ",\n";
        tools += "      {\n        \"name\": \"" + words() + " " + id + "\",\n"
                 "        \"validate_path\": \"C:\\\\Program Files\\\\" + vendor + " " + id + "\\\\app.exe\",\n"
                 "        \"cmd\": \"\\\"C:\\\\Program Files\\\\" + vendor + " " + id +
                 "\\\\app.exe\\\" --open \\\"D:\\\\Work\\\\Projekt " + id + "\\\"\"\n      }";
        if (!games.empty())
            games += ",\n";
        if (rng() % 2)
            games += "      { \"name\": \"" + words() + " Game " + id + "\", \"steam_appid\": \"" +
                     std::to_string(200000 + rng() % 2000000) + "\" }";
        else
            games += "      {\n        \"name\": \"Local " + words() + " " + id +
                     "\",\n        \"path\": \"D:\\\\Games\\\\Local " + id + "\\\\game.exe\"\n      }";
        if (n % 3 == 0) {
            if (!workspaces.empty())
                workspaces += ",\n";
            workspaces += "      {\n        \"name\": \"Workspace " + id + "\",\n        \"cmds\": [";
            unsigned cmds = 2 + rng() % 4;
            for (unsigned k = 0; k < cmds; ++k)
                workspaces += std::string(k ? ", " : "") + "\"explorer D:\\\\Work\\\\" + words() + " " + id + "\"";
            workspaces += "]\n      }";
        }
    }
    return "{\n  \"run_items\": {\n    \"tools\": [\n" + tools + "\n    ],\n    \"games\": [\n" + games +
           "\n    ],\n    \"workspaces\": [\n" + workspaces +
           "\n    ]\n  },\n  \"settings\": {\n    \"visuals\": {\n      \"colors\": {\n"
           "        \"background\": [24, 24, 28],\n        \"text\": [220, 220, 220],\n"
           "        \"selected\": [255, 200, 60],\n        \"available\": [120, 210, 120],\n"
           "        \"missing\": [210, 90, 90]\n      },\n      \"sizes\": {\n"
           "        \"window_width\": 420.5,\n        \"window_height\": 320,\n        \"heading_font_size\": 28,\n"
           "        \"item_font_size\": 18.25,\n        \"spacing\": 8,\n        \"padding\": 1.2e1\n      }\n    },\n"
           "    \"paths\": { \"steam\": \"C:\\\\Program Files (x86)\\\\Steam\\\\steam.exe\" }\n  }\n}\n";
}

const std::string& config_of_size(int64_t kb)
{
    static std::map<int64_t, std::string> cache;
    auto it = cache.find(kb);
    if (it == cache.end())
        it = cache.emplace(kb, make_config(static_cast<size_t>(kb) * 1024)).first;
    return it->second;
}

void BM_parse_config(benchmark::State& state)
{
    const std::string& text = config_of_size(state.range(0));
    if (!parse_config(text).config) {
        state.SkipWithError("generated configuration does not load");
        return;
    }
    for (auto _ : state) {
        ConfigResult r = parse_config(text);
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void BM_rapidjson_dom(benchmark::State& state)
{
    const std::string& text = config_of_size(state.range(0));
    for (auto _ : state) {
        rapidjson::Document d;
        d.Parse(text.data(), text.size());
        if (d.HasParseError())
            state.SkipWithError("RapidJSON refused the text");
        benchmark::DoNotOptimize(d);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

// Each size of ours next to the same size of RapidJSON, so a change in the
// machine's load hits both alike. With --benchmark_repetitions the fastest
// repetition is reported too ("_min", for times; its rate column is the
// lowest rate, so the summary lines work the rates out from the times).
double fastest(const std::vector<double>& v)
{
    return *std::min_element(v.begin(), v.end());
}

void sizes(benchmark::internal::Benchmark* b, int64_t kb)
{
    b->Arg(kb)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", fastest);
}

BENCHMARK(BM_parse_config)->Apply([](auto* b) { sizes(b, 100); });
BENCHMARK(BM_rapidjson_dom)->Apply([](auto* b) { sizes(b, 100); });
BENCHMARK(BM_parse_config)->Apply([](auto* b) { sizes(b, 1024); });
BENCHMARK(BM_rapidjson_dom)->Apply([](auto* b) { sizes(b, 1024); });
BENCHMARK(BM_parse_config)->Apply([](auto* b) { sizes(b, 10240); });
BENCHMARK(BM_rapidjson_dom)->Apply([](auto* b) { sizes(b, 10240); });

// The console output, then one line per size: MB/s of both and the ratio of
// the CPU time of ours over RapidJSON's (of the fastest repetitions when run with
// --benchmark_repetitions), which a busy machine disturbs less than
// wall-clock time.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.error_occurred)
                continue;
            bool best = r.run_type == Run::RT_Aggregate && r.aggregate_name == "min";
            if (r.run_type == Run::RT_Aggregate && !best)
                continue;
            auto& table = r.run_name.function_name == "BM_parse_config" ? ours_ : theirs_;
            Entry& e = table[r.run_name.args];
            if (best || !e.best)
                e = Entry{r.GetAdjustedCPUTime(), best};
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const auto& [size, ours] : ours_) {
            auto other = theirs_.find(size);
            if (other == theirs_.end() || other->second.cpu <= 0 || ours.cpu <= 0)
                continue;
            // Times are in microseconds (the benchmarks' unit); MB = 10^6 bytes.
            double bytes = static_cast<double>(config_of_size(std::stoll(size)).size());
            std::printf("%s KB (%.0f bytes): parse_config %.0f MB/s, RapidJSON %.0f MB/s, time ratio %.2f"
                        " (CPU time%s)\n",
                        size.c_str(), bytes, bytes / ours.cpu, bytes / other->second.cpu,
                        ours.cpu / other->second.cpu, ours.best ? ", fastest repetitions" : "");
        }
    }

private:
    struct Entry {
        double cpu = 0;
        bool best = false;
    };
    std::map<std::string, Entry> ours_, theirs_;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
