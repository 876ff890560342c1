// Basic synth: ns per stereo frame at 48 kHz, block 256: idle, and with all 16 voices held
// (default saw, and the square through the most resonant filter).
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/block_run.h"
#include "dsp/synth/synth.h"

namespace {

using namespace plenvor::dsp;

constexpr size_t BLOCK = 256;

void run(benchmark::State& state, size_t voices, const ParamMap& params) {
  synth::Synth s;
  s.prepare(48000.0f, BLOCK);
  s.set_params(params);
  std::vector<float> l(BLOCK), r(BLOCK);
  std::vector<MidiEvent> notes;
  for (size_t k = 0; k < voices; ++k) notes.push_back({0, {0x90, static_cast<uint8_t>(36 + 3 * k), 100}, 3});
  ProcessCtx held;
  held.midi = notes;
  s.process(l, r, held);  // the notes stay held through every timed block
  const std::vector<float> silence(BLOCK, 0.0f);
  plenvor::bench::run_blocks(state, s, silence, silence, BLOCK);
  if (voices > 0)
    state.counters["ns_per_frame_per_voice"] =
        benchmark::Counter(static_cast<double>(state.iterations() * BLOCK * voices),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_SynthIdle(benchmark::State& s) { run(s, 0, {}); }
void BM_Synth16Saw(benchmark::State& s) { run(s, 16, {{"sustain", 1.0}}); }
void BM_Synth16Sine(benchmark::State& s) { run(s, 16, {{"sustain", 1.0}, {"wave", 2.0}}); }
void BM_Synth16SquareResonant(benchmark::State& s) {
  run(s, 16, {{"sustain", 1.0}, {"wave", 1.0}, {"cutoff", 18000.0}, {"resonance", 8.0}});
}

}  // namespace

BENCHMARK(BM_SynthIdle);
BENCHMARK(BM_Synth16Saw);
BENCHMARK(BM_Synth16Sine);
BENCHMARK(BM_Synth16SquareResonant);
BENCHMARK_MAIN();
