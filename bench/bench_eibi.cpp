// The EiBi schedule at full size: the download thread's import, and the lookups that the GUI
// thread runs after every frequency change (each opens its own connection).
//
// Run: build-*/bench/bench_eibi [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "database/csv_backup.hpp"
#include "database/eibi.hpp"
#include "database/eibi_download.hpp"
#include "database/memories.hpp"
#include "database/settings.hpp"
#include "database/sqlite.hpp"
#include "support/http_server.hpp"
#include "support/temp_dir.hpp"

namespace {

using namespace talvane;

// Number of data lines in the generated schedule; the download benchmark expects exactly this
// count in its success message, and every lookup runs over a table of this size.
constexpr int kScheduleLines = 12000;

// A schedule shaped like the real one: broadcast bands in 5 kHz channels, many lines sharing a
// channel, a header line first.
std::string make_schedule() {
    struct Band {
        int low_khz;
        int high_khz;
    };
    // Each band becomes every 5 kHz channel from its low to its high edge, both included: {2300,
    // 2495} gives 2300, 2305, … 2495, that is 40 channels.
    const Band bands[] = {{2300, 2495},   {3200, 3400},   {3900, 4000},   {4750, 5060},
                          {5800, 6200},   {7200, 7450},   {9400, 9900},   {11600, 12100},
                          {13570, 13870}, {15100, 15800}, {17480, 17900}, {18900, 19020},
                          {21450, 21850}, {25670, 26100}};
    std::vector<int> channels;
    for (const Band& b : bands) {
        for (int khz = b.low_khz; khz <= b.high_khz; khz += 5) {
            channels.push_back(khz);
        }
    }
    const char* names[] = {"Radio France Internationale",
                           "BBC World Service",
                           "Voice of America",
                           "Radio Romania International",
                           "China Radio International",
                           "Radio Taiwan International",
                           "The Mighty KBC",
                           "Deutsche Welle",
                           "Radio Slovakia International",
                           "Adventist World Radio",
                           "Trans World Radio",
                           "Radio Free Asia",
                           "NHK World Radio Japan",
                           "Radio Kuwait",
                           "All India Radio",
                           "KBS World Radio"};
    const char* languages[] = {"E", "F", "S", "A", "M", "R", "G", "P"};
    const char* targets[] = {"Eu", "WEu", "NAm", "Af", "ME", "SAs", "EAs", "SAm"};
    // A fixed seed makes every run build the same schedule, so row counts and lookup times stay
    // comparable between runs.
    std::mt19937 random(20260101);
    std::string text = "kHz;Time(UTC);Days;ITU;Station;Lng;Target;Remarks;P;Start;Stop\r\n";
    char line[256];
    for (int i = 0; i < kScheduleLines; ++i) {
        const int khz = channels[random() % channels.size()];
        // Start time in HHMM form: an hour from 0 to 23 times 100, plus 0, 15, 30 or 45 minutes;
        // hour 7 with the third pick gives 0730.
        const int start =
            static_cast<int>(random() % 24) * 100 + static_cast<int>(random() % 4) * 15;
        // End is one to four hours after the start, wrapped at midnight: 2330 plus 200 is 2530,
        // which becomes 0130.
        const int end = (start + 100 + static_cast<int>(random() % 4) * 100) % 2400;
        // The number after the station name (i % 97) makes names differ, so a text such as "Kuwait
        // 42" matches only a few lines while "radio" matches most.
        std::snprintf(line, sizeof line, "%d;%04d-%04d;;XYZ;%s %d;%s;%s;;1;;\r\n", khz, start, end,
                      names[random() % std::size(names)], i % 97,
                      languages[random() % std::size(languages)],
                      targets[random() % std::size(targets)]);
        text += line;
    }
    return text;
}

// Members are built in declaration order, so the temporary directory exists before the keep-alive
// connection opens and outlives it on destruction; the server is started last.
struct Environment {
    test::TempWorkDir dir;
    // As in the program: an idle connection keeps the write-ahead log in place.
    DatabaseKeepAlive keep_alive = DatabaseKeepAlive::open();
    // The server is given a single 200 response whose body is the generated schedule.
    test::HttpServer server{test::HttpResponse{200, "OK", {}, make_schedule(), {}}};
};
// Set by main for the lifetime of its Environment, and cleared before that object is destroyed.
Environment* env = nullptr;

// Runs the download on its own thread and joins it, then drains every message it posted and keeps
// only the last; with no message at all the result is empty.
std::string run_download() {
    auto [sender, receiver] = make_channel<std::string>();
    std::thread worker(download_eibi_schedule, std::move(sender), UiContextHandle{});
    worker.join();
    std::string last;
    while (auto text = receiver.try_recv()) {
        last = *text;
    }
    return last;
}

// Any final message other than the exact success text, an empty one included, ends the benchmark
// and is reported as the error.
void BM_DownloadAndImport(benchmark::State& state) {
    const std::string expected =
        "Succès ! " + std::to_string(kScheduleLines) + " stations enregistrées.";
    for (auto _ : state) {
        const std::string last = run_download();
        if (last != expected) {
            state.SkipWithError(last.c_str());
            break;
        }
    }
    state.counters["lines"] = kScheduleLines;
}
// A fixed ten iterations, since each one downloads and imports the whole schedule.
BENCHMARK(BM_DownloadAndImport)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_ImportEibiCsv(benchmark::State& state) {
    // The current table is exported once, before timing; only the re-import of that same file is
    // measured.
    if (!export_eibi_csv("eibi_bench.csv")) {
        state.SkipWithError("export failed");
        return;
    }
    for (auto _ : state) {
        if (!import_eibi_csv("eibi_bench.csv")) {
            state.SkipWithError("import failed");
            break;
        }
    }
}
BENCHMARK(BM_ImportEibiCsv)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_OpenDb(benchmark::State& state) {
    for (auto _ : state) {
        // Measures opening a connection alone, which each lookup pays because it opens its own.
        auto db = open_db();
        benchmark::DoNotOptimize(db);
    }
}
BENCHMARK(BM_OpenDb)->Unit(benchmark::kMicrosecond);

// Arguments: frequency in Hz. 9500 kHz sits in the busiest band, 8000 kHz in none.
void BM_LoadEibiNear(benchmark::State& state) {
    std::size_t rows = 0;
    for (auto _ : state) {
        // Only the last iteration's row count is kept and reported as a counter.
        rows = load_eibi_near(static_cast<std::uint64_t>(state.range(0))).size();
    }
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_LoadEibiNear)->Arg(9500000)->Arg(8000000)->Unit(benchmark::kMicrosecond);

void BM_SearchAroundRadio(benchmark::State& state) {
    std::size_t rows = 0;
    for (auto _ : state) {
        rows = search_eibi("", static_cast<std::uint64_t>(state.range(0))).size();
    }
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_SearchAroundRadio)->Arg(9500000)->Arg(8000000)->Unit(benchmark::kMicrosecond);

void BM_SearchKhz(benchmark::State& state) {
    std::size_t rows = 0;
    for (auto _ : state) {
        // Text only, with no radio frequency.
        rows = search_eibi("9500", 0).size();
    }
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_SearchKhz)->Unit(benchmark::kMicrosecond);

// What a frequency change costs the GUI thread: both lists.
void BM_FrequencyChangeRefresh(benchmark::State& state) {
    std::uint64_t f = 9400000;
    for (auto _ : state) {
        benchmark::DoNotOptimize(search_eibi("", f));
        benchmark::DoNotOptimize(load_eibi_near(f));
        // Steps 1 kHz through the busy band and wraps: 9899000 goes to 9900000, then back to
        // 9400000, so consecutive iterations ask for different frequencies.
        f = f >= 9900000 ? 9400000 : f + 1000;
    }
}
BENCHMARK(BM_FrequencyChangeRefresh)->Unit(benchmark::kMicrosecond);

// A common name fills its 50 rows early; a missing one scans the whole table.
void BM_SearchName(benchmark::State& state, const char* text) {
    std::size_t rows = 0;
    for (auto _ : state) {
        rows = search_eibi(text, 0).size();
    }
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK_CAPTURE(BM_SearchName, common, "radio")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SearchName, rare, "Kuwait 42")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SearchName, missing, "Nowhere")->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    // Built after the arguments are checked, so a bad argument exits before the server and
    // database exist.
    Environment environment;
    env = &environment;
    init_db();
    // The download reads the schedule's address from settings, so it must point at the local
    // server before any download runs.
    if (!upsert_settings({{kEibiServerKey, env->server.base_url()}})) {
        std::fprintf(stderr, "cannot store the server address\n");
        return 1;
    }
    // The lookups run on the full table even when the import benchmarks are filtered out.
    const std::string first = run_download();
    // The first import's final message is printed, so a failed import is visible even when its
    // benchmarks are filtered out.
    std::fprintf(stderr, "%s\n", first.c_str());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Cleared before the environment goes out of scope, so the pointer never outlives it.
    env = nullptr;
    return 0;
}
