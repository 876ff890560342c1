// Cost per frame of the parametric EQ at 48 kHz, stereo blocks of 256 frames ("s/frame" shows the
// ns per frame directly, e.g. 9.5n), and the cost of one set_params with auto gain, the call that
// automation repeats thousands of times a second.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "bench/processor_bench.h"
#include "dsp/eq/display.h"

namespace {

using plenvor::dsp::ParamMap;

constexpr float SR = 48000.0f;

std::string band_key(int band, const char* field) { return "b" + std::to_string(band) + "_" + field; }

// Every band on, each with the given type, at spread frequencies and alternating gains.
ParamMap all_bands(int type, double slope, bool dynamic, bool mixed_places) {
  ParamMap p = plenvor::dsp::default_params("eq");
  for (int b = 1; b <= 24; ++b) {
    p[band_key(b, "on")] = 1;
    p[band_key(b, "type")] = type;
    p[band_key(b, "freq")] = 40.0 * std::pow(2.0, (b - 1) * 0.4);
    p[band_key(b, "gain")] = b % 2 ? 4.0 : -3.0;
    p[band_key(b, "q")] = 1.5;
    p[band_key(b, "slope")] = slope;
    if (dynamic) p[band_key(b, "dyn_range")] = b % 2 ? -9.0 : 6.0;
    if (mixed_places) p[band_key(b, "place")] = b % 5;
  }
  return p;
}

void run(benchmark::State& state, const ParamMap& params) {
  auto p = plenvor::dsp::create("eq");
  p->prepare(SR, 1024);
  p->set_params(params);
  plenvor::bench::run_blocks(state, *p, plenvor::bench::material(1, SR), plenvor::bench::material(2, SR),
                             plenvor::bench::BLOCK);
}

void eq_default(benchmark::State& s) { run(s, {}); }
// Eight bells, 100 Hz to 12.8 kHz an octave apart, +3 and -3 dB in turn (as beside the peers), at
// blocks of state.range(0) frames.
void eq_8_bells(benchmark::State& state) {
  ParamMap p = plenvor::dsp::default_params("eq");
  for (int b = 1; b <= 8; ++b) {
    p[band_key(b, "on")] = 1;
    p[band_key(b, "type")] = 0;
    p[band_key(b, "freq")] = 100.0 * std::pow(2.0, b - 1);
    p[band_key(b, "gain")] = b % 2 ? 3.0 : -3.0;
  }
  auto eq = plenvor::dsp::create("eq");
  eq->prepare(SR, 1024);
  eq->set_params(p);
  plenvor::bench::run_blocks(state, *eq, plenvor::bench::material(1, SR), plenvor::bench::material(2, SR),
                             static_cast<size_t>(state.range(0)));
}
void eq_24_bells(benchmark::State& s) { run(s, all_bands(0, 12, false, false)); }
// Every band dynamic (its detector runs), on mixed placements (mid/side conversions).
void eq_24_dynamic_mixed_places(benchmark::State& s) { run(s, all_bands(0, 12, true, true)); }
// Eight sections a band: 192 sections.
void eq_24_cuts_96db(benchmark::State& s) { run(s, all_bands(3, 96, false, false)); }

// One set_params of the full map with auto gain on and all bands on, a value moving each call.
void eq_set_params_auto_gain(benchmark::State& state) {
  auto p = plenvor::dsp::create("eq");
  p->prepare(SR, 1024);
  ParamMap params = all_bands(0, 12, false, false);
  params["auto_gain"] = 1;
  p->set_params(params);
  double& gain = params.at("b7_gain");
  size_t i = 0;
  for (auto _ : state) {
    gain = double(i++ % 24) - 12.0;
    p->set_params(params);
  }
}

// The editor's curves for one frame: 24 cuts of 96 dB/oct, three curves a band (live, static and
// dynamic extent), over the 509 columns of the default editor's graph.
void eq_display_curves_24_cuts(benchmark::State& state) {
  const ParamMap params = all_bands(3, 96, false, false);
  std::vector<plenvor::dsp::eq::CurveAsk> asks;
  for (size_t b = 0; b < 24; ++b)
    for (int k = 0; k < 3; ++k) asks.push_back({plenvor::dsp::eq::BandCfg::from_params(params, b), 0.0});
  std::vector<double> freqs(509);
  for (size_t i = 0; i < freqs.size(); ++i) freqs[i] = 16.0 * std::pow(1500.0, double(i) / 508.0);
  for (auto _ : state) {
    const std::vector<double> db = plenvor::dsp::eq::curves_db(asks, SR, freqs);
    benchmark::DoNotOptimize(db.data());
  }
}

BENCHMARK(eq_display_curves_24_cuts)->Unit(benchmark::kMicrosecond);
BENCHMARK(eq_default);
BENCHMARK(eq_8_bells)->Arg(16)->Arg(32)->Arg(48)->Arg(64)->Arg(128)->Arg(256);
BENCHMARK(eq_24_bells);
BENCHMARK(eq_24_dynamic_mixed_places);
BENCHMARK(eq_24_cuts_96db);
BENCHMARK(eq_set_params_auto_gain);

}  // namespace

BENCHMARK_MAIN();
