// What the processor benchmarks share: blocks of material through a processor, cycled, and the
// rate counters every figure quotes ("s/frame" shows the ns per frame directly, e.g. 9.5n).
#pragma once

#include <benchmark/benchmark.h>

#include <cstring>
#include <span>
#include <vector>

#include "dsp/processor.h"

namespace plenvor::bench {

// Runs `block`-frame blocks of the material (whole blocks, cycled) through the processor;
// `before(at, ctx)` may set up the context of the block starting at frame `at`.
template <class Before>
void run_blocks(benchmark::State& state, dsp::Processor& p, std::span<const float> in_l,
                std::span<const float> in_r, size_t block, Before before) {
  std::vector<float> l(block), r(block);
  dsp::ProcessCtx ctx;
  const size_t blocks = in_l.size() / block;
  size_t i = 0;
  for (auto _ : state) {
    const size_t at = i * block;
    std::memcpy(l.data(), in_l.data() + at, block * sizeof(float));
    std::memcpy(r.data(), in_r.data() + at, block * sizeof(float));
    before(at, ctx);
    p.process(l, r, ctx);
    benchmark::DoNotOptimize(l.data());
    benchmark::DoNotOptimize(r.data());
    i = (i + 1) % blocks;
  }
  const double frames = double(state.iterations()) * double(block);
  state.counters["frames/s"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
  state.counters["s/frame"] =
      benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

inline void run_blocks(benchmark::State& state, dsp::Processor& p, std::span<const float> in_l,
                       std::span<const float> in_r, size_t block) {
  run_blocks(state, p, in_l, in_r, block, [](size_t, dsp::ProcessCtx&) {});
}

}  // namespace plenvor::bench
