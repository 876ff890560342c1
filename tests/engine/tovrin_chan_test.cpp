#include "dsp/tovrin/rig/chan.h"

#include <gtest/gtest.h>

#include <span>
#include <vector>

#include "dsp/tovrin/voicing.h"
#include "support/signal.h"

namespace {

using namespace plenvor::tovrin;
using rig::Chan;
using rig::Knobs;

constexpr float RATE = 48000.0f;

// Knob records that glide every value of the amp between blocks: gain, corners, tone and the
// ramped input, cabinet blend and level.
std::vector<Knobs> glides() {
  std::vector<Knobs> out;
  for (int b = 0; b < 9; ++b) {
    const float t = static_cast<float>(b) / 8.0f;
    Knobs k;
    k.input = 0.5f + 1.5f * t;
    k.gain_db = -6.0f + 70.0f * t * t;
    k.tight_hz = 15.0f + 300.0f * t;
    k.push_db = 9.0f - 14.0f * t;
    k.sag = 1.5f * t;
    k.low_clean = 0.4f * (1.0f - t);
    k.bass = b == 3 ? 0.0f : 8.0f - 12.0f * t;
    k.mid = b == 3 ? 0.0f : -5.0f + 10.0f * t;
    k.treble = b == 3 ? 0.0f : 6.0f * t;
    k.presence = b == 3 ? 0.0f : 4.0f - 6.0f * t;
    k.cab = b % 3 == 2 ? 0.0f : 1.0f - 0.9f * t;
    k.level = 1.2f - t;
    out.push_back(k);
  }
  return out;
}

// The stereo block path (both sides' sections in one vector) and the block path of one side are
// each held to the plain form: one frame at a time, the ramped values of each frame given as a
// block of one, on loud varied input with blocks of every size and every knob gliding.
TEST(TovrinChan, BlockPathsPlayWhatOneFrameAtATimePlays) {
  std::vector<Voicing> voicings = {find_voicing(Instrument::guitar, "linear")};
  for (const Rig& r : factory()) voicings.push_back(voicing_of(r));
  const std::vector<float> left = plenvor::test::pink_noise(11, 1833, 0.9);
  const std::vector<float> right = plenvor::test::pink_noise(12, 1833, 0.3);
  const size_t sizes[] = {256, 1, 17, 64, 65, 300, 3, 128, 999};  // 1833 frames
  const std::vector<Knobs> knobs = glides();
  for (size_t vi = 0; vi < voicings.size(); ++vi) {
    const Voicing& v = voicings[vi];
    const Instrument instrument = vi >= 6 ? Instrument::bass : Instrument::guitar;
    Chan pl(RATE), pr(RATE), sl(RATE), frame_l(RATE), frame_r(RATE);
    std::vector<float> pair_l = left, pair_r = right, side_l = left, plain_l = left, plain_r = right;
    Knobs before = knobs[0];
    size_t at = 0;
    for (size_t b = 0; b < knobs.size() && at < left.size(); ++b) {
      const Knobs& k = knobs[b];
      const size_t n = std::min(sizes[b], left.size() - at);
      for (Chan* c : {&pl, &pr, &sl, &frame_l, &frame_r}) c->configure(k, v, instrument);
      Chan::run_pair(pl, pr, std::span(pair_l).subspan(at, n), std::span(pair_r).subspan(at, n), before, k, v);
      sl.run(std::span(side_l).subspan(at, n), before, k, v);
      for (size_t i = 0; i < n; ++i) {
        const float t = static_cast<float>(i + 1) * (1.0f / static_cast<float>(n));
        Knobs f = k;
        f.input = before.input + (k.input - before.input) * t;
        f.cab = before.cab + (k.cab - before.cab) * t;
        f.level = before.level + (k.level - before.level) * t;
        frame_l.run(std::span(plain_l).subspan(at + i, 1), f, f, v);
        frame_r.run(std::span(plain_r).subspan(at + i, 1), f, f, v);
      }
      for (Chan* c : {&pl, &pr, &sl, &frame_l, &frame_r}) c->flush_tiny();
      before = k;
      at += n;
    }
    ASSERT_EQ(at, left.size());
    for (size_t i = 0; i < at; ++i) {
      ASSERT_EQ(pair_l[i], plain_l[i]) << v.id << " left, frame " << i;
      ASSERT_EQ(pair_r[i], plain_r[i]) << v.id << " right, frame " << i;
      ASSERT_EQ(side_l[i], plain_l[i]) << v.id << " one side, frame " << i;
    }
    EXPECT_EQ(pl.sag_gain(), frame_l.sag_gain()) << v.id;
  }
}

}  // namespace
