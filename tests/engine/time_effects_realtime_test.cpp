// What the echo, the reverb, the modulation effects and the vocal tune share as plug-in processors: built by
// the factory with one tap, finite output and no allocation on the audio thread at every corner of their
// ranges, at every rate and block size a host may use.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "dsp/factory.h"
#include "dsp/modfx/factory.h"
#include "dsp/params.h"
#include "dsp/registry.h"
#include "dsp/space/factory.h"
#include "dsp/tap.h"
#include "dsp/tune/factory.h"
#include "dsp/vocal_rhythm/factory.h"
#include "support/alloc_guard.h"
#include "support/realtime_corners.h"
#include "support/signal.h"

namespace {

using plenvor::dsp::ParamMap;
using plenvor::dsp::ProcessCtx;
using namespace plenvor::test;

// The echo and reverb, modulation, vocal tune and vocal rhythm modules' ids, from the registry.
std::vector<std::string> time_effect_ids() {
  std::vector<std::string> ids;
  for (plenvor::dsp::Maker module : {plenvor::dsp::space::create, plenvor::dsp::modfx::create,
                                     plenvor::dsp::tune::create, plenvor::dsp::vocal_rhythm::create})
    for (std::string& id : module_ids(module)) ids.push_back(std::move(id));
  return ids;
}

TEST(TimeEffects, CornersStayFiniteAtEveryRateAndBlockSize) {
  const std::vector<std::string> ids = time_effect_ids();
  ASSERT_FALSE(ids.empty());
  for (const std::string& id : ids) {
    // Feedback, where there is one, at its top; the slowest and the fastest tempo.
    expect_realtime_at_corners(id, 0.05, [&id](ParamMap& params, ProcessCtx& ctx, bool maximum) {
      for (const auto& spec : plenvor::dsp::builtin_info(id)->params)
        if (spec.name == "feedback") params["feedback"] = spec.max;
      ctx.bpm = maximum ? 300.0 : 20.0;
    });
  }
}

TEST(TimeEffects, FactoryBuildsEachWithOneTap) {
  for (const std::string& id : time_effect_ids()) {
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
