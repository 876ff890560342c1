// The synthesizer's factory preset text: the parser's lines and messages on small texts, the
// factory list itself, the lookup by loose names and words, and the retired names.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>

#include "dsp/kavra/legacy.h"
#include "dsp/ulvo/patch.h"
#include "dsp/ulvo/presets/presets.h"
#include "dsp/ulvo/renamed.h"
#include "dsp/ulvo/vocabulary.h"

namespace {

using namespace plenvor::dsp;
using namespace plenvor::dsp::ulvo;

constexpr std::string_view HEAD = "= Base | bass | A base | low, sub , | -2.9\n";

// Parses a text that must hold exactly one preset. A failure is recorded with EXPECT, since ASSERT
// can't be used in a function that returns a value, and an empty preset comes back so the caller's
// checks can still run.
presets::Preset only(const std::string& text) {
  auto list = presets::parse_src(text);
  EXPECT_TRUE(list) << (list ? "" : list.error().message);
  EXPECT_EQ(list ? list->size() : 0, 1u);
  return list && !list->empty() ? list->back() : presets::Preset{};
}

TEST(UlvoPresetText, HeaderFields) {
  // Comment lines, lines holding just a carriage return and leading spaces must not disturb the
  // header.
  const auto p = only("# comment\n\r\n  " + std::string(HEAD));
  EXPECT_EQ(p.name, "Base");
  EXPECT_EQ(p.category, "bass");
  EXPECT_EQ(p.description, "A base");
  // Tags are trimmed, and the empty one after the trailing comma is dropped.
  EXPECT_EQ(p.tags, (std::vector<std::string>{"low", "sub"}));
  EXPECT_EQ(p.params, (ParamMap{{"level_db", -2.9}}));
  EXPECT_TRUE(only("= X | pad | d | t | -6 | ignored").params.empty()) << "the default level is no entry";
  // Four fields are enough even when the tags are empty. Without a level the preset plays at the
  // default, which is not stored.
  EXPECT_TRUE(only("= X | pad | d | ").params.empty());
}

// A section's name becomes the prefix of its parameters, and writing a section for a unit with a
// switch also turns that unit on. Short keys such as a, s and dc stand for the full envelope
// names.
TEST(UlvoPresetText, SectionsSetTheirParameters) {
  // A list of steps skips its empty items: "1,-1,,0.5," leaves three values, so the count is 3, s3
  // is 0.5 and the shape is set too. A single number sets just the count. In a mod line, a route
  // with amount 0 takes no slot.
  const std::pair<const char*, ParamMap> cases[] = {
      {"osc2: level=0.5", {{"osc2_on", 1}, {"osc2_level", 0.5}}},
      {"osc1: table=Basic_Shapes pos=0.5", {{"osc1_pos", 0.5}}},
      {"env1: a=5 attack_curve=0.3 dc=0 s=0.5", {{"env1_attack_ms", 5}, {"env1_attack_curve", 0.3},
                                                  {"env1_decay_curve", 0}, {"env1_sustain", 0.5}}},
      {"fxfilter: cutoff=900", {{"fx_filter_cutoff", 900}, {"fx_filter_on", 1}}},
      {"filter2: type=moog", {{"filter2_on", 1}, {"filter2_type", 7}}},
      {"sub: octave=-2", {{"sub_on", 1}, {"sub_octave", -2}}},
      {"dist: type=tube drive_db=12", {{"fx_dist_on", 1}, {"fx_dist_type", 1}, {"fx_dist_drive_db", 12}}},
      {"set: mode=mono glide_ms=70", {{"mode", 1}, {"glide_ms", 70}}},
      {"lfo1: steps=1,-1,,0.5,", {{"lfo1_steps", 3}, {"lfo1_shape", 7}, {"lfo1_s1", 1}, {"lfo1_s2", -1},
                                  {"lfo1_s3", 0.5}}},
      {"lfo1: steps=4", {{"lfo1_steps", 4}}},
      {"lfo2: sync=1/8d", {{"lfo2_sync", 9}}},
      {"mod: lfo1>filter1_cutoff=0.2*modwheel env2>pitch=0.3 lfo3>pitch=0",
       {{"mod1_src", 5}, {"mod1_dst", *dest_id(*index("filter1_cutoff"))}, {"mod1_amt", 0.2}, {"mod1_via", 12},
        {"mod2_src", 2}, {"mod2_dst", *dest_id(*index("pitch"))}, {"mod2_amt", 0.3}}},
  };
  for (const auto& [line, set] : cases) {
    ParamMap expected = set;
    expected.erase("osc1_on");  // on by default: never stored
    expected.emplace("level_db", -2.9);
    // The parser stores no value that equals its default, so such entries are dropped from the
    // expected set. A case can then list what its line says without regard to the defaults.
    std::erase_if(expected, [](const auto& e) { return e.second == ULVO_PARAMS[*index(e.first)].def; });
    EXPECT_EQ(only(std::string(HEAD) + line).params, expected) << line;
  }
}

TEST(UlvoPresetText, EveryMessageNamesItsLine) {
  const std::string h(HEAD);
  // Category names must match exactly here, unlike in a patch, where "Bass" is accepted. A level
  // of 1e999 is too large for a double and gets its own message, apart from text that is no
  // number. A preset can inherit only from one finished before it, so neither itself nor a later
  // one will do.
  const std::pair<std::string, std::string> cases[] = {
      {"osc1: level=1\n" + h, "line 1: settings before the first preset"},
      {"\n" + h + "= X | bass | d\n", "line 3: header needs name | category | description | tags"},
      {h + "= X | Bass | d | t\n", "line 2: unknown category 'Bass'"},
      {h + "= X | bass | d | t | loud\n", "line 2: bad level"},
      {h + "= X | bass | d | t | 1e999\n", "line 2: level_db must be a finite number"},
      {h + "osc1 level=1\n", "line 2: expected 'section: key=value'"},
      {h + "wobble: x=1\n", "line 2: unknown section 'wobble'"},
      {h + "filter: cutoff=100\n", "line 2: Ulvo has no parameter 'filter_on'. Close: fx_filter_on"},
      {h + "filt: cutoff=100\n", "line 2: unknown section 'filt'"},
      {h + "osc1: level\n", "line 2: expected key=value, got 'level'"},
      {h + "osc1: levle=1\n", "line 2: osc1: levle=1: no parameter 'osc1_levle'"},
      {h + "filter1: type=zzz\n", "line 2: filter1: type=zzz: 'zzz' is not a choice for filter1_type. Use one of: "
                                  "lp12, lp24, hp12, hp24, bp, notch, peak, ladder, comb, formant"},
      {h + "lfo1: steps=1,x\n", "line 2: lfo1: steps=1,x: lfo1_s2 needs a number"},
      {h + "mod: lfo1=0.2\n", "line 2: bad mod 'lfo1=0.2'"},
      {h + "mod: lfo1>pitch\n", "line 2: bad mod 'lfo1>pitch'"},
      {h + "mod: lfo1>pitch=x\n", "line 2: bad amount in 'lfo1>pitch=x'"},
      {h + "mod: none>pitch=0.5\n", "line 2: a modulation needs a source and a destination"},
      {h + "@ Missing\n", "line 2: no earlier preset 'Missing'"},
      {h + "= Y | bass | d | t\n@ Z\n= Z | bass | d | t\n", "line 3: no earlier preset 'Z'"},
      {h + "\r\n# note\r\n@ Base\n", "line 4: no earlier preset 'Base'"},
  };
  for (const auto& [text, message] : cases) {
    auto r = presets::parse_src(text);
    ASSERT_FALSE(r) << text;
    EXPECT_EQ(r.error().message, "presets.txt " + message) << text;
  }
}

// An @ line replaces everything the preset has set so far with the earlier preset's parameters,
// except the level, which stays the preset's own. Lines after it change the copy.
TEST(UlvoPresetText, InheritanceKeepsTheInheritorsOwnLevel) {
  const std::string text =
      "= 808 Long | bass | Long | 808 | -2.9\n"
      "osc1: level=0.9\nenv1: a=0 d=2600\ndist: type=soft drive_db=8\nmod: env2>pitch=0.2\n"
      "= 808 Punchy | bass | Short | 808 | 0.2\n"
      "env1: d=5\n"  // replaced by the inheritance below
      "@ 808 Long\nenv1: d=700\ndist: type=tube\nmod: env2>pitch=0.3\n"
      "= Quiet | bass | Same level as the default | 808\n@ 808 Long\n";
  auto list = presets::parse_src(text);
  ASSERT_TRUE(list) << list.error().message;
  ASSERT_EQ(list->size(), 3u);
  // Expected values start from the parent. The decay of 5 is lost to the inheritance and 700 is
  // set after it, while the drive of 8 dB comes through untouched. The env2 to pitch route is
  // rewritten in slot 1 instead of being added as a second one.
  ParamMap punchy = (*list)[0].params;
  punchy["level_db"] = 0.2;
  punchy["env1_decay_ms"] = 700;
  punchy["fx_dist_type"] = 1;
  punchy["mod1_amt"] = 0.3;
  EXPECT_EQ((*list)[1].params, punchy);
  // This header has no level, so the parent's -2.9 must not leak in; the preset stays at the
  // default and has no entry for it.
  ParamMap quiet = (*list)[0].params;
  quiet.erase("level_db");
  EXPECT_EQ((*list)[2].params, quiet);
}

TEST(UlvoFactoryPresets, AllThreeHundredSeventeenInTheirCategories) {
  const auto list = presets::all();
  ASSERT_EQ(list.size(), 317u) << presets::parse_src(presets::factory_text()).error().message;
  EXPECT_EQ(list[0].name, "Sub Sine");
  EXPECT_EQ(list[1].name, "808 Long");
  EXPECT_EQ(list.back().name, "Hex Tom");
  std::map<std::string, size_t> counts;
  // A category is noted each time it changes, so one whose presets lie in two separate runs would
  // appear twice. The comparison therefore demands a single block for each category, in the listed
  // order.
  std::vector<std::string> order;
  for (const auto& p : list) {
    if (order.empty() || order.back() != p.category) order.push_back(p.category);
    ++counts[p.category];
  }
  EXPECT_EQ(order, std::vector<std::string>(std::begin(presets::TEXT_CATEGORIES), std::end(presets::TEXT_CATEGORIES)));
  // These counts add up to the 317 asserted above, so adding or removing a preset means changing
  // both.
  const std::map<std::string, size_t> expected = {
      {"bass", 20}, {"lead", 14}, {"supersaw", 8}, {"pluck", 12}, {"keys", 10},    {"pad", 14},
      {"strings", 6}, {"brass", 6}, {"bell", 8},   {"arp", 8},    {"vocal", 4},    {"fx", 12},
      {"texture", 6}, {"drums", 22}, {"huge", 12}, {"funk", 24},  {"house", 15},   {"electro", 15},
      {"dubstep", 15}, {"dnb", 15}, {"drone", 15}, {"edm", 32},   {"synthwave", 24}};
  EXPECT_EQ(counts, expected);
  std::set<std::string> names;
  for (const auto& p : list) EXPECT_TRUE(names.insert(p.name).second) << p.name;
  EXPECT_EQ(presets::all().data(), list.data()) << "parsed once";
}

// Turns either outcome into one string, so names found and error messages can share a table of
// cases.
std::string found(std::string_view name) {
  auto r = presets::find(name);
  return r ? (*r)->name : "error: " + r.error().message;
}

// An exact name wins before fragments are considered: "reese" is part of several names but gives
// Reese at once. A fragment has to fit a single name, as "hex t" does; otherwise the candidates
// are listed.
TEST(UlvoPresetLookup, ExactFragmentAndWords) {
  // The list of candidates stops at ten, which is why Dark Reese is missing from the answer for
  // "a". An empty name is reported as not found, although as a fragment it would fit every preset.
  const std::pair<std::string_view, std::string> cases[] = {
      {"reese wide", "Reese Wide"},
      {"REESE-WIDE", "Reese Wide"},
      {"Reese Wide", "Reese Wide"},
      {"reese", "Reese"},
      {"hex t", "Hex Tom"},
      {" big supersaw ", "Wide Supersaw"},  // a retired name
      {"ees", "error: 'ees' matches several presets: Reese, Reese Wide, Classic Reese, Stereo Reese, Dark Reese, "
              "Wide Stab Reese"},
      {"dark wobbly bass", "error: no preset named 'dark wobbly bass'. Closest: Wobble, Rate Wobble"},
      {"ab wobbly", "error: no preset named 'ab wobbly'. Closest: Wobble, Rate Wobble"},
      {"wobbly, sir", "error: no preset named 'wobbly, sir'. synth_presets lists them by category"},
      {"", "error: no preset named ''. synth_presets lists them by category"},
      {"  ", "error: no preset named '  '. synth_presets lists them by category"},
      {"a", "error: 'a' matches several presets: Acid Line, Pluck Bass, Ladder Bass, FM Bass, Square Sub, "
            "Rubber Bass, Neuro Bass, Deep House Bass, Distorted Bass, Sync Bass"},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(found(name), expected) << name;
}

TEST(UlvoPresetLookup, SearchRatesNameCategoryTagsAndDescription) {
  // Keeps just the names, in the order search ranks them. A preset must answer to each of the
  // words: "bass" alone finds many, but together with "wobble" it leaves two.
  auto rated = [](std::vector<std::string> words) {
    std::vector<std::string> names;
    for (const auto* p : presets::search(words)) names.push_back(p->name);
    return names;
  };
  // "wobble": +4 in two names; "bass": +3 in the bass category, +1 in Rate Wobble's description.
  EXPECT_EQ(rated({"wobble", "bass"}), (std::vector<std::string>{"Wobble", "Rate Wobble"}));
  // "wobbly" is in neither name, yet it gives the same two, so a word need not match letter for
  // letter.
  EXPECT_EQ(rated({"wobbly"}), (std::vector<std::string>{"Wobble", "Rate Wobble"}));
  // Names holding "bass" (+4) first, then the bass category (+3), then a description holding it
  // ("basslines", +1); equal ratings keep list order.
  const auto names = rated({"bass"});
  // The position of a name in the results, or the size of the list when it is absent.
  auto place = [&](std::string_view name) { return std::find(names.begin(), names.end(), name) - names.begin(); };
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names.front(), "Pluck Bass");
  EXPECT_LT(place("Minimal Blip Bass"), place("Sub Sine"));
  EXPECT_LT(place("Sub Sine"), place("808 Long"));
  EXPECT_LT(place("808 Long"), place("Piano Sub Layer"));
  // The comparison before this one would also hold if the name were missing, since a missing name
  // gets the list's size. This check proves it was found.
  EXPECT_LT(place("Piano Sub Layer"), static_cast<long>(names.size()));
  EXPECT_LT(place("Pluck Bass"), place("Sequence Bass"));
  EXPECT_EQ(place("Alarm Lead"), static_cast<long>(names.size())) << "no word of it names bass";
  // No words means no filter: the whole list comes back in its own order.
  EXPECT_EQ(presets::search({}).size(), 317u);
  EXPECT_EQ(presets::search({}).front()->name, "Sub Sine");
  // Only ASCII letters and digits survive, in lower case, so the accented letter vanishes instead
  // of becoming an a.
  EXPECT_EQ(presets::norm("808-Long!"), "808long");
  EXPECT_EQ(presets::norm("Ä Sub"), "sub");
}

// A retired name is recognised despite its case and surrounding blanks. Any other name comes back
// exactly as given, blanks included. In a sound id just the part after the prefix is translated,
// and an empty name there is left alone.
TEST(UlvoPresetLookup, RetiredNames) {
  EXPECT_EQ(renamed::preset_name(" SUB bass\t"), "Sub Sine");
  EXPECT_EQ(renamed::preset_name("big supersaw"), "Wide Supersaw");
  EXPECT_EQ(renamed::preset_name(" Reese "), " Reese ");
  EXPECT_EQ(kavra::legacy::sound_id("preset:ulvo:Sub Bass"), "preset:ulvo:Sub Sine");
  EXPECT_EQ(kavra::legacy::sound_id("preset:ulvo:Reese"), "preset:ulvo:Reese");
  EXPECT_EQ(kavra::legacy::sound_id("preset:ulvo:"), "preset:ulvo:");
}

}  // namespace
