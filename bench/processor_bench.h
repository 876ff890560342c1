// Timing a processor built by the factory: stereo blocks of 256 frames of varied material, cycled.
// The "frames/s" counter is the rate; "s/frame" the time per frame (for example 9.5n: 9.5 ns).
#pragma once

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <random>
#include <string_view>
#include <vector>

#include "dsp/factory.h"
#include "dsp/params.h"

namespace plenvor::bench {

inline constexpr size_t BLOCK = 256;
inline constexpr size_t BLOCKS = 64;

// Programme-like material: noise bursts over a low tone, peaking near full scale.
inline std::vector<float> material(unsigned seed, float rate) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  std::vector<float> v(BLOCK * BLOCKS);
  for (size_t i = 0; i < v.size(); ++i) {
    const float burst = (i / 4096) % 2 ? 0.6f : 0.1f;
    v[i] = burst * u(rng) + 0.4f * static_cast<float>(std::sin(2.0 * M_PI * 110.0 * double(i) / rate));
  }
  return v;
}

// Times the processor of `id` at `rate` with the parameters, optionally keyed by other material.
inline void run_processor(benchmark::State& state, std::string_view id, const dsp::ParamMap& params,
                          float rate, bool with_key) {
  auto p = dsp::create(id);
  p->prepare(rate, 1024);
  p->set_params(params);
  const auto in_l = material(1, rate), in_r = material(2, rate), key_l = material(3, rate),
             key_r = material(4, rate);
  std::vector<float> l(BLOCK), r(BLOCK);
  dsp::ProcessCtx ctx;
  ctx.sample_rate = rate;
  size_t block = 0;
  for (auto _ : state) {
    const size_t at = block * BLOCK;
    std::memcpy(l.data(), in_l.data() + at, BLOCK * sizeof(float));
    std::memcpy(r.data(), in_r.data() + at, BLOCK * sizeof(float));
    if (with_key)
      ctx.sidechain =
          dsp::Sidechain{std::span(key_l).subspan(at, BLOCK), std::span(key_r).subspan(at, BLOCK)};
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

}  // namespace plenvor::bench
