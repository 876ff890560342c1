// The synthesizer's effects-rack units, one at a time at their default rows: ns per stereo frame
// at 48 kHz in blocks of 256 (cut into the rack's slices of 64), on a steady noise input; and the
// whole rack with those units on in their default order.
#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <vector>

#include "dsp/ulvo/fx/ott.h"
#include "dsp/ulvo/fx/rack.h"
#include "dsp/ulvo/fx/units.h"
#include "dsp/ulvo/ulvo_params.h"

namespace {

using namespace plenvor::dsp;
using namespace plenvor::dsp::ulvo;

constexpr float SR = 48000.0f;
constexpr size_t BLOCK = 256;

std::vector<float> noise(size_t n) {
  std::vector<float> x(n);
  uint32_t s = 0x1234567u;
  for (float& v : x) {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    v = static_cast<float>(static_cast<int32_t>(s)) / 2147483648.0f * 0.3f;
  }
  return x;
}

std::vector<float> default_rows(size_t unit) {
  std::vector<float> rows;
  for (size_t i = 0; i < fx::row_count(unit); ++i)
    rows.push_back(static_cast<float>(ULVO_PARAMS[FX_FIRST + fx::row_first(unit) + i].def));
  return rows;
}

// Times blocks of 256 frames of the same noise, each cut into slices of 64 for `slice`.
template <class Slice>
void time_blocks(benchmark::State& state, Slice&& slice) {
  const auto input = noise(BLOCK);
  std::vector<float> l(BLOCK), r(BLOCK);
  for (auto _ : state) {
    l = input;
    r = input;
    for (size_t at = 0; at < BLOCK; at += fx::UNIT_BLOCK) slice(l.data() + at, r.data() + at);
    benchmark::DoNotOptimize(l.data());
  }
  state.counters["ns_per_frame"] = benchmark::Counter(static_cast<double>(state.iterations() * BLOCK),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void run_unit(benchmark::State& state, fx::Unit& u, const std::vector<float>& rows) {
  u.prepare(SR, BLOCK);
  u.reset();
  u.configure(rows);
  ProcessCtx ctx;
  time_blocks(state, [&](float* l, float* r) {
    u.run(rows, {l, fx::UNIT_BLOCK}, {r, fx::UNIT_BLOCK}, {ctx, SR, 220.0f});
  });
}

void BM_RackUnit(benchmark::State& state) {
  const size_t unit = static_cast<size_t>(state.range(0));
  auto u = fx::make_unit(unit);
  const auto rows = default_rows(unit);
  state.SetLabel(std::string(ULVO_PARAMS[FX_FIRST + fx::OFFSETS[unit]].name));
  run_unit(state, *u, rows);
}

// The compressor unit in its multiband mode.
void BM_RackCompMultiband(benchmark::State& state) {
  auto u = fx::make_unit(fx::COMP);
  auto rows = default_rows(fx::COMP);
  rows[0] = 1.0f;
  run_unit(state, *u, rows);
}

void BM_SquashUnit(benchmark::State& state) {
  fx::OttUnit u;
  run_unit(state, u, {0.5f, 10.0f, 120.0f, 0.0f, 1.0f});
}

// Every unit this rack builds switched on, in the default order.
void BM_RackAllOn(benchmark::State& state) {
  fx::Rack rack;
  rack.prepare(SR, BLOCK);
  std::array<float, PARAM_COUNT> values;
  for (size_t r = 0; r < PARAM_COUNT; ++r) values[r] = static_cast<float>(ULVO_PARAMS[r].def);
  for (size_t u = 0; u < fx::UNIT_COUNT; ++u) values[FX_FIRST + fx::OFFSETS[u]] = 1.0f;
  rack.configure(values, fx::fx_order(values), false);
  const auto rows = std::span<const float, PARAM_COUNT>(values).subspan<FX_FIRST, fx::RACK_ROWS>();
  ProcessCtx ctx;
  time_blocks(state, [&](float* l, float* r) {
    rack.process(rows, {l, fx::UNIT_BLOCK}, {r, fx::UNIT_BLOCK}, ctx, 220.0f);
  });
}

}  // namespace

BENCHMARK(BM_RackUnit)->DenseRange(0, 16)->ArgName("unit");
BENCHMARK(BM_RackCompMultiband);
BENCHMARK(BM_SquashUnit);
BENCHMARK(BM_RackAllOn);

BENCHMARK_MAIN();
