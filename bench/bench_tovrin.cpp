// Cost per frame of the amp rig effect at 48 kHz, stereo blocks of 256 frames: each starting rig
// on stereo material and on identical sides (the mono shortcut), the cabinet FIR alone, and the
// cabinet design. ns/frame is shown as "s/frame" (9.5n: 9.5 ns).
#include "bench/processor_bench.h"
#include "dsp/tovrin/cab/cab.h"
#include "dsp/tovrin/rig/chan.h"
#include "dsp/tovrin/rig/tovrin.h"
#include "dsp/tovrin/voicing.h"

namespace {

using namespace plenvor::bench;
using namespace plenvor::tovrin;

constexpr float RATE = 48000.0f;

void rig_run(benchmark::State& state, bool identical_sides) {
  const Rig r = factory()[static_cast<size_t>(state.range(0))];
  state.SetLabel(r.name);
  rig::Tovrin p;
  p.set_state(rig_text(r));
  p.prepare(RATE, 1024);
  p.set_params({});
  const auto in_l = noise(1, RATE), in_r = identical_sides ? in_l : noise(2, RATE);
  run_blocks(state, p, in_l, in_r, BLOCK);
}

void starting_rig(benchmark::State& s) { rig_run(s, false); }
void starting_rig_identical_sides(benchmark::State& s) { rig_run(s, true); }

// The guitar cabinet's 1024-tap FIR on both sides: a channel of the linear voicing at its default
// knobs, whose filters but the tight high-pass pass the signal unchanged.
void cabinet_fir(benchmark::State& state) {
  const Rig r = starter(Instrument::guitar, "crunch");
  const auto taps = cab::min_phase(r.cab_db, 1024, RATE);
  const Voicing& linear = find_voicing(Instrument::guitar, "linear");
  rig::Chan chans[2] = {rig::Chan(RATE), rig::Chan(RATE)};
  rig::Knobs k;
  for (rig::Chan& c : chans) {
    c.fir() = rig::Cabinet::make(taps);
    c.configure(k, linear, Instrument::guitar);
  }
  const auto in_l = noise(1, RATE), in_r = noise(2, RATE);
  std::vector<float> l(BLOCK), rr(BLOCK);
  size_t i = 0;
  for (auto _ : state) {
    std::copy_n(in_l.begin() + i * BLOCK, BLOCK, l.begin());
    std::copy_n(in_r.begin() + i * BLOCK, BLOCK, rr.begin());
    chans[0].run(l, k, k, linear);
    chans[1].run(rr, k, k, linear);
    benchmark::DoNotOptimize(l.data());
    benchmark::DoNotOptimize(rr.data());
    i = (i + 1) % BLOCKS;
  }
  const double frames = double(state.iterations()) * double(BLOCK);
  state.counters["s/frame"] = benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The guitar cabinet's FIR by itself on one channel, partitioned in blocks of range(0) taps (0: the
// direct form).
void cabinet_alone(benchmark::State& state) {
  const auto taps = cab::min_phase(cab::prior(Instrument::guitar), 1024, RATE);
  rig::Cabinet c = rig::Cabinet::make(taps, static_cast<size_t>(state.range(0)));
  const auto in = noise(1, RATE);
  std::vector<float> out(BLOCK);
  size_t i = 0;
  for (auto _ : state) {
    c.run(in.data() + i * BLOCK, out.data(), BLOCK);
    benchmark::DoNotOptimize(out.data());
    i = (i + 1) % BLOCKS;
  }
  const double frames = double(state.iterations()) * double(BLOCK);
  state.counters["s/frame"] = benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The cabinet design a new rig costs on the main thread, guitar (1024 taps) and bass (2048).
void cabinet_design(benchmark::State& state) {
  const auto instrument = state.range(0) ? Instrument::bass : Instrument::guitar;
  const auto curve = cab::prior(instrument);
  const size_t taps = cab::fir_taps(instrument, RATE);
  for (auto _ : state) benchmark::DoNotOptimize(cab::min_phase(curve, taps, RATE));
}

BENCHMARK(starting_rig)->DenseRange(0, 7);
BENCHMARK(starting_rig_identical_sides)->DenseRange(0, 7);
BENCHMARK(cabinet_fir);
BENCHMARK(cabinet_alone)->Arg(0)->Arg(32)->Arg(64)->Arg(128)->Arg(256);
BENCHMARK(cabinet_design)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
