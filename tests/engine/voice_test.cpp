// The voice shifter: the shifted pitch and the formant envelope it keeps (measured on a vowel whose
// envelope is known), quantize and robot landing on their notes, the anti-aliased drive against a
// naive tanh, the dry path's alignment and the settings the embedded tune is handed.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dsp/tune/tune.h"
#include "dsp/vocal_rhythm/voice.h"
#include "support/alloc_guard.h"
#include "support/fft_power.h"
#include "support/signal.h"

namespace {

using plenvor::dsp::ParamMap;
using plenvor::dsp::tune::Tune;
using plenvor::dsp::vocal_rhythm::voice::tanh_antialiased;
using plenvor::dsp::vocal_rhythm::voice::Voice;
using namespace plenvor::test;

constexpr float SR = 48000.0f;

// The envelope of an /a/-like vowel: three resonances (700, 1200 and 2600 Hz) on a gentle tilt.
double envelope(double hz) {
  double sum = 0.0;
  for (auto [f, q, g] :
       {std::tuple{700.0, 5.0, 1.0}, std::tuple{1200.0, 6.0, 0.6}, std::tuple{2600.0, 8.0, 0.25}}) {
    const double r = hz / f;
    sum += g / std::sqrt((1 - r * r) * (1 - r * r) + (r / q) * (r / q));
  }
  return sum;
}

// A sung vowel at f0: every harmonic below 5 kHz at the envelope's level.
std::vector<float> vowel(double f0, double seconds) {
  std::vector<float> v(size_t(seconds * SR));
  for (size_t i = 0; i < v.size(); ++i) {
    double x = 0.0;
    for (int k = 1; k * f0 < 5000; ++k) x += envelope(k * f0) * std::sin(2 * M_PI * k * f0 * double(i) / SR);
    v[i] = float(0.05 * x);
  }
  return v;
}

// The strongest frequency in [lo, hi] of the last `frames` samples.
double pitch_of(const std::vector<float>& x, double lo, double hi, size_t frames = 32768) {
  const std::vector<float> tail(x.end() - frames, x.end());
  return spectrum(tail, frames, SR).peak_hz(lo, hi);
}

TEST(Voice, AnOctaveUpKeepsTheFormantEnvelope) {
  // The shifted voice's harmonics (300 Hz apart) follow the vowel's envelope, not the envelope an
  // octave higher that resampling would give.
  Voice v = prepared<Voice>({{"pitch", 12}});
  Stereo s = stereo(vowel(150, 2.0));
  run(v, s, SR);
  EXPECT_NEAR(pitch_of(s.left, 100, 400), 300.0, 1.0);
  const std::vector<float> tail(s.left.end() - 24000, s.left.end());
  std::vector<double> measured, kept, moved;
  for (int k = 1; k * 300.0 <= 3600; ++k) {
    measured.push_back(to_db(tone_amplitude(tail, k * 300.0, SR)));
    kept.push_back(to_db(envelope(k * 300.0)));
    moved.push_back(to_db(envelope(k * 150.0)));
  }
  // Deviation in dB after removing the overall level difference.
  const auto deviation = [&](const std::vector<double>& want) {
    double offset = 0.0;
    for (size_t i = 0; i < want.size(); ++i) offset += measured[i] - want[i];
    offset /= double(want.size());
    double sum = 0.0;
    for (size_t i = 0; i < want.size(); ++i) sum += std::pow(measured[i] - want[i] - offset, 2);
    return std::sqrt(sum / double(want.size()));
  };
  EXPECT_LT(deviation(kept), 3.0);
  EXPECT_GT(deviation(moved), 2.0 * deviation(kept));
}

TEST(Voice, QuantizeAndRobotLandOnTheirNotes) {
  struct Case {
    ParamMap params;
    double sung_hz, expected_hz;
  };
  const double c4 = 261.63, d4 = 293.66, a3 = 220.0;
  const Case cases[] = {
      // 2.6 semitones up from C4 (62.6) is pulled to D4 in C major.
      {{{"pitch", 2.6}, {"quantize", 1}, {"follow_project", 0}, {"key", 0}, {"scale", 0}}, c4, d4},
      // Without quantize the same shift stays at 62.6.
      {{{"pitch", 2.6}}, c4, c4 * std::pow(2.0, 2.6 / 12)},
      // Robot on A: a voice near G3 sings the nearest A, A3.
      {{{"robot", 1}, {"robot_note", 9}}, 200.0, a3},
      // Robot with a shift of an octave up: the A nearest the shifted voice, A4.
      {{{"robot", 1}, {"robot_note", 9}, {"pitch", 12}}, 200.0, 440.0},
  };
  for (const Case& c : cases) {
    Voice v = prepared<Voice>(c.params);
    Stereo s = stereo(vowel(c.sung_hz, 2.0));
    run(v, s, SR);
    EXPECT_NEAR(pitch_of(s.left, c.expected_hz * 0.8, c.expected_hz * 1.2), c.expected_hz,
                c.expected_hz * 0.003)
        << c.sung_hz << " Hz to " << c.expected_hz;
  }
}

TEST(Voice, TheAntiAliasedDriveAliasesLessThanANaiveTanh) {
  // A 24 dB drive on a high tone: the difference quotient of log cosh against tanh itself, both
  // measured for power folded back below Nyquist.
  const double f0 = 3111.0, gain = std::pow(10.0, 24 / 20.0);
  const auto in = sine(f0, SR, 65536, 0.5 * gain);
  std::vector<float> naive(in.size()), smooth(in.size());
  for (size_t i = 0; i < in.size(); ++i) naive[i] = std::tanh(in[i]);
  float previous = 0.0f;
  for (size_t at = 0; at < in.size(); at += 64) {
    float block[68] = {};
    std::copy(in.begin() + at, in.begin() + at + 64, block);
    tanh_antialiased(block, previous, smooth.data() + at, 64);
    previous = block[63];
  }
  const double naive_db = alias_ratio_db(spectrum(naive, 65536, SR), f0);
  const double smooth_db = alias_ratio_db(spectrum(smooth, 65536, SR), f0);
  EXPECT_LT(smooth_db, naive_db - 6.0) << naive_db << " against " << smooth_db;
  // Where neighbours are equal it is tanh itself.
  float same[4] = {0.3f, 0.3f, 0.3f, 0.3f}, out[4];
  tanh_antialiased(same, 0.3f, out, 4);
  EXPECT_NEAR(out[2], std::tanh(0.3), 1e-6);
}

TEST(Voice, DriveFromAStoredMapIsHonouredUpTo36dB) {
  const auto driven = [](double drive_db) {
    Voice v = prepared<Voice>({{"drive_db", drive_db}});
    Stereo s = stereo(vowel(200, 0.3));
    run(v, s, SR);
    return s.left;
  };
  EXPECT_NE(driven(30), driven(24));
  EXPECT_NE(driven(36), driven(30));
  EXPECT_EQ(driven(40), driven(36));
}

TEST(Voice, TheDryVoiceIsDelayedByTheSameLatency) {
  // In mix mode with mix 0 the output is the input delayed by the latency reported, exactly.
  Voice v = prepared<Voice>({{"mode", 1}, {"mix", 0}});
  const uint32_t latency = v.latency();
  ASSERT_GT(latency, 400u);
  ASSERT_EQ(latency, v.inner().latency());
  EXPECT_EQ(latency, plenvor::dsp::vocal_rhythm::voice::latency_of({{"mode", 1}}, SR));
  EXPECT_EQ(plenvor::dsp::vocal_rhythm::voice::latency_of({}, SR), 0u);
  const auto in = vowel(180, 0.5);
  Stereo s = stereo(in);
  run(v, s, SR, 1000);
  for (size_t t = 0; t < in.size(); ++t) ASSERT_EQ(s.left[t], t < latency ? 0.0f : in[t - latency]) << t;
}

TEST(Voice, DefaultsPassTheTunesOutputAndHandItTheMappedSettings) {
  Voice v = prepared<Voice>({});
  Tune t = prepared<Tune>(v.inner_params());
  Stereo a = stereo(vowel(200, 0.5)), b = a;
  run(v, a, SR);
  run(t, b, SR);
  EXPECT_EQ(a.left, b.left);
  // Quantize maps onto the tune's grid moved by the pitch, robot onto a one-note custom scale.
  Voice q = prepared<Voice>({{"pitch", 3}, {"quantize", 1}, {"robot_note", 4}});
  EXPECT_EQ(q.inner_params().at("detune"), -300.0);
  EXPECT_EQ(q.inner_params().at("speed_ms"), 12.0);
  EXPECT_EQ(q.inner_params().size(), 29u);
  Voice r = prepared<Voice>({{"robot", 1}, {"robot_note", 4}, {"_pkey", 2}});
  EXPECT_EQ(r.inner_params().at("scale"), 13.0);
  EXPECT_EQ(r.inner_params().at("note_e"), 1.0);
  EXPECT_EQ(r.inner_params().at("note_a"), 0.0);
  EXPECT_EQ(r.inner_params().at("_pkey"), 2.0);
  EXPECT_EQ(r.inner_params().at("_pscale"), 2.0);
}

TEST(Voice, NothingAllocatesOnTheAudioThread) {
  Voice v = prepared<Voice>({{"drive_db", 30}, {"mix", 0.5}, {"output_db", -3}});
  Stereo s = stereo(vowel(200, 0.3));
  const ParamMap other = {{"pitch", -5}, {"robot", 1}, {"mode", 1}};
  EXPECT_NO_ALLOC(run(v, s, SR));
  EXPECT_NO_ALLOC(v.set_params(other));
  EXPECT_NO_ALLOC(v.reset());
  EXPECT_TRUE(all_finite(s.left));
}

}  // namespace
