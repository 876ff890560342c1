// Vocal tune: ns per stereo frame, blocks of 256, at 48 and 96 kHz, with the detector locked on a
// voice-like tone (the grains running) and unlocked (noise: the detector searching every lag),
// at the defaults and at the costliest settings (mix mode, the widest voice range, a formant
// shift and added vibrato, so that every grain is resampled through the sinc kernel).
// ns/frame is shown as "s/frame" (9.5n: 9.5 ns).
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "bench/block_run.h"
#include "dsp/params.h"
#include "dsp/tune/tune.h"

namespace {

using plenvor::dsp::ParamMap;
using plenvor::dsp::tune::Tune;

constexpr size_t BLOCK = 256;

// A voice-like tone a little off A3 with a slow vibrato (three harmonics), or noise.
std::vector<float> material(bool voiced, float rate) {
  std::vector<float> v(size_t(rate * 2));
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> u(-0.3f, 0.3f);
  double phase = 0.0;
  for (size_t i = 0; i < v.size(); ++i) {
    if (!voiced) {
      v[i] = u(rng);
      continue;
    }
    const double hz = 226.0 * (1.0 + 0.01 * std::sin(2.0 * M_PI * 5.0 * double(i) / rate));
    phase += hz / rate;
    v[i] = float(0.3 * std::sin(2.0 * M_PI * phase) + 0.15 * std::sin(4.0 * M_PI * phase) +
                 0.08 * std::sin(6.0 * M_PI * phase));
  }
  return v;
}

void run(benchmark::State& state, float rate, bool voiced, const ParamMap& params) {
  Tune p;
  p.prepare(rate, BLOCK);
  p.set_params(params);
  const auto in = material(voiced, rate);
  plenvor::bench::run_blocks(state, p, in, in, BLOCK,
                             [&](size_t, plenvor::dsp::ProcessCtx& ctx) { ctx.sample_rate = rate; });
  state.counters["locked"] = p.detector().locked ? 1 : 0;
}

const ParamMap DEFAULTS = {};
const ParamMap WORST = {{"mode", 1},       {"voice", 3},        {"formant", 2},
                        {"vib_depth", 30}, {"vib_delay_ms", 0}, {"follow_project", 0}};

void BM_TuneLocked48k(benchmark::State& s) { run(s, 48000, true, DEFAULTS); }
void BM_TuneUnlocked48k(benchmark::State& s) { run(s, 48000, false, DEFAULTS); }
void BM_TuneLockedWorst48k(benchmark::State& s) { run(s, 48000, true, WORST); }
void BM_TuneUnlockedWorst48k(benchmark::State& s) { run(s, 48000, false, WORST); }
void BM_TuneLocked96k(benchmark::State& s) { run(s, 96000, true, DEFAULTS); }
void BM_TuneUnlocked96k(benchmark::State& s) { run(s, 96000, false, DEFAULTS); }
void BM_TuneLockedWorst96k(benchmark::State& s) { run(s, 96000, true, WORST); }
void BM_TuneUnlockedWorst96k(benchmark::State& s) { run(s, 96000, false, WORST); }

BENCHMARK(BM_TuneLocked48k);
BENCHMARK(BM_TuneUnlocked48k);
BENCHMARK(BM_TuneLockedWorst48k);
BENCHMARK(BM_TuneUnlockedWorst48k);
BENCHMARK(BM_TuneLocked96k);
BENCHMARK(BM_TuneUnlocked96k);
BENCHMARK(BM_TuneLockedWorst96k);
BENCHMARK(BM_TuneUnlockedWorst96k);

}  // namespace

BENCHMARK_MAIN();
