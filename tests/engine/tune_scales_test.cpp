// Keys, scales and note masks: the scale table against a music theory library's, name parsing,
// the key and mask in force with and without the project's key, and the look-ahead latency.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/note_names.h"
#include "dsp/tune/scales.h"

namespace {

using namespace plenvor::dsp::tune;
using plenvor::dsp::ParamMap;

std::vector<std::vector<std::string>> oracle_lines() {
  std::ifstream in(std::string(PLENVOR_TEST_DATA) + "/scales_tonal.csv");
  std::vector<std::vector<std::string>> lines;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> fields;
    std::stringstream ss(line);
    for (std::string f; std::getline(ss, f, ',');) fields.push_back(f);
    lines.push_back(fields);
  }
  return lines;
}

std::string digits(const NoteMask& m) {
  std::string s;
  for (uint8_t v : m) s += char('0' + v);
  return s;
}

TEST(TuneScales, TableMasksNamesAndKeysAgreeWithTonal) {
  const auto lines = oracle_lines();
  ASSERT_GT(lines.size(), 200u) << "tests/data/scales_tonal.csv missing or short";
  size_t scales = 0;
  for (const auto& f : lines) {
    ASSERT_GE(f.size(), 3u);
    const std::string& kind = f[0];
    if (kind == "scale") {
      const unsigned row = std::stoul(f[1]);
      std::string steps;
      for (uint8_t s : SCALES[row].steps) steps += (steps.empty() ? "" : " ") + std::to_string(s);
      EXPECT_EQ(steps, f[3]) << SCALES[row].name;
      EXPECT_EQ(scale_index(f[2]), row) << f[2];
      ++scales;
    } else if (kind == "mask") {
      const unsigned row = std::stoul(f[1]), tonic = std::stoul(f[2]);
      EXPECT_EQ(digits(mask_of(tonic, row)), f[3]) << SCALES[row].name << " on " << tonic;
    } else if (kind == "alias") {
      EXPECT_EQ(scale_index(f[1]), std::stoul(f[2])) << f[1];
    } else if (kind == "key") {
      EXPECT_EQ(plenvor::analysis::key_index(f[1]), std::stoi(f[2])) << f[1];
    }
  }
  EXPECT_EQ(scales, std::size(SCALES) - 1);  // every row but the custom one
  EXPECT_EQ(SCALES[CUSTOM].name, "custom");
  EXPECT_TRUE(SCALES[CUSTOM].steps.empty());
}

TEST(TuneScales, ScaleNamesAreTrimmedFoldedAndAliased) {
  const struct {
    const char* text;
    std::optional<unsigned> row;
  } cases[] = {
      {" Natural Minor ", 1}, {"Pentatonic-Minor", 9},   {"pentatonic major", 8},        {"MINOR_BLUES", 10},
      {"custom", 13},         {"\tMelodic-minor\n", 12}, {"whole tone", std::nullopt},   {"", std::nullopt},
      {"major ", 0},          {"ma jor", std::nullopt},  {"minor__blues", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(scale_index(c.text), c.row) << "'" << c.text << "'";
}

TEST(TuneScales, KeyInForceFollowsTheProjectWhenAsked) {
  const struct {
    ParamMap params;
    const char* pkey;
    const char* pscale;
    KeyScale want;
  } cases[] = {
      {{}, "F#", "dorian", {6, 3}},
      {{}, "F#", "whole tone", {6, CHROMATIC}},
      {{{"key", 4}, {"scale", 1}}, "nonsense", "dorian", {4, 3}},  // a key that names nothing keeps `key`
      {{{"follow_project", 1}, {"key", 2}}, "Bb", "Custom", {10, CUSTOM}},
      {{{"follow_project", 0}, {"key", 4}, {"scale", 1}}, "F#", "dorian", {4, 1}},
      {{{"follow_project", 0.5}, {"key", 11.6}, {"scale", 13}}, "F#", "dorian", {11, 13}},
      {{{"follow_project", 0}, {"key", -3}, {"scale", 20}}, "", "", {0, 13}},
      {{{"follow_project", 0}, {"key", 1.5}, {"scale", 0.49}}, "", "", {2, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(resolve_key(c.params, c.pkey, c.pscale), c.want) << c.pkey << " / " << c.pscale;
    // What a processor reads from the map the plug-in hands it is the same choice when the project
    // names a key, and so is what a panel reads from that map whatever texts it has.
    const ParamMap handed = with_project(c.params, c.pkey, c.pscale);
    if (handed.at("_pkey") < 0) continue;
    EXPECT_EQ(resolve_key(handed, project_from_map(handed)), c.want) << c.pkey << " / " << c.pscale;
    EXPECT_EQ(resolve_mask(handed, project_from_map(handed)), resolve_mask(c.params, c.pkey, c.pscale));
    EXPECT_EQ(resolve_key(handed, project_of(handed, "Eb", "lydian")), c.want) << c.pkey << " / " << c.pscale;
  }
  // A map that never passed through the plug-in has no project: the parameters hold; nor has one
  // whose project names no key (a plug-in in a host knows none), whatever its scale.
  EXPECT_EQ(resolve_key({{"key", 7}, {"scale", 4}}, std::nullopt), (KeyScale{7, 4}));
  const ParamMap keyless = with_project({{"key", 4}, {"scale", 1}}, "nonsense", "dorian");
  EXPECT_EQ(resolve_key(keyless, project_from_map(keyless)), (KeyScale{4, 1}));
  EXPECT_EQ(resolve_key(keyless, project_of(keyless, "F#", "dorian")), (KeyScale{4, 1}));
  // Without the plug-in's entries a panel reads its project's texts.
  EXPECT_EQ(resolve_key({{"key", 4}}, project_of({{"key", 4}}, "F#", "dorian")), (KeyScale{6, 3}));
}

TEST(TuneScales, MasksFromScalesAndFromTheCustomSwitches) {
  // A minor: the white keys.
  EXPECT_EQ(digits(mask_of(9, 1)), "101011010101");
  const ParamMap custom = {{"follow_project", 0}, {"key", 5},      {"scale", 13},  {"note_a", 2},
                           {"note_c", 0},         {"note_e", 2.6}, {"note_f", -1}, {"note_b", 0.4}};
  EXPECT_EQ(digits(resolve_mask(custom, "", "")), "011120111210");
  // The project's "custom" scale also reads the switches.
  EXPECT_EQ(digits(resolve_mask({{"note_cs", 0}}, "D", "custom")), "101111111111");
}

TEST(TuneScales, WithProjectReplacesOnlyTheProjectEntries) {
  const ParamMap params = {{"key", 3}, {"_pkey", 5}, {"_pscale", 7}};
  const ParamMap a = with_project(params, "nonsense", "Lydian");
  EXPECT_EQ(a.at("_pkey"), -1.0);
  EXPECT_EQ(a.at("_pscale"), 5.0);
  EXPECT_EQ(a.at("key"), 3.0);
  EXPECT_EQ(a.size(), 3u);
  const ParamMap b = with_project({}, "Eb", "");
  EXPECT_EQ(b.at("_pkey"), 3.0);
  EXPECT_EQ(b.at("_pscale"), double(CHROMATIC));
}

TEST(TuneScales, LatencyIsTheVoiceLookAheadInMixMode) {
  const struct {
    ParamMap params;
    float rate;
    uint32_t want;
  } cases[] = {
      {{{"mode", 1}, {"voice", 0}}, 48000, 960},
      {{{"mode", 1}, {"voice", 1}}, 48000, 768},
      {{{"mode", 1}, {"voice", 2}}, 48000, 480},
      {{{"mode", 1}, {"voice", 3}}, 48000, 960},
      {{{"mode", 1}}, 44100, 706},
      {{{"mode", 1}, {"voice", 1}}, 96000, 1536},
      {{{"mode", 1}, {"voice", 9}}, 48000, 960},
      {{{"mode", 1}, {"voice", -2}}, 48000, 960},
      {{{"mode", 0}, {"voice", 2}}, 48000, 0},
      {{{"voice", 2}}, 48000, 0},
      {{{"mode", 0.5}}, 48000, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(latency_of(c.params, c.rate), c.want);
}

}  // namespace
