// Cost per frame of the vocal and rhythm effects at 48 kHz (and the resonance suppressor's larger
// frame at 96 kHz), stereo blocks of 256 frames, at default and at worst-case settings.
// ns/frame is shown as "s/frame" (9.5n: 9.5 ns).
#include <cmath>
#include <vector>

#include "bench/processor_bench.h"

namespace {

using plenvor::bench::run_processor;
using plenvor::dsp::ParamMap;

// The transport plays, so that the halftime's windows follow the song position.
void run(benchmark::State& state, const char* id, const ParamMap& params, float rate = 48000.0f) {
  run_processor(state, id, params, rate, false, plenvor::bench::material, true);
}

// Rider: the defaults (voice filter on) and without the filter at the fastest speed.
void rider_default(benchmark::State& s) { run(s, "rider", {}); }
void rider_worst(benchmark::State& s) {
  run(s, "rider", {{"speed_ms", 20}, {"range_db", 18}, {"output_db", 3}});
}
BENCHMARK(rider_default);
BENCHMARK(rider_worst);

// Halftime: each mode with 1-beat windows and the shortest slices (the most jumps and crossfades).
void halftime_mode(benchmark::State& s) {
  const bool worst = s.range(1) != 0;
  ParamMap m =
      worst ? ParamMap{{"length_beats", 0.25}, {"slice_beats", 0.0625}, {"smooth_ms", 20}} : ParamMap{};
  m["mode"] = double(s.range(0));
  run(s, "halftime", m);
}
BENCHMARK(halftime_mode)->ArgNames({"mode", "worst"})->ArgsProduct({{0, 1, 2, 3}, {0, 1}});

// Resonance: the defaults, and the costliest settings (the sharpest focus over the whole range,
// the lowest threshold, mid and side each on its own), at 48 kHz (1024-point frames) and at 96 kHz
// (2048-point frames).
const ParamMap RESONANCE_WORST = {{"selectivity", 0}, {"sharpness", 0}, {"low_hz", 20},
                                  {"high_hz", 20000}, {"stereo", 1},    {"depth_db", 24}};
void resonance(benchmark::State& s) {
  run(s, "resonance", s.range(1) ? RESONANCE_WORST : ParamMap{}, float(s.range(0)));
}
BENCHMARK(resonance)->ArgNames({"rate", "worst"})->ArgsProduct({{48000, 96000}, {0, 1}});

// Voice shifter beside the vocal tune it embeds, on the same voice-like tone (three harmonics a
// little off A3 with a slow vibrato): the defaults, an octave up, and the costliest settings (mix
// mode, the widest range, quantize, a formant shift, the drive gliding in and a dry/wet blend).
std::vector<float> voiced(unsigned /*seed*/, float rate) {
  std::vector<float> v(plenvor::bench::BLOCK * plenvor::bench::BLOCKS);
  double phase = 0.0;
  for (size_t i = 0; i < v.size(); ++i) {
    const double hz = 226.0 * (1.0 + 0.01 * std::sin(2.0 * M_PI * 5.0 * double(i) / rate));
    phase += hz / rate;
    v[i] = float(0.3 * std::sin(2.0 * M_PI * phase) + 0.15 * std::sin(4.0 * M_PI * phase) +
                 0.08 * std::sin(6.0 * M_PI * phase));
  }
  return v;
}
void run_voiced(benchmark::State& state, const char* id, const ParamMap& params) {
  run_processor(state, id, params, 48000.0f, false, voiced, false);
}
const ParamMap VOICE_WORST = {{"mode", 1},      {"voice", 3}, {"quantize", 1},   {"formant", 2},
                              {"drive_db", 24}, {"mix", 0.5}, {"output_db", -3}, {"pitch", 7}};
const ParamMap TUNE_WORST = {{"mode", 1}, {"voice", 3}, {"formant", 2}, {"transpose", 7}, {"speed_ms", 12}};
void voice_default(benchmark::State& s) { run_voiced(s, "voice", {}); }
void voice_octave_up(benchmark::State& s) { run_voiced(s, "voice", {{"pitch", 12}}); }
void voice_worst(benchmark::State& s) { run_voiced(s, "voice", VOICE_WORST); }
void tune_default(benchmark::State& s) { run_voiced(s, "tune", {}); }
void tune_worst(benchmark::State& s) { run_voiced(s, "tune", TUNE_WORST); }
BENCHMARK(voice_default);
BENCHMARK(voice_octave_up);
BENCHMARK(voice_worst);
BENCHMARK(tune_default);
BENCHMARK(tune_worst);

}  // namespace

BENCHMARK_MAIN();
