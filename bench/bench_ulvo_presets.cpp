// The synthesizer's factory presets and patch command, on the main thread: parsing the whole
// factory text (what the first use of the preset list costs), one lookup by a loose name, by a
// fragment and by words, and "synth_patch" loading a preset into a snapshot and describing it.
#include <benchmark/benchmark.h>

#include <string>

#include "commands/ulvo.h"
#include "dsp/ulvo/presets/presets.h"

namespace {

using namespace plenvor;
namespace presets = dsp::ulvo::presets;

void BM_ParseFactoryText(benchmark::State& state) {
  const std::string& text = presets::factory_text();
  for (auto _ : state) {
    auto list = presets::parse_src(text);
    benchmark::DoNotOptimize(list);
    if (!list || list->size() != 317) state.SkipWithError("the factory text does not parse");
  }
  state.SetLabel(std::to_string(text.size()) + " bytes");
}

void BM_FindPreset(benchmark::State& state) {
  const char* names[] = {"reese wide", "hex t", "dark wobbly bass"};
  const char* name = names[state.range(0)];
  (void)presets::all();
  for (auto _ : state) {
    auto found = presets::find(name);
    benchmark::DoNotOptimize(found);
  }
  state.SetLabel(name);
}

void BM_SynthPatchPreset(benchmark::State& state) {
  (void)presets::all();
  const json::Value args = {{"preset", "Reese Wide"}, {"category", "bass"}};
  for (auto _ : state) {
    model::Plugin snapshot;
    snapshot.kind = "ulvo";
    auto answer = commands::ulvo::patch_plugin(args, snapshot);
    benchmark::DoNotOptimize(answer);
    if (!std::holds_alternative<json::Value>(answer)) state.SkipWithError("the patch failed");
  }
}

}  // namespace

BENCHMARK(BM_ParseFactoryText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindPreset)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SynthPatchPreset)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
