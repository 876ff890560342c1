// Cost per frame of the limiter, with its loudness and true-peak meter, in stereo blocks of 256
// frames at 48 and 192 kHz, at default and at worst-case settings.
#include "bench/processor_bench.h"

namespace {

using plenvor::dsp::ParamMap;

void run(benchmark::State& state, float rate, const ParamMap& params) {
  plenvor::bench::run_processor(state, "limiter", params, rate, false);
}

// Worst case: 24 dB into the ceiling, so the gain works on every frame and the output sits at the
// ceiling, where the true peak is interpolated on nearly every frame; the shortest release.
const ParamMap WORST = {{"gain_db", 24.0}, {"ceiling_db", -1.0}, {"release_ms", 10.0}};

void limiter_default_48k(benchmark::State& s) { run(s, 48000.0f, {}); }
void limiter_worst_48k(benchmark::State& s) { run(s, 48000.0f, WORST); }
void limiter_default_192k(benchmark::State& s) { run(s, 192000.0f, {}); }
void limiter_worst_192k(benchmark::State& s) { run(s, 192000.0f, WORST); }

BENCHMARK(limiter_default_48k);
BENCHMARK(limiter_worst_48k);
BENCHMARK(limiter_default_192k);
BENCHMARK(limiter_worst_192k);

}  // namespace

BENCHMARK_MAIN();
