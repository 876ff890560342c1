// Cost per frame of the compressor, the de-esser and the multiband at 48 kHz, stereo blocks of
// 256 frames, at default and at worst-case settings. The "frames/s" counter is the rate; ns/frame
// is 1e9 divided by it, also shown directly as "s/frame" (for example 9.5n: 9.5 ns).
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

// Speech-like material: noise bursts with a sibilant top over a low tone, loud enough to compress.
std::vector<float> material(unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  std::vector<float> v(BLOCK * BLOCKS);
  for (size_t i = 0; i < v.size(); ++i) {
    const float burst = (i / 4096) % 2 ? 0.6f : 0.1f;
    v[i] = burst * u(rng) + 0.4f * static_cast<float>(std::sin(2.0 * M_PI * 110.0 * double(i) / SR));
  }
  return v;
}

// White noise at about -25 dBFS RMS: the side-by-side runs against other plug-ins use the same.
std::vector<float> noise(unsigned seed) {
  std::vector<float> v(BLOCK * BLOCKS);
  for (auto& x : v) {
    seed = seed * 1664525u + 1013904223u;
    x = (static_cast<float>(seed >> 8) / 16777216.0f - 0.5f) * 0.2f;
  }
  return v;
}

void run(benchmark::State& state, const std::string& id, const ParamMap& params, bool with_key,
         std::vector<float> (*source)(unsigned) = material) {
  auto p = plenvor::dsp::create(id);
  p->prepare(SR, 1024);
  p->set_params(params);
  const auto in_l = source(1), in_r = source(2), key_l = source(3), key_r = source(4);
  std::vector<float> l(BLOCK), r(BLOCK);
  plenvor::dsp::ProcessCtx ctx;
  size_t block = 0;
  for (auto _ : state) {
    const size_t at = block * BLOCK;
    std::memcpy(l.data(), in_l.data() + at, BLOCK * sizeof(float));
    std::memcpy(r.data(), in_r.data() + at, BLOCK * sizeof(float));
    if (with_key)
      ctx.sidechain =
          plenvor::dsp::Sidechain{std::span(key_l).subspan(at, BLOCK), std::span(key_r).subspan(at, BLOCK)};
    p->process(l, r, ctx);
    benchmark::DoNotOptimize(l.data());
    benchmark::DoNotOptimize(r.data());
    block = (block + 1) % BLOCKS;
  }
  const double frames = double(state.iterations()) * BLOCK;
  state.counters["frames/s"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
  state.counters["s/frame"] =
      benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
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
