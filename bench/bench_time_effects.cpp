// Cost per frame of the echo, the reverb and the modulation effects at 48 kHz, stereo blocks of
// 256 frames, at default and at worst-case settings. ns/frame is shown as "s/frame" (9.5n: 9.5 ns).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "dsp/factory.h"
#include "dsp/params.h"

namespace {

using plenvor::dsp::ParamMap;

constexpr float SR = 48000.0f;
constexpr size_t BLOCK = 256;
constexpr size_t BLOCKS = 64;  // a few blocks of varied material, cycled

// Bursts of noise over a low tone, with gaps: the loops and tails always have something to do.
std::vector<float> material(unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  std::vector<float> v(BLOCK * BLOCKS);
  for (size_t i = 0; i < v.size(); ++i) {
    const float burst = (i / 4096) % 2 ? 0.5f : 0.02f;
    v[i] = burst * u(rng) + 0.3f * static_cast<float>(std::sin(2.0 * M_PI * 110.0 * double(i) / SR));
  }
  return v;
}

void run(benchmark::State& state, const std::string& id, const ParamMap& params) {
  auto p = plenvor::dsp::create(id);
  p->prepare(SR, 1024);
  p->set_params(params);
  p->reset();
  const auto in_l = material(1), in_r = material(2);
  std::vector<float> l(BLOCK), r(BLOCK);
  plenvor::dsp::ProcessCtx ctx;
  ctx.playing = true;
  size_t block = 0;
  for (auto _ : state) {
    const size_t at = block * BLOCK;
    std::memcpy(l.data(), in_l.data() + at, BLOCK * sizeof(float));
    std::memcpy(r.data(), in_r.data() + at, BLOCK * sizeof(float));
    p->process(l, r, ctx);
    ctx.position += BLOCK;
    benchmark::DoNotOptimize(l.data());
    benchmark::DoNotOptimize(r.data());
    block = (block + 1) % BLOCKS;
  }
  const double frames = double(state.iterations()) * BLOCK;
  state.counters["frames/s"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
  state.counters["s/frame"] =
      benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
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
// Twelve stages while a stage change fades, a synced sweep at full depth and feedback.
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
