/*
 * Plays rigs through the stereo processor and checks both the sound and the way settings reach it.
 * A rig goes in as text through set_state; before the first block it takes effect at once, and
 * afterwards a change of amp values is smoothed, while a new voicing or cabinet waits as pending
 * until a fade-out allows the install. Sound is judged by measuring steady tones, against golden
 * rows or against a second processor with a known history. Because process works in place, input
 * needed twice is copied or generated again.
 */
#include "dsp/tovrin/rig/tovrin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <string>
#include <vector>

#include "dsp/tap.h"
#include "host/wav.h"
#include "support/alloc_guard.h"
#include "support/golden.h"
#include "support/signal.h"
#include "dsp/tovrin/cab/cab.h"
#include "dsp/tovrin/voicing.h"

namespace {

using namespace plenvor::tovrin;
using plenvor::dsp::ParamMap;
using plenvor::dsp::ProcessCtx;
using plenvor::test::Stereo;
using rig::Knobs;
using rig::Tovrin;

// Frame counts written out in the tests, such as 288 for the 6 ms fade and 24000 for half a second
// of settling, hold for this rate alone.
constexpr float RATE = 48000.0f;

// A processor at 48 kHz playing the rig, with its switch fade already over.
std::unique_ptr<Tovrin> playing(const Rig& r, const ParamMap& params = {}) {
  // The state is set before prepare so that the rig is already built there, and the parameters
  // then move the knobs relative to that rig. Blocks played through the result should stay within
  // the 1024 frames given to prepare.
  auto p = std::make_unique<Tovrin>();
  p->set_state(rig_text(r));
  p->prepare(RATE, 1024);
  p->set_params(params);
  // One silent block, then a reset: a state given from here on reaches it through the switch
  // fade, and the block leaves nothing behind.
  std::vector<float> left(16, 0.0f), right(16, 0.0f);
  p->process(left, right, {});
  p->reset();
  return p;
}

// Feeds both sides in place, in blocks, with a shorter last one if needed. The right side must be
// at least as long as the left, whose length drives the loop.
void play(Tovrin& p, std::vector<float>& left, std::vector<float>& right, size_t block = 256) {
  const ProcessCtx ctx;
  for (size_t at = 0; at < left.size(); at += block) {
    const size_t n = std::min(block, left.size() - at);
    p.process(std::span(left).subspan(at, n), std::span(right).subspan(at, n), ctx);
  }
}

// Gives both sides the same signal and returns the left one. Input longer than one second
// therefore ends up on the mono shortcut; the 48000 frames used by the tone measurements stop just
// short of it.
std::vector<float> mono_through(Tovrin& p, std::vector<float> x) {
  std::vector<float> right = x;
  play(p, x, right);
  return x;
}

// The added 1e-30 keeps the logarithm finite, so silence reads -300 dB. An empty span would divide
// 0 by 0.
double rms_db(std::span<const float> x) {
  double sum = 0.0;
  for (float v : x) sum += double(v) * v;
  return 10.0 * std::log10(sum / double(x.size()) + 1e-30);
}

TEST(TovrinProcessor, PluckPhraseThroughEveryStartingRigIsFiniteAndAudible) {
  auto read = plenvor::host::read_wav(std::string(PLENVOR_TEST_DATA) + "/tovrin_pluck.wav");
  ASSERT_TRUE(read) << read.error().message;
  const std::vector<float>& di = read->channels[0];
  for (const Rig& r : factory()) {
    auto p = playing(r);
    const auto out = mono_through(*p, di);
    EXPECT_TRUE(plenvor::test::all_finite(out)) << r.name;
    // Wide limits that catch a rig gone silent or run away: the level must be above -40 dB and the
    // peak below 4, which is 12 dB over full scale.
    EXPECT_GT(rms_db(out), -40.0) << r.name;
    float peak = 0.0f;
    for (float v : out) peak = std::max(peak, std::fabs(v));
    EXPECT_LT(peak, 4.0f) << r.name;
  }
}

// Second to fifth harmonics over the fundamental, in dB, of a 220 Hz sine at -20 dBFS.
double harmonics_db(const Rig& r, double gain) {
  // The cabinet is blended out because it would filter the harmonics and hide how much the amp
  // itself distorts.
  auto p = playing(r, {{"gain", gain}, {"cab_blend", 0.0}});
  const auto out = mono_through(*p, plenvor::test::sine(220.0, RATE, 48000, 0.1));
  // Drops the first half second while the filters and the sag settle. The 24000 frames left hold
  // exactly 110 periods of 220 Hz, so the fundamental and its harmonics do not leak into one
  // another's measurement.
  const std::span<const float> settled(out.begin() + 24000, out.end());
  const double fundamental = plenvor::test::tone_amplitude(settled, 220.0, RATE);
  double sum = 0.0;
  for (int h = 2; h <= 5; ++h) sum += std::pow(plenvor::test::tone_amplitude(settled, 220.0 * h, RATE), 2.0);
  return 10.0 * std::log10(sum / (fundamental * fundamental) + 1e-30);
}

TEST(TovrinProcessor, HarmonicsRiseWithGainAndVanishWithTheLinearVoicing) {
  const Rig crunch = starter(Instrument::guitar, "crunch");
  const double low = harmonics_db(crunch, -24.0), mid = harmonics_db(crunch, 0.0), high = harmonics_db(crunch, 24.0);
  EXPECT_LT(low, mid);
  EXPECT_LT(mid, high);
  EXPECT_GT(high, -20.0);
  // Even at the highest gain the linear voicing must add nothing but rounding noise, which also
  // shows that the measurement itself can see that far down.
  EXPECT_LT(harmonics_db(starter(Instrument::guitar, "linear"), 24.0), -90.0);
}

// Evaluates the FIR's frequency response at a single frequency straight from its definition, the
// sum of h[k] · e^(-2πi·f·k/RATE). It stays complex because the blend test has to add the dry path
// with its phase.
std::complex<double> fir_response(const std::vector<float>& h, double freq) {
  std::complex<double> sum;
  for (size_t k = 0; k < h.size(); ++k) sum += double(h[k]) * std::polar(1.0, -2.0 * std::numbers::pi * freq * double(k) / RATE);
  return sum;
}

// Gain of a steady tone through the processor, measured after half a second of settling. The
// amplitude of 0.01 is -40 dBFS, so a result near -40 dB would mean an output of 0.0001.
double gain_db_at(Tovrin& p, double freq) {
  const double amplitude = 0.01;
  const auto out = mono_through(p, plenvor::test::sine(freq, RATE, 48000, amplitude));
  return 20.0 * std::log10(plenvor::test::tone_amplitude(std::span(out).subspan(24000), freq, RATE) / amplitude);
}

TEST(TovrinProcessor, SmallSignalChainMatchesTheBiquadOracle) {
  const auto rows = plenvor::test::golden_rows("tovrin_small_signal.csv");
  ASSERT_EQ(rows.size(), 27u);
  const Rig linear = starter(Instrument::guitar, "linear");  // level -4 dB
  for (const auto& row : rows) {
    auto p = playing(linear, {{"tight", row[0]}, {"bass", row[1]}, {"mid", row[2]}, {"treble", row[3]},
                              {"presence", row[4]}, {"cab_blend", 0.0}});
    // Each row holds tight, bass, mid, treble and presence, then the frequency and the expected
    // gain. The oracle covers the filters alone, so the rig's own level of -4 dB is added to its
    // figure.
    EXPECT_NEAR(gain_db_at(*p, row[5]), row[6] - 4.0, 0.05) << "tight " << row[0] << " at " << row[5] << " Hz";
  }
}

TEST(TovrinProcessor, CabinetBlendMixesTheFirWithTheDrySignal) {
  const Rig linear = starter(Instrument::guitar, "linear");
  // The length must match the one the processor uses for a guitar at 48 kHz, or the computed
  // response would belong to a different filter.
  const auto fir = cab::min_phase(linear.cab_db, 1024, RATE);
  for (double freq : {150.0, 700.0, 2700.0}) {
    auto dry = playing(linear, {{"cab_blend", 0.0}});
    // Measuring once with the cabinet out and subtracting removes the level and the rest of the
    // chain, which leaves just the effect of the blend.
    const double base = gain_db_at(*dry, freq);
    for (double blend : {0.5, 1.0}) {
      auto p = playing(linear, {{"cab_blend", blend}});
      // The two paths are added as complex numbers before the magnitude is taken. At a blend of 1
      // this is the FIR alone; at 0.5 it is the mean of the FIR's response and 1, which is lower
      // than the mean of their magnitudes wherever the phases differ.
      const double want = 20.0 * std::log10(std::abs(blend * fir_response(fir, freq) + (1.0 - blend)));
      EXPECT_NEAR(gain_db_at(*p, freq) - base, want, 0.05) << blend << " at " << freq;
    }
  }
}

TEST(TovrinProcessor, MonoShortcutStartsAfterMoreThanOneSecond) {
  auto p = playing(starter(Instrument::guitar, "crunch"));
  const auto tone = plenvor::test::sine(330.0, RATE, 480, 0.2);
  const ProcessCtx ctx;
  for (int block = 1; block <= 101; ++block) {
    // The tone is copied afresh for each block since process overwrites it. Feeding the output
    // back would change the level from block to block.
    std::vector<float> l = tone, r = tone;
    p->process(l, r, ctx);
    EXPECT_EQ(p->mono(), block == 101) << block;  // 100 blocks are exactly one second
    EXPECT_EQ(l, r);
  }
}

// A one-sided channel runs its up and down filters side by side and pairs the runs of a block;
// block lengths that leave a short last run take the unpaired way.
TEST(TovrinProcessor, MonoShortcutPlaysWhatStereoPlaysBitForBit) {
  for (const Rig& r : {starter(Instrument::guitar, "crunch"), starter(Instrument::guitar, "high_gain"),
                       starter(Instrument::bass, "driven"), starter(Instrument::guitar, "linear"),
                       starter(Instrument::guitar, "clean")}) {
    auto mono = playing(r), stereo = playing(r);
    const auto tone = plenvor::test::sine(190.0, RATE, 60000, 0.4), other = plenvor::test::sine(90.0, RATE, 60000, 0.2);
    bool went_mono = false;
    // The position moves on by the block just played before the size changes, so the blocks start
    // at 0, 256, 556, 812 and so on without a gap.
    for (size_t at = 0, block = 256; at < tone.size(); at += block, block = block == 256 ? 300 : 256) {
      const size_t n = std::min(block, tone.size() - at);
      std::vector<float> l(tone.begin() + long(at), tone.begin() + long(at + n)), r2 = l, sl = l;
      // The left input is the same for both processors, but this one gets a different tone on the
      // right and so can never take the shortcut. Its left output is the reference.
      std::vector<float> sr(other.begin() + long(at), other.begin() + long(at + n));
      mono->process(l, r2, {});
      stereo->process(sl, sr, {});
      went_mono = went_mono || mono->mono();
      ASSERT_FALSE(stereo->mono());
      ASSERT_EQ(l, sl) << r.name << " at frame " << at;
      ASSERT_EQ(r2, l);
    }
    // Guards against a comparison that proves nothing: 60000 frames are 1.25 s, so the shortcut
    // has to run during the last quarter second.
    EXPECT_TRUE(went_mono) << r.name;
  }
}

TEST(TovrinProcessor, LeavingMonoContinuesTheRightSideFromTheLeft) {
  const Rig crunch = starter(Instrument::guitar, "crunch");
  auto p = playing(crunch), reference = playing(crunch), restarted = playing(crunch);
  // 72192 frames are 282 whole blocks of 256, or 1.5 s, long enough for both processors to be on
  // the mono shortcut when the sides part.
  const auto stretch = plenvor::test::sine(200.0, RATE, 72192, 0.3);
  const auto a = plenvor::test::sine(310.0, RATE, 256, 0.3), b = plenvor::test::sine(470.0, RATE, 256, 0.2);
  for (Tovrin* t : {p.get(), reference.get()}) {
    std::vector<float> l = stretch, r = stretch;
    play(*t, l, r);
  }
  ASSERT_TRUE(p->mono());
  // The reference plays the new right input on both sides, from the same history; a processor
  // whose right side starts from silence shows what a lost state would sound like.
  std::vector<float> left = a, right = b, ref_left = b, ref_right = b, fresh_left = a, fresh_right = b;
  p->process(left, right, {});
  reference->process(ref_left, ref_right, {});
  restarted->process(fresh_left, fresh_right, {});
  EXPECT_FALSE(p->mono());
  float gap = 0.0f, lost = 0.0f;
  for (size_t i = 0; i < right.size(); ++i) {
    gap = std::max(gap, std::fabs(right[i] - ref_left[i]));
    lost = std::max(lost, std::fabs(fresh_right[i] - ref_left[i]));
  }
  // The two sides now run their oversampling filters side by side, rounded as vectors round.
  EXPECT_LT(gap, 1e-4f);
  // The limit on the gap means something only if a lost state would be heard, so the restarted
  // processor must be off by more than a hundred times as much.
  EXPECT_GT(lost, 100.0f * gap);
}

TEST(TovrinProcessor, ProcessAllocatesNothingThroughAnInstall) {
  auto p = playing(starter(Instrument::guitar, "crunch"));
  // The new rig is built inside set_state, where allocating is allowed. The guarded part below
  // covers the fade-out, the install and the fade-in.
  p->set_state(rig_text(starter(Instrument::bass, "driven")));
  ASSERT_TRUE(p->pending());
  auto l = plenvor::test::sine(110.0, RATE, 4800, 0.3), r = plenvor::test::sine(111.0, RATE, 4800, 0.3);
  const auto tap = p->tap();
  // With a reader attached, whatever the processor publishes for the meters falls under the
  // allocation check as well.
  tap->add_reader();
  EXPECT_NO_ALLOC(play(*p, l, r); p->set_param_real(0, 6.0); p->set_param_real(6, 0.3); play(*p, l, r));
  tap->drop_reader();
  EXPECT_FALSE(p->pending());
  EXPECT_EQ(p->rig().voicing, "driven");
}

// A new cabinet curve on the same amp is made off the audio thread and swapped in whole: nothing
// is allocated or freed while it plays, and afterwards the processor sounds as one that started
// with the new curve, not as the old one.
TEST(TovrinProcessor, NewCabinetMidStreamIsHandedOverWithoutAllocation) {
  const Rig before = starter(Instrument::guitar, "crunch");
  Rig after = before;
  // The first 30 bands go down by 6 dB and the rest up by 4, so the curve changes its shape and a
  // mere change of level could not pass for it.
  for (size_t i = 0; i < after.cab_db.size(); ++i) after.cab_db[i] += i < 30 ? -6.0f : 4.0f;
  auto p = playing(before);
  auto l = plenvor::test::sine(110.0, RATE, 4800, 0.3), r = plenvor::test::sine(111.0, RATE, 4800, 0.3);
  play(*p, l, r);
  p->set_state(rig_text(after));
  ASSERT_TRUE(p->pending());
  l = plenvor::test::sine(110.0, RATE, 4800, 0.3), r = plenvor::test::sine(111.0, RATE, 4800, 0.3);
  // Blocks of 16 frames spread the fade and the hand-over across many calls, and 4800 frames leave
  // ample room for both.
  EXPECT_NO_ALLOC(play(*p, l, r, 16));
  ASSERT_FALSE(p->pending());
  ASSERT_EQ(p->rig().cab_db, after.cab_db);
  auto fresh = playing(after), old = playing(before);
  const auto x = plenvor::test::pink_noise(3, 4096, 0.3);
  float worst_fresh = 0.0f, worst_old = 0.0f;
  std::vector<float> got = x, got_r = x, want = x, want_r = x, stale = x, stale_r = x;
  // The reset clears the history left by the earlier tones, so all three processors start alike
  // and the cabinet curve is the one thing that can set them apart.
  p->reset();
  play(*p, got, got_r);
  play(*fresh, want, want_r);
  play(*old, stale, stale_r);
  for (size_t i = 0; i < x.size(); ++i) {
    worst_fresh = std::max(worst_fresh, std::fabs(got[i] - want[i]));
    worst_old = std::max(worst_old, std::fabs(got[i] - stale[i]));
  }
  EXPECT_LT(worst_fresh, 1e-6f);
  EXPECT_GT(worst_old, 0.01f);
}

TEST(TovrinProcessor, SameStateTextTwiceRebuildsNothing) {
  auto p = playing(starter(Instrument::guitar, "crunch"));
  const std::string edge = rig_text(starter(Instrument::guitar, "edge"));
  p->set_state(edge);
  ASSERT_TRUE(p->pending());
  // A repeated text must be recognised before anything is parsed or built, and the rig already
  // waiting must stay in place.
  EXPECT_NO_ALLOC(p->set_state(edge));
  EXPECT_TRUE(p->pending());
}

TEST(TovrinProcessor, AmpValueChangeFollowsTheSmoothingWithoutAFade) {
  Rig r = starter(Instrument::guitar, "crunch");
  auto p = playing(r);
  auto l = plenvor::test::sine(220.0, RATE, 4800, 0.2), rr = l;
  play(*p, l, rr);
  r.level_db = -16.0;
  p->set_state(rig_text(r));
  EXPECT_FALSE(p->pending());
  EXPECT_EQ(p->rig().level_db, -16.0);
  // Both values are read before the next block: the goal jumps at once with the new state, while
  // the smoothed value is still where the last block left it.
  const float goal = p->goal().level, start = p->smoothed().level;
  EXPECT_NEAR(goal, std::pow(10.0f, -16.0f / 20.0f), 1e-6);
  l.assign(256, 0.0f), rr = l;
  play(*p, l, rr);
  const float after = p->smoothed().level;  // one block of a 25 ms constant
  // One block covers 1 - exp(-256 / 1200) = 0.192 of the way. From 0.631 (-4 dB) towards 0.158
  // (-16 dB) the level therefore reaches about 0.540.
  const float a = 1.0f - std::exp(-256.0f / (0.025f * RATE));
  EXPECT_NEAR(after, start + (goal - start) * a, 1e-6);
}

TEST(TovrinProcessor, NewVoicingFadesOutInstallsAndFadesIn) {
  auto p = playing(starter(Instrument::guitar, "clean"));
  // The first rig has to have played before the switch, since a state given earlier would replace
  // it without a fade.
  std::vector<float> warm = plenvor::test::sine(220.0, RATE, 9600, 0.2), warm_r = warm;
  play(*p, warm, warm_r);
  p->set_state(rig_text(starter(Instrument::guitar, "fuzz")));
  std::vector<float> l = plenvor::test::sine(220.0, RATE, 1152, 0.2), r = l;
  // Blocks of 32 divide the 288 frames of the fade evenly into nine, so the fade-out ends on a
  // block boundary, with frame 287 as its last. The late window starts at 800, well after the
  // fade-in ends at 576.
  play(*p, l, r, 32);
  // 6 ms is 288 frames each way; the fuzz rig is installed once the fade reaches 0.
  EXPECT_EQ(p->rig().voicing, "fuzz");
  EXPECT_LT(std::fabs(l[287]), 1e-5f);
  float early = 0.0f, late = 0.0f;
  for (size_t i = 270; i < 288; ++i) early = std::max(early, std::fabs(l[i]));
  for (size_t i = 800; i < 1152; ++i) late = std::max(late, std::fabs(l[i]));
  EXPECT_LT(early, 0.1f * late);
  EXPECT_GT(late, 0.05f);
}

// A host applies a saved state to a prepared processor before its first block: that rig plays
// from the first frame, not the default one fading into it.
TEST(TovrinProcessor, AStateGivenBeforeTheFirstBlockPlaysFromItsFirstFrame) {
  const std::string fuzz = rig_text(starter(Instrument::guitar, "fuzz"));
  Tovrin late, early;
  late.prepare(RATE, 1024);
  late.set_state(fuzz);
  EXPECT_FALSE(late.pending());
  early.set_state(fuzz);
  early.prepare(RATE, 1024);
  auto l = plenvor::test::sine(220.0, RATE, 2048, 0.3), r = l, el = l, er = l;
  play(late, l, r);
  play(early, el, er);
  EXPECT_EQ(l, el);
  EXPECT_GT(*std::max_element(l.begin(), l.begin() + 288), 0.05f);  // no fade in over 6 ms
}

TEST(TovrinProcessor, UnreadableStatePlaysTheCrunchRig) {
  auto p = playing(starter(Instrument::bass, "grit"));
  ASSERT_EQ(p->rig().voicing, "grit");
  // The text breaks off before its closing brace and cannot be parsed. The result is the default
  // guitar crunch rig, not the bass rig that was playing.
  p->set_state("{\"format\":1");
  p->prepare(RATE, 1024);
  EXPECT_EQ(p->rig(), starter(Instrument::guitar, "crunch"));
  EXPECT_EQ(p->goal().gain_db, 30.0f);
  EXPECT_EQ(p->goal().tight_hz, 95.0f);
}

// The input meter shows the largest magnitude on either side in the block, wherever it falls
// (in the run of fours or the frames after it, on either side, negative) and passing over a NaN,
// as one running maximum over the frames has it.
TEST(TovrinProcessor, InputMeterIsTheLargestMagnitudeOfEitherSide) {
  struct Case {
    size_t frames, at;
    bool right;
    float value;
  };
  // The peaks fall in different places: 37 frames are nine runs of four and one frame more, so
  // index 36 is in the remainder and 13 in a run, while 7 frames put index 5 among the last three.
  for (const Case c : {Case{1, 0, false, -0.7f}, Case{7, 5, true, 0.9f}, Case{37, 36, false, -0.8f},
                       Case{37, 13, true, -0.95f}, Case{256, 255, true, 0.6f}, Case{256, 2, false, 0.75f}}) {
    auto p = playing(starter(Instrument::guitar, "crunch"));
    const auto tap = p->tap();
    tap->add_reader();
    std::vector<float> l = plenvor::test::pink_noise(5, c.frames, 0.2), r = plenvor::test::pink_noise(6, c.frames, 0.2);
    (c.right ? r : l)[c.at] = c.value;
    if (c.frames > 4) (c.right ? l : r)[c.frames / 2] = std::nanf("");
    float want = 0.0f;
    // The running maximum is named first in the list. Comparing with NaN is false, so a NaN never
    // replaces it. This must be worked out before play, which overwrites both sides.
    for (size_t i = 0; i < c.frames; ++i) want = std::max({want, std::fabs(l[i]), std::fabs(r[i])});
    // The block size equals the length, so there is one call to process and the meter covers
    // exactly these frames.
    play(*p, l, r, c.frames);
    EXPECT_EQ(tap->meter(Tovrin::METER_INPUT), want) << c.frames << " frames, peak at " << c.at;
    ASSERT_EQ(want, std::fabs(c.value));  // the planted value is the peak
    tap->drop_reader();
  }
}

TEST(TovrinProcessor, AbSwitchHasNoSectionToPlay) {
  Rig r = starter(Instrument::guitar, "crunch");
  r.target = "verse";
  auto off = playing(r), on = playing(r, {{"ab", 1.0}});
  const auto tap = on->tap();
  tap->add_reader();
  const auto x = plenvor::test::sine(196.0, RATE, 9600, 0.3);
  // Turning the switch on must leave the sound untouched to the last bit, and the meter must stay
  // at 0 to show that nothing was switched, even though the rig has a target.
  EXPECT_EQ(mono_through(*off, x), mono_through(*on, x));
  EXPECT_EQ(tap->meter(Tovrin::METER_AB), 0.0f);
  tap->drop_reader();
}

TEST(TovrinProcessor, ParametersAreClampedAndReachTheKnobs) {
  auto p = playing(starter(Instrument::guitar, "crunch"));
  // The value 3 is clamped to 1, the top of the range, which raises the corner by one and a half
  // octaves: 95 · 2^1.5 = 268.7 Hz.
  EXPECT_TRUE(p->set_param_real(5, 3.0));
  EXPECT_NEAR(p->goal().tight_hz, 95.0f * std::exp2(1.5f), 1e-3);
  const Knobs before = p->goal();
  // An index past the ten parameters is accepted and ignored, so the goal must stay exactly as it
  // was.
  EXPECT_TRUE(p->set_param_real(12, 1.0));
  EXPECT_EQ(p->goal(), before);
  // An empty map does not mean no change: parameters it does not name go back to their defaults,
  // so tight returns to 95 Hz.
  p->set_params({});
  EXPECT_EQ(p->goal().cab, 1.0f);
  EXPECT_EQ(p->goal().tight_hz, 95.0f);
  p->set_params({{"gain", -24.0}, {"input_db", 6.0}});
  Rig quiet = starter(Instrument::guitar, "clean");  // 10 dB - 24 dB would be below the -12 dB floor
  // The sum is now -6 - 24 = -30 dB, which the floor holds at -12. The drive is not floored along
  // with it and takes the knob's full -24 dB, a factor of 0.063.
  quiet.gain_db = -6.0;
  const auto goal = rig::retarget(quiet, [] {
    plenvor::dsp::LastValues<10> v(rig::TOVRIN_PARAMS);
    v.set(rig::P_GAIN, -24.0);
    return v;
  }());
  EXPECT_EQ(goal.knobs.gain_db, -12.0f);
  EXPECT_NEAR(goal.knobs.drive, std::pow(10.0f, -24.0f / 20.0f), 1e-7);
  EXPECT_NEAR(p->goal().input, std::pow(10.0f, 6.0f / 20.0f), 1e-6);
}

TEST(TovrinProcessor, HostileRigValuesPlayWithinTheirRanges) {
  Rig wild = starter(Instrument::guitar, "crunch");
  wild.gain_db = 1e308;
  wild.tight_hz = -1e308;
  wild.push_db = 1e308;
  wild.sag = -3.0;  // below zero the supply sag would divide by zero
  wild.low_clean = 1e308;
  wild.level_db = 400.0;
  // retarget itself holds the values to their ranges, so a rig from any source is covered whether
  // or not its text was checked. The level of 400 dB stops at 36 dB, a factor of 63.
  const auto goal = rig::retarget(wild, plenvor::dsp::LastValues<10>(rig::TOVRIN_PARAMS)).knobs;
  EXPECT_EQ(goal.gain_db, 80.0f);
  EXPECT_EQ(goal.tight_hz, 15.0f);
  EXPECT_EQ(goal.push_db, 24.0f);
  EXPECT_EQ(goal.sag, 0.0f);
  EXPECT_EQ(goal.low_clean, 1.0f);
  EXPECT_NEAR(goal.level, std::pow(10.0f, 36.0f / 20.0f), 1e-3);
  // Through the state text: everything that comes out is finite.
  auto p = playing(wild);
  std::vector<float> x(48000);
  for (size_t i = 0; i < x.size(); ++i) x[i] = 0.5f * std::sin(2.0f * 3.14159265f * 110.0f * float(i) / RATE);
  const std::vector<float> y = mono_through(*p, x);
  for (size_t i = 0; i < y.size(); ++i) ASSERT_TRUE(std::isfinite(y[i])) << i;
}

TEST(TovrinProcessor, TightOnlyTightensACaptureRig) {
  Rig capture = starter(Instrument::guitar, "linear");
  // An empty record is enough, as the presence of a capture is what retarget goes by. On such a
  // rig a negative tight setting does not lower the corner, whereas the plain rig goes from 60 Hz
  // down to 21.2.
  capture.nam = nam::Capture{};
  plenvor::dsp::LastValues<10> loose(rig::TOVRIN_PARAMS), neutral(rig::TOVRIN_PARAMS);
  loose.set(rig::P_TIGHT, -1.0);
  EXPECT_EQ(rig::retarget(capture, loose).knobs.tight_hz, rig::retarget(capture, neutral).knobs.tight_hz);
  const Rig plain = starter(Instrument::guitar, "linear");
  EXPECT_NEAR(rig::retarget(plain, loose).knobs.tight_hz, 60.0f / std::exp2(1.5f), 1e-3);
}

TEST(TovrinProcessor, CabinetLengthFollowsTheHostRate) {
  auto p = std::make_unique<Tovrin>();
  p->prepare(44100.0f, 512);
  // The impulse keeps its duration, not its number of taps: 1024 · 44100 / 48000 = 940.8, rounded
  // to 941, and for bass 2048 becomes 1881.6 and so 1882.
  EXPECT_EQ(p->chan(0).fir().n, 941u);
  p->set_state(rig_text(starter(Instrument::bass, "clean")));
  p->prepare(44100.0f, 512);
  EXPECT_EQ(p->chan(1).fir().n, 1882u);
  EXPECT_FALSE(p->pending());
}

TEST(TovrinProcessor, EmptyBlockChangesNothingAndResetKeepsTheKnobs) {
  auto p = playing(starter(Instrument::guitar, "crunch"), {{"gain", 12.0}});
  std::vector<float> none;
  std::vector<float> one = {0.5f};
  // The left side has no frames, so nothing is played, and the right side's single sample must
  // come back untouched although the two lengths differ.
  p->process(none, one, {});
  EXPECT_EQ(one[0], 0.5f);
  auto l = plenvor::test::sine(220.0, RATE, 2048, 0.3), r = l;
  play(*p, l, r);
  // A reset clears the sound's history but not the smoothed knobs. Snapping them back would make
  // the settings glide in again after each reset.
  const Knobs knobs = p->smoothed();
  p->reset();
  EXPECT_EQ(p->smoothed(), knobs);
  std::vector<float> silence(512, 0.0f), silence_r = silence;
  p->process(silence, silence_r, {});
  // Silence in must now give silence out, which shows that no filter tail of the tone outlived the
  // reset.
  for (float v : silence) ASSERT_LT(std::fabs(v), 1e-12f);
}

}  // namespace
