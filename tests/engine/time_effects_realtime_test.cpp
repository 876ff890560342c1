// What the echo, the reverb, the modulation effects and the vocal tune share as plug-in processors: built by
// the factory with one tap, finite output and no allocation on the audio thread at every corner of their
// ranges, at every rate and block size a host may use.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "dsp/factory.h"
#include "dsp/params.h"
#include "dsp/registry.h"
#include "dsp/tap.h"
#include "support/alloc_guard.h"
#include "support/signal.h"

namespace {

using plenvor::dsp::ParamMap;
using plenvor::dsp::ProcessCtx;
using namespace plenvor::test;

const char* const IDS[] = {"delay", "reverb", "phaser",   "flanger",   "tremolo",
                           "tune",  "rider",  "halftime", "resonance", "voice"};

// Every parameter of the row at its minimum (or maximum); feedback, where there is one, at its top.
ParamMap corner(const std::string& id, bool maximum) {
  ParamMap m;
  for (const auto& spec : plenvor::dsp::builtin_info(id)->params)
    m[std::string(spec.name)] = maximum ? spec.max : spec.min;
  for (const auto& spec : plenvor::dsp::builtin_info(id)->params)
    if (spec.name == "feedback") m["feedback"] = spec.max;
  return m;
}

TEST(TimeEffects, CornersStayFiniteAtEveryRateAndBlockSize) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> u(-4.0f, 4.0f);
  for (std::string id : IDS) {
    for (float sr : {44100.0f, 96000.0f, 192000.0f}) {
      for (size_t block : {size_t{1}, size_t{4096}}) {
        for (bool maximum : {false, true}) {
          auto p = plenvor::dsp::create(id);
          ASSERT_NE(p, nullptr) << id;
          const ParamMap params = corner(id, maximum);
          p->prepare(sr, uint32_t(block));
          p->set_params(params);
          const size_t frames = size_t(sr * 0.4f);
          Stereo s{std::vector<float>(frames), std::vector<float>(frames)};
          for (size_t i = 0; i < frames / 2; ++i) s.left[i] = u(rng), s.right[i] = u(rng);
          s.left[frames / 4] = INFINITY;  // one bad sample costs only its moment
          s.right[frames / 4 + 1] = NAN;
          ProcessCtx ctx;
          ctx.bpm = maximum ? 300.0 : 20.0;
          ctx.sample_rate = sr;
          const std::string what = id + " at " + std::to_string(int(sr)) + " Hz, blocks of " +
                                   std::to_string(block) + (maximum ? ", maxima" : ", minima");
          EXPECT_NO_ALLOC(for (size_t at = 0; at < frames; at += block) {
            const size_t n = std::min(block, frames - at);
            p->process(std::span(s.left).subspan(at, n), std::span(s.right).subspan(at, n), ctx);
          }) << what;
          EXPECT_NO_ALLOC(p->set_params(params)) << what;
          EXPECT_NO_ALLOC(p->set_params({})) << what;
          EXPECT_NO_ALLOC(p->reset()) << what;
          // Finite again soon after the bad samples (a tail that rings on may keep the rest).
          const size_t from = frames / 4 + size_t(sr * 0.05f);
          size_t bad = 0;
          for (size_t i = from; i < frames; ++i)
            bad += !std::isfinite(s.left[i]) || !std::isfinite(s.right[i]);
          EXPECT_EQ(bad, 0u) << what;
          for (size_t m = 0; m < 6; ++m)
            EXPECT_TRUE(std::isfinite(p->tap()->meter(m))) << what << " meter " << m;
        }
      }
    }
  }
}

TEST(TimeEffects, FactoryBuildsEachWithOneTap) {
  for (std::string id : IDS) {
    auto p = plenvor::dsp::create(id);
    ASSERT_NE(p, nullptr) << id;
    auto tap = p->tap();
    EXPECT_EQ(p->tap(), tap) << id;
    p->prepare(44100.0f, 1024);
    EXPECT_EQ(tap->sr(), 44100.0f) << id;
    // The resonance suppressor's displays advance once per hop of its frame, the others' 120 times a second.
    EXPECT_FLOAT_EQ(tap->hist_rate(), id == "resonance" ? 44100.0f / 256.0f : 44100.0f / 368.0f) << id;
  }
}

}  // namespace
