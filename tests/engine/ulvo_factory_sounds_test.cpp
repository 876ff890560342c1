// The synthesizer's factory sounds as written: every preset rendered with a held C4 in this
// process (finite, sounding, peak within full scale, loudness on its calibrated target, drums that
// die away and pads that hold), the text's own rules (unique names and sounds, every header
// levelled), and every name loading through the lookup and the patch command.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <map>
#include <set>
#include <thread>

#include "commands/ulvo.h"
#include "dsp/ulvo/presets/presets.h"
#include "dsp/ulvo/vocabulary.h"
#include "ulvo_calibrate/render.h"

namespace {

using namespace plenvor;
namespace presets = dsp::ulvo::presets;
namespace cal = ulvo_calibrate;

// Categories still holding their plain starting bodies, written in a change of their own: each
// must be plain throughout, and the sound checks pass them by. Take a category out of this list
// when its sounds are written (and rerun the calibration).
bool plain(const presets::Preset& p) { return std::find(p.tags.begin(), p.tags.end(), "starter") != p.tags.end(); }

struct Rendered {
  cal::Measure m;
  std::vector<double> envelope;
};

std::vector<Rendered> render_all(std::span<const presets::Preset> list) {
  dsp::ulvo::warm();
  std::vector<Rendered> out(list.size());
  std::atomic<size_t> next{0};
  std::vector<std::thread> workers;
  const unsigned jobs = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
  for (unsigned j = 0; j < jobs; ++j)
    workers.emplace_back([&] {
      for (size_t i = next++; i < list.size(); i = next++) {
        const cal::Take take = cal::render(list[i].params);
        out[i] = {cal::measure(take), cal::envelope_db(take)};
      }
    });
  for (auto& w : workers) w.join();
  return out;
}

TEST(UlvoFactorySounds, EveryPresetSoundsAtItsCalibratedLoudness) {
  const auto list = presets::all();
  ASSERT_EQ(list.size(), 317u);
  const auto rendered = render_all(list);
  for (size_t i = 0; i < list.size(); ++i) {
    const presets::Preset& p = list[i];
    const cal::Measure& m = rendered[i].m;
    ASSERT_TRUE(m.finite) << p.name;
    EXPECT_GT(m.note_rms_db, -50.0) << p.name << ": silent";
    EXPECT_LE(m.peak, 1.0) << p.name;
    EXPECT_NEAR(m.max_momentary, cal::target_lufs(p, m), 2.0) << p.name << (m.hit ? " (hit)" : " (held)");
    const auto& envelope = rendered[i].envelope;
    if (p.category == "drums") {
      EXPECT_LT(cal::below_peak_db(envelope, 2.0), -40.0) << p.name << ": a drum hit dies away within 2 s";
    }
    if (p.category == "pad" || p.category == "drone") {
      EXPECT_GT(cal::below_peak_db(envelope, 2.5), -12.0) << p.name << ": a pad still sounds while held";
    }
  }
}

TEST(UlvoFactorySounds, HitsAndHeldSoundsAreToldApart) {
  // A one-shot: a short decay to nothing. A pad: slow attack, full sustain.
  const dsp::ParamMap hit = {{"env1_attack_ms", 0}, {"env1_decay_ms", 150}, {"env1_sustain", 0}};
  const dsp::ParamMap pad = {{"env1_attack_ms", 900}, {"env1_decay_ms", 400}, {"env1_sustain", 0.8}};
  const cal::Measure one_shot = cal::measure(cal::render(hit));
  const cal::Measure held = cal::measure(cal::render(pad));
  EXPECT_TRUE(one_shot.hit);
  EXPECT_FALSE(held.hit);
  const presets::Preset lead{"x", "lead", "", {}, {}};
  EXPECT_EQ(cal::target_lufs(lead, one_shot), cal::HIT_TARGET_LUFS);
  EXPECT_EQ(cal::target_lufs(lead, held), cal::HELD_TARGET_LUFS);
  // Loudness moves with the level dB for dB while under the soft clip.
  const cal::Measure lower = cal::measure(cal::render(cal::with_level(pad, -12.0)));
  EXPECT_NEAR(held.max_momentary - lower.max_momentary, 6.0, 0.05);
}

TEST(UlvoFactoryText, NamesAndSoundsAreUniqueAndWritten) {
  const auto list = presets::all();
  ASSERT_EQ(list.size(), 317u);
  std::set<std::string> names;
  std::map<dsp::ParamMap, std::string> sounds;
  for (const presets::Preset& p : list) {
    EXPECT_TRUE(names.insert(presets::norm(p.name)).second) << "two presets named " << p.name;
    dsp::ParamMap sound = p.params;
    sound.erase("level_db");
    const auto [at, fresh] = sounds.emplace(sound, p.name);
    EXPECT_TRUE(fresh) << p.name << " sounds exactly as " << at->second;
    EXPECT_FALSE(p.description.empty() || p.tags.empty()) << p.name;
    EXPECT_FALSE(plain(p)) << p.name << " keeps its starting body";
    EXPECT_EQ(p.description.find("starting sound"), std::string::npos) << p.name << " keeps its starting body";
  }
  // Every header carries its level (the fifth field).
  const std::string& text = presets::factory_text();
  size_t headers = 0;
  for (size_t at = 0; at < text.size();) {
    const size_t end = std::min(text.find('\n', at), text.size());
    const std::string_view line = std::string_view(text).substr(at, end - at);
    if (line.starts_with("=")) {
      ++headers;
      EXPECT_GE(std::count(line.begin(), line.end(), '|'), 4) << line;
    }
    at = end + 1;
  }
  EXPECT_EQ(headers, 317u);
}

TEST(UlvoFactoryText, EveryNameLoadsThroughLookupAndPatchCommand) {
  for (const presets::Preset& p : presets::all()) {
    const auto found = presets::find(p.name);
    ASSERT_TRUE(found) << p.name << ": " << found.error().message;
    EXPECT_EQ(*found, &p) << p.name;
    model::Plugin plugin;
    plugin.kind = "ulvo";
    const auto answer = commands::ulvo::patch_plugin(json::Value{{"preset", p.name}}, plugin);
    const auto* reply = std::get_if<json::Value>(&answer);
    ASSERT_TRUE(reply) << p.name << ": " << std::get<std::string>(answer);
    EXPECT_EQ((*reply)["preset"], p.name);
    EXPECT_EQ(plugin.params, p.params) << p.name;
  }
}

}  // namespace
