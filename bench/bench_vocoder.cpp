// Vocoder: ns per stereo frame at 48 kHz, blocks of 256, with a voice-like tone (the detector
// locked, the harmony source choosing chords) at 8, 16, 20 and 32 bands with the other settings at
// their defaults, and at the costliest settings (32 bands, five-saw voices on a seventh chord, the
// formant gliding so that the bank is redesigned every control tick). ns/frame is shown as
// "s/frame" (9.5n: 9.5 ns).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/block_run.h"
#include "dsp/params.h"
#include "dsp/vocoder/vocoder.h"

namespace {

using plenvor::dsp::ParamMap;
using plenvor::dsp::vocoder::Vocoder;

constexpr size_t BLOCK = 256;
constexpr float RATE = 48000.0f;

// Two seconds of a voice-like tone on A3 with a slow vibrato (three harmonics), syllables 200 ms
// long with short gaps.
std::vector<float> voice() {
  std::vector<float> v(size_t(RATE * 2));
  double phase = 0.0;
  for (size_t i = 0; i < v.size(); ++i) {
    const double hz = 220.0 * (1.0 + 0.01 * std::sin(2.0 * M_PI * 5.0 * double(i) / RATE));
    phase += hz / RATE;
    const double syllable = (i / 9600) % 5 == 4 ? 0.0 : 1.0;
    v[i] = float(syllable * (0.3 * std::sin(2.0 * M_PI * phase) + 0.15 * std::sin(4.0 * M_PI * phase) +
                             0.08 * std::sin(6.0 * M_PI * phase)));
  }
  return v;
}

void run(benchmark::State& state, const ParamMap& params, bool formant_glide = false) {
  Vocoder p;
  p.prepare(RATE, BLOCK);
  p.set_params(params);
  ParamMap up = params, down = params;
  up["formant"] = 12;
  down["formant"] = -12;
  const auto in = voice();
  plenvor::bench::run_blocks(state, p, in, in, BLOCK, [&](size_t at, plenvor::dsp::ProcessCtx& ctx) {
    ctx.sample_rate = RATE;
    // A full sweep takes 0.4 s: every other 0.4 s the formant turns round.
    const size_t block = at / BLOCK;
    if (formant_glide && block % 75 == 0) p.set_params(block % 150 ? down : up);
  });
}

void BM_Vocoder8Bands(benchmark::State& s) { run(s, {{"bands", 8}}); }
void BM_Vocoder16Bands(benchmark::State& s) { run(s, {{"bands", 16}}); }
void BM_Vocoder20Bands(benchmark::State& s) { run(s, {{"bands", 20}}); }
void BM_Vocoder32Bands(benchmark::State& s) { run(s, {{"bands", 32}}); }
void BM_VocoderWorst(benchmark::State& s) {
  run(s, {{"bands", 32}, {"wave", 3}, {"detune", 1}, {"notes", 1}, {"chord", 4}, {"sharpness", 1}}, true);
}

BENCHMARK(BM_Vocoder8Bands);
BENCHMARK(BM_Vocoder16Bands);
BENCHMARK(BM_Vocoder20Bands);
BENCHMARK(BM_Vocoder32Bands);
BENCHMARK(BM_VocoderWorst);

}  // namespace

BENCHMARK_MAIN();
