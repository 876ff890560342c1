// Cost per frame of the saturator (2x and 4x oversampling), the amp simulator, the lo-fi colour
// box, the tube EQ and the bass enhancer, in stereo blocks of 256 frames at 48 kHz, at default and
// at worst-case settings.
#include "bench/processor_bench.h"

namespace {

using plenvor::dsp::ParamMap;

// The registry's defaults with some values changed.
ParamMap with_defaults(std::string_view id, const ParamMap& changes) {
  ParamMap map = plenvor::dsp::default_params(id);
  for (const auto& [name, value] : changes) map[name] = value;
  return map;
}

void run(benchmark::State& state, std::string_view id, const ParamMap& changes) {
  plenvor::bench::run_processor(state, id, with_defaults(id, changes), 48000.0f, false);
}

// Worst cases: every filter after the curve in use, the costliest curves.
const ParamMap SATURATOR_BUSY = {{"mode", 5},         {"drive_db", 36},  {"tilt_db", 3},
                                 {"low_cut_hz", 120}, {"tone_hz", 8000}, {"mix", 0.5}};

void saturator_default_2x(benchmark::State& s) { run(s, "saturator", {}); }
void saturator_default_4x(benchmark::State& s) { run(s, "saturator", {{"oversample", 1}}); }
void saturator_worst_2x(benchmark::State& s) { run(s, "saturator", SATURATOR_BUSY); }
void saturator_worst_4x(benchmark::State& s) {
  ParamMap busy = SATURATOR_BUSY;
  busy["oversample"] = 1;
  run(s, "saturator", busy);
}
void amp_default(benchmark::State& s) { run(s, "amp", {}); }
void amp_high_gain(benchmark::State& s) { run(s, "amp", {{"model", 2}, {"gain_db", 48}}); }
// The colour box with every module on and the transport playing (the noise runs too); the tube EQ
// at its worst has every section boosting and the tube stage at full drive.
const ParamMap RETRO_BUSY = {{"noise", 1}, {"wobble", 1},   {"distort", 1}, {"digital", 1},
                             {"space", 1}, {"magnetic", 1}, {"tone", -0.8}, {"mix", 0.5}};
void retro_default(benchmark::State& s) { run(s, "retro", {}); }
void retro_default_playing(benchmark::State& s) {
  plenvor::bench::run_processor(s, "retro", with_defaults("retro", {}), 48000.0f, false,
                                plenvor::bench::material, true);
}
void retro_worst(benchmark::State& s) {
  plenvor::bench::run_processor(s, "retro", with_defaults("retro", RETRO_BUSY), 48000.0f, false,
                                plenvor::bench::material, true);
}
void tubeeq_default(benchmark::State& s) { run(s, "tubeeq", {}); }
void tubeeq_worst(benchmark::State& s) {
  run(s, "tubeeq",
      {{"low_boost_db", 12},
       {"low_atten_db", 12},
       {"high_boost_db", 12},
       {"high_atten_db", 12},
       {"drive", 1}});
}
void bassenh_default(benchmark::State& s) { run(s, "bassenh", {}); }
void bassenh_worst(benchmark::State& s) {
  run(s, "bassenh", {{"freq", 250}, {"harmonics", 1}, {"bass_db", 6}});
}

BENCHMARK(saturator_default_2x);
BENCHMARK(saturator_default_4x);
BENCHMARK(saturator_worst_2x);
BENCHMARK(saturator_worst_4x);
BENCHMARK(amp_default);
BENCHMARK(amp_high_gain);
BENCHMARK(retro_default);
BENCHMARK(retro_default_playing);
BENCHMARK(retro_worst);
BENCHMARK(tubeeq_default);
BENCHMARK(tubeeq_worst);
BENCHMARK(bassenh_default);
BENCHMARK(bassenh_worst);

}  // namespace

BENCHMARK_MAIN();
