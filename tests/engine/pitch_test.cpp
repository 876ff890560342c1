// Pitch tracking on sines and glides of known frequency, notes from pitch tracks, and the note
// name parsers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <span>
#include <string>
#include <vector>

#include "analysis/note_names.h"
#include "analysis/pitch_track.h"
#include "analysis/sung_notes.h"
#include "support/signal.h"

namespace plenvor::analysis {
namespace {

// The result is signed, and 1200 cents make an octave. An unvoiced frame's 0 Hz would give minus
// infinity, so callers test for it first.
double cents(double hz, double reference) { return 1200.0 * std::log2(hz / reference); }

// The track of a rate the analysis accepts.
PitchTrack tracked(std::span<const float> x, float rate) {
  // A failure is recorded without stopping the test, since gtest's fatal assertions cannot be used
  // in a function that returns a value. The caller then gets an empty track, which is why tests
  // check its size before relying on its frames.
  auto t = pitch_track(x, rate);
  EXPECT_TRUE(t) << t.error().message;
  return t ? *t : PitchTrack{};
}

// Rates no recording has are refused with a message, before any size is derived from them.
TEST(PitchTrack, RefusesRatesNoRecordingHas) {
  const std::vector<float> x(4096, 0.25f);
  for (float rate : {0.0f, -48000.0f, 0.5f, 3e38f, 2e6f, std::numeric_limits<float>::infinity(),
                     std::numeric_limits<float>::quiet_NaN()}) {
    const auto t = pitch_track(x, rate);
    ASSERT_FALSE(t) << rate;
    EXPECT_NE(t.error().message.find("sample rate"), std::string::npos) << t.error().message;
  }
  // The accepted range includes both ends, 1 Hz and 1 MHz; 0.5 and 2e6 above lie just outside.
  EXPECT_TRUE(pitch_track(x, 1e6f));
  EXPECT_TRUE(pitch_track(x, 1.0f));
}

TEST(PitchTrack, SinesTrackWithinACentInEveryFrame) {
  for (float rate : {48000.0f, 44100.0f}) {
    for (double f : {65.5, 82.41, 110.0, 155.56, 220.0, 329.63, 440.0, 622.25, 880.0, 1046.5, 1099.0}) {
      SCOPED_TRACE(std::to_string(f) + " Hz at " + std::to_string(rate));
      const PitchTrack t = tracked(test::sine(f, rate, static_cast<size_t>(rate / 2), 0.5), rate);
      // Frames span 2048 samples and start every 256, and a partial last one is not counted: at 48
      // kHz, (24000 - 2048) / 256 + 1 gives 86.
      ASSERT_EQ(t.hz.size(), (static_cast<size_t>(rate / 2) - 2048) / 256 + 1);
      double worst = 0.0;
      // An unvoiced frame counts as a huge error, so a single dropout fails the test just as a
      // wrong pitch does.
      for (float hz : t.hz) worst = std::max(worst, hz > 0.0f ? std::abs(cents(hz, f)) : 1e9);
      EXPECT_LT(worst, 1.0);
    }
  }
}

// An exponential glide at `cents_per_second`, and its frequency at sample n.
struct Glide {
  double start_hz, cents_per_second, rate;
  // At 300 cents per second, a glide from 200 Hz reaches 200 * 2^0.25, about 237.8 Hz, after one
  // second.
  double hz_at(double n) const { return start_hz * std::exp2(cents_per_second * n / rate / 1200.0); }
  std::vector<float> samples(size_t length) const {
    std::vector<float> x(length);
    const double k = cents_per_second / 1200.0 * std::numbers::ln2 / rate;  // growth per sample
    for (size_t n = 0; n < length; ++n) {
      // The phase is the integral of the gliding frequency; multiplying the current frequency by
      // time would give a wrong pitch. expm1 keeps the precision that exp minus 1 would lose, as k
      // is only about 3.6e-6 for 300 cents at 48 kHz. The glide rate must not be 0, because k
      // divides here.
      const double phase = 2.0 * std::numbers::pi * start_hz / rate * std::expm1(k * n) / k;
      x[n] = static_cast<float>(0.5 * std::sin(phase));
    }
    return x;
  }
};

TEST(PitchTrack, GlidesTrackWithinACent) {
  // A frame measures the period over its first W + tau samples: compare with the glide's frequency
  // in the middle of them.
  const Glide glides[] = {
      {66.0, 300.0, 48000.0}, {200.0, -300.0, 48000.0}, {400.0, 300.0, 44100.0}, {1090.0, -300.0, 48000.0}};
  for (const Glide& g : glides) {
    SCOPED_TRACE(std::to_string(g.start_hz) + " Hz, " + std::to_string(g.cents_per_second) + " cents/s");
    const size_t length = static_cast<size_t>(g.rate * 1.5);
    const PitchTrack t = tracked(g.samples(length), static_cast<float>(g.rate));
    ASSERT_FALSE(t.hz.empty());
    double worst = 0.0;
    for (size_t k = 0; k < t.hz.size(); ++k) {
      if (!(t.hz[k] > 0.0f)) {
        worst = 1e9;
        continue;
      }
      // At 200 Hz and 48 kHz the period is 240 samples, so the middle lies (1024 + 240) / 2 = 632
      // samples after the frame's start. Using the frame's centre at 1024 would compare with a
      // later point of the glide.
      const double middle = 256.0 * k + (1024.0 + g.rate / t.hz[k]) / 2.0;
      worst = std::max(worst, std::abs(cents(t.hz[k], g.hz_at(middle))));
    }
    EXPECT_LT(worst, 1.0);
  }
}

TEST(PitchTrack, AboveTheSearchRangeIsNeverReportedAsItself) {
  const PitchTrack t = tracked(test::sine(1500.0, 48000.0f, 24000, 0.5), 48000.0f);
  ASSERT_FALSE(t.hz.empty());
  for (float hz : t.hz) {
    // A lag of 64 samples, 750 Hz, holds exactly two cycles of the 1500 Hz tone, so the octave
    // below is an accepted answer, as is unvoiced.
    EXPECT_TRUE(hz == 0.0f || std::abs(cents(hz, 750.0)) < 5.0) << hz;
  }
}

TEST(PitchTrack, FramesSilenceAndShortInput) {
  EXPECT_TRUE(tracked({}, 48000.0f).hz.empty());
  EXPECT_TRUE(tracked(std::vector<float>(1, 0.5f), 48000.0f).hz.empty());
  // Input shorter than a full frame still gives one frame from two samples on, and a second frame
  // needs 256 samples beyond the first 2048.
  EXPECT_EQ(tracked(std::vector<float>(2, 0.5f), 48000.0f).hz.size(), 1u);
  EXPECT_EQ(tracked(std::vector<float>(2048, 0.5f), 48000.0f).hz.size(), 1u);
  EXPECT_EQ(tracked(std::vector<float>(2048 + 256, 0.5f), 48000.0f).hz.size(), 2u);
  const PitchTrack silent = tracked(std::vector<float>(48000, 0.0f), 48000.0f);
  EXPECT_EQ(silent.hz.size(), 180u);
  for (float hz : silent.hz) EXPECT_EQ(hz, 0.0f);
  EXPECT_TRUE(notes_from_pitch(silent, 48000.0f).empty());
}

TEST(PitchTrack, ABurstIsVoicedOnlyWhereItSounds) {
  // A 220 Hz burst over samples 2048..4095 in silence: frame 8 spans exactly the burst; frames that
  // hold none of it are unvoiced.
  std::vector<float> x(2048 * 4, 0.0f);
  const auto tone = test::sine(220.0, 48000.0, 2048, 0.5);
  // Frame 8 starts at 8 * 256 = 2048, where the tone begins. Frames that overlap the burst only in
  // part may go either way and are not checked.
  std::copy(tone.begin(), tone.end(), x.begin() + 2048);
  const PitchTrack t = tracked(x, 48000.0f);
  ASSERT_EQ(t.hz.size(), 25u);
  EXPECT_NEAR(t.hz[8], 220.0f, 0.2f);
  EXPECT_EQ(t.hz[16], 0.0f);  // samples 4096..6143
  EXPECT_EQ(t.hz[24], 0.0f);
}

// Builds a track from runs of frame count and MIDI pitch, without any audio. A pitch of 0 marks
// unvoiced frames, and 69 maps to 440 Hz.
PitchTrack track_of(std::initializer_list<std::pair<size_t, double>> runs) {
  PitchTrack t;
  for (const auto& [frames, midi] : runs) {
    for (size_t k = 0; k < frames; ++k)
      t.hz.push_back(midi > 0 ? float(440.0 * std::exp2((midi - 69.0) / 12.0)) : 0.0f);
  }
  return t;
}

TEST(SungNotes, SteadySungNoteGivesOneNoteWithoutDriftOrVibrato) {
  const PitchTrack t = tracked(test::sine(220.0, 48000.0, 48000, 0.5), 48000.0f);
  const auto notes = notes_from_pitch(t, 48000.0f);
  ASSERT_EQ(notes.size(), 1u);
  const SungNote& n = notes[0];
  EXPECT_EQ(n.note, 57);
  EXPECT_NEAR(n.cents, 0.0f, 0.5f);
  EXPECT_NEAR(n.drift, 0.0f, 0.5f);
  EXPECT_NEAR(n.vibrato, 0.0f, 0.5f);
  EXPECT_EQ(n.start_frame, 0u);
  EXPECT_EQ(n.end_frame, t.hz.size());
  EXPECT_EQ(n.start_sample, 0u);
  // The end frame is exclusive, and sample positions are frame numbers times 256: 180 frames end
  // at sample 46080, short of the 48000 samples of input.
  EXPECT_EQ(n.end_sample, 256u * t.hz.size());
}

// Thirteen frames of 256 samples last about 69 ms at 48 kHz, twelve last 64 ms. A single unvoiced
// frame ends a note, so the gap case starts its second note at 5 + 20 + 1 = 26. A short run is
// dropped without joining its neighbours: the note after it starts at frame 25 although the pitch
// is the same.
TEST(SungNotes, SegmentsSplitAndShortOnesAreDropped) {
  struct Case {
    const char* what;
    PitchTrack track;
    std::vector<std::pair<uint64_t, int32_t>> want;  // start frame and note of each
  };
  // At 48 kHz the shortest note is 13 frames.
  const Case cases[] = {
      {"12 voiced frames", track_of({{12, 69.0}}), {}},
      {"13 voiced frames", track_of({{13, 69.0}}), {{0, 69}}},
      {"a semitone jump", track_of({{20, 69.0}, {20, 70.0}}), {{0, 69}, {20, 70}}},
      {"0.7 semitone jump (upper median 69.7)", track_of({{20, 69.0}, {20, 69.7}}), {{0, 70}}},
      {"a gap", track_of({{5, 0.0}, {20, 60.0}, {1, 0.0}, {20, 60.0}}), {{5, 60}, {26, 60}}},
      {"a short run between", track_of({{20, 60.0}, {5, 65.0}, {20, 60.0}}), {{0, 60}, {25, 60}}},
      {"halves round away from zero", track_of({{20, 60.5}}), {{0, 61}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto notes = notes_from_pitch(c.track, 48000.0f);
    // The sizes must agree before the loop indexes both lists.
    ASSERT_EQ(notes.size(), c.want.size());
    for (size_t k = 0; k < notes.size(); ++k) {
      EXPECT_EQ(notes[k].start_frame, c.want[k].first);
      EXPECT_EQ(notes[k].note, c.want[k].second);
    }
  }
}

TEST(SungNotes, GlidesSplitWhenTheyOutrunTheRecentMean) {
  // The mean of the last 12 values lags a steady glide by 6.5 steps: 0.1 semitone a frame stays
  // within 0.8 of it (0.65), 0.15 a frame does not (0.975).
  for (const auto& [step, splits] : {std::pair{0.1, false}, {0.15, true}}) {
    PitchTrack t;
    for (int k = 0; k < 40; ++k) t.hz.push_back(float(440.0 * std::exp2(step * k / 12.0)));
    const auto notes = notes_from_pitch(t, 48000.0f);
    // Only the unsplit case has a fixed shape. The slower glide stays one note although it climbs
    // 3.9 semitones in 40 frames, while for the faster one the number of pieces is left open.
    const bool one_whole_note = notes.size() == 1 && notes[0].start_frame == 0 && notes[0].end_frame == 40;
    EXPECT_EQ(one_whole_note, !splits) << step << " semitone a frame: " << notes.size() << " notes";
  }
}

TEST(SungNotes, PitchIsTheUpperMedianOfTheCore) {
  // 14 frames alternating 60.0 and 60.2: trim 2 each side, a core of 10 whose upper median is 60.2;
  // the deviations from the slow curve are about 0.1 semitone (10 cents).
  PitchTrack t;
  for (int k = 0; k < 14; ++k)
    t.hz.push_back(float(440.0 * std::exp2((k % 2 ? 60.2 - 69.0 : 60.0 - 69.0) / 12.0)));
  const auto notes = notes_from_pitch(t, 48000.0f);
  ASSERT_EQ(notes.size(), 1u);
  // The core holds five values of each pitch, so the upper of the two middle ones is 60.2;
  // averaging them would give 60.1.
  EXPECT_NEAR(notes[0].pitch, 60.2f, 1e-4f);
  EXPECT_EQ(notes[0].note, 60);
  // Cents are measured from the rounded note: 60.2 - 60 is 0.2 semitone, or 20 cents.
  EXPECT_NEAR(notes[0].cents, 20.0f, 0.01f);
  EXPECT_NEAR(notes[0].vibrato, 10.0f, 0.5f);
  EXPECT_LT(notes[0].drift, 2.0f);
}

TEST(SungNotes, SlowPartAveragesOverTheRadius) {
  const std::vector<float> v = {1, 2, 3, 4, 5};
  EXPECT_EQ(slow_part(v, 0), v);
  // At the edges the mean covers only the values that exist: (1 + 2) / 2 = 1.5 and (4 + 5) / 2 =
  // 4.5. A radius beyond both ends gives the overall mean, 3, everywhere.
  EXPECT_EQ(slow_part(v, 1), (std::vector<float>{1.5f, 2, 3, 4, 4.5f}));
  EXPECT_EQ(slow_part(v, 10), (std::vector<float>(5, 3.0f)));
  EXPECT_TRUE(slow_part({}, 3).empty());
}

// Case and surrounding whitespace do not matter, so in "bb" the first letter is the note and the
// second the flat: 11 - 1 = 10. E#, B#, Cb and Fb are refused instead of being mapped to the white
// key they would sound.
TEST(NoteNames, KeyIndex) {
  const std::pair<const char*, std::optional<int>> cases[] = {
      {"C", 0},
      {"c", 0},
      {" f# ", 6},
      {"Db", 1},
      {"db", 1},
      {"DB", 1},
      {"bb", 10},
      {"B", 11},
      {"g#", 8},
      {"Ab", 8},
      {"\tE\n", 4},
      {"H", std::nullopt},
      {"E#", std::nullopt},
      {"B#", std::nullopt},
      {"Cb", std::nullopt},
      {"Fb", std::nullopt},
      {"C##", std::nullopt},
      {"", std::nullopt},
      {"Dbb", std::nullopt},
      {"C4", std::nullopt},
  };
  for (const auto& [name, want] : cases) EXPECT_EQ(key_index(name), want) << '"' << name << '"';
}

// Text is either a finite number or a key name with an octave, worth (octave + 1) * 12 plus the
// key index: Bb3 is 4 * 12 + 10 = 58 and G-2 is -12 + 7 = -5. Adding 1 to the largest 32-bit
// octave needs 64-bit arithmetic. A minus sign may precede the octave, but a plus may not.
TEST(NoteNames, ParseNote) {
  const std::pair<const char*, std::optional<float>> cases[] = {
      {"60", 60.0f},
      {"61.5", 61.5f},
      {"-3", -3.0f},
      {" 64 ", 64.0f},
      {"C4", 60.0f},
      {"A4", 69.0f},
      {"C-1", 0.0f},
      {"Bb3", 58.0f},
      {"C 4", 60.0f},
      {"f#2", 42.0f},
      {"G-2", -5.0f},
      {"C2147483647", float((int64_t{2147483647} + 1) * 12)},
      {"B-2147483648", float((int64_t{-2147483648} + 1) * 12 + 11)},
      {"C2147483648", std::nullopt},  // the octave does not fit 32 bits
      {"C", std::nullopt},
      {"C+4", std::nullopt},
      {"H4", std::nullopt},
      {"C4.5", std::nullopt},
      {"C--1", std::nullopt},
      {"C-", std::nullopt},
      {"4", 4.0f},
      {"", std::nullopt},
      {"nan", std::nullopt},
      {"inf", std::nullopt},
      {"E#4", std::nullopt},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(parse_note(text), want) << '"' << text << '"';
}

}  // namespace
}  // namespace plenvor::analysis
