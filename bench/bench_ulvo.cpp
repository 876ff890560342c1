// The wavetable synthesizer's processor: ns for one changed row through the single-value path
// (a modulatable row and a structural one), for the whole map with all 495 rows changed, ns per
// frame of the idle processor, and the control-block work (smoothing, matrix, LFOs, envelopes)
// with 32 held voices, reported per voice and control block.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "dsp/ulvo/synth.h"
#include "dsp/ulvo/vocabulary.h"

namespace {

using namespace plenvor::dsp;
using namespace plenvor::dsp::ulvo;

constexpr float SR = 48000.0f;

void change_row(benchmark::State& state, const char* name) {
  synth::Ulvo u;
  u.prepare(SR, 1024);
  u.set_params({});
  const size_t row = *index(name);
  const ParamSpec& p = ULVO_PARAMS[row];
  const double values[2] = {p.min + 0.4 * (p.max - p.min), p.min + 0.6 * (p.max - p.min)};
  size_t k = 0;
  for (auto _ : state) benchmark::DoNotOptimize(u.set_param_real(static_cast<uint32_t>(row), values[k++ & 1]));
}

void BM_UlvoOneRowModulatable(benchmark::State& state) { change_row(state, "filter1_cutoff"); }
void BM_UlvoOneRowStructural(benchmark::State& state) { change_row(state, "mod7_src"); }

void BM_UlvoAllRows(benchmark::State& state) {
  synth::Ulvo u;
  u.prepare(SR, 1024);
  ParamMap maps[2];
  for (size_t r = 0; r < PARAM_COUNT; ++r) {
    const ParamSpec& p = ULVO_PARAMS[r];
    if (control_rate(r)) continue;  // those reach the processor through the main thread
    maps[0][std::string(p.name)] = p.min + 0.4 * (p.max - p.min);
    maps[1][std::string(p.name)] = p.min + 0.6 * (p.max - p.min);
  }
  size_t k = 0;
  for (auto _ : state) u.set_params(maps[k++ & 1]);
}

void BM_UlvoIdle(benchmark::State& state) {
  synth::Ulvo u;
  u.prepare(SR, 1024);
  std::vector<float> l(256), r(256);
  ProcessCtx ctx;
  for (auto _ : state) {
    u.process(l, r, ctx);
    benchmark::DoNotOptimize(l.data());
  }
  state.counters["ns_per_frame"] =
      benchmark::Counter(static_cast<double>(state.iterations() * 256), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_UlvoControlBlock32Voices(benchmark::State& state) {
  synth::Ulvo u;
  u.prepare(SR, 1024);
  ParamMap params = {{"voices", 32}, {"lfo1_poly", 1}, {"lfo2_rate", 3}};
  // Eight routes from every kind of source, envelopes 2 to 4 and both LFO kinds in use.
  const int sources[] = {2, 3, 4, 5, 6, 9, 12, 15};
  for (int s = 0; s < 8; ++s) {
    const std::string slot = "mod" + std::to_string(s + 1) + "_";
    params[slot + "src"] = sources[s];
    params[slot + "dst"] = 1 + 4 * s;
    params[slot + "amt"] = 0.3;
  }
  u.set_params(params);
  std::vector<MidiEvent> notes;
  for (uint8_t n = 0; n < 32; ++n) notes.push_back({0, {0x90, static_cast<uint8_t>(40 + n), 100}, 3});
  std::vector<float> l(16), r(16);  // one control block per call
  ProcessCtx ctx;
  ctx.midi = notes;
  u.process(l, r, ctx);
  ctx.midi = {};
  for (auto _ : state) {
    u.process(l, r, ctx);
    benchmark::DoNotOptimize(l.data());
  }
  state.counters["ns_per_voice_block"] = benchmark::Counter(static_cast<double>(state.iterations() * 32),
                                                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_UlvoOneRowModulatable);
BENCHMARK(BM_UlvoOneRowStructural);
BENCHMARK(BM_UlvoAllRows);
BENCHMARK(BM_UlvoIdle);
BENCHMARK(BM_UlvoControlBlock32Voices);

}  // namespace
BENCHMARK_MAIN();
