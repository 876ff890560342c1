// The drum-kit sampler's processor on generated kits of constant-level samples, so that every
// gain, fade and envelope shows directly in the output: General MIDI fall-backs, chokes, repeat
// limits and steals, layer crossfades, round robins, decay, mic gains, kit changes, requests, and
// the audio thread's allocation guard.
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <complex>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/tonnell/kit/cache.h"
#include "dsp/tonnell/library/fetch.h"
#include "dsp/tonnell/library/index.h"
#include "dsp/tonnell/library/install.h"
#include "dsp/tonnell/sampler/sampler.h"
#include "support/alloc_guard.h"
#include "support/file_bytes.h"
#include "support/kit_folder.h"
#include "support/pack_server.h"
#include "support/zip_writer.h"

namespace plenvor::dsp::tonnell::sampler {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr float RATE = 48000.0f;

std::vector<std::vector<float>> dc(float level, size_t frames = 48000) { return {std::vector<float>(frames, level)}; }

// Two channels of white noise in [-0.5, 0.5), one generator running through both.
std::vector<std::vector<float>> noise_pair(size_t frames, uint32_t seed) {
  std::vector<std::vector<float>> noise(2, std::vector<float>(frames));
  for (auto& ch : noise)
    for (float& x : ch) {
      seed = seed * 1664525u + 1013904223u;
      x = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
    }
  return noise;
}

// A pad entry: note, extra fields, and its layers as (lo, hi, files per round robin) with one mic.
std::string pad_json(int note, const std::string& extra, const std::string& layers) {
  return R"({"note": )" + std::to_string(note) + extra + R"(, "layers": [)" + layers + "]}";
}
std::string layer_json(int lo, int hi, const std::vector<std::string>& files, const std::string& mic = "main") {
  std::string rrs;
  for (const auto& f : files) rrs += std::string(rrs.empty() ? "" : ",") + R"({"files": {")" + mic + R"(": ")" + f + R"("}})";
  return R"({"vel": [)" + std::to_string(lo) + "," + std::to_string(hi) + R"(], "rr": [)" + rrs + "]}";
}

// Pad 36 at full level whatever the velocity.
const std::string FULL_PAD = R"(, "pads": {"36": {"vel_sens": 0}})";

struct Rendered {
  std::vector<float> l, r;
};

MidiEvent note_on(uint32_t frame, uint8_t note, uint8_t vel = 127) { return {frame, {0x90, note, vel}, 3}; }

class Sampler : public ::testing::Test {
 protected:
  void SetUp() override { proc.prepare(RATE, 256); }

  void params(ParamMap extra) {
    ParamMap p = default_params("tonnell");
    p["level_db"] = 0.0;
    for (const auto& [k, v] : extra) p[k] = v;
    proc.set_params(p);
  }
  // Applies a state naming `folder` (with more keys after it) and waits for its kit.
  void play_kit(const test::KitFolder& folder, const std::string& more = "") {
    proc.set_state(R"({"kit": ")" + folder.path().string() + "\"" + more + "}");
    ASSERT_TRUE(proc.wait_loaded(30s));
    ASSERT_NE(proc.slot()->want.load(), 0u);
  }
  // Renders `frames` of `p` in blocks of `block` with the events at their absolute frames.
  static Rendered run_on(Tonnell& p, size_t frames, const std::vector<MidiEvent>& events = {}, size_t block = 256) {
    Rendered out{std::vector<float>(frames), std::vector<float>(frames)};
    for (size_t at = 0; at < frames; at += block) {
      const size_t n = std::min<size_t>(block, frames - at);
      std::vector<MidiEvent> block;
      for (const MidiEvent& e : events)
        if (e.frame >= at && e.frame < at + n) block.push_back({static_cast<uint32_t>(e.frame - at), {e.data[0], e.data[1], e.data[2]}, 3});
      ProcessCtx ctx;
      ctx.midi = block;
      p.process({out.l.data() + at, n}, {out.r.data() + at, n}, ctx);
    }
    return out;
  }
  Rendered run(size_t frames, const std::vector<MidiEvent>& events = {}) { return run_on(proc, frames, events); }
  // A kit of one pad, note 36, holding `level` for `frames` at full level whatever the velocity,
  // played with the kit-level values `extra`.
  void held_pad(const test::KitFolder& k, float level, size_t frames, const ParamMap& extra) {
    k.wav_data("a.wav", dc(level, frames));
    k.manifest(R"({"pads": [)" + pad_json(36, "", layer_json(1, 127, {"a.wav"})) + "]}");
    params(extra);
    play_kit(k, FULL_PAD);
  }
  // Another instance set as play_kit and params set this one: `extra` over the defaults at 0 dB.
  static void second_instance(Tonnell& other, const test::KitFolder& folder, const ParamMap& extra,
                              const std::string& more) {
    other.prepare(RATE, 256);
    ParamMap p = default_params("tonnell");
    p["level_db"] = 0.0;
    for (const auto& [key, v] : extra) p[key] = v;
    other.set_params(p);
    other.set_state(R"({"kit": ")" + folder.path().string() + "\"" + more + "}");
    ASSERT_TRUE(other.wait_loaded(30s));
  }

  Tonnell proc;
};

TEST_F(Sampler, GeneralMidiFallbackPlaysTheRelatedPad) {
  test::KitFolder k("gm");
  k.wav_data("kick.wav", dc(0.5f));
  k.manifest(R"({"pads": [)" + pad_json(36, "", layer_json(1, 127, {"kick.wav"})) + "]}");
  params({});
  play_kit(k, R"(, "pads": {"36": {"vel_sens": 0}})");
  const Rendered a = run(512, {note_on(0, 35)});
  EXPECT_NEAR(a.l[100], 0.5f, 1e-3f);
  EXPECT_NEAR(a.r[100], 0.5f, 1e-3f);
  EXPECT_EQ(proc.tap()->meter(SLOT_LAST_NOTE), 36.0f);
  proc.reset();
  const Rendered b = run(512, {note_on(0, 34), note_on(0, 37)});
  for (float x : b.l) {
    ASSERT_EQ(x, 0.0f);
  }
}

TEST_F(Sampler, ChokeFadesOtherPadsOfTheGroupWithin2_5Ms) {
  test::KitFolder k("choke");
  k.wav_data("open.wav", dc(0.5f));
  k.wav_data("closed.wav", dc(0.0f));
  k.manifest(R"({"pads": [)" + pad_json(42, R"(, "choke": 1)", layer_json(1, 127, {"closed.wav"})) + "," +
             pad_json(46, R"(, "choke": 1)", layer_json(1, 127, {"open.wav"})) + "]}");
  params({});
  play_kit(k, R"(, "pads": {"46": {"vel_sens": 0}})");
  // A second open hat does not choke the first; the closed hat at 2000 cuts both within 120 frames.
  const Rendered out = run(4000, {note_on(0, 46), note_on(1000, 46), note_on(2000, 42)});
  EXPECT_NEAR(out.l[500], 0.5f, 1e-3f);
  EXPECT_NEAR(out.l[1500], 1.0f, 2e-3f);
  EXPECT_NEAR(out.l[2000 + 59], 1.0f * (1.0f - 60.0f / 120.0f), 0.02f);  // a linear fade
  EXPECT_GT(out.l[2000 + 118], 0.0f);
  for (size_t i = 2000 + 121; i < 4000; ++i) {
    ASSERT_EQ(out.l[i], 0.0f) << i;
  }
}

TEST_F(Sampler, RepeatsAndStealsFadeOver4Ms) {
  test::KitFolder k("steal");
  k.wav_data("a.wav", dc(0.25f));
  std::string pads;
  for (int n : {36, 38, 40, 41, 43}) pads += std::string(pads.empty() ? "" : ",") + pad_json(n, "", layer_json(1, 127, {"a.wav"}));
  k.manifest(R"({"pads": [)" + pads + "]}");
  params({{"polyphony", 4}});
  play_kit(k, R"(, "pads": {"36": {"vel_sens": 0}, "38": {"vel_sens": 0}, "40": {"vel_sens": 0}, "41": {"vel_sens": 0}, "43": {"vel_sens": 0}})");
  // Four hits of one note: the oldest fades over 192 frames, three keep sounding.
  const Rendered rep = run(1200, {note_on(0, 36), note_on(100, 36), note_on(200, 36), note_on(300, 36)});
  EXPECT_NEAR(rep.l[299], 0.75f, 2e-3f);
  EXPECT_NEAR(rep.l[300 + 96], 0.75f + 0.25f * 0.5f, 0.01f);
  EXPECT_NEAR(rep.l[300 + 200], 0.75f, 2e-3f);
  EXPECT_EQ(proc.tap()->meter(SLOT_VOICES), 3.0f);
  proc.reset();
  // Polyphony 4 with four pads sounding: a fifth hit fades one of them over 4 ms.
  const Rendered poly = run(1200, {note_on(0, 36), note_on(10, 38), note_on(20, 40), note_on(30, 41), note_on(400, 43)});
  EXPECT_NEAR(poly.l[399], 1.0f, 2e-3f);
  EXPECT_NEAR(poly.l[400 + 200], 1.0f, 2e-3f);
  EXPECT_EQ(proc.tap()->meter(SLOT_VOICES), 4.0f);
}

TEST_F(Sampler, LayerCrossfadeIsEqualPower) {
  test::KitFolder k("xfade");
  k.wav_data("soft.wav", dc(0.2f));
  k.wav_data("hard.wav", dc(0.6f));
  k.manifest(R"({"pads": [)" + pad_json(36, "", layer_json(1, 64, {"soft.wav"}) + "," + layer_json(65, 127, {"hard.wav"})) + "]}");
  params({{"layer_xfade", 10}});
  play_kit(k, R"(, "pads": {"36": {"vel_sens": 0}})");
  // (velocity, share of the hard layer): x = d / w + 0.5 for the layer played, from the boundary.
  const std::pair<uint8_t, double> cases[] = {{65, 0.55}, {75, 1.0}, {60, 1.0 - 0.95}, {64, 1.0 - 0.55}, {30, 0.0}};
  for (const auto& [vel, hard] : cases) {
    proc.reset();
    const Rendered out = run(256, {note_on(0, 36, vel)});
    const double want = 0.6 * std::sqrt(hard) + 0.2 * std::sqrt(1.0 - hard);
    EXPECT_NEAR(out.l[200], want, 2e-3) << "velocity " << int(vel);
  }
}

TEST_F(Sampler, RoundRobinsCycleOrPickAtRandomWithoutRepeats) {
  test::KitFolder k("rr");
  for (int i = 0; i < 3; ++i) k.wav_data("r" + std::to_string(i) + ".wav", dc(0.1f, 4800));
  k.manifest(R"({"pads": [)" + pad_json(36, "", layer_json(1, 127, {"r0.wav", "r1.wav", "r2.wav"})) + "," +
             pad_json(38, "", layer_json(1, 127, {"r0.wav", "r1.wav"})) + "]}");
  params({});
  play_kit(k);
  auto picks = [&](uint8_t note, int hits) {
    std::vector<int> out;
    for (int i = 0; i < hits; ++i) {
      run(64, {note_on(0, note)});
      out.push_back(static_cast<int>(proc.tap()->meter(SLOT_LAST_RR)));
    }
    return out;
  };
  EXPECT_EQ(picks(36, 4), (std::vector<int>{0, 1, 2, 0}));
  params({{"rr_mode", 1}});
  EXPECT_EQ(picks(38, 4), (std::vector<int>{0, 1, 0, 1}));
  const std::vector<int> random = picks(36, 300);
  std::array<int, 3> seen{};
  for (size_t i = 0; i < random.size(); ++i) {
    ++seen[static_cast<size_t>(random[i])];
    if (i > 0) {
      EXPECT_NE(random[i], random[i - 1]) << i;
    }
  }
  for (int c : seen) {
    EXPECT_GT(c, 50);
  }
  play_kit(k, R"(, "pads": {"38": {"hit": 3}})");
  EXPECT_EQ(picks(38, 3), (std::vector<int>{1, 1, 1}));
}

// At the sample's own pitch and rate every output frame is a stored frame: noise (different on
// each side) comes out as written, from the start and from an offset inside a block of the store,
// stereo and mono, through the end of the sample.
TEST_F(Sampler, SamplesPlayAsRecordedAtTheirOwnPitch) {
  const std::vector<std::vector<float>> noise = noise_pair(3000, 1);
  struct Case {
    bool stereo;
    int start_ms;
  };
  for (const Case c : {Case{true, 0}, Case{true, 10}, Case{false, 10}}) {
    test::KitFolder k("asis" + std::to_string(c.stereo) + std::to_string(c.start_ms));
    k.wav_data("n.wav", c.stereo ? noise : std::vector<std::vector<float>>{noise[0]});
    k.manifest(R"({"pads": [)" + pad_json(36, "", layer_json(1, 127, {"n.wav"})) + "]}");
    params({});
    play_kit(k, R"(, "pads": {"36": {"vel_sens": 0, "start_ms": )" + std::to_string(c.start_ms) + "}}");
    proc.reset();
    const Rendered out = run(4096, {note_on(0, 36)});
    const size_t first = static_cast<size_t>(c.start_ms) * 48;
    const size_t fade_in = c.start_ms > 0 ? 48 : 0;  // a start offset fades in over 1 ms
    for (size_t j = fade_in; j < 3000 - first; ++j) {
      ASSERT_NEAR(out.l[j], noise[0][first + j], 1e-4f) << c.stereo << " " << c.start_ms << " " << j;
      ASSERT_NEAR(out.r[j], noise[c.stereo ? 1 : 0][first + j], 1e-4f) << c.stereo << " " << c.start_ms << " " << j;
    }
    EXPECT_EQ(out.l[3000 - first + 1], 0.0f) << "the voice ends with its sample";
  }
  // Mics of one hit at different rates: the 48 kHz ones read whole frames, the 24 kHz one between
  // them is interpolated, and all three add up.
  test::KitFolder k("asis_rates");
  k.wav_data("n.wav", {noise[0]});
  k.wav_data("low.wav", dc(0.25f, 2000), 24000.0);
  k.wav_data("c.wav", dc(0.125f, 3000));
  k.manifest(R"({"mics": ["a", "b", "c"], "pads": [{"note": 36, "layers": [{"vel": [1, 127], "rr": [)"
             R"({"files": {"a": "n.wav", "b": "low.wav", "c": "c.wav"}}]}]}]})");
  params({});
  play_kit(k, R"(, "pads": {"36": {"vel_sens": 0}})");
  proc.reset();
  const Rendered out = run(4096, {note_on(0, 36)});
  for (size_t j = 4; j < 2900; ++j) {
    ASSERT_NEAR(out.l[j], noise[0][j] + 0.375f, 1e-4f) << j;
    ASSERT_NEAR(out.r[j], noise[0][j] + 0.375f, 1e-4f) << j;
  }
}

TEST_F(Sampler, DecayReachesMinus60DbAtItsTime) {
  test::KitFolder k("decay");
  k.wav_data("long.wav", dc(0.5f));
  k.manifest(R"({"pads": [)" + pad_json(36, "", layer_json(1, 127, {"long.wav"})) + "]}");
  params({});
  play_kit(k, R"(, "pads": {"36": {"vel_sens": 0, "decay_ms": 100}})");
  const Rendered out = run(12000, {note_on(0, 36)});
  const double at = 20.0 * std::log10(out.l[1 + 4800] / 0.5);  // hold ends after the first frame
  EXPECT_NEAR(at, -60.0, 0.5);
  size_t last = 0;
  for (size_t i = 0; i < out.l.size(); ++i)
    if (out.l[i] != 0.0f) last = i;
  EXPECT_NEAR(20.0 * std::log10(out.l[last] / 0.5), -80.0, 0.5);  // the voice ends near -80 dB
  // Decay off leaves the sample as it is.
  play_kit(k, R"(, "pads": {"36": {"vel_sens": 0}})");
  proc.reset();
  const Rendered flat = run(12000, {note_on(0, 36)});
  EXPECT_NEAR(flat.l[11000], 0.5f, 1e-3f);
}

TEST_F(Sampler, MicGainsFollowThePanLaw) {
  test::KitFolder k("mics");
  k.wav_data("c.wav", dc(0.3f));
  k.wav_data("o.wav", dc(0.5f));
  k.wav_data("r.wav", dc(0.1f));
  k.manifest(R"({"mics": ["close", "OH", "room"], "pads": [{"note": 36, "layers": [{"vel": [1, 127], "rr": [)"
             R"({"files": {"close": "c.wav", "OH": "o.wav", "room": "r.wav"}}]}]}]})");
  params({});
  play_kit(k, R"(, "pads": {"36": {"vel_sens": 0}}, "mics": {"close": {"mute": 1}, "OH": {"pan": -1}})");
  const Rendered out = run(256, {note_on(0, 36)});
  const float root2 = std::sqrt(2.0f);
  EXPECT_EQ(proc.mic_gain(0), std::make_pair(0.0f, 0.0f));
  EXPECT_NEAR(proc.mic_gain(1).first, root2, 1e-6f);
  EXPECT_NEAR(proc.mic_gain(1).second, 0.0f, 1e-6f);
  EXPECT_EQ(proc.mic_gain(2), std::make_pair(1.0f, 1.0f));  // a kit mic the state does not name
  EXPECT_NEAR(out.l[200], 0.5f * root2 + 0.1f, 2e-3f);
  EXPECT_NEAR(out.r[200], 0.1f, 2e-3f);
}

TEST_F(Sampler, HostileMicValuesPlayAtTheEndsOfTheirRanges) {
  const float top = std::pow(10.0f, 12.0f / 20.0f), root2 = std::sqrt(2.0f);
  const struct {
    const char* kit_mix;  // the kit's own mix of its mic "main"
    const char* state;    // the state's override of it
    float left, right;
  } cases[] = {
      {"{}", R"({"level_db": 400, "pan": 0})", top, top},
      {R"({"level_db": 400, "pan": 3})", "{}", 0.0f, top * root2},
      {"{}", R"({"level_db": 1e308, "pan": -3})", top * root2, 0.0f},
      {R"({"level_db": 1e308, "pan": -1e308})", "{}", top * root2, 0.0f},
      {"{}", R"({"level_db": -1e308, "pan": 3})", 0.0f, 0.001f * root2},
  };  // (a state text the same as the one before would not be taken again)
  test::KitFolder k("loud_mics");
  k.wav_data("a.wav", dc(0.5f, 4800));
  params({});
  int64_t stamp = 1'700'000'000;
  for (const auto& c : cases) {
    // The kit's level and the round robin's gain far outside theirs too (each plays at +48 dB).
    k.manifest(std::string(R"({"level_db": 1e30, "mix": {"main": )") + c.kit_mix +
                   R"(}, "pads": [{"note": 36, "layers": [{"vel": [1, 127], "rr": [{"files": {"main": "a.wav"}, "gain_db": 3e38}]}]}]})",
               ++stamp);
    play_kit(k, std::string(R"(, "pads": {"36": {"vel_sens": 0}}, "mics": {"main": )") + c.state + "}");
    const Rendered out = run(2048, {note_on(0, 36)});
    EXPECT_NEAR(proc.mic_gain(0).first, c.left, 1e-5f) << c.kit_mix << " " << c.state;
    EXPECT_NEAR(proc.mic_gain(0).second, c.right, 1e-5f) << c.kit_mix << " " << c.state;
    for (size_t i = 0; i < out.l.size(); ++i) {
      ASSERT_TRUE(std::isfinite(out.l[i]) && std::isfinite(out.r[i])) << c.kit_mix << " " << c.state << " at " << i;
    }
  }
}

TEST_F(Sampler, KitChangeFadesOver8MsAndAllocatesNothing) {
  test::KitFolder a("kit_a"), b("kit_b");
  a.wav_data("a.wav", dc(0.5f));
  b.wav_data("b.wav", dc(0.0f));
  a.manifest(R"({"pads": [)" + pad_json(36, "", layer_json(1, 127, {"a.wav"})) + "]}");
  b.manifest(R"({"pads": [)" + pad_json(36, "", layer_json(1, 127, {"b.wav"})) + "]}");
  params({{"polyphony", 4}});
  play_kit(a, R"(, "pads": {"36": {"vel_sens": 0}})");
  run(256, {note_on(0, 36)});
  play_kit(b);
  Rendered out{std::vector<float>(1024), std::vector<float>(1024)};
  test::AllocCounts counts;
  {
    test::NoAllocScope guard;
    ProcessCtx ctx;
    const MidiEvent hits[] = {note_on(0, 36), note_on(1, 36), note_on(2, 36), note_on(3, 36), note_on(4, 36)};
    for (size_t at = 0; at < 1024; at += 256) {
      ctx.midi = at == 512 ? std::span<const MidiEvent>(hits) : std::span<const MidiEvent>();
      proc.process({out.l.data() + at, 256}, {out.r.data() + at, 256}, ctx);
    }
    counts = guard.counts();
  }
  EXPECT_EQ(counts, test::AllocCounts{});
  EXPECT_NEAR(out.l[0], 0.5f * (1.0f - 1.0f / 384.0f), 1e-3f);
  EXPECT_NEAR(out.l[191], 0.25f, 0.01f);
  EXPECT_EQ(out.l[386], 0.0f);
  EXPECT_FALSE(proc.holds_old_kit());
  ASSERT_NE(proc.playing(), nullptr);
  EXPECT_EQ(proc.playing()->key, proc.slot()->want.load());
  EXPECT_EQ(proc.tap()->meter(SLOT_KIT), 1.0f);
}

TEST_F(Sampler, SecondKitChangeStopsTheFadingVoicesAtOnce) {
  test::KitFolder a("kit_a"), b("kit_b"), c("kit_c");
  for (auto* k : {&a, &b, &c}) {
    k->wav_data("s.wav", dc(k == &a ? 0.5f : 0.0f));
    k->manifest(R"({"pads": [)" + pad_json(36, "", layer_json(1, 127, {"s.wav"})) + "]}");
  }
  params({});
  play_kit(a, R"(, "pads": {"36": {"vel_sens": 0}})");
  run(256, {note_on(0, 36)});
  play_kit(b);
  const Rendered fading = run(64);
  EXPECT_GT(fading.l[63], 0.3f);
  EXPECT_TRUE(proc.holds_old_kit());
  play_kit(c);
  const Rendered cut = run(64);
  EXPECT_EQ(cut.l[0], 0.0f);
}

TEST_F(Sampler, OutputLevelIsSetAtOnceBeforeTheFirstBlockThenGlidesLinearlyOverOne) {
  test::KitFolder k("level");
  k.wav_data("a.wav", dc(0.5f));
  k.manifest(R"({"pads": [)" + pad_json(36, "", layer_json(1, 127, {"a.wav"})) + "]}");
  params({{"level_db", -6.0}});
  play_kit(k, R"(, "pads": {"36": {"vel_sens": 0}})");
  const float low = std::pow(10.0f, -6.0f / 20.0f);
  const Rendered first = run(256, {note_on(0, 36)});
  EXPECT_NEAR(first.l[0], 0.5f * low, 1e-4f) << "no glide from the default level";
  params({{"level_db", 0.0}});
  const Rendered glide = run(512);
  for (size_t i : {0, 63, 127, 200, 255}) {
    EXPECT_NEAR(glide.l[i], 0.5f * (low + (1.0f - low) * float(i + 1) / 256.0f), 1e-4f) << i;
  }
  EXPECT_NEAR(glide.l[300], 0.5f, 1e-4f);
}

// A full-scale hit into the room at its longest decay and the bus drive at its most: the drive
// holds the level at 1/k = 0.25 (its filters ring a little past that at the onset), everything stays finite, and the room keeps running on silence
// while it is turned down, so that turned up again within its 6 s it sounds exactly as a room
// that was never turned down.
TEST_F(Sampler, DriveAndRoomStayFiniteAndTheRoomRunsOnThroughItsTail) {
  test::KitFolder k("room");
  const ParamMap on{{"room", 1.0}, {"room_size", 1.0}, {"room_decay_s", 4.0}, {"bus_drive", 1.0}};
  held_pad(k, 1.0f, 4800, on);
  Tonnell steady;
  second_instance(steady, k, on, FULL_PAD);

  auto all_finite = [](const Rendered& r) {
    return std::all_of(r.l.begin(), r.l.end(), [](float x) { return std::isfinite(x); }) &&
           std::all_of(r.r.begin(), r.r.end(), [](float x) { return std::isfinite(x); });
  };
  const Rendered hit = run(48000, {note_on(0, 36)});
  const Rendered ref_hit = run_on(steady, 48000, {note_on(0, 36)});
  ASSERT_TRUE(all_finite(hit));
  float peak = 0.0f, tail = 0.0f;
  for (size_t i = 0; i < hit.l.size(); ++i) {
    peak = std::max({peak, std::fabs(hit.l[i]), std::fabs(hit.r[i])});
    if (i >= 9600) tail = std::max(tail, std::fabs(hit.l[i]));
  }
  EXPECT_NEAR(hit.l[2400], 0.25f, 2e-3f);
  EXPECT_LT(peak, 0.3f) << "only the oversampler's filter ringing at the onset passes 1/k";
  EXPECT_GT(tail, 1e-3f) << "the room is heard after the hit";
  EXPECT_EQ(hit.l, ref_hit.l);

  // Turned down for a second: silent, then turned up again it matches the room left on.
  params({{"room", 0.0}, {"room_size", 1.0}, {"room_decay_s", 4.0}, {"bus_drive", 1.0}});
  const Rendered off = run(48000);
  ASSERT_TRUE(all_finite(off));
  for (size_t i = 1024; i < off.l.size(); ++i) {
    ASSERT_LT(std::fabs(off.l[i]), 1e-5f) << i;
  }
  run_on(steady, 48000);
  params(on);
  const Rendered back = run(24000);
  const Rendered ref = run_on(steady, 24000);
  ASSERT_TRUE(all_finite(back));
  float rms = 0.0f;
  for (size_t i = 1024; i < back.l.size(); ++i) {
    ASSERT_NEAR(back.l[i], ref.l[i], 1e-4f * 0.25f + 1e-3f * std::fabs(ref.l[i])) << i;
    rms += ref.l[i] * ref.l[i];
  }
  EXPECT_GT(std::sqrt(rms / float(back.l.size() - 1024)), 1e-4f) << "the tail is still there to compare";
}

// Once the hits and the room's tail have died away the sampler stops running until the next
// event: the tail is never cut while it can be heard (not even while the room's return is turned
// down), falling asleep allocates nothing, and the next hit (mid-block) sounds as it does from an instance that has only ever run on
// silence (its bus EQ settled, glue and room at rest).
TEST_F(Sampler, SilenceAfterTheTailsThenTheNextHitSoundsAsFromRest) {
  test::KitFolder k("sleep");
  const ParamMap on{{"glue", 0.6}, {"room", 0.7}, {"room_decay_s", 4.0}, {"bus_low_db", 4.0}};
  ParamMap down = on;
  down["room"] = 0.0;
  held_pad(k, 0.5f, 2400, on);
  run(24000, {note_on(0, 36)});
  params(down);
  run(2 * 48000);
  params(on);
  // The tail, the sleep and the silent calls after it allocate nothing.
  Rendered tail{std::vector<float>(14 * 48000), std::vector<float>(14 * 48000)};
  test::AllocCounts counts;
  {
    test::NoAllocScope guard;
    const ProcessCtx ctx;
    for (size_t at = 0; at < tail.l.size(); at += 256)
      proc.process({tail.l.data() + at, 256}, {tail.r.data() + at, 256}, ctx);
    counts = guard.counts();
  }
  EXPECT_EQ(counts, test::AllocCounts{});
  size_t last = 0;
  for (size_t i = 0; i < tail.l.size(); ++i)
    if (tail.l[i] != 0.0f || tail.r[i] != 0.0f) last = i;
  EXPECT_GT(std::fabs(tail.l[1024]), 1e-4f) << "the room still rings when turned up again";
  EXPECT_LT(last, tail.l.size() - 48000) << "and then the output is silence";
  EXPECT_LT(std::max(std::fabs(tail.l[last]), std::fabs(tail.r[last])), 1e-6f) << "nothing audible was cut";

  Tonnell fresh;
  second_instance(fresh, k, on, FULL_PAD);
  run_on(fresh, 48000);
  const Rendered again = run(48000, {note_on(100, 36)});
  const Rendered first = run_on(fresh, 48000, {note_on(100, 36)});
  EXPECT_EQ(again.l[99], 0.0f);
  EXPECT_GT(std::fabs(again.l[100]), 0.1f) << "the hit sounds in the block it comes in";
  for (size_t i = 0; i < again.l.size(); ++i) {
    ASSERT_NEAR(again.l[i], first.l[i], 1e-6f) << i;
    ASSERT_NEAR(again.r[i], first.r[i], 1e-6f) << i;
  }
}

TEST_F(Sampler, RequestsFollowTheStateAndTheRate) {
  test::KitFolder k("req");
  k.wav_data("a.wav", dc(0.5f, 480));
  k.manifest(R"({"mics": ["close", "OH"], "pads": [{"note": 36, "layers": [{"vel": [1, 127], "rr": [{"files": {"close": "a.wav", "OH": "a.wav"}}]}]}]})");
  play_kit(k);
  const uint64_t first = proc.slot()->want.load();
  // The same text again, or another pad override, asks for nothing new.
  play_kit(k);
  play_kit(k, R"(, "pads": {"36": {"pan": 0.5}})");
  EXPECT_EQ(proc.slot()->want.load(), first);
  // Muting a mic is another request; so is another rate, but not a fraction of a hertz.
  play_kit(k, R"(, "mics": {"OH": {"mute": 1}})");
  const uint64_t muted = proc.slot()->want.load();
  EXPECT_NE(muted, first);
  proc.prepare(48000.3f, 256);
  EXPECT_EQ(proc.slot()->want.load(), muted);
  proc.prepare(44100.0f, 256);
  EXPECT_NE(proc.slot()->want.load(), muted);
  ASSERT_TRUE(proc.spec().has_value());
  EXPECT_EQ(proc.spec()->rate, 44100.0);
}

TEST_F(Sampler, KitsThatAreNotThereAreAskedForAndHostileStatesPlaySafely) {
  proc.set_state(R"({"kit_id": "no-such-kit-here"})");
  EXPECT_EQ(proc.slot()->want.load(), 0u);
  EXPECT_TRUE(library::status_of("no-such-kit-here").has_value());
  EXPECT_EQ(proc.tap()->meter(SLOT_KIT), 0.0f);
  test::KitFolder k("hostile");
  const std::string fifo = k.outside("fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {std::string("/"), fifo}) {
    proc.set_state(R"({"kit": ")" + path + "\"}");
    EXPECT_FALSE(proc.spec().has_value()) << path;
  }
  // Overrides far outside their ranges are played at the ends of the ranges.
  k.wav_data("a.wav", dc(0.5f));
  k.manifest(R"({"pads": [)" + pad_json(36, "", layer_json(1, 127, {"a.wav"})) + "]}");
  params({});
  play_kit(k, R"(, "pads": {"36": {"tune_st": 1e308, "attack_ms": 1e308, "decay_ms": -1e308, "level_db": 1e308, "lowpass_hz": -1e308}})");
  const Rendered out = run(4800, {note_on(0, 36)});
  for (float x : out.l) {
    ASSERT_TRUE(std::isfinite(x));
  }
  EXPECT_EQ(proc.pad(36).pitch, 4.0);
}

// |H(f)| in dB of an impulse response, by direct evaluation of its transform at f.
double response_db(const std::vector<float>& h, double f) {
  std::complex<double> sum = 0.0;
  for (size_t n = 0; n < h.size(); ++n) sum += double(h[n]) * std::polar(1.0, -2.0 * M_PI * f * double(n) / RATE);
  return 20.0 * std::log10(std::abs(sum));
}

// The reference response of `which` ("bus" or "pad") from tests/data/tonnell_eq.csv.
std::vector<std::pair<double, double>> eq_golden(const std::string& which) {
  std::ifstream in(std::string(PLENVOR_TEST_DATA) + "/tonnell_eq.csv");
  std::vector<std::pair<double, double>> out;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#' || line.rfind(which + ",", 0) != 0) continue;
    std::istringstream row(line.substr(which.size() + 1));
    double f = 0, db = 0;
    char comma = 0;
    row >> f >> comma >> db;
    out.emplace_back(f, db);
  }
  return out;
}

TEST_F(Sampler, PadAndBusEqMatchTheCookbookCurves) {
  test::KitFolder k("eq");
  std::vector<std::vector<float>> impulse{std::vector<float>(16384, 0.0f)};
  impulse[0][0] = 1.0f;
  k.wav_data("imp.wav", impulse);
  k.manifest(R"({"pads": [)" + pad_json(36, "", layer_json(1, 127, {"imp.wav"})) + "]}");
  struct Case {
    const char* which;
    ParamMap params;
    std::string pad;
  };
  const Case cases[] = {
      {"bus", {{"bus_low_db", 6}, {"bus_mid_db", -4}, {"bus_presence_db", 5}, {"bus_air_db", 3}}, ""},
      {"pad", {}, R"(, "eq_low_hz": 150, "eq_low_db": 6, "eq_mid1_hz": 400, "eq_mid1_q": 2, "eq_mid1_db": -6,
                     "eq_mid2_hz": 3000, "eq_mid2_q": 1.5, "eq_mid2_db": 4, "eq_high_hz": 8000, "eq_high_db": -3)"},
  };
  for (const Case& c : cases) {
    params(c.params);
    play_kit(k, R"(, "pads": {"36": {"vel_sens": 0)" + c.pad + "}}");
    run(16384, {note_on(0, 36)});  // the EQs glide to their settings meanwhile
    const Rendered out = run(16384, {note_on(0, 36)});
    const auto golden = eq_golden(c.which);
    ASSERT_FALSE(golden.empty());
    for (const auto& [f, db] : golden) {
      EXPECT_NEAR(response_db(out.l, f), db, 0.05) << c.which << " at " << f << " Hz";
    }
  }
}

// A packs service in `service`: the pack "oak", whose pad 36 plays 0.5 for 4800 frames.
void publish_oak(const fs::path& service, const test::KitFolder& source) {
  source.wav_data("a.wav", dc(0.5f, 4800));
  fs::create_directories(service);
  const std::string zip = test::make_zip(
      {{"Oak/", "", 0},
       {"Oak/kit.json", R"({"id": "oak", "name": "Oak", "pads": [)" + pad_json(36, "", layer_json(1, 127, {"a.wav"})) + "]}"},
       {"Oak/a.wav", test::read_bytes(source.path() / "a.wav")}});
  test::write_bytes(service / "oak.zip", zip);
  library::PackInfo pack;
  pack.id = "oak";
  pack.name = "Oak";
  pack.bytes = zip.size();
  pack.sha256 = library::sha256_hex(zip);
  const std::string index = library::write_index_file("", {pack});
  test::write_bytes(service / "index.json", index.substr(4, index.size() - 5));  // the list without the base
}

TEST_F(Sampler, AKitInstalledLaterPlaysWhenTheSameStateIsAppliedAgain) {
  test::KitFolder root("kits_root"), source("oak_source");
  const fs::path service = root.outside("service");
  publish_oak(service, source);
  ::setenv("PLENVOR_KITS_DIR", root.path().c_str(), 1);
  ::setenv("PLENVOR_PACKS_URL", ("file://" + service.string() + "/").c_str(), 1);

  params({});
  const std::string text = R"({"kit_id": "oak", "pads": {"36": {"vel_sens": 0}}})";
  proc.set_state(text);  // not installed: asks for it
  EXPECT_FALSE(proc.spec().has_value());
  const auto until = std::chrono::steady_clock::now() + 60s;
  while (std::chrono::steady_clock::now() < until) {
    const auto st = library::status_of("oak");
    if (st && (st->stage == "done" || st->stage == "failed")) break;
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_EQ(library::status_of("oak")->stage, "done");
  proc.set_state(text);  // the same text, once the library has changed, is resolved again
  ASSERT_TRUE(proc.spec().has_value());
  ASSERT_TRUE(proc.wait_loaded(30s));
  const Rendered out = run(256, {note_on(0, 36)});
  EXPECT_NEAR(out.l[100], 0.5f, 1e-3f);
  ::unsetenv("PLENVOR_KITS_DIR");
  ::unsetenv("PLENVOR_PACKS_URL");
}

TEST_F(Sampler, AnOfflineRenderWaitsForTheKitStillBeingInstalled) {
  // Every answer of this server comes a second late: the installation is still under way when
  // the host switches to offline rendering.
  test::PackServer server;
  ASSERT_TRUE(server.ready());
  library::FetchOptions o;
  o.ca_file = server.ca_file();
  library::set_fetch_options(o);
  test::KitFolder root("kits_slow"), source("oak_slow_source");
  publish_oak(server.files(), source);
  ::setenv("PLENVOR_KITS_DIR", root.path().c_str(), 1);
  ::setenv("PLENVOR_PACKS_URL", server.https("/slow/").c_str(), 1);

  params({});
  proc.set_state(R"({"kit_id": "oak", "pads": {"36": {"vel_sens": 0}}})");
  ASSERT_TRUE(library::status_of("oak").has_value());
  EXPECT_NE(library::status_of("oak")->stage, "done");
  proc.set_offline(true);
  EXPECT_EQ(library::status_of("oak")->stage, "done");
  ASSERT_TRUE(proc.spec().has_value());
  const Rendered out = run(256, {note_on(0, 36)});
  EXPECT_NEAR(out.l[100], 0.5f, 1e-3f);
  library::set_fetch_options({});
  ::unsetenv("PLENVOR_KITS_DIR");
  ::unsetenv("PLENVOR_PACKS_URL");
}

TEST_F(Sampler, HumanizeStaysWithinItsBounds) {
  test::KitFolder k("human");
  k.wav_data("a.wav", dc(0.5f, 4800));
  k.manifest(R"({"pads": [)" + pad_json(36, "", layer_json(1, 127, {"a.wav"})) + "]}");
  params({{"humanize_ms", 10}, {"humanize_vel", 1}});
  play_kit(k, R"(, "pads": {"36": {"vel_sens": 1}})");
  std::vector<size_t> delays;
  for (int hit = 0; hit < 40; ++hit) {
    proc.reset();
    const Rendered out = run(1024, {note_on(0, 36, 100)});
    size_t first = 0;
    while (first < out.l.size() && out.l[first] == 0.0f) ++first;
    ASSERT_LT(first, 480u);  // at most 10 ms late
    delays.push_back(first);
    // Velocity 100 moved by at most 24 either way, through the velocity curve (exponent 1.2).
    const float level = out.l[first + 10] / 0.5f;
    EXPECT_GE(level, std::pow(76.0f / 127.0f, 1.2f) - 1e-3f);
    EXPECT_LE(level, std::pow(124.0f / 127.0f, 1.2f) + 1e-3f);
  }
  EXPECT_GT(*std::max_element(delays.begin(), delays.end()), *std::min_element(delays.begin(), delays.end()) + 100);
}

TEST_F(Sampler, GatedPadsReleaseAndReversePadsPlayBackwards) {
  test::KitFolder k("gate");
  std::vector<std::vector<float>> ramp{std::vector<float>(4800)};
  for (size_t i = 0; i < 4800; ++i) ramp[0][i] = float(i) / 4800.0f;
  k.wav_data("dc.wav", dc(0.5f));
  k.wav_data("ramp.wav", ramp);
  k.manifest(R"({"pads": [)" + pad_json(36, "", layer_json(1, 127, {"dc.wav"})) + "," +
             pad_json(38, "", layer_json(1, 127, {"dc.wav"})) + "," + pad_json(40, "", layer_json(1, 127, {"ramp.wav"})) + "]}");
  params({});
  play_kit(k, R"(, "pads": {"36": {"vel_sens": 0, "gated": 1, "release_ms": 50}, "38": {"vel_sens": 0},
                            "40": {"vel_sens": 0, "reverse": 1}})");
  // A note-off releases the gated pad (60 dB over its release time); the one-shot pad plays on.
  const MidiEvent offs[] = {{1000, {0x80, 36, 0}, 3}, {1000, {0x90, 38, 0}, 3}};
  const Rendered out = run(4000, {note_on(0, 36), note_on(0, 38), offs[0], offs[1]});
  EXPECT_NEAR(out.l[999], 1.0f, 2e-3f);
  EXPECT_NEAR(20.0 * std::log10((out.l[1000 + 2400] - 0.5) / 0.5), -60.0, 0.5);
  // Controller 123 releases gated pads alone.
  proc.reset();
  const MidiEvent all_off{1000, {0xB0, 123, 0}, 3};
  const Rendered cc = run(4000, {note_on(0, 36), note_on(0, 38), all_off});
  EXPECT_NEAR(cc.l[3999], 0.5f, 2e-3f);
  // Backwards from the round robin's end.
  proc.reset();
  const Rendered rev = run(512, {note_on(0, 40)});
  EXPECT_NEAR(rev.l[0], 4799.0f / 4800.0f, 1e-3f);
  EXPECT_NEAR(rev.l[100], 4699.0f / 4800.0f, 1e-3f);
}

// Short calls work out every voice's play positions side by side before the voices play, long ones
// voice by voice: both give the same output, bit for bit, for hits that start within a call, read
// whole frames, interpolate (another rate, a tuned pad), play backwards and end within a call.
TEST_F(Sampler, VoicesPlayTheSameInShortAndLongCalls) {
  const std::vector<std::vector<float>> noise = noise_pair(1500, 3);
  test::KitFolder k("short_long");
  k.wav_data("n.wav", noise);
  k.wav_data("low.wav", {noise[1]}, 24000.0);
  k.manifest(R"({"pads": [)" + pad_json(36, "", layer_json(1, 127, {"n.wav"})) + "," +
             pad_json(38, "", layer_json(1, 127, {"low.wav"})) + "," + pad_json(40, "", layer_json(1, 127, {"n.wav"})) +
             "," + pad_json(42, "", layer_json(1, 127, {"n.wav"})) + "]}");
  params({});
  play_kit(k, R"(, "pads": {"40": {"tune_st": 7, "cents": 13}, "42": {"reverse": 1}})");
  std::vector<MidiEvent> hits;
  for (uint32_t at = 0; at < 6000; at += 613)
    for (const uint8_t note : {36, 38, 40, 42}) hits.push_back(note_on(at + note, note, static_cast<uint8_t>(60 + note)));
  proc.reset();
  const Rendered shorter = run_on(proc, 8192, hits, 256);
  proc.reset();
  const Rendered longer = run_on(proc, 8192, hits, 4096);
  ASSERT_GT(*std::max_element(shorter.l.begin(), shorter.l.end()), 0.1f);
  for (size_t j = 0; j < shorter.l.size(); ++j) {
    ASSERT_EQ(shorter.l[j], longer.l[j]) << j;
    ASSERT_EQ(shorter.r[j], longer.r[j]) << j;
  }
}

// A pad with one voice and nothing after it plays straight into the output; with a second voice it
// plays through its own bus. Both ways sound the same, to rounding: two overlapping hits are the
// sum of each alone, in blocks of 16 with the hits inside them.
TEST_F(Sampler, OneVoiceStraightIntoTheOutputSoundsAsThroughThePadBus) {
  test::KitFolder k("straight");
  k.wav_data("n.wav", noise_pair(3000, 5));
  k.manifest(R"({"pads": [)" + pad_json(36, "", layer_json(1, 127, {"n.wav"})) + "]}");
  params({});
  play_kit(k, R"(, "pads": {"36": {"vel_sens": 0, "pan": 0.3}})");
  const Rendered first = run_on(proc, 4096, {note_on(5, 36)}, 16);
  proc.reset();
  const Rendered second = run_on(proc, 4096, {note_on(703, 36)}, 16);
  proc.reset();
  const Rendered both = run_on(proc, 4096, {note_on(5, 36), note_on(703, 36)}, 16);
  ASSERT_GT(*std::max_element(second.r.begin(), second.r.end()), 0.1f);
  for (size_t j = 0; j < both.l.size(); ++j) {
    ASSERT_NEAR(both.l[j], first.l[j] + second.l[j], 1e-6f) << j;
    ASSERT_NEAR(both.r[j], first.r[j] + second.r[j], 1e-6f) << j;
  }
}

// The pads' levels are written for the tap's readers only: with none (as a plug-in runs without
// its editor) nothing is written, and a reader sees the next call's levels.
TEST_F(Sampler, PadLevelsReachTheTapWhileItIsRead) {
  test::KitFolder k("levels");
  held_pad(k, 0.5f, 4800, {});
  proc.tap()->drop_reader();
  run(512, {note_on(0, 36)});
  std::vector<float> level(128, 1.0f);
  proc.tap()->ring(0).latest(level);
  EXPECT_TRUE(std::all_of(level.begin(), level.end(), [](float x) { return x == 0.0f; }));
  const TapReader reader(proc.tap());
  run(256);
  proc.tap()->ring(0).latest(level);
  EXPECT_NEAR(level[36], 1.0f, 1e-3f);
  EXPECT_EQ(level[38], 0.0f);
}

}  // namespace
}  // namespace plenvor::dsp::tonnell::sampler
