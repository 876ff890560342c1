/*
 * Stresses factory-built processors at the extremes of their parameter ranges. The registry
 * supplies both the ids to try and the range of each parameter. Each combination of rate, block
 * size and corner gets a fresh processor, which is prepared first and given its parameters second.
 * It then overwrites one signal buffer, and that buffer is examined once the run is over.
 */
#include "support/realtime_corners.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <span>
#include <vector>

#include "dsp/factory.h"
#include "dsp/registry.h"
#include "dsp/tap.h"
#include "support/alloc_guard.h"
#include "support/signal.h"

namespace plenvor::test {

std::vector<std::string> module_ids(dsp::Maker module) {
  std::vector<std::string> ids;
  // An id belongs to the module when its maker gives something non-null for it; the result itself
  // is not kept.
  for (const dsp::BuiltinInfo* row : dsp::builtin_rows())
    if (module(row->id)) ids.emplace_back(row->id);
  return ids;
}

dsp::ParamMap corner_params(const std::string& id, bool maximum) {
  dsp::ParamMap m;
  for (const auto& spec : dsp::builtin_info(id)->params)
    m[std::string(spec.name)] = maximum ? spec.max : spec.min;
  return m;
}

void expect_realtime_at_corners(
    const std::string& id, double recovery_seconds,
    const std::function<void(dsp::ParamMap&, dsp::ProcessCtx&, bool maximum)>& adjust) {
  // The fixed seed repeats the same noise on every call; the generator runs on from one
  // combination to the next.
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> u(-4.0f, 4.0f);
  for (float sr : {44100.0f, 96000.0f, 192000.0f}) {
    for (size_t block : {size_t{1}, size_t{4096}}) {
      for (bool maximum : {false, true}) {
        auto p = dsp::create(id);
        ASSERT_NE(p, nullptr) << id;
        dsp::ParamMap params = corner_params(id, maximum);
        dsp::ProcessCtx ctx;
        ctx.sample_rate = sr;
        // The hook comes before prepare and set_params, so the first parameters the processor
        // receives are the adjusted ones.
        if (adjust) adjust(params, ctx, maximum);
        p->prepare(sr, uint32_t(block));
        p->set_params(params);
        // At 44.1 kHz this is 17640 frames: noise in the first 8820, silence after, and the bad
        // samples at 4410 on the left and 4411 on the right.
        const size_t frames = size_t(sr * 0.4f);
        Stereo s{std::vector<float>(frames), std::vector<float>(frames)};
        for (size_t i = 0; i < frames / 2; ++i) s.left[i] = u(rng), s.right[i] = u(rng);
        s.left[frames / 4] = INFINITY;  // one bad sample costs only its moment
        s.right[frames / 4 + 1] = NAN;
        const std::string what = id + " at " + std::to_string(int(sr)) + " Hz, blocks of " +
                                 std::to_string(block) + (maximum ? ", maxima" : ", minima");
        // The guard spans the whole loop, including the short last block: 17640 frames in blocks
        // of 4096 end with one of 1256.
        EXPECT_NO_ALLOC(for (size_t at = 0; at < frames; at += block) {
          const size_t n = std::min(block, frames - at);
          p->process(std::span(s.left).subspan(at, n), std::span(s.right).subspan(at, n), ctx);
        }) << what;
        EXPECT_NO_ALLOC(p->set_params(params)) << what;
        EXPECT_NO_ALLOC(p->set_params({})) << what;
        EXPECT_NO_ALLOC(p->reset()) << what;
        // Finite again soon after the bad samples (a tail that rings on may keep the rest).
        const size_t from = frames / 4 + size_t(sr * recovery_seconds);
        // Only the count is kept, so a failure prints one line and not thousands. The recovery
        // time has to stay below 0.3 s for frames to be left to check.
        size_t bad = 0;
        for (size_t i = from; i < frames; ++i) bad += !std::isfinite(s.left[i]) || !std::isfinite(s.right[i]);
        EXPECT_EQ(bad, 0u) << what;
        for (size_t m = 0; m < 6; ++m)
          EXPECT_TRUE(std::isfinite(p->tap()->meter(m))) << what << " meter " << m;
      }
    }
  }
}

}  // namespace plenvor::test
