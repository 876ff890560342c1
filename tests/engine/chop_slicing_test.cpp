// Cutting recordings into slices: the grid arithmetic, the clean-up rules, zero crossings, the
// median pitch and note names, on small synthetic signals.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dsp/chop/slicing.h"
#include "support/signal.h"

namespace {

using namespace plenvor::dsp::chop;
using plenvor::analysis::PitchTrack;

TEST(ChopSlicing, GridSteps) {
  const struct {
    double beats, bpm;
    size_t n, step, ranges;
  } cases[] = {
      {0.5, 120, 48000, 12000, 4},       // 1/8 at 120 BPM
      {0.0, 120, 48000, 1500, 32},       // beats 0 counts as 0.0625
      {0.5, 5, 144000, 72000, 2},        // 5 BPM counts as 20
      {0.0625, 300, 48000, 1440, 34},    // 600 samples, raised to 30 ms
      {NAN, NAN, 48000, 9000, 6},        // NaN takes the floors: 0.0625 beats at 20 BPM
      {1e300, 120, 1000, 1000, 1},       // longer than the signal: one range
  };
  for (const auto& c : cases) {
    const auto ranges = grid_ranges(c.n, c.beats, c.bpm, 48000.0f);
    ASSERT_EQ(ranges.size(), c.ranges) << c.beats << " " << c.bpm;
    EXPECT_EQ(ranges[0].second, c.step) << c.beats << " " << c.bpm;
    EXPECT_EQ(ranges.back().second, c.n);
  }
}

TEST(ChopSlicing, EmptyAndSilentSignalsGiveNothing) {
  const std::vector<float> silence(48000, 0.0f);
  for (How how : {How::NOTES, How::TRANSIENTS, How::GRID}) {
    EXPECT_TRUE(slice_audio({}, Method{how}, 16, 48000).empty());
    EXPECT_TRUE(slice_audio(silence, Method{how}, 16, 48000).empty());
  }
}

TEST(ChopSlicing, GridDropsShortAndQuietPiecesAndKeepsTheLoudest) {
  // 20 grid pieces of 100 ms, each a tone at its own level; the last piece is 60 ms exactly.
  const float sr = 48000;
  std::vector<float> x;
  for (int k = 0; k < 20; ++k) {
    const auto tone = plenvor::test::sine(440.0, sr, 4800, 0.05 + 0.01 * ((k * 7) % 20));
    x.insert(x.end(), tone.begin(), tone.end());
  }
  const auto tail = plenvor::test::sine(440.0, sr, 2880, 0.9);
  x.insert(x.end(), tail.begin(), tail.end());
  const Method grid{How::GRID, 0.2, 120.0};  // 0.1 s steps
  const auto all = slice_audio(x, grid, 48, sr);
  EXPECT_EQ(all.size(), 20u);  // the 60 ms tail is dropped
  const auto loudest = slice_audio(x, grid, 16, sr);
  ASSERT_EQ(loudest.size(), 16u);
  for (size_t i = 1; i < loudest.size(); ++i) EXPECT_LT(loudest[i - 1].s, loudest[i].s);
  // The four quietest pieces (levels 0.05 .. 0.08: k*7 mod 20 in 0..3) are the ones gone.
  for (const Slice& s : loudest) {
    const int k = static_cast<int>(std::lround(s.e / 0.1)) - 1;
    EXPECT_GE((k * 7) % 20, 4) << k;
  }
  EXPECT_EQ(slice_audio(x, grid, 0, sr).size(), 1u);
  EXPECT_EQ(slice_audio(x, grid, 100, sr).size(), 20u);
}

TEST(ChopSlicing, ZeroCrossings) {
  const std::vector<float> x = {-1, -1, 1, 1, -1, -1, 0, 1, 1, -1, 1};
  // Rising crossings at 2, 7 (0 -> 1) and 10.
  const struct {
    size_t pos, radius, want;
  } cases[] = {
      {3, 2, 2}, {6, 2, 7}, {5, 3, 7}, {9, 1, 9}, {0, 5, 2}, {10, 0, 10}, {50, 5, 50},
  };
  for (const auto& c : cases) EXPECT_EQ(zero_cross(x, c.pos, c.radius), c.want) << c.pos << " " << c.radius;
  // Equal distance before and after: the earlier crossing.
  const std::vector<float> y = {-1, 1, -1, 1};
  EXPECT_EQ(zero_cross(y, 2, 2), 1u);
}

TEST(ChopSlicing, MedianPitchOfVoicedFrames) {
  auto hz = [](float note) { return 440.0f * std::exp2((note - 69.0f) / 12.0f); };
  PitchTrack t;
  t.hop = 256;
  t.hz = {hz(60), hz(61), hz(62), hz(70), 0, 0, 0, 0, 0, 0};
  EXPECT_NEAR(*pitch_of(t, 0, 4 * 256), 62.0f, 1e-4);      // upper median of four
  EXPECT_FALSE(pitch_of(t, 2 * 256, 10 * 256).has_value());  // 2 voiced
  EXPECT_TRUE(pitch_of(t, 0, 256 * 14).has_value());         // 4 of 10 frames voiced is enough...
  t.hz.resize(14, 0.0f);
  EXPECT_FALSE(pitch_of(t, 0, 256 * 14).has_value());        // ...but 4 of 14 is under 30 %
  EXPECT_FALSE(pitch_of(t, 300, 300).has_value());
}

TEST(ChopSlicing, NoteNames) {
  const struct {
    float pitch;
    const char* name;
  } cases[] = {{60, "C4"}, {61, "C#4"}, {69, "A4"}, {59.5f, "C4"}, {0, "C-1"}, {-1, "B-1"}, {127, "G9"}};
  for (const auto& c : cases) EXPECT_EQ(note_name(c.pitch), c.name) << c.pitch;
  EXPECT_EQ(rms({}), 0.0f);
}

}  // namespace
