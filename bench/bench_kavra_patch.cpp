// The analog synthesizer's patch language on the main thread: parsing the factory preset text (the
// first presets::all), describing a patch, and "kavra_patch" loading a preset by name (ms per call).
// The command's user preset lookup reads an empty settings folder of the benchmark's own.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "commands/kavra.h"
#include "dsp/kavra/patch.h"
#include "dsp/kavra/presets.h"

namespace {

using namespace plenvor;
namespace kavra = dsp::kavra;

void BM_ParseFactoryText(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(kavra::presets::parse(kavra::presets::factory_text()));
}
BENCHMARK(BM_ParseFactoryText)->Unit(benchmark::kMillisecond);

void BM_DescribeFactoryPreset(benchmark::State& state) {
  const dsp::ParamMap& params = (*kavra::presets::find("Warehouse Acid"))->params;
  for (auto _ : state) benchmark::DoNotOptimize(kavra::patch::describe(params, "Warehouse Acid"));
}
BENCHMARK(BM_DescribeFactoryPreset)->Unit(benchmark::kMillisecond);

void BM_PatchCommandLoadsAPreset(benchmark::State& state) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("plenvor-bench-kavra-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  setenv("PLENVOR_SETTINGS_DIR", folder.c_str(), 1);
  (void)kavra::presets::all();
  const json::Value request{{"preset", "acid wire"}, {"params", {{"cutoff", 500}}}};
  model::Plugin snapshot;
  snapshot.kind = "kavra";
  for (auto _ : state) benchmark::DoNotOptimize(commands::kavra::patch_plugin(request, snapshot));
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_PatchCommandLoadsAPreset)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
