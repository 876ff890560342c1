// Noise gate: ns per stereo frame at 48 kHz, block 256, with and without the sidechain key, and under
// dense automation of its threshold.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "dsp/builtin/gate.h"

namespace {

using namespace plenvor::dsp;

constexpr size_t BLOCK = 256;

// Bursts above and below the threshold so the gate keeps opening and closing.
std::vector<float> bursts() {
  std::vector<float> source(BLOCK * 200);
  for (size_t i = 0; i < source.size(); ++i)
    source[i] = ((i / 2400) % 2 ? 0.5f : 0.001f) * std::sin(0.03f * static_cast<float>(i));
  return source;
}

// White noise at about -25 dBFS RMS, as in the side-by-side runs against other plug-ins.
std::vector<float> noise() {
  std::vector<float> v(BLOCK * 200);
  uint32_t seed = 1;
  for (auto& x : v) {
    seed = seed * 1664525u + 1013904223u;
    x = (static_cast<float>(seed >> 8) / 16777216.0f - 0.5f) * 0.2f;
  }
  return v;
}

void run(benchmark::State& state, bool keyed, const ParamMap& params, std::vector<float> (*make)() = bursts) {
  builtin::Gate gate;
  gate.prepare(48000.0f, 1024);
  gate.set_params(params);
  const std::vector<float> source = make();
  std::vector<float> l(BLOCK), r(BLOCK), key(BLOCK, 0.2f);
  ProcessCtx ctx;
  if (keyed) ctx.sidechain = Sidechain{key, key};
  size_t pos = 0;
  for (auto _ : state) {
    std::copy_n(source.begin() + pos, BLOCK, l.begin());
    std::copy_n(source.begin() + pos, BLOCK, r.begin());
    pos = (pos + BLOCK) % source.size();
    gate.process(l, r, ctx);
    benchmark::DoNotOptimize(l.data());
  }
  state.counters["ns_per_frame"] =
      benchmark::Counter(static_cast<double>(state.iterations() * BLOCK),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Host automation of the threshold as dense as events come: a new value every 16 frames, each
// piece processed after its change, against the same pieces with the threshold held.
void pieces(benchmark::State& state, bool automated) {
  constexpr size_t PIECE = 16;
  builtin::Gate gate;
  gate.prepare(48000.0f, 1024);
  gate.set_params({});
  const std::vector<float> source = bursts();
  std::vector<float> l(BLOCK), r(BLOCK);
  const ProcessCtx ctx;
  size_t pos = 0;
  uint32_t step = 0;
  for (auto _ : state) {
    std::copy_n(source.begin() + pos, BLOCK, l.begin());
    std::copy_n(source.begin() + pos, BLOCK, r.begin());
    pos = (pos + BLOCK) % source.size();
    for (size_t at = 0; at < BLOCK; at += PIECE) {
      if (automated) gate.set_param_real(builtin::GATE_THRESHOLD, -40.0 + 0.01 * (++step % 1000));
      gate.process(std::span(l).subspan(at, PIECE), std::span(r).subspan(at, PIECE), ctx);
    }
    benchmark::DoNotOptimize(l.data());
  }
  state.counters["ns_per_frame"] =
      benchmark::Counter(static_cast<double>(state.iterations() * BLOCK),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Gate(benchmark::State& s) { run(s, false, {}); }
void BM_GateIn16FramePieces(benchmark::State& s) { pieces(s, false); }
void BM_GateThresholdAutomatedEvery16Frames(benchmark::State& s) { pieces(s, true); }
void BM_GateKeyed(benchmark::State& s) { run(s, true, {}); }
void BM_GateNoise(benchmark::State& s) { run(s, false, {}, noise); }
void BM_GateNoiseKeyed(benchmark::State& s) { run(s, true, {}, noise); }
void BM_GateFastest(benchmark::State& s) {
  run(s, false, {{"attack_ms", 0.1}, {"hold_ms", 0.0}, {"release_ms", 5.0}});
}

}  // namespace

BENCHMARK(BM_Gate);
BENCHMARK(BM_GateKeyed);
BENCHMARK(BM_GateFastest);
BENCHMARK(BM_GateNoise);
BENCHMARK(BM_GateNoiseKeyed);
BENCHMARK(BM_GateIn16FramePieces);
BENCHMARK(BM_GateThresholdAutomatedEvery16Frames);
BENCHMARK_MAIN();
