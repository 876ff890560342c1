// What the colour module's processors share: built by the module's factory by exact id,
// finite output soon after a bad sample and no allocation on the audio thread at every corner of
// their ranges, at every rate and block size a host may use.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "dsp/color/factory.h"
#include "dsp/factory.h"
#include "support/realtime_corners.h"

namespace {

using plenvor::dsp::ParamMap;
using plenvor::dsp::ProcessCtx;
using namespace plenvor::test;

TEST(ColorModule, FactoryAnswersItsOwnIdsExactly) {
  const std::vector<std::string> ids = module_ids(plenvor::dsp::color::create);
  ASSERT_FALSE(ids.empty());
  for (const std::string& id : ids) {
    std::string upper = id;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const std::string& other : {upper, id + " ", " " + id, id.substr(1)})
      EXPECT_EQ(plenvor::dsp::color::create(other), nullptr) << other;
  }
  EXPECT_EQ(plenvor::dsp::color::create(""), nullptr);
}

// With the transport playing, so that the noise module runs too.
TEST(ColorModule, CornersStayFiniteAtEveryRateAndBlockSize) {
  for (const std::string& id : module_ids(plenvor::dsp::color::create))
    expect_realtime_at_corners(id, 0.01, [](ParamMap&, ProcessCtx& ctx, bool) { ctx.playing = true; });
}

}  // namespace
