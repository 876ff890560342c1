// Cost per frame of the compressor, the de-esser and the multiband at 48 kHz, stereo blocks of
// 256 frames, at default and at worst-case settings, on programme material and on noise.
#include "bench/processor_bench.h"

namespace {

using plenvor::bench::noise;
using plenvor::bench::Source;
using plenvor::dsp::ParamMap;

void run(benchmark::State& state, const char* id, const ParamMap& params, bool with_key,
         Source source = plenvor::bench::material) {
  plenvor::bench::run_processor(state, id, params, 48000.0f, with_key, source);
}

void compressor_default(benchmark::State& s) { run(s, "compressor", {}, false); }
// Key filter on a sidechain key, knee path, parallel mix: every per-sample branch that costs.
void compressor_worst(benchmark::State& s) {
  run(s, "compressor",
      {{"threshold_db", -40},
       {"knee_db", 24},
       {"mix", 0.5},
       {"key_hpf_hz", 2000},
       {"makeup_db", 6},
       {"ratio", 20}},
      true);
}
void deesser_default(benchmark::State& s) { run(s, "deesser", {}, false); }
void deesser_worst(benchmark::State& s) {
  run(s, "deesser", {{"freq", 2000}, {"threshold_db", -60}, {"amount_db", 24}}, false);
}
void multiband_default(benchmark::State& s) { run(s, "multiband", {}, false); }
// A sidechain key adds the key's split; every band compresses.
void multiband_worst(benchmark::State& s) {
  run(s, "multiband",
      {{"low_threshold_db", -60},
       {"mid_threshold_db", -60},
       {"high_threshold_db", -60},
       {"low_ratio", 10},
       {"mid_ratio", 10},
       {"high_ratio", 10},
       {"attack_ms", 0.5},
       {"release_ms", 20}},
      true);
}

// The default settings on noise, without and with a sidechain key (the gate's are in bench_gate).
void compressor_noise(benchmark::State& s) { run(s, "compressor", {}, false, noise); }
void compressor_noise_key(benchmark::State& s) { run(s, "compressor", {}, true, noise); }
void deesser_noise(benchmark::State& s) { run(s, "deesser", {}, false, noise); }
void multiband_noise(benchmark::State& s) { run(s, "multiband", {}, false, noise); }
void multiband_noise_key(benchmark::State& s) { run(s, "multiband", {}, true, noise); }

BENCHMARK(compressor_noise);
BENCHMARK(compressor_noise_key);
BENCHMARK(deesser_noise);
BENCHMARK(multiband_noise);
BENCHMARK(multiband_noise_key);
BENCHMARK(compressor_default);
BENCHMARK(compressor_worst);
BENCHMARK(deesser_default);
BENCHMARK(deesser_worst);
BENCHMARK(multiband_default);
BENCHMARK(multiband_worst);

}  // namespace

BENCHMARK_MAIN();
