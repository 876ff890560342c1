// Cost per frame of the seven stand-alone rack effects (48 kHz, stereo blocks of 256 frames,
// transport playing), at default and at worst-case settings, and of the rack units that only the
// synth's rack runs, driven in its 64-frame slices. "s/frame" 9.5n reads 9.5 ns.
#include <memory>
#include <vector>

#include "bench/processor_bench.h"
#include "dsp/ulvo/fx/delay.h"
#include "dsp/ulvo/fx/hall.h"
#include "dsp/ulvo/fx/resonator.h"
#include "dsp/ulvo/fx/tape.h"

namespace {

using plenvor::dsp::ParamMap;
namespace fx = plenvor::dsp::ulvo::fx;

void run(benchmark::State& state, const char* id, const ParamMap& params, bool keyed = false) {
  plenvor::bench::run_processor(state, id, params, 48000.0f, keyed, plenvor::bench::noise, true);
}

void shimmer_default(benchmark::State& s) { run(s, "shimmer", {}); }
void shimmer_worst(benchmark::State& s) { run(s, "shimmer", {{"mod", 1}, {"shimmer", 1}, {"decay_s", 40}, {"mix", 1}}); }
void ott_default(benchmark::State& s) { run(s, "ott", {}); }
void ott_worst(benchmark::State& s) { run(s, "ott", {{"amount", 1}, {"attack_ms", 0.1}, {"mix", 0.5}}); }
void distortion_default(benchmark::State& s) { run(s, "distortion", {}); }
void distortion_worst(benchmark::State& s) {
  run(s, "distortion", {{"type", 8}, {"drive_db", 36}, {"tone_hz", 2000}, {"pre_hz", 200}, {"dynamics", 1}, {"mix", 0.5}});
}
void shifter_default(benchmark::State& s) { run(s, "shifter", {}); }
void shifter_ring(benchmark::State& s) { run(s, "shifter", {{"mode", 1}, {"shift_hz", 300}}); }
void shifter_worst(benchmark::State& s) { run(s, "shifter", {{"feedback", 0.9}, {"spread", 1}, {"shift_hz", -700}}); }
void gater_default(benchmark::State& s) { run(s, "gater", {}); }
void gater_worst(benchmark::State& s) { run(s, "gater", {{"rate", 15}, {"smooth", 1}, {"mix", 0.5}}); }
void autowah_default(benchmark::State& s) { run(s, "autowah", {}); }
void autowah_worst(benchmark::State& s) { run(s, "autowah", {{"type", 1}, {"res", 1}, {"range", 5}, {"mix", 0.5}}); }
void pump_default(benchmark::State& s) { run(s, "pump", {}); }
void pump_keyed(benchmark::State& s) { run(s, "pump", {{"trigger", 1}}, true); }
void pump_worst(benchmark::State& s) { run(s, "pump", {{"shape", 0}, {"rate", 15}, {"mix", 0.5}}); }
BENCHMARK(shimmer_default);
BENCHMARK(shimmer_worst);
BENCHMARK(ott_default);
BENCHMARK(ott_worst);
BENCHMARK(distortion_default);
BENCHMARK(distortion_worst);
BENCHMARK(shifter_default);
BENCHMARK(shifter_ring);
BENCHMARK(shifter_worst);
BENCHMARK(gater_default);
BENCHMARK(gater_worst);
BENCHMARK(autowah_default);
BENCHMARK(autowah_worst);
BENCHMARK(pump_default);
BENCHMARK(pump_keyed);
BENCHMARK(pump_worst);

// A rack unit alone, in 64-frame slices of noise.
void run_unit(benchmark::State& state, fx::Unit& unit, const std::vector<float>& rows) {
  unit.prepare(48000.0f, 64);
  unit.reset();
  unit.configure(rows);
  const auto in_l = plenvor::bench::noise(1, 48000.0f), in_r = plenvor::bench::noise(2, 48000.0f);
  std::vector<float> l(fx::UNIT_BLOCK), r(fx::UNIT_BLOCK);
  plenvor::dsp::ProcessCtx ctx;
  size_t at = 0;
  for (auto _ : state) {
    std::copy_n(in_l.begin() + at, l.size(), l.begin());
    std::copy_n(in_r.begin() + at, r.size(), r.begin());
    unit.run(rows, l, r, {ctx, 48000.0f, 220.0f});
    benchmark::DoNotOptimize(l.data());
    at = (at + fx::UNIT_BLOCK) % (in_l.size() - fx::UNIT_BLOCK);
  }
  state.counters["s/frame"] = benchmark::Counter(double(state.iterations() * fx::UNIT_BLOCK),
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void unit_delay(benchmark::State& s) {
  fx::Delay d;
  run_unit(s, d, {350, 0, 0.35f, 0, 150, 7000, 0.25f, s.range(0) ? 1.0f : 0.0f, s.range(0) ? 1.0f : 0.0f});
}
void unit_hall(benchmark::State& s) {
  fx::Hall h;
  run_unit(s, h, {0.6f, 0.4f, 20, 200, 1, 0.2f});
}
void unit_tape(benchmark::State& s) {
  fx::Tape t;
  run_unit(s, t, {s.range(0) ? 0.5f : 0.0f});
}
void unit_resonator(benchmark::State& s) {
  fx::Resonator r;
  run_unit(s, r, {0, 2, 0.5f, 0.3f, 0.4f});
}
BENCHMARK(unit_delay)->ArgName("diffused_ducked")->Arg(0)->Arg(1);
BENCHMARK(unit_hall);
BENCHMARK(unit_tape)->ArgName("stopping")->Arg(0)->Arg(1);
BENCHMARK(unit_resonator);

}  // namespace

BENCHMARK_MAIN();
