// The editor's spectrum display: one frame's update (FFT of 8192 samples and the display bins)
// while audio flows, and while the ring is idle.
#include <benchmark/benchmark.h>

#include <cmath>

#include "kit/analyzer.h"

namespace {

using plenvor::panels::kit::Analyzer;
using plenvor::panels::kit::FreqAxis;

void fill(plenvor::dsp::TapRing& ring, int n) {
  for (int i = 0; i < n; ++i) ring.write(std::sin(0.05f * static_cast<float>(i)) * 0.5f);
}

void BM_AnalyzerFrame(benchmark::State& state) {
  const auto bins = static_cast<size_t>(state.range(0));
  Analyzer a;
  plenvor::dsp::TapRing ring(8192);
  const FreqAxis axis{0, 0, 600, 200, 20, 20000};
  for (auto _ : state) {
    fill(ring, 800);  // a 60 Hz frame's worth of audio at 48 kHz
    a.update(ring, axis, bins, 48000, 1.0f / 60, 4.5f);
    benchmark::DoNotOptimize(a.display.data());
  }
}
BENCHMARK(BM_AnalyzerFrame)->Arg(200)->Arg(600)->Unit(benchmark::kMicrosecond);

void BM_AnalyzerIdleFrame(benchmark::State& state) {
  Analyzer a;
  plenvor::dsp::TapRing ring(8192);
  const FreqAxis axis{0, 0, 600, 200, 20, 20000};
  fill(ring, 8192);
  for (int i = 0; i < 20; ++i) a.update(ring, axis, 600, 48000, 1.0f / 60, 4.5f);
  for (auto _ : state) {
    a.update(ring, axis, 600, 48000, 1.0f / 60, 4.5f);
    benchmark::DoNotOptimize(a.display.data());
  }
}
BENCHMARK(BM_AnalyzerIdleFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
