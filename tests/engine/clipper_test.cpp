#include "dsp/classic/clipper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "dsp/params.h"
#include "dsp/tap.h"
#include "support/golden.h"
#include "support/signal.h"

namespace {

using plenvor::dsp::ParamMap;
using plenvor::dsp::classic::Clipper;
using namespace plenvor::test;

constexpr float SR = 48000.0f;

float peak(const Stereo& s) {
  float p = 0.0f;
  for (size_t i = 0; i < s.size(); ++i) p = std::max({p, std::fabs(s.left[i]), std::fabs(s.right[i])});
  return p;
}

// The whole linear path (interpolator, decimator, look-ahead) against the oracle's impulse
// response, at every rate: the delay is 48 frames and the filters are the designed ones.
TEST(Clipper, LinearPathAndLatencyMatchTheOracle) {
  const auto rows = golden_rows("clipper_linear.csv");
  ASSERT_EQ(rows.size(), 112u);
  for (float sr : {44100.0f, 48000.0f, 96000.0f, 192000.0f}) {
    Clipper clipper = prepared<Clipper>({}, sr);
    EXPECT_EQ(clipper.latency(), 48u);
    std::vector<float> x(rows.size(), 0.0f);
    x[0] = 0.01f;  // far below the knee
    Stereo s = stereo(x);
    run(clipper, s, sr, 7);
    for (size_t i = 0; i < rows.size(); ++i)
      ASSERT_NEAR(s.left[i], 0.01 * rows[i][1], 2e-8) << "frame " << i << " at " << sr;
    EXPECT_EQ(std::max_element(s.left.begin(), s.left.end()) - s.left.begin(), 48);
  }
}

TEST(Clipper, PrototypeHasUnitGainAtZeroAndIsSymmetric) {
  const auto h = plenvor::dsp::classic::clipper_prototype();
  double sum = 0.0;
  for (double v : h) sum += v;
  EXPECT_NEAR(sum, 1.0, 1e-12);
  for (size_t i = 0; i < h.size(); ++i) EXPECT_EQ(h[i], h[128 - i]);
  EXPECT_NEAR(h[64], 0.25, 0.01);
}

// Full-scale squares and inter-sample peaks driven hard, at several ceilings and shapes: no
// output sample goes beyond the ceiling; the output trim then scales it.
TEST(Clipper, CeilingIsNeverExceeded) {
  // A quarter-rate sine sampled at 45 degrees: the samples show 0.707 of its true peak.
  std::vector<float> isp(9600), square(9600);
  for (size_t i = 0; i < isp.size(); ++i) {
    isp[i] = static_cast<float>(std::sin(M_PI / 2.0 * double(i) + M_PI / 4.0));
    square[i] = (i / 24) % 2 ? -1.0f : 1.0f;  // 1 kHz
  }
  for (double ceiling : {0.0, -1.0, -6.0, -24.0}) {
    for (double shape : {0.0, 0.3, 1.0}) {
      for (double drive : {0.0, 12.0, 24.0}) {
        for (const auto* signal : {&isp, &square}) {
          const ParamMap p = {{"ceiling_db", ceiling}, {"shape", shape}, {"input_db", drive}};
          const float c = static_cast<float>(std::pow(10.0, ceiling / 20.0));
          EXPECT_LE(peak(rendered<Clipper>(p, stereo(*signal), SR)), c)
              << ceiling << " dB, shape " << shape << ", drive " << drive;
        }
      }
    }
  }
  // +6 dB of trim lets samples reach (about) twice the ceiling, no further.
  const Stereo trimmed =
      rendered<Clipper>({{"ceiling_db", -6}, {"input_db", 24}, {"output_db", 6}}, stereo(square), SR);
  const float bound =
      static_cast<float>(std::pow(10.0, 6.0 / 20.0)) * static_cast<float>(std::pow(10.0, -6.0 / 20.0));
  EXPECT_LE(peak(trimmed), bound * (1.0f + 1e-6f));
  EXPECT_GT(peak(trimmed), 0.95f * bound);
}

// A lowered ceiling holds from the first frame that leaves after the change; a raised one glides
// up over its 20 ms. A sine driven 24 dB over a 0 dB ceiling, which then falls to -12 dB.
TEST(Clipper, ALoweredCeilingHoldsAtOnce) {
  Clipper c;
  c.prepare(SR, 256);
  c.set_params({{"ceiling_db", 0}, {"input_db", 24}, {"shape", 0.3}});
  Stereo before = stereo(sine(220, SR, 4800, 0.5)), after = stereo(sine(220, SR, 4800, 0.5));
  run(c, before, SR);
  c.set_params({{"ceiling_db", -12}, {"input_db", 24}, {"shape", 0.3}});
  run(c, after, SR);
  const float lowered = std::pow(10.0f, -12.0f / 20.0f);
  float worst = 0.0f;
  for (size_t i = 0; i < after.size(); ++i)
    worst = std::max({worst, std::fabs(after.left[i]), std::fabs(after.right[i])});
  EXPECT_LE(worst, lowered);
  // Raised again: the first frames still sit near the lower ceiling.
  Stereo raised = stereo(sine(220, SR, 4800, 0.5));
  c.set_params({{"ceiling_db", 0}, {"input_db", 24}, {"shape", 0.3}});
  run(c, raised, SR);
  float early = 0.0f;
  for (size_t i = 0; i < 240; ++i) early = std::max(early, std::fabs(raised.left[i]));
  EXPECT_LT(early, 0.5f);
  EXPECT_GT(peak(raised), 0.95f);
}

// Shape 0 is a hard clip: a driven sine sits flat at the ceiling. Shape 1 bends every level: even
// a quiet sine loses a little. A ceiling above 0 dB acts as 0 dB.
TEST(Clipper, ShapeAndCeiling) {
  const Stereo loud = stereo(sine(100, SR, 9600, 1.0));
  const Stereo hard = rendered<Clipper>({{"shape", 0}, {"ceiling_db", -6}, {"input_db", 12}}, loud, SR);
  const float c = static_cast<float>(std::pow(10.0, -6.0 / 20.0));
  size_t at_ceiling = 0;
  for (float v : std::span(hard.left).last(4800)) at_ceiling += std::fabs(v) > 0.99f * c;
  EXPECT_GT(at_ceiling, 4800u / 2);

  const Stereo quiet = stereo(sine(1000, SR, 9600, 0.1));
  const auto level = [&](ParamMap p) {
    const Stereo out = rendered<Clipper>(p, quiet, SR);
    return tone_amplitude(std::span(out.left).last(4800), 1000, SR);
  };
  EXPECT_NEAR(to_db(level({{"shape", 0.3}}) / 0.1), 0.0, 0.01);
  EXPECT_LT(to_db(level({{"shape", 1}}) / 0.1), -0.01);

  Clipper over = prepared<Clipper>({{"ceiling_db", 3}}, SR);
  Stereo s = stereo(steady(64, 0.1f));
  run(over, s, SR);
  EXPECT_EQ(over.tap()->meter(Clipper::METER_CEILING), 1.0f);
}

// delta plays what the clipper removes: the driven input of 48 frames earlier minus the clipped
// output. Below the knee that is (almost) silence.
TEST(Clipper, DeltaIsInputMinusOutput) {
  std::vector<float> x = sine(220, SR, 9600, 1.0);
  for (size_t i = 0; i < x.size(); i += 97) x[i] *= 1.5f;  // spikes
  const ParamMap p = {{"input_db", 6}, {"shape", 0.5}};
  ParamMap with_delta = p;
  with_delta["delta"] = 1;
  const Stereo clipped = rendered<Clipper>(p, stereo(x), SR);
  const Stereo removed = rendered<Clipper>(with_delta, stereo(x), SR);
  const float drive = static_cast<float>(std::pow(10.0, 6.0 / 20.0));
  float largest = 0.0f;
  for (size_t i = 48; i < x.size(); ++i) {
    EXPECT_NEAR(removed.left[i], x[i - 48] * drive - clipped.left[i], 1e-6) << i;
    largest = std::max(largest, std::fabs(removed.left[i]));
  }
  EXPECT_GT(largest, 0.5f);

  const Stereo quiet = rendered<Clipper>({{"delta", 1}}, stereo(sine(1000, SR, 9600, 0.1)), SR);
  float residue = 0.0f;  // once the filters have rung in
  for (float v : std::span(quiet.left).last(4800)) residue = std::max(residue, std::fabs(v));
  EXPECT_LT(to_db(residue / 0.1), -60.0);
  EXPECT_EQ(rendered<Clipper>({{"delta", 0.49}}, quiet, SR).left,
            rendered<Clipper>({{"delta", 0}}, quiet, SR).left);
}

// Meters: the gain reduction follows the clipping, an empty block reports 0 reduction and keeps
// the input envelope.
TEST(Clipper, MetersAndEmptyBlocks) {
  Clipper clipper = prepared<Clipper>({{"input_db", 12}, {"shape", 0}}, SR);
  Stereo s = stereo(sine(100, SR, 4800, 1.0));
  run(clipper, s, SR);
  const auto tap = clipper.tap();
  EXPECT_NEAR(tap->meter(Clipper::METER_REDUCTION), 13.0, 0.5);  // 12 dB drive over a -1 dB ceiling
  EXPECT_NEAR(tap->meter(Clipper::METER_INPUT), std::pow(10.0, 12.0 / 20.0), 0.01);
  const float input = tap->meter(Clipper::METER_INPUT);
  // Without frames the input meter shows the envelope alone, and the envelope stays put.
  clipper.process({}, {}, {});
  EXPECT_EQ(tap->meter(Clipper::METER_REDUCTION), 0.0f);
  const float envelope = tap->meter(Clipper::METER_INPUT);
  EXPECT_GT(envelope, 0.5f * input);
  EXPECT_LE(envelope, input);
  clipper.process({}, {}, {});
  EXPECT_EQ(tap->meter(Clipper::METER_INPUT), envelope);
}

}  // namespace
