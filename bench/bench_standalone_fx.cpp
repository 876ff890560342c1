// Cost per frame of the seven stand-alone rack effects (48 kHz, stereo blocks of 256 frames,
// transport playing), at default and at worst-case settings. "s/frame" 9.5n reads 9.5 ns.
#include "bench/processor_bench.h"

namespace {

using plenvor::dsp::ParamMap;

// Fixes what the cases share, so that they differ only in effect, settings and key signal: 48 kHz,
// noise as the input and a playing transport. An empty map stands for the default settings.
void run(benchmark::State& state, const char* id, const ParamMap& params, bool keyed = false) {
  plenvor::bench::run_processor(state, id, params, 48000.0f, keyed, plenvor::bench::noise, true);
}

void shimmer_default(benchmark::State& s) { run(s, "shimmer", {}); }
// The worst cases name just the settings they move.
void shimmer_worst(benchmark::State& s) { run(s, "shimmer", {{"mod", 1}, {"shimmer", 1}, {"decay_s", 40}, {"mix", 1}}); }
void ott_default(benchmark::State& s) { run(s, "ott", {}); }
// At a mix of 0.5 both the dry and the processed signal contribute to the output; most of the
// worst cases below use the same value.
void ott_worst(benchmark::State& s) { run(s, "ott", {{"amount", 1}, {"attack_ms", 0.1}, {"mix", 0.5}}); }
void distortion_default(benchmark::State& s) { run(s, "distortion", {}); }
void distortion_worst(benchmark::State& s) {
  run(s, "distortion", {{"type", 8}, {"drive_db", 36}, {"tone_hz", 2000}, {"pre_hz", 200}, {"dynamics", 1}, {"mix", 0.5}});
}
void shifter_default(benchmark::State& s) { run(s, "shifter", {}); }
// A case of its own because the mode setting differs from the other two shifter runs, which leave
// it at its default.
void shifter_ring(benchmark::State& s) { run(s, "shifter", {{"mode", 1}, {"shift_hz", 300}}); }
// Shifts downwards, with feedback and spread in use, where the ring case shifts upwards without
// setting either.
void shifter_worst(benchmark::State& s) { run(s, "shifter", {{"feedback", 0.9}, {"spread", 1}, {"shift_hz", -700}}); }
void gater_default(benchmark::State& s) { run(s, "gater", {}); }
void gater_worst(benchmark::State& s) { run(s, "gater", {{"rate", 15}, {"smooth", 1}, {"mix", 0.5}}); }
void autowah_default(benchmark::State& s) { run(s, "autowah", {}); }
void autowah_worst(benchmark::State& s) { run(s, "autowah", {{"type", 1}, {"res", 1}, {"range", 5}, {"mix", 0.5}}); }
void pump_default(benchmark::State& s) { run(s, "pump", {}); }
// The one case that asks for a key signal, paired with the trigger setting; the other two pump
// runs go without.
void pump_keyed(benchmark::State& s) { run(s, "pump", {{"trigger", 1}}, true); }
void pump_worst(benchmark::State& s) { run(s, "pump", {{"shape", 0}, {"rate", 15}, {"mix", 0.5}}); }
// The function name becomes the benchmark's name in the results and in filters, so renaming a
// function breaks comparison with saved results.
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

}  // namespace

BENCHMARK_MAIN();
