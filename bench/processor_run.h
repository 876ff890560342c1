// Running an engine processor in the benchmarks: 48 kHz, stereo blocks of 256 frames of varied
// material, cycled. The "frames/s" counter is the rate; ns/frame is 1e9 divided by it, also shown
// directly as "s/frame" (for example 9.5n: 9.5 ns).
#pragma once

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "dsp/factory.h"
#include "dsp/params.h"

namespace plenvor::bench {

using plenvor::dsp::ParamMap;

constexpr float SR = 48000.0f;
constexpr size_t BLOCK = 256;
constexpr size_t BLOCKS = 64;  // a few blocks of varied material, cycled

// Speech-like material: noise bursts with a sibilant top over a low tone, loud enough to compress.
inline std::vector<float> material(unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  std::vector<float> v(BLOCK * BLOCKS);
  for (size_t i = 0; i < v.size(); ++i) {
    const float burst = (i / 4096) % 2 ? 0.6f : 0.1f;
    v[i] = burst * u(rng) + 0.4f * static_cast<float>(std::sin(2.0 * M_PI * 110.0 * double(i) / SR));
  }
  return v;
}

// The processor of `id` with `params`, on the material (and a sidechain key of other material).
inline void run(benchmark::State& state, const std::string& id, const ParamMap& params, bool with_key) {
  auto p = plenvor::dsp::create(id);
  p->prepare(SR, 1024);
  p->set_params(params);
  const auto in_l = material(1), in_r = material(2), key_l = material(3), key_r = material(4);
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

}  // namespace plenvor::bench
