// The fretted playing profile on a six-string instrument (open notes 40 45 50 55 59 64, string 5
// the highest): string choice from the hand position, chords within 30 ms, string_lock and
// chan_strings, legato moves by hammer, pull and slide with their noises, moving back on release,
// the glide and the pluck-less restart without recorded transitions, and fret-shift noise.
#include <gtest/gtest.h>

#include "dsp/sampled/library.h"
#include "dsp/sampled/player.h"
#include "support/instrument_folder.h"
#include "support/notes.h"

namespace plenvor::dsp::sampled {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using player::Sampler;

constexpr int OPEN[] = {40, 45, 50, 55, 59, 64};
constexpr size_t SUS = 0, HAMMER_ART = 1, PULL_ART = 2, SLIDE_ART = 3, SLIDE_NOISE = 4, SHIFT_NOISE = 5;

std::string layers() { return R"("layers": [{"vel": [1, 127], "rr": [{"files": {"main": "t.wav"}}]}])"; }

// A fretted instrument; with transitions, legato articulations for each technique and noises.
fs::path fretted(test::InstrumentRoot& root, const std::string& name, bool transitions) {
  std::string strings, zones;
  for (int s = 0; s < 6; ++s) {
    strings += std::string(s ? "," : "") + R"({"name": "S)" + std::to_string(s) + R"(", "open": )" + std::to_string(OPEN[s]) + "}";
    zones += std::string(s ? "," : "") + R"({"root": )" + std::to_string(OPEN[s]) + R"(, "keys": [)" + std::to_string(OPEN[s]) +
             ", " + std::to_string(OPEN[s] + 24) + R"(], "position": {"string": )" + std::to_string(s) + R"(, "fret": 0}, )" +
             layers() + "}";
  }
  std::string arts = R"({"id": "sus", "kind": "sustain", "zones": [)" + zones + "]}";
  const std::string any = R"(, "zones": [{"root": 60, "keys": [0, 127], )" + layers() + "}]}";
  if (transitions)
    arts += R"(, {"id": "ham", "kind": "legato", "via": "hammer")" + any + R"(, {"id": "pull", "kind": "legato", "via": "pull")" +
            any + R"(, {"id": "slide", "kind": "legato", "via": "slide")" + any +
            R"(, {"id": "sn", "kind": "noise", "on": "slide")" + any + R"(, {"id": "fn", "kind": "noise", "on": "shift")" + any;
  const fs::path folder = root.instrument(name, R"({"profile": "fretted", "fretted": {"strings": [)" + strings +
                                                    R"(]}, "articulations": [)" + arts + "]}");
  test::InstrumentRoot::tone(folder / "t.wav", 220.0, 48000 * 2);
  return folder;
}

std::unique_ptr<Sampler> player_of(const fs::path& folder, const ParamMap& params = {}) {
  auto p = std::make_unique<Sampler>();
  p->set_params(params);
  p->prepare(48000.0f, 256);
  p->set_state(State::encode(State{folder.string(), std::nullopt, std::nullopt}));
  EXPECT_TRUE(p->wait_loaded(30s));
  return p;
}

// The sounding, unfaded voice a key owns.
const Voice* owned(const Sampler& p, uint8_t key) {
  const Voice* found = nullptr;
  for (const Voice& v : p.voices().voices)
    if (v.active && v.key == key && v.fade_rate == 0.0f && (!found || v.serial > found->serial)) found = &v;
  return found;
}

size_t voices_of(const Sampler& p, size_t art) {
  size_t n = 0;
  for (const Voice& v : p.voices().voices) n += v.active && v.art == art;
  return n;
}

TEST(SampledFretted, StringChoiceLocksAndChannels) {
  test::InstrumentRoot root;
  const fs::path folder = fretted(root, "Guitar", true);
  struct Case {
    ParamMap params;
    uint8_t channel, note;
    int string;
  };
  const std::vector<Case> cases = {
      {{}, 0, 64, 5},                          // the open string wins from the starting hand
      {{}, 0, 60, 4},                          // fret 1 near the hand
      {{{"string_lock", 1}}, 0, 67, 5},        // always the highest string
      {{{"string_lock", 1}}, 0, 50, 2},        // below its open note: chosen freely
      {{{"string_lock", 6}}, 0, 53, 0},        // string 6 counted from the highest: the lowest
      {{{"chan_strings", 1}}, 0, 67, 5},       // channel 1 plays the highest string
      {{{"chan_strings", 1}}, 3, 57, 2},       // channel 4 the fourth from the top
      {{{"chan_strings", 1}}, 6, 57, 3},       // no seventh string: chosen freely
  };
  for (const Case& c : cases) {
    auto p = player_of(folder, c.params);
    test::play(*p, {test::note_on(0, c.note, 100, c.channel)}, 256);
    const Voice* v = owned(*p, c.note);
    ASSERT_NE(v, nullptr) << int(c.note);
    EXPECT_EQ(v->string, c.string) << int(c.note) << " on channel " << int(c.channel);
  }
}

TEST(SampledFretted, ChordsLandOnTwoStringsAndLegatoMovesPickTheirTechnique) {
  test::InstrumentRoot root;
  const fs::path folder = fretted(root, "Guitar", true);
  // Struck within 30 ms: another string, though the first could play it legato.
  auto chord = player_of(folder);
  test::play(*chord, {test::note_on(0, 60), test::note_on(480, 62)}, 1024);
  ASSERT_TRUE(owned(*chord, 60) && owned(*chord, 62));
  EXPECT_NE(owned(*chord, 60)->string, owned(*chord, 62)->string);
  EXPECT_EQ(owned(*chord, 62)->art, SUS);
  struct Case {
    uint8_t second;
    size_t technique;
    bool slide_noise;
  };
  for (const Case& c : std::vector<Case>{{62, HAMMER_ART, false}, {59, PULL_ART, false}, {63, SLIDE_ART, true}}) {
    auto p = player_of(folder);
    test::play(*p, {test::note_on(0, 60), test::note_on(4800, c.second)}, 5000);
    const Voice* v = owned(*p, c.second);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->string, 4) << int(c.second);
    EXPECT_EQ(v->art, c.technique) << int(c.second);
    EXPECT_EQ(voices_of(*p, SLIDE_NOISE), c.slide_noise ? 1u : 0u) << int(c.second);
    EXPECT_EQ(p->voices().voices[0].fade_rate > 0.0f, true) << "the plucked note fades under the transition";
  }
  // Releasing the upper note moves the string back without a pluck; releasing the lower one
  // while the upper sounds only takes it off the string's stack.
  auto back = player_of(folder);
  test::play(*back, {test::note_on(0, 60), test::note_on(4800, 63), test::note_off(9600, 63)}, 9700);
  const Voice* v = owned(*back, 60);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->art, SLIDE_ART);
  EXPECT_TRUE(v->held);
  auto under = player_of(folder);
  test::play(*under, {test::note_on(0, 60), test::note_on(4800, 63), test::note_off(9600, 60)}, 9700);
  ASSERT_NE(owned(*under, 63), nullptr);
  EXPECT_TRUE(owned(*under, 63)->held);
  test::play(*under, {test::note_off(0, 63)}, 256);
  EXPECT_EQ(owned(*under, 60), nullptr) << "nothing left to move back to";
  ASSERT_NE(owned(*under, 63), nullptr);
  EXPECT_TRUE(owned(*under, 63)->released);
}

TEST(SampledFretted, WithoutTransitionsNotesGlideOrRestartAndFretShiftsMakeNoise) {
  test::InstrumentRoot root;
  const fs::path plain = fretted(root, "Plain", false);
  auto restart = player_of(plain);
  test::play(*restart, {test::note_on(0, 60, 127), test::note_on(4800, 62, 127)}, 4801);
  const Voice* v = owned(*restart, 62);
  ASSERT_NE(v, nullptr);
  EXPECT_NEAR(v->amp, 0.8f, 1e-6f) << "0.8 of the level";
  EXPECT_NEAR(v->attack, 1.0f / 384.0f, 1e-7f) << "an 8 ms fade-in";
  EXPECT_NEAR(v->pos, 1200.0 + v->step, 1e-9) << "25 ms into the sample";
  auto glide = player_of(plain, {{"slide_ms", 100.0}});
  test::play(*glide, {test::note_on(0, 60, 127), test::note_on(4800, 62, 127)}, 4800 + 5200);
  const Voice* g = owned(*glide, 62);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->serial, 1u) << "the ringing note slides, nothing restarts";
  EXPECT_EQ(g->glide, 1.0) << "the glide ended on its target";
  EXPECT_NEAR(g->step, std::exp2((62 - 59) / 12.0), 1e-9);
  // A fret move of 1 from the hand makes no noise; one of 11 fires it at fret_noise x 0.6.
  const fs::path guitar = fretted(root, "Guitar", true);
  auto shift = player_of(guitar, {{"string_lock", 6}});
  test::play(*shift, {test::note_on(0, 42)}, 256);
  EXPECT_EQ(voices_of(*shift, SHIFT_NOISE), 0u);
  test::play(*shift, {test::note_on(0, 53)}, 256);
  ASSERT_EQ(voices_of(*shift, SHIFT_NOISE), 1u);
  for (const Voice& n : shift->voices().voices)
    if (n.active && n.art == SHIFT_NOISE) {
      EXPECT_NEAR(n.amp, 0.4f * 0.6f, 1e-6f);
    }
}

}  // namespace
}  // namespace plenvor::dsp::sampled
