// Click: ns per stereo frame at 48 kHz, block 256: transport stopped, playing the default beep at
// 120 BPM, and the worst case: bells on sixteenths at 300 BPM (two voices always sounding).
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/block_run.h"
#include "dsp/click/click.h"

namespace {

using namespace plenvor::dsp;

constexpr size_t BLOCK = 256;

void run(benchmark::State& state, bool playing, double bpm, const ParamMap& params) {
  click::Click c;
  c.prepare(48000.0f, BLOCK);
  c.set_params(params);
  const std::vector<float> silence(BLOCK, 0.0f);
  uint64_t position = 0;
  plenvor::bench::run_blocks(state, c, silence, silence, BLOCK, [&](size_t, ProcessCtx& ctx) {
    ctx.playing = playing;
    ctx.bpm = bpm;
    ctx.position = position;
    position += BLOCK;
  });
}

void BM_ClickStopped(benchmark::State& s) { run(s, false, 120.0, {}); }
void BM_ClickPlaying(benchmark::State& s) { run(s, true, 120.0, {}); }
void BM_ClickBellsOnSixteenths(benchmark::State& s) {
  run(s, true, 300.0, {{"sound", 3.0}, {"subdivision", 4.0}});
}

}  // namespace

BENCHMARK(BM_ClickStopped);
BENCHMARK(BM_ClickPlaying);
BENCHMARK(BM_ClickBellsOnSixteenths);
BENCHMARK_MAIN();
