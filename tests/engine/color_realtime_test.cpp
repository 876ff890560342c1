// What the colour module's processors share: built by the module's factory by exact id,
// finite output soon after a bad sample and no allocation on the audio thread at every corner of
// their ranges, at every rate and block size a host may use.
#include <gtest/gtest.h>

#include <string>

#include "dsp/color/factory.h"
#include "dsp/factory.h"
#include "support/realtime_corners.h"

namespace {

using plenvor::dsp::ParamMap;
using plenvor::dsp::ProcessCtx;
using namespace plenvor::test;

const char* const IDS[] = {"retro", "tubeeq", "bassenh"};

TEST(ColorModule, FactoryAnswersItsOwnIdsExactly) {
  for (std::string id : IDS) EXPECT_NE(plenvor::dsp::color::create(id), nullptr) << id;
  for (const char* other : {"Retro", "TUBEEQ", "BassEnh", "saturator", "", "retro ", "eq"})
    EXPECT_EQ(plenvor::dsp::color::create(other), nullptr) << other;
}

// With the transport playing, so that the noise module runs too.
TEST(ColorModule, CornersStayFiniteAtEveryRateAndBlockSize) {
  for (std::string id : IDS)
    expect_realtime_at_corners(id, 0.01, [](ParamMap&, ProcessCtx& ctx, bool) { ctx.playing = true; });
}

}  // namespace
