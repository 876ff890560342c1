// The wavetable synthesizer's voices as they sound: glide measured by zero crossings, velocity
// scaling, digital noise, the output level's glide, global LFOs that follow the song (with their fade-in), and extreme
// settings at every rate and block size staying finite without allocating.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "dsp/ulvo/synth.h"
#include "dsp/ulvo/vocabulary.h"
#include "support/alloc_guard.h"
#include "support/notes.h"

namespace {

using namespace plenvor::dsp;
using namespace plenvor::dsp::ulvo;
using plenvor::test::note_off;
using plenvor::test::note_on;
using plenvor::test::play;
using synth::Ulvo;

constexpr float RATE = 48000.0f;

std::unique_ptr<Ulvo> ready(const ParamMap& params, float rate = RATE) {
  auto u = std::make_unique<Ulvo>();
  u->prepare(rate, 4096);
  u->set_params(params);
  return u;
}

// Mean frequency between the first and last rising zero crossing in [from, to) seconds.
double crossing_hz(const std::vector<float>& x, double from, double to) {
  double first = -1.0, last = -1.0;
  size_t count = 0;
  for (auto i = static_cast<size_t>(from * RATE); i + 1 < static_cast<size_t>(to * RATE); ++i) {
    if (!(x[i] <= 0.0f && x[i + 1] > 0.0f)) continue;
    const double t = static_cast<double>(i) + x[i] / (x[i] - x[i + 1]);
    if (first < 0.0) first = t;
    last = t;
    ++count;
  }
  return count < 2 ? 0.0 : (static_cast<double>(count) - 1.0) * RATE / (last - first);
}

double semitones(double hz) { return 69.0 + 12.0 * std::log2(hz / 440.0); }

TEST(UlvoVoice, GlideMovesThePitchLinearlyOverItsTime) {
  // Mono: the second note slides from 72 to 84 over 120 ms (12 semitones at 0.1 per ms). The
  // first glides too, from the last note played (60 after a reset), and has settled at 0.12 s.
  auto u = ready({{"mode", 1}, {"glide_ms", 120}, {"env1_attack_ms", 0}, {"env1_sustain", 1}});
  const auto out = play(*u, {note_on(0, 72), note_on(14400, 84)}, 14400 + 14400);
  const double start = 0.3;  // seconds
  for (double ms : {20.0, 50.0, 80.0}) {
    const double at = start + ms / 1000.0;
    EXPECT_NEAR(semitones(crossing_hz(out.left, at - 0.005, at + 0.005)), 72.0 + 0.1 * ms, 0.1)
        << ms << " ms";
  }
  EXPECT_NEAR(semitones(crossing_hz(out.left, 0.13, 0.299)), 72.0, 0.01);
  EXPECT_NEAR(semitones(crossing_hz(out.left, start + 0.13, start + 0.3)), 84.0, 0.01);  // within 1 cent
}

double peak_after(Ulvo& u, uint8_t velocity) {
  const auto out = play(u, {note_on(0, 69, velocity)}, 9600);
  float peak = 0.0f;
  for (size_t i = 4800; i < out.size(); ++i) peak = std::max(peak, std::fabs(out.left[i]));
  return peak;
}

TEST(UlvoVoice, VelocityAmpScalesByTheSquareOfTheVelocity) {
  const ParamMap sustain = {{"env1_attack_ms", 0}, {"env1_sustain", 1}, {"soft_clip", 0}};
  ParamMap full = sustain, none = sustain;
  full["velocity_amp"] = 1.0;
  none["velocity_amp"] = 0.0;
  const double loud = peak_after(*ready(none), 127), soft = peak_after(*ready(none), 40);
  EXPECT_NEAR(soft / loud, 1.0, 1e-4);  // velocity_amp 0: every note at full level
  const double v = 64.0 / 127.0;
  EXPECT_NEAR(peak_after(*ready(full), 64) / peak_after(*ready(full), 127), v * v, 1e-3);
}

TEST(UlvoVoice, DigitalNoiseStepsAtSixteenTimesTheNoteAndWidthZeroIsMono) {
  // Noise alone, digital, width 0, at note 69: a new held value 16 x 440 = 7040 times a second,
  // the same in both channels.
  auto u = ready({{"osc1_on", 0}, {"noise_on", 1}, {"noise_type", 3}, {"noise_width", 0}, {"soft_clip", 0}});
  const auto out = play(*u, {note_on(0, 69)}, 72000);
  size_t steps = 0;
  for (size_t i = 24000; i < 72000; ++i) {
    steps += out.left[i] != out.left[i - 1];
    ASSERT_EQ(out.left[i], out.right[i]) << i;
  }
  EXPECT_NEAR(static_cast<double>(steps), 7040.0, 2.0);  // one second
}

TEST(UlvoVoice, LevelChangeGlidesLinearlyWithinEachControlBlock) {
  // Two synths play the same note; then one's level rises by 6 dB. Their sample ratio is that
  // synth's gain trajectory: a straight line within every 16-frame control block, with no step.
  const ParamMap params = {{"env1_attack_ms", 0}, {"soft_clip", 0}};
  auto a = ready(params), b = ready(params);
  play(*a, {note_on(0, 57)}, 4800);
  play(*b, {note_on(0, 57)}, 4800);
  ASSERT_TRUE(b->set_param_real(static_cast<uint32_t>(*index("level_db")), 0.0));
  const auto x = play(*a, {}, 480), y = play(*b, {}, 480);
  std::vector<double> ratio(480, 0.0);
  for (size_t i = 0; i < 480; ++i)
    if (std::fabs(x.left[i]) > 0.05f) ratio[i] = y.left[i] / x.left[i];
  size_t checked = 0;
  for (size_t i = 1; i + 1 < 480; ++i) {
    if (i % 16 == 15 || i % 16 == 0) continue;  // the second difference spans a block boundary
    if (ratio[i - 1] == 0.0 || ratio[i] == 0.0 || ratio[i + 1] == 0.0) continue;
    EXPECT_NEAR(ratio[i + 1] - 2.0 * ratio[i] + ratio[i - 1], 0.0, 1e-4) << i;
    ++checked;
  }
  EXPECT_GT(checked, 200u);
  // Rising at every frame of the first blocks, across block boundaries too: no held steps.
  for (size_t i = 0; i + 1 < 96; ++i) {
    if (ratio[i] != 0.0 && ratio[i + 1] != 0.0) {
      EXPECT_GT(ratio[i + 1], ratio[i]) << i;
    }
  }
  EXPECT_GT(ratio[479] > 0.0 ? ratio[479] : ratio[470], 1.05);  // it has risen
  EXPECT_NEAR(ratio[1] > 0.0 ? ratio[1] : ratio[2], 1.0, 0.01);  // from where it was
}

TEST(UlvoVoice, SongFollowingLfoFadesInWithTheTransportPlayingOrStopped) {
  // LFO 1 synced to a quarter note, free running (so it follows the song), fading in over 1 s,
  // routed to osc1_pos so it is in use.
  const ParamMap params = {{"lfo1_sync", 7}, {"lfo1_retrig", 0}, {"lfo1_fade_ms", 1000},
                           {"mod1_src", 5},  {"mod1_dst", 1},    {"mod1_amt", 0.5}};
  for (bool playing : {true, false}) {
    auto u = ready(params);
    ProcessCtx ctx;
    ctx.playing = playing;
    ctx.bpm = 120.0;
    ctx.position = 4800;                          // the song is 0.1 s in when the note starts
    play(*u, {note_on(0, 60)}, 24000, 256, ctx);  // 0.5 s
    const voice::Lfo& half = u->global_lfo(0);
    EXPECT_NEAR(half.clock, 500.0f, 0.5f) << playing;
    EXPECT_NEAR(half.output, 0.5f * std::sin(6.2831853f * half.phase), 2e-3f) << playing;
    ctx.position = 4800 + 24000;
    play(*u, {}, 24064, 256, ctx);  // past 1 s
    const voice::Lfo& full = u->global_lfo(0);
    EXPECT_GE(full.clock, 1000.0f) << playing;
    EXPECT_NEAR(full.output, std::sin(6.2831853f * full.phase), 1e-4f) << playing;
    if (playing) {
      // Phase from the song: the last control block starts 16 frames before the end.
      const double t = (4800.0 + 24000.0 + 24064.0 - 16.0) / RATE;
      const double beat = t * 2.0;
      EXPECT_NEAR(full.phase, beat - std::floor(beat), 1e-4);
    }
  }
}

TEST(UlvoVoice, ExtremeSettingsStayFiniteWithoutAllocating) {
  for (float rate : {44100.0f, 96000.0f, 192000.0f}) {
    for (int type = 0; type < 5; ++type) {
      ParamMap params = {{"voices", 32},
                         {"filter1_on", 1},
                         {"filter2_on", 1},
                         {"filter1_type", type},
                         {"filter2_type", 9 - type},
                         {"filter1_res", 1},
                         {"filter2_res", 1},
                         {"filter1_drive", 1},
                         {"filter2_drive", 1},
                         {"sub_on", 1},
                         {"noise_on", 1},
                         {"routing", type % 2},
                         {"soft_clip", type % 2}};
      for (const char* osc : {"osc1", "osc2", "osc3"}) {
        const std::string o = osc;
        params[o + "_on"] = 1;
        params[o + "_unison"] = 16;
        params[o + "_detune"] = 1;
        params[o + "_warp"] = 2 * type + 1;
        params[o + "_warp_amt"] = 1;
      }
      auto u = ready(params, rate);
      std::vector<MidiEvent> notes;
      for (uint8_t n = 0; n < 32; ++n) notes.push_back({0, {0x90, static_cast<uint8_t>(n * 4 + 1), 127}, 3});
      const std::vector<MidiEvent> none;
      for (size_t block : {size_t{1}, size_t{4096}}) {
        std::vector<float> l(block), r(block);
        const size_t blocks = block == 1 ? 256 : 1;
        plenvor::test::NoAllocScope guard;
        for (size_t b = 0; b < blocks; ++b) {
          ProcessCtx ctx;
          ctx.midi = b == 0 ? notes : none;
          u->process(l, r, ctx);
          for (size_t i = 0; i < block; ++i)
            ASSERT_TRUE(std::isfinite(l[i]) && std::isfinite(r[i]))
                << rate << " type " << type << " block " << block;
        }
        EXPECT_EQ(guard.counts(), plenvor::test::AllocCounts{})
            << rate << " type " << type << " block " << block;
      }
    }
  }
}

}  // namespace
