// The analog synthesizer's sound parts at the voice's rate (4 x 48 kHz): ns per sub-sample for an
// oscillator (saw, and square), the ladder with its per-sample tan (a moving cutoff), an
// envelope, and ns per input sample for a half-band stage.
#include <benchmark/benchmark.h>

#include <vector>

#include "dsp/kavra/env.h"
#include "dsp/kavra/fx.h"
#include "dsp/kavra/ladder.h"
#include "dsp/kavra/osc.h"

namespace {

using namespace plenvor::dsp::kavra;

constexpr size_t RUN = 4096;
constexpr float RATE = 192000.0f;

void per_sample(benchmark::State& state, size_t samples_per_iteration) {
  state.counters["ns_per_sample"] =
      benchmark::Counter(static_cast<double>(state.iterations() * samples_per_iteration),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void osc_bench(benchmark::State& state, int wave) {
  osc::Osc o;
  const osc::WaveMix mix = osc::shape_of(wave, 0.5f, 0.0f);
  const float dt = 220.0f / RATE;
  std::vector<float> out(RUN);
  for (auto _ : state) {
    for (float& v : out) {
      v = o.value(mix, dt);
      o.advance(dt);
    }
    benchmark::DoNotOptimize(out.data());
  }
  per_sample(state, RUN);
}

void BM_KavraOscSaw(benchmark::State& state) { osc_bench(state, 2); }
void BM_KavraOscSquare(benchmark::State& state) { osc_bench(state, 3); }

void BM_KavraLadder(benchmark::State& state) {
  ladder::Ladder l;
  std::vector<float> in(RUN), out(RUN);
  for (size_t i = 0; i < RUN; ++i) in[i] = (i % 200 < 100) ? 0.5f : -0.5f;
  float cutoff = 500.0f;
  for (auto _ : state) {
    for (size_t i = 0; i < RUN; ++i) {
      cutoff = cutoff > 8000.0f ? 500.0f : cutoff * 1.0003f;  // a new tan every sample
      out[i] = l.tick(in[i], cutoff, RATE, 2.7f, 0.0f)[3];
    }
    benchmark::DoNotOptimize(out.data());
  }
  per_sample(state, RUN);
}

void BM_KavraEnvelope(benchmark::State& state) {
  env::Env e;
  e.set({2.0f, 40.0f, 0.3f, 50.0f, true}, RATE);
  e.trigger();
  std::vector<float> out(RUN);
  for (auto _ : state) {
    for (float& v : out) v = e.next();
    benchmark::DoNotOptimize(out.data());
  }
  per_sample(state, RUN);
}

void BM_KavraHalfBand(benchmark::State& state) {
  fx::HalfBand hb;
  std::vector<float> in(RUN), out(RUN / 2);
  for (size_t i = 0; i < RUN; ++i) in[i] = static_cast<float>(i % 97) * 0.01f - 0.48f;
  for (auto _ : state) {
    for (size_t i = 0; i < RUN / 2; ++i) out[i] = hb.process(in[2 * i], in[2 * i + 1]);
    benchmark::DoNotOptimize(out.data());
  }
  per_sample(state, RUN);  // per input sample
}

}  // namespace

BENCHMARK(BM_KavraOscSaw);
BENCHMARK(BM_KavraOscSquare);
BENCHMARK(BM_KavraLadder);
BENCHMARK(BM_KavraEnvelope);
BENCHMARK(BM_KavraHalfBand);
BENCHMARK_MAIN();
