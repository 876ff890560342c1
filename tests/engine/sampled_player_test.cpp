// The multi-sampled player, measured on renders of generated instruments (sine tones per zone,
// layer and round robin, each at its own frequency): pitch after the tuning correction, zones and
// keyswitches, the equal-power layer crossfade, round-robin order, the steal, sound-off and
// instrument-switch fades, the tone tilt against its one-pole response, the output blend, a held
// loop without steps, states that do and do not reload, and processing without allocation.
#include <chrono>
#include <cmath>
#include <complex>
#include <numbers>

#include <gtest/gtest.h>

#include "assets/wav_writer.h"
#include "dsp/sampled/library.h"
#include "dsp/sampled/player.h"
#include "support/alloc_guard.h"
#include "support/fft_power.h"
#include "support/instrument_folder.h"
#include "support/notes.h"

namespace plenvor::dsp::sampled {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using player::Sampler;
using test::note_hz;
using test::play;

// Kept as a double for the expected values; prepare takes a float, so it is cast there.
constexpr double RATE = 48000.0;

// One take for the output "main". The extra text goes in after the files, so it must begin with a
// comma, as in `, "tune_cents": 30`.
std::string rr(std::string_view file, std::string_view extra = "") {
  return R"({"files": {"main": ")" + std::string(file) + "\"}" + std::string(extra) + "}";
}

// With empty keys the field is left out altogether, so the manifest's own default applies. The
// extra text must begin with a comma here too.
std::string zone(int root, std::string_view keys, std::string_view layers, std::string_view extra = "") {
  return R"({"root": )" + std::to_string(root) + (keys.empty() ? "" : R"(, "keys": )" + std::string(keys)) +
         std::string(extra) + R"(, "layers": [)" + std::string(layers) + "]}";
}

// The extra text lands between the kind and the zones and begins with a comma.
std::string art(std::string_view id, std::string_view kind, std::string_view zones, std::string_view extra = "") {
  return R"({"id": ")" + std::string(id) + R"(", "kind": ")" + std::string(kind) + "\"" + std::string(extra) +
         R"(, "zones": [)" + std::string(zones) + "]}";
}

// Unlike in the other helpers, the extra text comes first in the object, so it must end with a
// comma instead of beginning with one.
std::string manifest(std::string_view arts, std::string_view extra = "") {
  return "{" + std::string(extra) + R"("articulations": [)" + std::string(arts) + "]}";
}

// A player of the instrument in `folder`, prepared at 48 kHz with its instrument loaded.
std::unique_ptr<Sampler> player_of(const fs::path& folder, const ParamMap& params = {},
                                   std::optional<std::string> articulation = std::nullopt) {
  // The rate is set before the state names the instrument, so the load is made for 48 kHz from the
  // start; a later change of rate would load again. The wait ends when the instrument is there,
  // but the player takes it over in its next process call.
  auto p = std::make_unique<Sampler>();
  p->set_params(params);
  p->prepare(static_cast<float>(RATE), 256);
  p->set_state(State::encode(State{folder.string(), std::nullopt, articulation}));
  EXPECT_TRUE(p->wait_loaded(30s));
  return p;
}

// Cuts a stretch of seconds out of a render: 0.2 to 2.0 s is frames 9600 to 96000. The end is held
// to the render's length, but the start must lie inside it. The result is a view, so x has to
// outlive it.
std::span<const float> part(const std::vector<float>& x, double from_s, double to_s) {
  const auto a = static_cast<size_t>(from_s * RATE), b = std::min(x.size(), static_cast<size_t>(to_s * RATE));
  return std::span(x).subspan(a, b - a);
}

// The distance from ref in hundredths of a semitone, positive when hz is the higher one; an octave
// is 1200.
double cents(double hz, double ref) { return 1200.0 * std::log2(hz / ref); }

TEST(SampledPlayer, PitchFollowsTheKeyAfterTheTuningCorrection) {
  test::InstrumentRoot root;
  const fs::path folder = root.instrument(
      "Tuned", manifest(art("sus", "sustain",
                            zone(60, "[55, 66]", R"({"vel": [1, 127], "rr": [)" + rr("a.wav", R"(, "tune_cents": 30)") + "]}") +
                                "," +
                                zone(72, "[67, 80]", R"({"vel": [1, 127], "rr": [)" + rr("b.wav", R"(, "root": 74, "tune_cents": -20)") + "]}")) +
                        "," + art("pizz", "oneshot", zone(60, "[0, 127]", R"({"vel": [1, 127], "rr": [)" + rr("c.wav") + "]}"),
                                  R"(, "keyswitch": 24)")));
  // Each recording is as far out of tune as its manifest says: a.wav sounds 30 cents above 60, and
  // b.wav 20 cents below its own root 74. A correction with the wrong sign would double the error
  // instead of removing it. The 44.1 kHz rate of a.wav also brings the resampling into the pitch.
  test::InstrumentRoot::tone(folder / "a.wav", note_hz(60.30), 48000 * 3, 44100.0);
  test::InstrumentRoot::tone(folder / "b.wav", note_hz(73.80), 48000 * 3);
  test::InstrumentRoot::tone(folder / "c.wav", note_hz(60.0), 48000 * 3);
  struct Case {
    uint8_t note;
    float zone;  // tap slot 25
  };
  // Notes 55 and 66 are the two ends of the first zone's key range. 70 and 79 fall into the second
  // zone, where the take's root 74 replaces the zone's 72.
  for (const Case& c : std::vector<Case>{{64, 0}, {55, 0}, {66, 0}, {70, 1}, {79, 1}}) {
    auto p = player_of(folder);
    const test::Stereo out = play(*p, {test::note_on(0, c.note, 100)}, 96000);
    // The first 0.2 s are left out to keep the attack from widening the peak. Bins lie 48000 /
    // 65536 = 0.73 Hz apart while one cent at 330 Hz is 0.19 Hz, so peak_hz has to place the peak
    // between bins.
    const test::Spectrum s = test::spectrum(part(out.left, 0.2, 2.0), 65536, RATE);
    EXPECT_NEAR(cents(s.peak_hz(note_hz(c.note) * 0.9, note_hz(c.note) * 1.1), note_hz(c.note)), 0.0, 1.0) << int(c.note);
    EXPECT_EQ(p->tap()->meter(player::TAP_NEWEST + 1), c.zone) << int(c.note);
  }
  // A keyswitch selects its articulation silently; its note-off is swallowed.
  auto p = player_of(folder);
  play(*p, {test::note_on(0, 24), test::note_off(100, 24)}, 512);
  // Articulations are numbered in manifest order, so pizz is 1.
  EXPECT_EQ(p->articulation(), 1u);
  EXPECT_EQ(p->tap()->meter(player::TAP_VOICES), 0.0f);
  // Note 90 lies above the sustain zones' keys but inside pizz's 0 to 127, so it also shows that
  // the switch outlasts the note-off of its key.
  play(*p, {test::note_on(0, 90)}, 512);
  EXPECT_EQ(p->tap()->meter(player::TAP_NEWEST), 1.0f);
  // A note beyond every zone's reach plays nothing.
  auto q = player_of(folder);
  play(*q, {test::note_on(0, 100)}, 512);
  EXPECT_EQ(q->tap()->meter(player::TAP_VOICES), 0.0f);
}

TEST(SampledPlayer, VelocityLayersCrossfadeWithEqualPower) {
  test::InstrumentRoot root;
  const fs::path folder = root.instrument(
      "Layers", manifest(art("sus", "sustain",
                             zone(60, "[0, 127]", R"({"vel": [1, 100], "rr": [)" + rr("soft.wav") + R"(]}, {"vel": [101, 127], "rr": [)" +
                                                     rr("loud.wav") + "]}"))));
  test::InstrumentRoot::tone(folder / "soft.wav", 500.0, 48000 * 2);
  test::InstrumentRoot::tone(folder / "loud.wav", 1500.0, 48000 * 2);
  struct Case {
    uint8_t velocity;
    double soft, loud;  // expected crossfade gains
  };
  // The fade is 12 velocities wide and centred on the border between the layers at 100.5, so it
  // starts at 94.5. Velocity 100 is 5.5 / 12 = 0.458 of the way, which gives gains of 0.736 and
  // 0.677. Their squares add up to 1, which is what keeps the power equal. Velocity 90 lies below
  // the fade and plays the soft layer alone.
  const double k100 = (100.0 - 94.5) / 12.0, k95 = 0.5 / 12.0;
  for (const Case& c : std::vector<Case>{{100, std::sqrt(1 - k100), std::sqrt(k100)},
                                         {95, std::sqrt(1 - k95), std::sqrt(k95)},
                                         {90, 1.0, 0.0}}) {
    auto p = player_of(folder);
    const test::Stereo out = play(*p, {test::note_on(0, 60, c.velocity)}, 48000);
    // Velocity also sets the level, from about 0.55 up to 1.0 at 127. Velocity 100 gives 0.904, so
    // the soft tone, with its amplitude of 0.5, is expected at 0.5 x 0.904 x 0.736 = 0.333.
    const double amp = c.velocity / 127.0 * 0.45 + 0.55;
    const auto steady = part(out.left, 0.1, 0.9);
    EXPECT_NEAR(test::tone_amplitude(steady, 500.0, RATE), 0.5 * amp * c.soft, 0.005 * amp) << int(c.velocity);
    EXPECT_NEAR(test::tone_amplitude(steady, 1500.0, RATE), 0.5 * amp * c.loud, 0.005 * amp) << int(c.velocity);
  }
}

TEST(SampledPlayer, RoundRobinsRotateAndVoicesAreStolenQuietestFirst) {
  test::InstrumentRoot root;
  const fs::path folder = root.instrument(
      "Robin", manifest(art("sus", "sustain",
                            zone(60, "[0, 127]", R"({"vel": [1, 127], "rr": [)" + rr("r0.wav") + "," + rr("r1.wav") + "," +
                                                    rr("r2.wav") + "]}"))));
  const double hz[] = {300.0, 500.0, 700.0};
  for (int i = 0; i < 3; ++i) test::InstrumentRoot::tone(folder / ("r" + std::to_string(i) + ".wav"), hz[i], 48000 * 4);
  auto p = player_of(folder);
  for (int n = 0; n < 4; ++n) {
    // The same player goes on from call to call, so the rotation carries over. The note ends at
    // frame 4000, which leaves its release to run into the next render.
    const test::Stereo out = play(*p, {test::note_on(0, 60), test::note_off(4000, 60)}, 4800);
    // Measuring begins 30 ms in, when the previous note's tail has sunk far enough; the limit of a
    // tenth below allows for what is left of it.
    const auto head = part(out.left, 0.03, 0.1);
    // Strikes 0, 1 and 2 play r0, r1 and r2, and strike 3 comes back to r0.
    const double expected = hz[n % 3];
    for (double f : hz) {
      if (f != expected) {
        EXPECT_LT(test::tone_amplitude(head, f, RATE), 0.1 * test::tone_amplitude(head, expected, RATE)) << n;
      }
    }
    EXPECT_EQ(p->tap()->meter(player::TAP_NEWEST + 3), static_cast<float>(n % 3));
  }
  // 61 voices sounding: the next note takes a free slot and fades the quietest other voice (a
  // released one first) over 5 ms.
  auto q = player_of(folder);
  std::vector<test::Timed> notes;
  // Notes 30 to 90 with velocities falling from 127 to 67, so the quietest held voice is note 90.
  for (uint8_t n = 0; n < 61; ++n) notes.push_back(test::note_on(0, static_cast<uint8_t>(n + 30), static_cast<uint8_t>(127 - n)));
  // Note 45 was struck at velocity 112 and is louder than most of the others, so if it is taken
  // first, that is due to its release and not its level.
  notes.push_back(test::note_off(300, 45));
  play(*q, notes, 512);
  // A single frame is rendered so that the fade has just begun and the voice is still active when
  // its fade rate is read.
  play(*q, {test::note_on(0, 100)}, 1);
  size_t faded = 0;
  for (const Voice& v : q->voices().voices)
    if (v.active && v.fade_rate > 0.0f) {
      ++faded;
      EXPECT_EQ(v.pitch, 45) << "the released voice goes first";
      // 5 ms are 240 frames, so the gain falls by 1/240 per frame.
      EXPECT_NEAR(v.fade_rate, 1.0 / (0.005 * RATE), 1e-7);
    }
  EXPECT_EQ(faded, 1u);
}

// The frame from which |x| stays below `floor`.
size_t silent_from(const std::vector<float>& x, float floor) {
  // The search runs backwards from the end, so zero crossings within the sound do not stop it. A
  // render that is still sounding at its end gives its full length, and a silent one gives 0.
  size_t i = x.size();
  while (i > 0 && std::fabs(x[i - 1]) < floor) --i;
  return i;
}

TEST(SampledPlayer, SoundOffAndInstrumentSwitchFadeOverTheirTimes) {
  test::InstrumentRoot root;
  // The loop keeps the voice going past the end of its one-second file, so silence can come from a
  // fade alone and not from the sample running out.
  const std::string looped = manifest(art(
      "sus", "sustain", zone(60, "[0, 127]", R"({"vel": [1, 127], "rr": [)" + rr("t.wav", R"(, "loop_frames": [4800, 43200])") + "]}")));
  const fs::path a = root.instrument("A", looped);
  const fs::path b = root.instrument("B", looped);
  for (const fs::path& f : {a, b}) test::InstrumentRoot::tone(f / "t.wav", 400.0, 48000);
  auto p = player_of(a);
  // Controller 120 is MIDI's all sound off. The note is still held at frame 24000, so no release
  // is mixed into the fade.
  const test::Stereo out = play(*p, {test::note_on(0, 60), test::controller(24000, 120)}, 30000);
  const size_t end = silent_from(out.left, 1e-6f);
  // The lower bound rules out a hard cut, which would click; 5 ms at 48 kHz are 240 frames.
  EXPECT_GT(end, 24000u + 200);
  EXPECT_LE(end, 24000u + 241) << "all sound off fades over 5 ms";
  // A state naming another instrument: the old voice fades within 12 ms once the new one arrives.
  auto q = player_of(a);
  play(*q, {test::note_on(0, 60)}, 4800);
  q->set_state(State::encode(State{b.string(), std::nullopt, std::nullopt}));
  ASSERT_TRUE(q->wait_loaded(30s));
  // The new instrument is taken over in this render, so the fade is counted from its first frame.
  // 12 ms are 576 frames, and no new note is played that could hide the end of the old one.
  const test::Stereo after = play(*q, {}, 4800);
  const size_t gone = silent_from(after.left, 1e-6f);
  EXPECT_GT(gone, 500u);
  EXPECT_LE(gone, 577u) << "the switch fades old voices over 12 ms";
  EXPECT_EQ(q->instrument()->folder, b);
}

// The tilt filter's response at `hz` for tone t: lows through a one-pole low-pass, the rest above.
double tilt_gain(double hz, double t) {
  // The smoothing factor of a one-pole low-pass at 700 Hz, about 0.088 at this rate.
  const double a = 1.0 - std::exp(-2.0 * std::numbers::pi * 700.0 / RATE);
  const std::complex<double> z = std::polar(1.0, 2.0 * std::numbers::pi * hz / RATE);
  // The transfer function a / (1 - (1 - a) z^-1), evaluated on the unit circle at hz. It stays
  // complex because the low part and the rest differ in phase and must be added before the
  // magnitude is taken.
  const std::complex<double> low = a / (1.0 - (1.0 - a) / z);
  // At t = 1 the lows are scaled by -6 dB (0.501) and the rest by +6 dB (1.995). At t = 0 both
  // factors are 1 and the parts add up to the unchanged input.
  return std::abs(low * std::pow(10.0, -6.0 * t / 20.0) + (1.0 - low) * std::pow(10.0, 6.0 * t / 20.0));
}

TEST(SampledPlayer, ToneTiltFollowsItsOnePoleResponseAndBlendIsEqualPower) {
  test::InstrumentRoot root;
  const std::string two = manifest(
      art("sus", "sustain",
          zone(60, "[0, 127]", R"({"vel": [1, 127], "rr": [{"files": {"close": "c.wav", "room": "r.wav"}}]})")),
      R"("outputs": ["close", "room"], )");
  const fs::path folder = root.instrument("Two", two);
  // Each output carries a tone of its own, so the two amplitudes tell directly how much of either
  // output is heard.
  test::InstrumentRoot::tone(folder / "c.wav", 100.0, 48000 * 2);
  test::InstrumentRoot::tone(folder / "r.wav", 6000.0, 48000 * 2);
  const fs::path mix = root.instrument(
      "Mix", manifest(art("sus", "sustain", zone(60, "[0, 127]", R"({"vel": [1, 127], "rr": [)" + rr("m.wav") + "]}"))));
  // The tilt needs both tones in one output, each at 0.25, so that their sum stays within 0.5 and
  // cannot clip in the file.
  std::vector<float> both(48000 * 2);
  for (size_t i = 0; i < both.size(); ++i)
    both[i] = 0.25f * static_cast<float>(std::sin(2 * M_PI * 100.0 * i / RATE) + std::sin(2 * M_PI * 6000.0 * i / RATE));
  ASSERT_TRUE(assets::write_wav((mix / "m.wav").string(), std::vector<std::vector<float>>{both}, 24, RATE));
  // A new player is made for each setting, so the value is there from the start and no glide from
  // an earlier one enters the measurement.
  auto amplitudes = [&](const fs::path& f, const ParamMap& params) {
    auto p = player_of(f, params);
    const test::Stereo out = play(*p, {test::note_on(0, 60, 127)}, 48000);
    const auto steady = part(out.left, 0.2, 0.9);
    return std::pair{test::tone_amplitude(steady, 100.0, RATE), test::tone_amplitude(steady, 6000.0, RATE)};
  };
  // The tilted results are divided by this one, which cancels the gains that both have in common.
  const auto flat = amplitudes(mix, {});
  // Negative t must turn the tilt round, and 0.5 checks that the scale runs in decibels, with 3 dB
  // to either side.
  for (double t : {1.0, -1.0, 0.5}) {
    const auto tilted = amplitudes(mix, {{"tone", t}});
    EXPECT_NEAR(tilted.first / flat.first, tilt_gain(100.0, t), 0.005) << t;
    EXPECT_NEAR(tilted.second / flat.second, tilt_gain(6000.0, t), 0.005) << t;
  }
  // Blend 0 plays the first output, 1 the second, 0.5 both at cos(pi/4).
  const auto first = amplitudes(folder, {{"blend", 0.0}});
  const auto second = amplitudes(folder, {{"blend", 1.0}});
  const auto half = amplitudes(folder, {{"blend", 0.5}});
  // The other output has to vanish at either end of the range and not merely be quieter.
  EXPECT_LT(first.second, 1e-4);
  EXPECT_LT(second.first, 1e-4);
  EXPECT_NEAR(half.first / first.first, std::sqrt(0.5), 0.003);
  EXPECT_NEAR(half.second / second.second, std::sqrt(0.5), 0.003);
}

TEST(SampledPlayer, HeldLoopRunsTenSecondsWithoutASeamStep) {
  test::InstrumentRoot root;
  // 480 Hz at 48 kHz: 100 frames a period; the loop spans whole periods.
  const fs::path folder = root.instrument(
      "Loop", manifest(art("sus", "sustain",
                           zone(60, "[0, 127]", R"({"vel": [1, 127], "rr": [)" + rr("t.wav", R"(, "loop_frames": [12000, 36000])") + "]}"))));
  // The loop from 12000 to 36000 holds exactly 240 periods, so its two ends meet in phase and a
  // step at the seam would come from the player.
  test::InstrumentRoot::tone(folder / "t.wav", 480.0, 48000);
  auto p = player_of(folder);
  const test::Stereo out = play(*p, {test::note_on(0, 60, 127)}, 48000 * 10);
  // The largest jump between neighbouring samples. A click at a seam would stand out against the
  // even slope of a sine.
  auto max_step = [&](size_t from, size_t to) {
    float m = 0.0f;
    for (size_t i = from + 1; i < to; ++i) m = std::max(m, std::fabs(out.left[i] - out.left[i - 1]));
    return m;
  };
  // The first 2000 frames are skipped because of the fade-in, and 11000 ends the stretch before
  // the loop begins.
  const float own = max_step(2000, 11000);  // the sine's own slope, before the first seam
  const float amp = 0.5f;
  // A sine's steepest step is its amplitude times 2 pi f / rate, here 0.5 x 0.0628 = 0.0314. This
  // confirms the yardstick before the loop is held against it.
  EXPECT_NEAR(own, amp * 2.0 * M_PI * 480.0 / RATE, 0.01 * own);
  EXPECT_LE(max_step(11000, out.size()), own * 1.005f);
  // The level in the last second shows that the repeated seams have not worn the tone down.
  EXPECT_NEAR(test::tone_amplitude(part(out.left, 9.0, 10.0), 480.0, RATE), amp, 0.01 * amp);
}

TEST(SampledPlayer, LongBlocksPlayAsShortOnes) {
  // Two crossfaded layers of two stereo outputs, looping, so that voices pass from whole runs of
  // frames into the loop's crossfade, the release and the sound-off fade at places that fall
  // differently in every block length.
  test::InstrumentRoot root;
  std::string layers;
  for (int l = 0; l < 2; ++l)
    layers += std::string(l ? ", " : "") + R"({"vel": )" + (l ? "[101, 127]" : "[1, 100]") + R"(, "rr": [{"files": {"close": "c)" +
              std::to_string(l) + R"(.wav", "room": "r)" + std::to_string(l) + R"(.wav"}, "loop_frames": [2400, 21600]}]})";
  const fs::path folder =
      root.instrument("Blocks", manifest(art("sus", "sustain", zone(60, "[0, 127]", layers)), R"("outputs": ["close", "room"], )"));
  for (int l = 0; l < 2; ++l) {
    // The four files have different pitches, from 300 to 900 Hz, so a mix-up of layers or outputs
    // would change the sum.
    test::InstrumentRoot::tone(folder / ("c" + std::to_string(l) + ".wav"), 300.0 * (l + 1), 24000, RATE, 0.5f, 2);
    test::InstrumentRoot::tone(folder / ("r" + std::to_string(l) + ".wav"), 450.0 * (l + 1), 24000, RATE, 0.4f, 2);
  }
  // Velocities 100 and 98 fall inside the layer crossfade and start both layers, while 127 and 90
  // start one each. Note 67 is struck again while still held, and the events fall on frames that
  // are not block boundaries for 256 or 17.
  const std::vector<test::Timed> notes = {test::note_on(10, 60, 100),  test::note_on(333, 67, 127),
                                          test::note_on(5000, 55, 98), test::note_off(20000, 60),
                                          test::note_on(30001, 67, 90), test::controller(45000, 120)};
  // The reference is rendered in a single block of 50000 frames, far longer than the 256 the
  // player was prepared for.
  const test::Stereo one = play(*player_of(folder, {{"blend", 0.5}}), notes, 50000, 50000);
  float loudest = 0.0f;
  for (const float x : part(one.left, 0.5, 0.9)) loudest = std::max(loudest, std::fabs(x));
  // Guards against comparing silence with silence, which would pass for every block length.
  ASSERT_GT(loudest, 0.1f);
  for (const size_t block : {size_t{256}, size_t{17}}) {
    const test::Stereo many = play(*player_of(folder, {{"blend", 0.5}}), notes, 50000, block);
    // Equality is exact, without a tolerance, so state carried over a block boundary has to
    // continue bit for bit. Even a different order of additions could fail here.
    EXPECT_EQ(one.left, many.left) << block;
    EXPECT_EQ(one.right, many.right) << block;
  }
}

TEST(SampledPlayer, StatesRatesAndArticulationNames) {
  test::InstrumentRoot root;
  const std::string text = manifest(
      art("legato", "legato", zone(60, "[0, 127]", R"({"vel": [1, 127], "rr": [)" + rr("t.wav") + "]}")) + "," +
      art("sustain", "sustain", zone(60, "[0, 127]", R"({"vel": [1, 127], "rr": [)" + rr("t.wav") + "]}")) + "," +
      art("staccato", "oneshot", zone(60, "[0, 127]", R"({"vel": [1, 127], "rr": [)" + rr("t.wav") + "]}"), R"(, "name": "Short")"));
  const fs::path folder = root.instrument("Flute", text);
  test::InstrumentRoot::tone(folder / "t.wav", 440.0, 4800);
  struct Case {
    std::optional<std::string> wanted;
    size_t art;
  };
  // Index 0 is legato, which cannot be chosen as the playing articulation: without a wish, and
  // even when asked for by name, the choice falls to sustain at index 1. Other wishes match the id
  // or the display name without regard to case.
  for (const Case& c : std::vector<Case>{{std::nullopt, 1}, {"SUSTAIN", 1}, {"short", 2}, {"Staccato", 2}, {"legato", 1}}) {
    auto p = player_of(folder, {}, c.wanted);
    // The choice takes effect while processing, so one empty block is run before it is read.
    play(*p, {}, 256);
    EXPECT_EQ(p->articulation(), c.art) << c.wanted.value_or("(none)");
  }
  auto p = player_of(folder);
  play(*p, {}, 256);
  const Inst* first = p->instrument();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(p->tap()->meter(player::TAP_LOAD), 1.0f);
  const auto state = State::encode(State{folder.string(), std::nullopt, std::nullopt});
  p->set_state(state);
  // The load key counts the rate in whole hertz, so 48000.4 has the same key as 48000 and nothing
  // is loaded again.
  p->prepare(static_cast<float>(RATE + 0.4), 256);
  play(*p, {}, 256);
  EXPECT_EQ(p->instrument(), first) << "the same state and a rate 0.4 Hz away keep the instrument";
  p->prepare(static_cast<float>(RATE + 1.0), 256);
  ASSERT_TRUE(p->wait_loaded(30s));
  play(*p, {}, 256);
  EXPECT_NE(p->instrument(), first) << "1 Hz away loads again";
  EXPECT_EQ(p->instrument()->rate, static_cast<float>(RATE + 1.0));
  // Unreadable text parses to the empty state, which names no instrument, so the player lets go of
  // the one it had instead of keeping it.
  p->set_state("not json");
  play(*p, {}, 256);
  EXPECT_EQ(p->instrument(), nullptr);
  EXPECT_EQ(p->tap()->meter(player::TAP_LOAD), 0.0f);
}

TEST(SampledPlayer, ProcessingAllocatesNothing) {
  test::InstrumentRoot root;
  const std::string text = manifest(art(
      "sus", "sustain",
      zone(60, "[0, 127]", R"({"vel": [1, 80], "rr": [)" + rr("t.wav") + "," + rr("t.wav") + R"(]}, {"vel": [81, 127], "rr": [)" +
                               rr("t.wav", R"(, "loop_frames": [100, 4000])") + "]}")) +
      "," + art("rel", "release", zone(60, "[0, 127]", R"({"vel": [1, 127], "rr": [)" + rr("t.wav") + "]}")));
  const fs::path a = root.instrument("A", text);
  const fs::path b = root.instrument("B", text);
  for (const fs::path& f : {a, b}) test::InstrumentRoot::tone(f / "t.wav", 440.0, 9600);
  // Humanize and tone are set away from neutral so that their work is part of what the guard
  // watches.
  auto p = player_of(a, {{"humanize", 1.0}, {"tone", 0.5}});
  std::vector<test::Timed> events;
  // 100 notes, one every 7 frames, are more than the 61 voices that can sound, so stealing takes
  // place under the guard. Velocities 1 to 100 reach both layers and the crossfade between them.
  for (uint8_t n = 0; n < 100; ++n) events.push_back(test::note_on(n * 7, static_cast<uint8_t>(20 + n), static_cast<uint8_t>(n + 1)));
  for (uint8_t n = 0; n < 100; n += 2) events.push_back(test::note_off(800 + n, static_cast<uint8_t>(20 + n)));
  // Controller 123 is all notes off, 120 all sound off and 64 the sustain pedal, each in reach of
  // a different way to end or hold voices.
  events.push_back(test::controller(1500, 123));
  events.push_back(test::controller(1700, 120));
  events.push_back(test::controller(1800, 64, 127));
  std::vector<float> l(256), r(256);
  // Instrument A must be in use before B is requested; otherwise the first guarded block would be
  // a first pick-up and not a change from one instrument to another.
  play(*p, {}, 256);  // picks the instrument up
  p->set_state(State::encode(State{b.string(), std::nullopt, std::nullopt}));
  ASSERT_TRUE(p->wait_loaded(30s));
  // The events are placed outside the guard; each block (the first one takes instrument B over)
  // runs inside it.
  std::sort(events.begin(), events.end(), [](const auto& x, const auto& y) { return x.frame < y.frame; });
  size_t next = 0;
  for (size_t at = 0; at < 4800; at += 256) {
    std::vector<MidiEvent> block;
    // Relies on the events being sorted, as each block takes those before its end and next never
    // goes back.
    for (; next < events.size() && events[next].frame < at + 256; ++next) {
      MidiEvent e = events[next].event;
      // Frames are counted from the start of the block: an event at 800 falls into the block that
      // begins at 768 and gets frame 32.
      e.frame = static_cast<uint32_t>(events[next].frame - at);
      block.push_back(e);
    }
    ProcessCtx ctx;
    ctx.midi = block;
    ctx.position = at;
    EXPECT_NO_ALLOC(p->process(l, r, ctx));
    // The tone changes sign from block to block, so each call brings a new value and not a repeat
    // that could be skipped.
    EXPECT_NO_ALLOC(p->set_param_real(SAMPLED_TONE, at % 512 ? 0.3 : -0.3));
  }
  // Confirms that the change to B really happened inside the guarded blocks.
  EXPECT_EQ(p->instrument()->folder, b);
  EXPECT_NO_ALLOC(p->reset());
}

}  // namespace
}  // namespace plenvor::dsp::sampled
