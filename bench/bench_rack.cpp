// Cost per frame of the synthesizer's effects rack with all seventeen units on at their default
// settings (48 kHz, stereo, the 64-frame control blocks the synthesizer hands it, transport
// playing). "s/frame" 9.5n reads 9.5 ns.
#include <benchmark/benchmark.h>

#include <array>
#include <vector>

#include "bench/processor_bench.h"
#include "dsp/ulvo/fx/rack.h"
#include "dsp/ulvo/ulvo_params.h"

namespace {

namespace fx = plenvor::dsp::ulvo::fx;
using plenvor::dsp::ulvo::FX_FIRST;
using plenvor::dsp::ulvo::PARAM_COUNT;
using plenvor::dsp::ulvo::ULVO_PARAMS;

void rack_all_on(benchmark::State& state) {
  std::array<float, PARAM_COUNT> raw{};
  for (size_t i = 0; i < PARAM_COUNT; ++i) raw[i] = static_cast<float>(ULVO_PARAMS[i].def);
  for (size_t u = 0; u < fx::UNIT_COUNT; ++u) raw[FX_FIRST + fx::OFFSETS[u]] = 1.0f;  // each unit's `on` row
  fx::Rack rack;
  rack.prepare(48000.0f, 64);
  rack.configure(raw, fx::fx_order(raw), false);
  const std::span<const float, fx::RACK_ROWS> rows(raw.data() + FX_FIRST, fx::RACK_ROWS);
  const auto in_l = plenvor::bench::noise(1, 48000.0f), in_r = plenvor::bench::noise(2, 48000.0f);
  std::vector<float> l(fx::UNIT_BLOCK), r(fx::UNIT_BLOCK);
  plenvor::dsp::ProcessCtx ctx;
  ctx.playing = true;
  size_t at = 0;
  for (auto _ : state) {
    std::copy_n(in_l.begin() + at, l.size(), l.begin());
    std::copy_n(in_r.begin() + at, r.size(), r.begin());
    rack.process(rows, l, r, ctx, 220.0f);
    benchmark::DoNotOptimize(l.data());
    ctx.position += fx::UNIT_BLOCK;
    at = (at + fx::UNIT_BLOCK) % (in_l.size() - fx::UNIT_BLOCK);
  }
  state.counters["s/frame"] = benchmark::Counter(double(state.iterations() * fx::UNIT_BLOCK),
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(rack_all_on);

}  // namespace

BENCHMARK_MAIN();
