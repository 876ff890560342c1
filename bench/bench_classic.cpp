// Cost per frame of the FET, opto and bus compressors and the clipper at 48 kHz, stereo blocks of
// 256 frames, at default and at worst-case settings (see processor_run.h for the counters).
#include "bench/processor_bench.h"
#include "dsp/tap.h"

namespace {

void run(benchmark::State& state, const char* id, const plenvor::dsp::ParamMap& params, bool with_key) {
  plenvor::bench::run_processor(state, id, params, 48000.0f, with_key);
}

void fet_default(benchmark::State& s) { run(s, "fet", {}, false); }
// All ratios at once (the extra curves and blended ballistics), driven hard, in parallel.
void fet_worst(benchmark::State& s) {
  run(s, "fet", {{"input_db", 36}, {"all", 1}, {"mix", 0.5}, {"attack_us", 20}, {"release_ms", 50}}, false);
}
void opto_default(benchmark::State& s) { run(s, "opto", {}, false); }
void opto_worst(benchmark::State& s) {
  run(s, "opto", {{"peak_reduction", 1}, {"limit", 1}, {"warmth", 1}, {"gain_db", 30}, {"mix", 0.5}}, false);
}
// Host blocks of FRAMES frames of the noise the side-by-side runs use. Beside blocks of 256, the
// time per call against the frames per call (close to a line) shows what a call costs beyond its
// frames.
template <size_t FRAMES>
void opto_blocks(benchmark::State& s) {
  auto p = plenvor::dsp::create("opto");
  p->prepare(48000.0f, 1024);
  p->set_params({});
  p->tap()->drop_reader();  // as in the plug-in while no editor is open
  plenvor::bench::run_blocks(s, *p, plenvor::bench::noise(1, 48000.0f), plenvor::bench::noise(2, 48000.0f),
                             FRAMES);
}
void opto_block16(benchmark::State& s) { opto_blocks<16>(s); }
void buscomp_default(benchmark::State& s) { run(s, "buscomp", {}, false); }
// A sidechain key through the detector high-pass, the deepest threshold, parallel mix.
void buscomp_worst(benchmark::State& s) {
  run(s, "buscomp",
      {{"threshold_db", -40}, {"ratio", 10}, {"attack_ms", 0.1}, {"sc_hpf_hz", 500}, {"mix", 0.5}}, true);
}
void clipper_default(benchmark::State& s) { run(s, "clipper", {}, false); }
// Driven far into a soft knee that starts at 0: every oversampled value goes through the tanh.
void clipper_worst(benchmark::State& s) {
  run(s, "clipper", {{"input_db", 24}, {"ceiling_db", -24}, {"shape", 1}, {"delta", 1}}, false);
}

BENCHMARK(fet_default);
BENCHMARK(fet_worst);
BENCHMARK(opto_default);
BENCHMARK(opto_worst);
BENCHMARK(opto_block16);
BENCHMARK_TEMPLATE(opto_blocks, 4);
BENCHMARK_TEMPLATE(opto_blocks, 8);
BENCHMARK_TEMPLATE(opto_blocks, 32);
BENCHMARK_TEMPLATE(opto_blocks, 64);
BENCHMARK_TEMPLATE(opto_blocks, 256);
BENCHMARK(buscomp_default);
BENCHMARK(buscomp_worst);
BENCHMARK(clipper_default);
BENCHMARK(clipper_worst);

}  // namespace

BENCHMARK_MAIN();
