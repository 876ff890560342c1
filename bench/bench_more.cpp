// Cost per frame of the chorus, the stereo imager, the transient shaper and the embedded
// comb-and-all-pass reverb at 48 kHz, stereo blocks of 256 frames, at default and at worst-case
// settings. ns/frame is shown as "s/frame" (9.5n: 9.5 ns).
#include "bench/processor_bench.h"
#include "dsp/builtin/reverb.h"

namespace {

using plenvor::dsp::ParamMap;
using namespace plenvor::bench;

void run(benchmark::State& state, const char* id, const ParamMap& params) {
  run_processor(state, id, params, 48000.0f, false);
}

void chorus_default(benchmark::State& s) { run(s, "chorus", {}); }
// The fastest, deepest sweep over the longest delay, with feedback and a gliding mix.
void chorus_worst(benchmark::State& s) {
  run(s, "chorus", {{"rate_hz", 8}, {"depth_ms", 10}, {"delay_ms", 40}, {"feedback", 0.9}, {"mix", 1}});
}
void imager_default(benchmark::State& s) { run(s, "imager", {}); }
// Bass mono runs the side through its two sections.
void imager_worst(benchmark::State& s) {
  run(s, "imager", {{"width", 2}, {"mono_below", 400}, {"output_db", 6}});
}
void transient_default(benchmark::State& s) { run(s, "transient", {}); }
void transient_worst(benchmark::State& s) { run(s, "transient", {{"attack_db", 12}, {"sustain_db", -12}}); }

// The embedded reverb has no plug-in id: its owner holds it by value.
void builtin_reverb(benchmark::State& state, const ParamMap& params) {
  plenvor::dsp::builtin::Reverb reverb;
  reverb.prepare(48000.0f, 1024);
  reverb.set_params(params);
  const auto in_l = material(1, 48000.0f), in_r = material(2, 48000.0f);
  run_blocks(state, reverb, in_l, in_r, BLOCK);
}
void builtin_reverb_default(benchmark::State& s) { builtin_reverb(s, {}); }
void builtin_reverb_worst(benchmark::State& s) {
  builtin_reverb(s, {{"size", 1}, {"damping", 1}, {"predelay_ms", 250}, {"width", 0.5}, {"mix", 1}});
}

BENCHMARK(chorus_default);
BENCHMARK(chorus_worst);
BENCHMARK(imager_default);
BENCHMARK(imager_worst);
BENCHMARK(transient_default);
BENCHMARK(transient_worst);
BENCHMARK(builtin_reverb_default);
BENCHMARK(builtin_reverb_worst);

}  // namespace

BENCHMARK_MAIN();
