// The analog synthesizer's sound parts at the voice's rate (4 x 48 kHz): ns per sub-sample for an
// oscillator (saw, and square), the ladder with its per-sample tan (a moving cutoff) and with its
// coefficients kept (a held cutoff), an envelope, and ns per input sample for a half-band stage.
// Then the whole processor at 48 kHz, stereo, blocks of 256: one held note at the defaults,
// everything on (three oscillators, sync, drive, delay, spring), duo with two notes, and asleep
// (ns per frame, "s/frame"); the defaults in blocks of 16, held and with the cutoff automated.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/block_run.h"
#include "dsp/kavra/env.h"
#include "dsp/kavra/fx.h"
#include "dsp/kavra/ladder.h"
#include "dsp/kavra/osc.h"
#include "dsp/kavra/synth.h"
#include "dsp/kavra/vocabulary.h"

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

// The voice's usual case: the cutoff, feedback and compensation held, so the coefficients are kept.
void BM_KavraLadderHeld(benchmark::State& state) {
  ladder::Ladder l;
  std::vector<float> in(RUN), out(RUN);
  for (size_t i = 0; i < RUN; ++i) in[i] = (i % 200 < 100) ? 0.5f : -0.5f;
  const ladder::Ladder::Tuned tuned = ladder::Ladder::tune(ladder::warped(1500.0f, RATE), 2.7f, 0.0f);
  for (auto _ : state) {
    for (size_t i = 0; i < RUN; ++i) out[i] = l.tick_tuned(in[i], tuned)[3];
    benchmark::DoNotOptimize(out.data());
  }
  per_sample(state, RUN);
}

// The voice while an envelope moves the cutoff: coefficients made afresh for every sample.
void BM_KavraLadderTunedSweep(benchmark::State& state) {
  ladder::Ladder l;
  std::vector<float> in(RUN), out(RUN);
  std::vector<ladder::Ladder::Tuned> tuned(RUN);
  for (size_t i = 0; i < RUN; ++i) {
    in[i] = (i % 200 < 100) ? 0.5f : -0.5f;
    tuned[i] = ladder::Ladder::tune(ladder::warped(500.0f * std::pow(16.0f, static_cast<float>(i) / RUN), RATE), 2.7f, 0.0f);
  }
  for (auto _ : state) {
    for (size_t i = 0; i < RUN; ++i) out[i] = l.tick_tuned(in[i], tuned[i])[3];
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

// The processor with `params`, holding `notes` (none: asleep) through blocks of 256 frames; with
// `automated`, the cutoff gets a new value before every block, between the 40 % and 60 % points of
// its range, as a host's dense automation reaches it.
void voice_bench(benchmark::State& state, const plenvor::dsp::ParamMap& params, std::vector<uint8_t> notes,
                 size_t block = 256, bool automated = false) {
  using namespace plenvor::dsp;
  synth::Kavra k;
  k.prepare(48000.0f, 256);
  k.set_params(params);
  std::vector<MidiEvent> on;
  for (uint8_t n : notes) on.push_back({0, {0x90, n, 100}, 3});
  std::vector<float> l(256), r(256);
  ProcessCtx ctx;
  ctx.midi = on;
  k.process(l, r, ctx);
  const std::vector<float> silence(256 * 4, 0.0f);
  const ParamSpec& cutoff = KAVRA_PARAMS[KAVRA_CUTOFF];
  bool high = false;
  plenvor::bench::run_blocks(state, k, silence, silence, block, [&](size_t, ProcessCtx&) {
    if (!automated) return;
    high = !high;
    k.set_param_real(KAVRA_CUTOFF, cutoff.min + (high ? 0.6 : 0.4) * (cutoff.max - cutoff.min));
  });
}

plenvor::dsp::ParamMap with(std::initializer_list<std::pair<const std::string, double>> changes) {
  plenvor::dsp::ParamMap m = defaults();
  for (const auto& [name, value] : changes) m[name] = value;
  return m;
}

void BM_KavraVoiceDefaults(benchmark::State& state) { voice_bench(state, defaults(), {48}); }

// The defaults in blocks of 16 frames, where the work done once a call weighs more.
void BM_KavraVoiceDefaultsBlock16(benchmark::State& state) { voice_bench(state, defaults(), {48}, 16); }

// The same with a new cutoff every 16 frames.
void BM_KavraVoiceDenseCutoff(benchmark::State& state) { voice_bench(state, defaults(), {48}, 16, true); }

void BM_KavraVoiceEverythingOn(benchmark::State& state) {
  voice_bench(state,
              with({{"mix_osc3", 0.6}, {"mix_sub", 0.5}, {"mix_noise", 0.2}, {"osc2_sync", 1}, {"drive", 0.7},
                    {"feedback", 0.4}, {"out_drive", 0.3}, {"delay_on", 1}, {"spring_on", 1}, {"mod1_src", 1},
                    {"mod1_dst", 3}, {"mod1_amount", 0.3}, {"mod1_wheel", 0}, {"mod2_src", 2}, {"mod2_dst", 1},
                    {"mod2_amount", 0.01}, {"mod2_wheel", 0}}),
              {48});
}

// A looping filter envelope: the cutoff moves every sub-sample.
void BM_KavraVoiceMovingCutoff(benchmark::State& state) {
  voice_bench(state, with({{"fenv_loop", 1}, {"fenv_attack_ms", 5}, {"fenv_decay_ms", 50}}), {48});
}

void BM_KavraVoiceDuo(benchmark::State& state) { voice_bench(state, with({{"voicing", 1}}), {48, 55}); }

void BM_KavraAsleep(benchmark::State& state) { voice_bench(state, defaults(), {}); }

}  // namespace

BENCHMARK(BM_KavraVoiceDefaults);
BENCHMARK(BM_KavraVoiceDefaultsBlock16);
BENCHMARK(BM_KavraVoiceDenseCutoff);
BENCHMARK(BM_KavraVoiceEverythingOn);
BENCHMARK(BM_KavraVoiceDuo);
BENCHMARK(BM_KavraVoiceMovingCutoff);
BENCHMARK(BM_KavraAsleep);
BENCHMARK(BM_KavraOscSaw);
BENCHMARK(BM_KavraOscSquare);
BENCHMARK(BM_KavraLadder);
BENCHMARK(BM_KavraLadderHeld);
BENCHMARK(BM_KavraLadderTunedSweep);
BENCHMARK(BM_KavraEnvelope);
BENCHMARK(BM_KavraHalfBand);
BENCHMARK_MAIN();
