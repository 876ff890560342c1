// The wavetable synthesizer's processor: ns for one changed row through the single-value path
// (a modulatable row and a structural one), for the whole map with all 495 rows changed, ns per
// frame of the idle processor, and the control-block work (smoothing, matrix, LFOs, envelopes)
// with 32 held voices, reported per voice and control block; and the sounding voices, ns per
// frame per voice at 48 kHz in blocks of 256: two oscillators into a 24 dB low-pass (unison 1 and
// 8) and three oscillators of 16 copies each through the ladder, comb and formant filters, with
// 1, 8 and 32 voices held.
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

// Starts `count` notes from `first` up in one call as long as l and r.
void start_notes(synth::Ulvo& u, uint8_t first, uint8_t count, std::vector<float>& l, std::vector<float>& r) {
  std::vector<MidiEvent> notes;
  for (uint8_t n = 0; n < count; ++n) notes.push_back({0, {0x90, static_cast<uint8_t>(first + n), 100}, 3});
  ProcessCtx ctx;
  ctx.midi = notes;
  u.process(l, r, ctx);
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
  std::vector<float> l(16), r(16);  // one control block per call
  start_notes(u, 40, 32, l, r);
  const ProcessCtx ctx;
  for (auto _ : state) {
    u.process(l, r, ctx);
    benchmark::DoNotOptimize(l.data());
  }
  state.counters["ns_per_voice_block"] = benchmark::Counter(static_cast<double>(state.iterations() * 32),
                                                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Holds `voices` notes and times blocks of 256 frames.
void hold_voices(benchmark::State& state, const ParamMap& params) {
  const auto voices = static_cast<uint8_t>(state.range(0));
  synth::Ulvo u;
  u.prepare(SR, 256);
  u.tap()->drop_reader();  // as in the plug-in while no editor is open
  u.set_params(params);
  std::vector<float> l(256), r(256);
  start_notes(u, 36, voices, l, r);
  const ProcessCtx ctx;
  for (auto _ : state) {
    u.process(l, r, ctx);
    benchmark::DoNotOptimize(l.data());
  }
  state.counters["ns_per_frame_voice"] =
      benchmark::Counter(static_cast<double>(state.iterations() * 256 * voices),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

ParamMap two_oscillators(double unison) {
  return {{"voices", 32},         {"osc2_on", 1},      {"osc1_unison", unison},  {"osc2_unison", unison},
          {"filter1_on", 1},      {"filter1_type", 1}, {"filter1_cutoff", 3000}, {"env1_sustain", 1},
          {"env2_attack_ms", 50}, {"mod1_src", 2},     {"mod1_dst", 1},          {"mod1_amt", 0.2}};
}

void BM_UlvoTwoOscLp24(benchmark::State& state) { hold_voices(state, two_oscillators(1)); }
void BM_UlvoTwoOscLp24Unison8(benchmark::State& state) { hold_voices(state, two_oscillators(8)); }

void BM_UlvoHeavy(benchmark::State& state) {
  ParamMap p = {{"voices", 32},    {"filter1_on", 1}, {"filter1_type", 7},
                {"filter2_on", 1}, {"routing", 1},    {"env1_sustain", 1}};
  // Filter 2 is the comb (8) or the formant (9), the benchmark's second argument.
  p["filter2_type"] = state.range(1);
  for (const char* osc : {"osc1", "osc2", "osc3"}) {
    const std::string o = osc;
    p[o + "_on"] = 1;
    p[o + "_unison"] = 16;
    p[o + "_route"] = 2;
  }
  hold_voices(state, p);
}

BENCHMARK(BM_UlvoTwoOscLp24)->Arg(1)->Arg(8)->Arg(32);
BENCHMARK(BM_UlvoTwoOscLp24Unison8)->Arg(1)->Arg(8)->Arg(32);
BENCHMARK(BM_UlvoHeavy)->Args({1, 8})->Args({8, 8})->Args({32, 8})->Args({8, 9})->Args({32, 9});
BENCHMARK(BM_UlvoOneRowModulatable);
BENCHMARK(BM_UlvoOneRowStructural);
BENCHMARK(BM_UlvoAllRows);
BENCHMARK(BM_UlvoIdle);
BENCHMARK(BM_UlvoControlBlock32Voices);

}  // namespace
BENCHMARK_MAIN();
