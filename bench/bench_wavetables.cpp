// Wavetable building on the calling (main) thread: ms per table of 16, 32 and 64 frames for a
// spectral and a time-domain generator and for one recipe of every kind (spectra, loudness rule and
// the 21 band-limited levels of every frame); then all 160 factory tables built in turn, one after
// another, each let go before the next, with the total time and the peak resident memory it added.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "dsp/ulvo/recipes.h"
#include "dsp/ulvo/tables.h"

namespace {

namespace tables = plenvor::dsp::ulvo::tables;
namespace recipes = plenvor::dsp::ulvo::recipes;

void BM_BuildTable(benchmark::State& state) {
  const auto index = static_cast<unsigned>(state.range(0));
  const auto frames = static_cast<unsigned>(state.range(1));
  for (auto _ : state) {
    const tables::Table t = tables::build(tables::factory_spectra(index, frames));
    benchmark::DoNotOptimize(t.data.data());
  }
  state.SetLabel(index < tables::GENERATED_TABLES
                     ? (tables::DEFS[index].generator.kind == tables::GenKind::Spectral ? "spectral " : "time ") +
                           std::string(tables::DEFS[index].name)
                     : std::string(recipes::RECIPES[index - tables::GENERATED_TABLES].kind) + " " +
                           recipes::RECIPES[index - tables::GENERATED_TABLES].name);
}

void table_args(benchmark::internal::Benchmark* b) {
  // A spectral and a time-domain generator, the feedback generator (four cycles run in turn per
  // frame) and the recipes with feedback (three cycles), which are the slowest.
  std::vector<int> indexes = {1, 27, 32, 123, 126};
  std::string seen;
  for (unsigned r = 0; r < recipes::RECIPE_TABLES; ++r) {
    const std::string kind = std::string("|") + recipes::RECIPES[r].kind + "|";
    if (seen.find(kind) != std::string::npos) continue;
    seen += kind;
    indexes.push_back(static_cast<int>(tables::GENERATED_TABLES + r));
  }
  for (int i : indexes)
    for (int frames : {16, 32, 64}) b->Args({i, frames});
}

long peak_rss_kb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

void BM_BuildAll160(benchmark::State& state) {
  for (auto _ : state) {
    const long before = peak_rss_kb();
    const auto start = std::chrono::steady_clock::now();
    for (unsigned i = 0; i < tables::FACTORY_TABLES; ++i) benchmark::DoNotOptimize(tables::get(i)->data.data());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double added_mb = static_cast<double>(peak_rss_kb() - before) / 1024.0;
    state.counters["total_s"] = seconds;
    state.counters["peak_rss_added_MB"] = added_mb;
    std::printf("all 160 tables: %.2f s, peak RSS +%.1f MB\n", seconds, added_mb);
  }
}

}  // namespace

BENCHMARK(BM_BuildTable)->Apply(table_args)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildAll160)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_MAIN();
