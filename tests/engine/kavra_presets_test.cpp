// The analog synthesizer's factory presets: the shipped list, the text's format with its messages,
// and finding a preset by name.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <set>

#include "dsp/kavra/patch.h"
#include "dsp/kavra/presets.h"
#include "dsp/kavra/vocabulary.h"

namespace {

using namespace plenvor;
using namespace plenvor::dsp::kavra;

// Checks the built-in preset list, the parser of its text format and the lookup by name. The table
// holds names by category in shipping order, so adding, moving or renaming a preset means editing
// it and the total of 138 together. Spot checks then read single parameters of shipped presets,
// while the format cases feed small texts to parse and compare either the message or a short
// summary of the last preset. The lookup cases also depend on the shipped names: a new one holding
// "funk" or "organ" changes what they expect.
const std::pair<std::string_view, std::vector<std::string_view>> CATEGORY_NAMES[] = {
    {"bass", {"Rubber Funk", "Elastic Thumb", "Strut Bass", "Pocket Low", "Fat Fingers", "Stadium Drive", "Granite Bass",
              "Deep Pressure", "Floor Shaker", "Basement Sub", "Acid Wire", "Acid Square", "Vinegar Line",
              "Reese Lindell", "Undertow Reese", "Disco Octaves", "Club Pump", "Mirror Ball", "Neon Pop Bass",
              "Chrome Pulse Bass", "Synth Pop Eighths", "Gravel Mouth", "Muted Knock", "Velvet Glide Bass",
              "Slide Rail", "Iron Low", "Paper Cone", "Brass Knuckle Bass", "Tidal Pull", "Wide Hull",
              "Sawtooth Engine"}},
    {"lead", {"Long Solo", "Cathedral Solo", "Portamento Prince", "Howler", "Singing Filter", "Banshee", "Wild Wire",
              "Reed Flute", "Hollow Pipe", "Ocarina Mist", "Tin Horn Lead", "Mono Theremin", "Laser Lead",
              "Soaring Fifths", "Gospel Lead", "Saturn Ring", "Mosquito Lead", "Cello Lead", "Velocity Whip"}},
    {"brass", {"Brass Stab", "Horn Section", "Swell Bloom", "Fanfare Edge", "Soft Tuba", "Stab Machine", "Gold Leaf",
               "Rasp Trumpet", "Triumph Sweep", "Brass Duo Fifths"}},
    {"keys", {"Glass Pluck", "Wood Mallet", "Clav Bite", "Harp Drip", "Toy Box", "Pulse Keys", "Bell Strike",
              "Rubber Pluck"}},
    {"pad", {"Duo Haze", "Analog Dusk", "Night Drone", "Pulse Width Choir", "Cold Fifths Pad", "Swamp Mist",
             "Slow Ulvo Pad", "Amber Strings", "Hearth Organ", "Aurora Wash"}},
    {"sequence", {"Berlin Night Train", "Mirror Lake Sequencer", "Clockwork Orbit", "Outrun Bass", "Midnight Highway",
                  "Chrome Grid", "Warehouse Acid", "Steel Loop", "Rolling Machine", "Pulse Cathedral",
                  "Signal Bounce", "Ghost Train", "Electro Funk Line", "Glass Arcade"}},
    {"arp", {"Spiral Arp", "Rising Ladder Arp", "Falling Water Arp", "Dice Arp", "Shuffle Arp", "Trance Gate Arp",
             "Latch Cascade", "Legato Arp Glide", "Bubble Arp", "Eighth Note Pulse Arp"}},
    {"sync", {"Sync Tear", "Sync Sweep", "Wheel of Sync", "Sync Bass Bark", "Metal Sync Stab", "Sync Riser",
              "Vowel Sync", "Sync Arp Sparks"}},
    {"fx", {"Laser Zap", "Photon Blaster", "Desert Wind", "Storm Front", "Noise Riser", "Pitch Riser", "Keela Call",
            "Bubble Pop", "UFO Landing", "Static Sweep"}},
    {"perc", {"Analog Kick", "Punch Kick", "Filter Kick", "Deep Tom", "Synth Snare", "Zap Perc", "Noise Tick",
              "Cowbell Clank"}},
    {"modern", {"Wobble Machine", "Triplet Wobble", "Wheel Wobble", "Long Boom", "Short Boom", "Neuro Grind",
                "Talking Bass", "Hoover Rush", "Future Pluck", "Sidestep Sub"}},
};

// The first star opens the lookup's result and the second follows the pointer to the preset.
// Nothing checks for failure, so pass the full name of a shipped preset.
const presets::Preset& factory(std::string_view name) { return **presets::find(name); }

TEST(KavraPresets, TheShippedListInItsOrder) {
  const auto list = presets::all();
  size_t at = 0;
  for (const auto& [category, names] : CATEGORY_NAMES)
    for (std::string_view name : names) {
      // Stops the test before a list shorter than the table is indexed past its end; the size
      // check after the loop catches a longer one.
      ASSERT_LT(at, list.size());
      EXPECT_EQ(list[at].name, name);
      EXPECT_EQ(list[at].category, category) << name;
      ++at;
    }
  EXPECT_EQ(list.size(), 138u);
  std::set<std::string_view> names;
  for (const presets::Preset& p : list) {
    // insert reports false in second when the name is already in the set, which marks a duplicate.
    EXPECT_TRUE(names.insert(p.name).second) << p.name;
    // A preset carries a value for each parameter, not just those its text sets, so at() can be
    // used below without checking for a missing entry.
    EXPECT_EQ(p.params.size(), PARAM_COUNT) << p.name;
    EXPECT_FALSE(p.about.empty()) << p.name;
    EXPECT_FALSE(p.tags.empty()) << p.name;
    // Sequence presets carry a pattern, arp presets turn the arpeggiator on.
    EXPECT_EQ(p.params.at("seq_on"), p.category == "sequence" ? 1 : 0) << p.name;
    // This goes one way: a preset of another category may also turn the arpeggiator on, whereas
    // seq_on must be 0 outside the sequence category.
    if (p.category == "arp") {
      EXPECT_EQ(p.params.at("arp_on"), 1) << p.name;
    }
  }
}

TEST(KavraPresets, HeadersParentsAndShorthands) {
  const presets::Preset& funk = factory("Rubber Funk");
  EXPECT_EQ(funk.about, "Round, bouncy funk bass: a snappy filter pluck over a saw and a square, sliding on legato notes");
  EXPECT_EQ(funk.tags, (std::vector<std::string_view>{"funk", "round", "pluck", "classic"}));
  // Choices are stored as positions, so slope 3 is the fourth of 6, 12, 18, 24, namely 24. The
  // decimals are compared exactly, without a tolerance.
  const std::pair<const char*, double> rubber[] = {{"level_db", -8.9}, {"bass_comp", 0}, {"slope", 3},
                                                   {"keytrack", 1},     {"fenv_attack_ms", 0}, {"fenv_decay_ms", 200},
                                                   {"aenv_release_ms", 55}, {"glide_mode", 1}, {"osc2_wave", 3}};
  for (const auto& [name, v] : rubber) EXPECT_EQ(funk.params.at(name), v) << name;
  const presets::Preset& thumb = factory("Elastic Thumb");
  EXPECT_EQ(thumb.params.at("glide_mode"), 1);
  EXPECT_EQ(thumb.params.at("age"), 0.15);
  EXPECT_EQ(thumb.params.at("level_db"), -9);
  EXPECT_EQ(thumb.params.at("osc1_wave"), 3);
  // The same pattern is checked both as numbered entries and as text: the second step 0! gives
  // seq_s2_accent, and the third step 12/ gives note 12 with glide.
  const presets::Preset& acid = factory("Warehouse Acid");
  EXPECT_EQ(acid.params.at("seq_length"), 16);
  EXPECT_EQ(acid.params.at("seq_s3_glide"), 1);
  EXPECT_EQ(acid.params.at("seq_s3_note"), 12);
  EXPECT_EQ(acid.params.at("seq_s2_accent"), 1);
  EXPECT_EQ(patch::pattern_text(acid.params), "0 0! 12/ 0 r 0 3! 0 0/ 12 r 7 0 0! r 10/");
  EXPECT_EQ(factory("Wheel of Sync").params.at("modwheel"), 0.25);
  EXPECT_EQ(factory("Wobble Machine").params.at("mod1_amount"), 0);
}

TEST(KavraPresets, TextFormatAndMessages) {
  struct Case {
    std::string text;
    std::string result;  // the message, or "name category level cutoff" of the last preset
  };
  const std::string head = "= X | bass | a | b | 0\n";
  // A numeric header level beats level_db in the settings (3, not -20); a missing or unreadable
  // one lets level_db stand. In the A and B case, "@ A" comes after cutoff=900 and puts A's 300
  // over it, and B's blank level leaves A's -2. A preset can't name itself as parent. Blank and
  // comment lines count in line numbers. A space ends a setting, so "aenv=1,2, 3,4" fails for
  // having too few values, while "1,2,,4" has four places and fails on the empty number.
  const Case cases[] = {
      {"# note\n\n  = X | bass | about | t1, ,t2 ,| -3.5 | extra\r\ncutoff=500Hz resonance=0.2\n", "X bass -3.5 500"},
      {"= X | bass | a | b | loud\ncutoff=500\nlevel_db=-20", "X bass -20 500"},
      {"= X | bass | a | b\nlevel_db=-20", "X bass -20 1200"},
      {"= X | bass | a | b | 3\ncutoff=50000 level_db=-20", "X bass 3 20000"},
      {"= A | bass | a | b | -2\ncutoff=300\n= B | lead | a | b |\ncutoff=900\n@ A", "B lead -2 300"},
      {"= X | Bass | a | b | 0", "presets.txt line 1: unknown category 'Bass'"},
      {"= X | bass | a", "presets.txt line 1: header is = Name | category | about | tags | level"},
      {"#c\ncutoff=5", "presets.txt line 2: settings before the first header"},
      {head + "@ Y", "presets.txt line 2: no earlier preset 'Y'"},
      {head + "@ X", "presets.txt line 2: no earlier preset 'X'"},
      {head + "\ncutoff", "presets.txt line 3: 'cutoff' is not name=value"},
      {head + "fenv=1,2,3", "presets.txt line 2: fenv=attack,decay,sustain,release"},
      {head + "aenv=1,2,3,x", "presets.txt line 2: bad number in aenv=1,2,3,x"},
      {head + "aenv=1,2,,4", "presets.txt line 2: bad number in aenv=1,2,,4"},
      {head + "aenv=1,2, 3,4", "presets.txt line 2: aenv=attack,decay,sustain,release"},
      {head + "mod=lfo1-cutoff:0.5", "presets.txt line 2: mod=source>destination:amount"},
      {head + "wmod=lfo1>cutoff", "presets.txt line 2: wmod=source>destination:amount"},
      {head + "mod=lfo1>cutoff:big", "presets.txt line 2: bad amount in mod=lfo1>cutoff:big"},
      {head + "mod=lfo9>cutoff:1",
       "presets.txt line 2: 'lfo9' is not a choice for mod1_src. Use one of: none, lfo1, lfo2, osc3, filter_env, "
       "amp_env, noise, velocity, keytrack, modwheel, aftertouch"},
      {head + "cutof=5", "presets.txt line 2: no parameter 'cutof'"},
      {head + "cutoff=bright", "presets.txt line 2: cutoff needs a number"},
      {head + "slope=5", "presets.txt line 2: '5' is not a choice for slope. Use one of: 6, 12, 18, 24"},
      {head + "seq: 0 x", "presets.txt line 2: 'x' is not a step: a semitone number (0, 12, -5) or r for a rest, with ! accent, / glide, ~ tie"},
      {"", ""},
  };
  for (const Case& c : cases) {
    const auto parsed = presets::parse(c.text);
    std::string result;
    if (!parsed) {
      // A text without presets is no error: it gives an empty list and leaves result empty, as the
      // last case expects.
      result = parsed.error().message;
    } else if (!parsed->empty()) {
      // Taking the last preset makes the parent case report B, which inherits, and not A.
      const presets::Preset& p = parsed->back();
      char level[32];
      // %g drops trailing zeros, so the expected texts read 500 and -3.5.
      std::snprintf(level, sizeof level, "%g %g", p.params.at("level_db"), p.params.at("cutoff"));
      result = std::string(p.name) + " " + std::string(p.category) + " " + level;
    }
    EXPECT_EQ(result, c.result) << c.text;
  }
  // wmod names the route that mod has just set, so it changes row 2 instead of taking another: the
  // amount becomes -3 clamped to -1 and the wheel goes on. Velocity then takes row 3 with the
  // wheel off. Row 1 is already in use by default.
  const auto mods = presets::parse(head + "mod=lfo2>cutoff:0.5 wmod=lfo2>cutoff:-3 mod=velocity>amp:0.4");
  ASSERT_TRUE(mods) << mods.error().message;
  const dsp::ParamMap& m = mods->back().params;
  EXPECT_EQ(m.at("mod2_amount"), -1);
  EXPECT_EQ(m.at("mod2_wheel"), 1);
  EXPECT_EQ(m.at("mod3_src"), 7);
  EXPECT_EQ(m.at("mod3_wheel"), 0);
}

TEST(KavraPresets, FindByName) {
  // Case, spaces and punctuation don't count, and a leading "kavra" is ignored. Part of a name is
  // enough when one preset holds it, as "organ" does; "funk" fits two, so it fails and lists both
  // in shipping order. Messages quote the name as typed, even when nothing is left of it after
  // cleaning, as with "!!".
  const std::pair<std::string, std::string> cases[] = {
      {"rubber funk", "Rubber Funk"},
      {"RUBBER-FUNK", "Rubber Funk"},
      {" Rubber Funk", "Rubber Funk"},
      {"Clav", "Clav Bite"},
      {" kavra organ", "Hearth Organ"},
      {"UFO landing!", "UFO Landing"},
      {"funk", "no Kavra preset 'funk'. Close: Rubber Funk, Electro Funk Line"},
      {"sync",
       "no Kavra preset 'sync'. Close: Sync Tear, Sync Sweep, Wheel of Sync, Sync Bass Bark, Metal Sync Stab, Sync "
       "Riser, Vowel Sync, Sync Arp Sparks"},
      {"zzz", "no Kavra preset 'zzz' (kavra_presets lists them)"},
      {"", "no Kavra preset '' (kavra_presets lists them)"},
      {"!!", "no Kavra preset '!!' (kavra_presets lists them)"},
  };
  for (const auto& [name, expected] : cases) {
    const auto found = presets::find(name);
    EXPECT_EQ(found ? std::string((*found)->name) : found.error().message, expected) << name;
  }
  // No name key holds "deep wobble": the first eight whose name or tags hold "deep" or "wobble".
  std::string close;
  // Builds the expected list from the presets themselves, because tags count as well as names and
  // a new tag may change the matches.
  for (const presets::Preset& p : presets::all()) {
    std::string words(p.name);
    for (std::string_view t : p.tags) words += " " + std::string(t);
    // tolower is undefined for negative values other than EOF, and a plain char may be negative,
    // hence the cast to unsigned char first.
    for (char& c : words) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Names are joined by commas, so seven commas mean eight names and nothing more is added.
    if ((words.find("deep") != std::string::npos || words.find("wobble") != std::string::npos) &&
        std::count(close.begin(), close.end(), ',') < 7)
      close += (close.empty() ? "" : ", ") + std::string(p.name);
  }
  // With no match the message would have another form, so this makes sure the case really tests
  // the list of close names.
  ASSERT_FALSE(close.empty());
  EXPECT_EQ(presets::find("deep wobble").error().message, "no Kavra preset 'deep wobble'. Close: " + close);
  // A letter outside ASCII is dropped, not turned into its base letter: the key starts at "sub",
  // without an "a".
  EXPECT_EQ(presets::key("Ä Sub-808!"), "sub808");
}

}  // namespace
