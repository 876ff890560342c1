// The drum-kit panel's pure parts: value texts and knob positions, the kit card's formatters, the
// browser's filter, when the derived view is worked out again and what it comes to for installed
// and missing kits, kit stepping, click velocities and the pad grid.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <vector>
#include <chrono>
#include <fstream>
#include <thread>

#include "dsp/tonnell/library/generation.h"
#include "panels/tonnell_kits.h"
#include "tonnell/derive.h"
#include "tonnell/filter.h"
#include "tonnell/pads.h"
#include "tonnell/panel.h"
#include "tonnell/values.h"

namespace plenvor::panels::tonnell {
namespace {

namespace st = dsp::tonnell::state;

// Covers the special texts next to the plain ones. Values close to neutral take the neutral text,
// so a pan of 0.004 reads "C" and a tuning of 0.02 reads "0 st" without a sign. The ends of some
// ranges read as words, such as "full" or "off", and a saturation type past the named ones gives
// an empty text.
TEST(TonnellValues, FieldTexts) {
  const struct {
    size_t index;
    double x;
    const char* text;
  } cases[] = {
      {st::PAN, 0.004, "C"},       {st::PAN, -0.35, "L35"},       {st::PAN, 1, "R100"},
      {st::DECAY_MS, 10000, "full"}, {st::DECAY_MS, 100, "100 ms"}, {st::DECAY_MS, 1500, "1.50 s"},
      {st::LOWPASS_HZ, 20000, "off"}, {st::HIGHPASS_HZ, 20, "off"}, {st::CHOKE, 3, "3"},
      {st::CHOKE, -1, "kit"},       {st::CHOKE, 0, "none"},        {st::LEVEL_DB, 0.01, "0.0 dB"},
      {st::LEVEL_DB, -6, "-6.0 dB"}, {st::TUNE_ST, 12, "+12 st"},   {st::TUNE_ST, 0.5, "+0.5 st"},
      {st::TUNE_ST, 0.02, "0 st"},  {st::CENTS, 7, "+7 ct"},        {st::EQ_MID1_Q, 0.7, "Q 0.7"},
      {st::COMP_RATIO, 1, "off"},   {st::COMP_RATIO, 4, "4.0:1"},  {st::SAT_TYPE, 2, "tube"},
      {st::SAT_TYPE, 5, ""},        {st::GATED, 1, "100 %"},        {st::ATTACK_MS, 5, "5.0 ms"},
  };
  for (const auto& c : cases) EXPECT_EQ(show(c.index, c.x), c.text) << st::PAD_FIELDS[c.index].name << " " << c.x;
  // The 100 ms switch tests the unrounded value.
  EXPECT_EQ(fmt_ms(99.96), "100.0 ms");
  // Long times change to seconds with two decimals, as the 1500 ms case in the table does.
  EXPECT_EQ(fmt_ms(2000), "2.00 s");
}

// Decay runs on a logarithmic scale: 100 in a range of 10 to 10000 is one decade out of three, so
// 1/3. Attack follows a square: position 0.5 gives 0.25 of the range. The range is asserted first
// because the expected third depends on it.
TEST(TonnellValues, KnobPositionsAndTheirInverse) {
  const st::Field& decay = st::PAD_FIELDS[st::DECAY_MS];
  const st::Field& attack = st::PAD_FIELDS[st::ATTACK_MS];
  ASSERT_EQ(decay.min, 10);
  ASSERT_EQ(decay.max, 10000);
  EXPECT_NEAR(norm_f(decay, 100), 1.0 / 3, 1e-12);
  EXPECT_NEAR(denorm_f(attack, 0.5), attack.min + 0.25 * (attack.max - attack.min), 1e-12);
  // A value beyond the range is held at the end of the knob's travel.
  EXPECT_EQ(norm_f(decay, 1e9), 1.0);
  // Every field must come back to the position it started from, which fails if a curve is changed
  // in only one of the two functions.
  for (const st::Field& f : st::PAD_FIELDS)
    for (const double p : {0.0, 0.25, 0.5, 0.9})
      EXPECT_NEAR(norm_f(f, denorm_f(f, p)), p, 1e-9) << f.name;
}

// Amounts near zero read "off" rather than a rounded nought: 0.001 as a percentage, 0.01 ms of
// loosening. A crossfade of 0.4 reads "hard", while 1 is already counted in velocities.
TEST(TonnellValues, KitCardTexts) {
  EXPECT_EQ(fmt_level(0.02), "0.0 dB");
  EXPECT_EQ(fmt_level(-3), "-3.0 dB");
  EXPECT_EQ(fmt_off_percent(0.001), "off");
  EXPECT_EQ(fmt_off_percent(0.5), "50 %");
  EXPECT_EQ(fmt_percent(0.35), "35 %");
  EXPECT_EQ(fmt_seconds(0.8), "0.80 s");
  EXPECT_EQ(fmt_loosen(0.01), "off");
  EXPECT_EQ(fmt_loosen(4), "4.0 ms");
  EXPECT_EQ(fmt_vary_vel(0.5), "\u00B112");
  EXPECT_EQ(fmt_xfade(0.4), "hard");
  EXPECT_EQ(fmt_xfade(1), "1 vel");
  EXPECT_EQ(fmt_voices(32), "32");
}

TEST(TonnellBrowserFilter, TabsAndWords) {
  const json::Value acoustic{{"name", "Oak Room"}, {"category", "Acoustic"}, {"tags", {"warm", 3, "brushes"}},
                             {"about", "A kit in a wooden room"}};
  const json::Value lofi{{"name", "Dust"}, {"category", "LOFI"}, {"about", "808 kick and hats"}};
  const json::Value hyphen{{"name", "Crackle"}, {"category", "Lo-Fi"}};
  const json::Value mine{{"name", "Kick Kit"}, {"user", true}};
  const json::Value not_object = json::Value(42);
  const struct {
    // Held by reference, so the entries above must outlive the table.
    const json::Value& entry;
    size_t tab;
    std::string search;
    bool passes;
  } cases[] = {
      {acoustic, 0, "", true},          {acoustic, 1, "", true},           {acoustic, 2, "", false},
      {acoustic, 0, "acoustic", true},  {acoustic, 0, "BRUSH room", true}, {acoustic, 0, "3", false},
      {lofi, 4, "", true},              {hyphen, 4, "", false},            {lofi, 0, "808 kick", true},
      {mine, 0, "808 kick", false},     {mine, 6, "", true},               {mine, 1, "", false},
      {lofi, 6, "", false},             {lofi, 0, "hat", true},            {not_object, 0, "", true},
      {not_object, 0, "x", false},      {not_object, 6, "", false},
  };
  // Each word has to occur somewhere in the name, category, tags or description, in either case:
  // "BRUSH room" matches a tag and the name, while "808 kick" fails on Kick Kit for want of 808.
  // The number 3 among the tags is not searched. A value that is no object passes only the first
  // tab with an empty search.
  for (const auto& c : cases)
    EXPECT_EQ(passes(c.entry, c.tab, query_words(c.search)), c.passes) << c.entry.dump() << " tab " << c.tab << " '"
                                                                       << c.search << "'";
  std::vector<json::Value> list{acoustic, lofi, mine};
  // The spaces and capitals in the query do not count. Dust matches through its description and
  // Kick Kit through its name, and both keep their order.
  filter_entries(list, 0, query_words("  KICK  "));
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(entry_text(list[0], "name"), "Dust");
  // The number among the tags is skipped. The result holds views into the entry, so the entry must
  // stay alive while they are used.
  EXPECT_EQ(entry_tags(acoustic), (std::vector<std::string_view>{"warm", "brushes"}));
  EXPECT_FALSE(text_of(json::Value(1)));
}

// After the first check, each case that is due moves one input past its limit. The case that is
// not due moves two just short of theirs: 0.4 in the rate, where 0.5 counts, and 2.9 s of age,
// where 3 s counts.
TEST(TonnellDerive, DueOnlyWhenItsInputsMove) {
  Derived d;
  EXPECT_TRUE(derive_due(d, std::nullopt, 48000, 0, 0));  // never derived
  d.started = true;
  d.state_text = "{}";
  d.rate = 48000;
  d.time = 10;
  d.generation = 4;
  EXPECT_FALSE(derive_due(d, "{}", 48000.4, 12.9, 4));
  EXPECT_TRUE(derive_due(d, "{}", 48000.5, 12.9, 4));
  EXPECT_TRUE(derive_due(d, "{}", 48000, 13, 4));
  EXPECT_TRUE(derive_due(d, "{}", 48000, 10, 5));
  EXPECT_TRUE(derive_due(d, std::nullopt, 48000, 10, 4));
  EXPECT_TRUE(derive_due(d, "{\"raw\":true}", 48000, 10, 4));
}

// The state text of a kit folder and id, with solos on the given pads.
std::string state_text(const std::string& path, const std::string& id, std::vector<uint8_t> solos = {}) {
  st::State s;
  // An empty path leaves the folder unset, so the state names a kit by its id alone, as the
  // missing-kit case needs.
  if (!path.empty()) s.kit = path;
  s.kit_id = id;
  for (const uint8_t note : solos) s.pads[note]["solo"] = 1;
  return s.encode().value();
}

TEST(TonnellDerive, InstalledAndMissingKits) {
  test::TonnellKits kits;
  const std::string path = kits.kit("oak", 2).string();
  const View v = derive_view(state_text(path, "oak"), 48000);
  ASSERT_TRUE(v.manifest);
  EXPECT_EQ(v.manifest->pads.size(), 2u);
  EXPECT_TRUE(v.base);
  EXPECT_NE(v.load_key, 0u);
  EXPECT_FALSE(v.any_solo);
  EXPECT_FALSE(v.missing);
  // A solo the user set on a pad counts.
  const View solo = derive_view(state_text(path, "oak", {37}), 48000);
  // The kit has two pads, notes 36 and 37, so the solo is on its second pad.
  EXPECT_TRUE(solo.any_solo);

  const View missing = derive_view(state_text("", "not-here"), 48000);
  EXPECT_FALSE(missing.manifest);
  EXPECT_FALSE(missing.base);
  EXPECT_EQ(missing.load_key, 0u);
  EXPECT_FALSE(missing.any_solo);
  // Asserted rather than expected, because the next line reads through it.
  ASSERT_TRUE(missing.missing);
  EXPECT_EQ(missing.missing->id, "not-here");

  // Through tn_derive: the view arrives from its worker; the same text within 3 s keeps it.
  Derived d;
  model::Plugin plugin;
  plugin.state = state_text(path, "oak");
  // Calls tn_derive over and over as a panel would each frame, sleeping in real time while the
  // worker runs. The time passed in stays at 1, so the 3 s limit cannot set off a second
  // derivation.
  for (int i = 0; i < 2000 && !d.arrived; ++i) {
    tn_derive(d, plugin, 48000, 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_TRUE(d.arrived);
  ASSERT_TRUE(d.view->manifest);
  // The address tells whether the view was replaced: an equal view worked out anew would be a
  // different object.
  const auto* before = d.view.get();
  tn_derive(d, plugin, 48000, 2);
  EXPECT_FALSE(d.running);
  EXPECT_EQ(d.view.get(), before);
}

// The third kit has no path and is still a target. When the loaded id is empty or not in the list,
// the step goes to the first kit, even backward, as with "zz". An empty list or no reply at all
// gives null.
TEST(TonnellPanelParts, KitSteppingWrapsRound) {
  const json::Value kits{{"installed", {{{"id", "a"}, {"path", "/a"}}, {{"id", "b"}, {"path", "/b"}}, {{"id", "c"}}}}};
  const auto target = [&](std::string_view loaded, bool forward) {
    const json::Value* t = step_target(&kits, loaded, forward);
    return t ? std::string(entry_text(*t, "id")) : std::string("-");
  };
  EXPECT_EQ(target("a", false), "c");
  EXPECT_EQ(target("c", true), "a");
  EXPECT_EQ(target("b", true), "c");
  EXPECT_EQ(target("", true), "a");
  EXPECT_EQ(target("zz", false), "a");
  const json::Value empty{{"installed", json::Value::array()}};
  EXPECT_EQ(step_target(&empty, "a", true), nullptr);
  EXPECT_EQ(step_target(nullptr, "a", true), nullptr);
}

// The velocity is linear between 127 at the top and 40 at the bottom: halfway is 83.5, rounded to
// 84. A point above the pad is held at 127.
TEST(TonnellPanelParts, VelocityByHeightAndTheGridFillsUpward) {
  EXPECT_EQ(click_velocity(100, 200, 100), 127);
  EXPECT_EQ(click_velocity(100, 200, 200), 40);
  EXPECT_EQ(click_velocity(100, 200, 150), 84);
  EXPECT_EQ(click_velocity(100, 200, 50), 127);
  // Four cells of 100 and three gaps of 6 make 418. Slot 0 is at the bottom left, so its top is 3
  // * 106 = 318; slot 15 is at the top right, with its left edge at 318 and its top at 0.
  const ImRect c(0, 0, 418, 418);  // cells of 100 with 6-point gaps
  const auto at = [](ImVec2 v) { return std::pair<float, float>(v.x, v.y); };
  EXPECT_EQ(at(pad_slot(c, 0).Min), (std::pair<float, float>(0, 318)));
  EXPECT_EQ(at(pad_slot(c, 3).Max), (std::pair<float, float>(418, 418)));
  EXPECT_EQ(at(pad_slot(c, 15).Min), (std::pair<float, float>(318, 0)));
  EXPECT_FLOAT_EQ(pad_slot(c, 5).GetWidth(), 100);
}

// The body is inset by 8 points on each side, so a width of 776 leaves 760 inside and 775 falls
// just short.
TEST(TonnellPanelParts, LayoutSwitchesAtSevenHundredSixtyInnerPoints) {
  EXPECT_FALSE(layout_of(ImRect(0, 0, 776, 600), 1).compact);
  EXPECT_TRUE(layout_of(ImRect(0, 0, 775, 600), 1).compact);
  const Layout one = layout_of(ImRect(0, 0, 1040, 640), 1);
  // 632 is the height of 640 less the 8-point inset, and the pads stop 258 above that.
  EXPECT_FLOAT_EQ(one.pads.Max.y, 632 - 258);
  EXPECT_EQ(one.mixer.GetWidth(), 0);
  // With 2 as the second argument the mixer gets a place, down to the inset bottom at 792, and the
  // pads end 398 above it. With 1 the mixer has no width.
  const Layout two = layout_of(ImRect(0, 0, 1040, 800), 2);
  EXPECT_FLOAT_EQ(two.pads.Max.y, 792 - 398);
  EXPECT_FLOAT_EQ(two.mixer.Max.y, 792);
}

}  // namespace
}  // namespace plenvor::panels::tonnell
