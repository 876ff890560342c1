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

#include "bench/block_run.h"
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

// White noise at about -25 dBFS RMS: the side-by-side runs against other plug-ins use the same.
inline std::vector<float> noise(unsigned seed, float /*rate*/) {
  std::vector<float> v(BLOCK * BLOCKS);
  for (auto& x : v) {
    seed = seed * 1664525u + 1013904223u;
    x = (static_cast<float>(seed >> 8) / 16777216.0f - 0.5f) * 0.2f;
  }
  return v;
}

using Source = std::vector<float> (*)(unsigned seed, float rate);

// Times the processor of `id` at `rate` with the parameters, optionally keyed by other material
// and with the transport playing.
inline void run_processor(benchmark::State& state, std::string_view id, const dsp::ParamMap& params,
                          float rate, bool with_key, Source source = material, bool playing = false) {
  auto p = dsp::create(id);
  p->prepare(rate, 1024);
  p->set_params(params);
  const auto in_l = source(1, rate), in_r = source(2, rate), key_l = source(3, rate), key_r = source(4, rate);
  run_blocks(state, *p, in_l, in_r, BLOCK, [&](size_t at, dsp::ProcessCtx& ctx) {
    ctx.sample_rate = rate;
    ctx.playing = playing;  // with the transport playing, the song position advances block by block
    ctx.position = playing ? static_cast<uint64_t>(at) : 0;
    if (with_key)
      ctx.sidechain =
          dsp::Sidechain{std::span(key_l).subspan(at, BLOCK), std::span(key_r).subspan(at, BLOCK)};
  });
}

}  // namespace plenvor::bench
