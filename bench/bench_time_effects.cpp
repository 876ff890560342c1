// Cost per frame of the echo, the reverb and the modulation effects at 48 kHz, stereo blocks of
// 256 frames, at default and at worst-case settings. ns/frame is shown as "s/frame" (9.5n: 9.5 ns).
#include "bench/processor_bench.h"

namespace {

using plenvor::dsp::ParamMap;

// The transport plays, so that synced settings follow the song position.
void run(benchmark::State& state, const char* id, const ParamMap& params) {
  plenvor::bench::run_processor(state, id, params, 48000.0f, false, plenvor::bench::material, true);
}

// Delay: each style at its defaults, and with every optional stage working (saturation, wobble,
// duck, width, swing).
const ParamMap DELAY_WORST = {{"saturation", 1}, {"wobble", 1}, {"duck", 1}, {"width", 1.6}, {"feel", 20}};
ParamMap delay_style(double style, bool worst) {
  ParamMap m = worst ? DELAY_WORST : ParamMap{};
  m["style"] = style;
  return m;
}
void delay(benchmark::State& s) { run(s, "delay", delay_style(double(s.range(0)), s.range(1) != 0)); }
BENCHMARK(delay)->ArgNames({"style", "worst"})->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1}});

// Reverb: each algorithm at its defaults, and with ducking, the high cut and full modulation.
ParamMap reverb_algo(double algo, bool worst) {
  ParamMap m = worst
                   ? ParamMap{{"duck", 1}, {"high_cut", 8000}, {"mod_depth", 1}, {"early", 0.5}, {"size", 1}}
                   : ParamMap{};
  m["algo"] = algo;
  return m;
}
void reverb(benchmark::State& s) { run(s, "reverb", reverb_algo(double(s.range(0)), s.range(1) != 0)); }
BENCHMARK(reverb)->ArgNames({"algo", "worst"})->ArgsProduct({{0, 1, 2, 3, 4, 5}, {0, 1}});

void phaser_default(benchmark::State& s) { run(s, "phaser", {}); }
// Twelve stages, a synced sweep at full depth and feedback.
void phaser_worst(benchmark::State& s) {
  run(s, "phaser", {{"stages", 12}, {"depth", 1}, {"feedback", 0.9}, {"sync", 0.25}, {"spread", 180}});
}
void flanger_default(benchmark::State& s) { run(s, "flanger", {}); }
void flanger_worst(benchmark::State& s) {
  run(s, "flanger",
      {{"through_zero", 1}, {"delay_ms", 10}, {"depth", 1}, {"feedback", 0.95}, {"spread", 90}});
}
void tremolo_default(benchmark::State& s) { run(s, "tremolo", {}); }
void tremolo_worst(benchmark::State& s) { run(s, "tremolo", {{"sync", 0.25}, {"phase", 180}, {"mix", 0.5}}); }
BENCHMARK(phaser_default);
BENCHMARK(phaser_worst);
BENCHMARK(flanger_default);
BENCHMARK(flanger_worst);
BENCHMARK(tremolo_default);
BENCHMARK(tremolo_worst);

}  // namespace

BENCHMARK_MAIN();
