// Drum kit: ns per stereo frame at 48 kHz, block 256: idle, and with all twelve pads sounding
// (every pad hit again at the start of each block, so all twelve sound throughout; default and
// the longest decays with full drive).
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/block_run.h"
#include "dsp/drums/drums.h"

namespace {

using namespace plenvor::dsp;

constexpr size_t BLOCK = 256;

void run(benchmark::State& state, bool hits, const ParamMap& params) {
  drums::Drums d;
  d.prepare(48000.0f, BLOCK);
  d.set_params(params);
  const std::vector<float> silence(BLOCK, 0.0f);
  std::vector<MidiEvent> all;
  if (hits)
    for (const auto& pad : drums::PAD_TABLE) all.push_back({0, {0x99, pad.note, 110}, 3});
  plenvor::bench::run_blocks(state, d, silence, silence, BLOCK,
                             [&](size_t, ProcessCtx& ctx) { ctx.midi = all; });
}

void BM_DrumsIdle(benchmark::State& s) { run(s, false, {}); }
void BM_DrumsAllPads(benchmark::State& s) { run(s, true, {}); }
void BM_DrumsAllPadsLongDriven(benchmark::State& s) { run(s, true, {{"decay", 2.5}, {"drive", 1.0}}); }

}  // namespace

BENCHMARK(BM_DrumsIdle);
BENCHMARK(BM_DrumsAllPads);
BENCHMARK(BM_DrumsAllPadsLongDriven);
BENCHMARK_MAIN();
