// Meters only while read: once a tap's standing reader is let go (as the plug-in does for its
// effects), its traces and meters are written only while a reader holds it, they start afresh when
// one arrives, and the audio never depends on whether anyone reads.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "clap/desc.h"
#include "dsp/denormals.h"
#include "dsp/factory.h"
#include "dsp/params.h"
#include "dsp/tap.h"
#include "support/signal.h"

namespace {

using plenvor::dsp::FxTap;
using plenvor::dsp::TapReader;
using plenvor::dsp::Traces;

TEST(TapReader, CountsItsHoldersAndLetsGoOnceMovedFromOrGone) {
  Traces t(1, 1);
  auto tap = t.tap();
  EXPECT_EQ(tap->readers(), 1u);  // the standing reader of a new tap
  tap->drop_reader();
  {
    TapReader a(tap);
    TapReader b(tap);
    EXPECT_EQ(tap->readers(), 2u);
    TapReader c(std::move(a));
    EXPECT_EQ(tap->readers(), 2u);
    b = std::move(c);  // b lets its own hold go and takes c's
    EXPECT_EQ(tap->readers(), 1u);
    b = TapReader();
    EXPECT_EQ(tap->readers(), 0u);
    TapReader d(tap);
  }
  EXPECT_EQ(tap->readers(), 0u);
  TapReader none(nullptr);
  EXPECT_EQ(none.tap(), nullptr);
}

// Without a reader nothing reaches the rings or meters; a reader's first period starts when it
// arrives, not in the middle of one left over from before.
TEST(TapReader, TracesWriteOnlyWhileReadAndRestartTheirPeriods) {
  Traces t(1, 1);
  t.prepare(48000.0f);  // periods of 400 samples
  auto tap = t.tap();
  tap->drop_reader();
  std::vector<float> ones(300, 1.0f);
  t.push_block(0, ones);
  t.push_audio_block(0, ones);
  t.set_meter(0, 5.0f);
  EXPECT_EQ(tap->ring(0).written(), 0u);
  EXPECT_EQ(tap->ring(1).written(), 0u);
  EXPECT_EQ(tap->meter(0), 0.0f);
  EXPECT_FALSE(t.meter_due(300));

  TapReader reader(tap);
  EXPECT_TRUE(t.meter_due(16));  // the reader's first call
  EXPECT_FALSE(t.meter_due(16));
  std::vector<float> twos(300, 2.0f);
  t.push_block(0, twos);
  EXPECT_EQ(tap->ring(0).written(), 0u);  // 300 of the fresh 400, not 600 of them
  t.push_block(0, twos);
  EXPECT_EQ(tap->ring(0).written(), 1u);
  float v = 0;
  tap->ring(0).latest({&v, 1});
  EXPECT_EQ(v, 2.0f);
  t.set_meter(0, 5.0f);
  EXPECT_EQ(tap->meter(0), 5.0f);
  EXPECT_TRUE(t.meter_due(400 - 16));
}

// Every effect of the suite's table, rendered at blocks of 1, 16 and 4096 with a reader holding its tap
// and without (its standing reader let go): the audio is the same to the bit, the reader's tap was
// written and the other's rings were not.
TEST(TapReader, EveryEffectSoundsTheSameReadOrNot) {
  constexpr float RATE = 48000.0f;
  constexpr size_t FRAMES = 8192;
  const plenvor::test::Stereo input = plenvor::test::stereo(plenvor::test::mix(
      plenvor::test::pink_noise(7, FRAMES, 0.3), plenvor::test::sine(220.0, RATE, FRAMES, 0.3)));
  size_t effects = 0;
  for (const plenvor::clap::Def& row : plenvor::clap::defs()) {
    if (row.kind != plenvor::clap::KIND_AUDIO_EFFECT || !plenvor::dsp::create(row.id)) continue;
    ++effects;
    for (const size_t block : {size_t{1}, size_t{16}, size_t{4096}}) {
      const std::string what = std::string(row.id) + " at blocks of " + std::to_string(block);
      plenvor::test::Stereo out[2] = {input, input};
      std::shared_ptr<FxTap> taps[2];
      for (int read = 0; read < 2; ++read) {
        auto p = plenvor::dsp::create(row.id);
        p->prepare(RATE, 4096);
        p->set_params(plenvor::dsp::default_params(row.id));
        taps[read] = p->tap();
        taps[read]->drop_reader();  // as the plug-in does
        TapReader reader(read ? p->tap() : nullptr);
        plenvor::dsp::FlushDenormals ftz;
        plenvor::test::run(*p, out[read], RATE, block);
      }
      EXPECT_EQ(0, std::memcmp(out[0].left.data(), out[1].left.data(), FRAMES * sizeof(float))) << what;
      EXPECT_EQ(0, std::memcmp(out[0].right.data(), out[1].right.data(), FRAMES * sizeof(float))) << what;
      bool unread_written = false, read_written = false;
      for (const auto& ring : taps[0]->rings()) unread_written |= ring.written() > 0;
      for (const auto& ring : taps[1]->rings()) read_written |= ring.written() > 0;
      for (size_t m = 0; m < FxTap::METERS; ++m) read_written |= taps[1]->meter(m) != 0.0f;
      EXPECT_FALSE(unread_written) << what;
      EXPECT_TRUE(read_written) << what;
    }
  }
  EXPECT_GT(effects, 20u);  // the registry's effects were found
}

}  // namespace
