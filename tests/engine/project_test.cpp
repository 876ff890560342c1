/*
 * Checks the values a new project starts with, the tempo map built from its timing fields, and the
 * ids made by new_id. The tempo test changes one project step by step and takes a fresh map after
 * each change, so later expectations rest on earlier assignments. The id tests check form first,
 * then the spread of characters over many draws.
 */
#include "model/project.h"

#include <gtest/gtest.h>

#include <array>
#include <set>

#include "model/new_id.h"

namespace {

using plenvor::model::new_id;
using plenvor::model::Project;

TEST(Project, NewProjectValues) {
  const Project p("plugin", 44100);
  EXPECT_EQ(p.name, "plugin");
  EXPECT_EQ(p.key, "C");
  EXPECT_EQ(p.scale, "major");
  EXPECT_EQ(p.sample_rate, 44100.0);
  EXPECT_EQ(p.tempo, 120.0);
  EXPECT_EQ(p.metre.numerator, 4u);
  EXPECT_EQ(p.metre.denominator, 4u);
  EXPECT_EQ(p.loop_start, 0.0);
  EXPECT_EQ(p.loop_end, 8.0);
  EXPECT_EQ((std::array{p.loop_on, p.metronome_on, p.snap_to_grid}), (std::array{false, false, true}));
  EXPECT_TRUE(p.tracks.empty() && p.master.plugins.empty() && p.master.automation.empty() &&
              !p.master.bypassed);
  EXPECT_TRUE(p.tempo_points.empty() && p.sig_points.empty() && p.markers.empty() && p.references.empty());
  EXPECT_TRUE(p.assets.empty());
  EXPECT_FALSE(p.notes.has_value());
}

TEST(Project, TempoMapFollowsTheProject) {
  Project p("plugin", 48000);
  // At the starting 120 BPM a beat lasts 0.5 s, so beat 4 falls at 2.0 s.
  EXPECT_EQ(p.tempo_map().beat_to_sec(4), 2.0);
  const auto one = p.tempo_map();
  EXPECT_EQ(one.segs().size(), 1u);
  EXPECT_EQ(one.metres().size(), 1u);

  p.tempo = 90;
  const auto slower = p.tempo_map();
  for (double t : {0.0, 1.0, 100.0}) EXPECT_EQ(slower.bpm_at_sec(t), 90.0) << t;

  p.metre = {3, 4};
  // The true flag makes the tempo glide to the next point, so the first segment ends at 150 BPM
  // instead of holding 100.
  p.tempo_points = {{0, 100, true}, {6, 150, false}};
  p.sig_points = {{6, 8, 2}};
  const auto full = p.tempo_map();
  EXPECT_EQ(full.segs().size(), 2u);
  EXPECT_EQ(full.segs()[0].end_bpm, 150.0);
  EXPECT_EQ(full.meter_bounds(0).next, 6.0);  // two bars of 3/4
}

TEST(NewId, FormAndAlphabet) {
  const std::string allowed = "abcdefghjkmnpqrstuvwxyz23456789";
  for (const std::string prefix : {"", "chop"}) {
    for (int i = 0; i < 200; ++i) {
      const std::string id = new_id(prefix);
      // Seven is the underscore plus six characters; an empty prefix still gets the underscore.
      ASSERT_EQ(id.size(), prefix.size() + 7) << id;
      EXPECT_EQ(id.substr(0, prefix.size() + 1), prefix + "_");
      for (char ch : id.substr(prefix.size() + 1)) EXPECT_NE(allowed.find(ch), std::string::npos) << id;
    }
  }
}

// Every allowed character turns up about equally often in every position.
TEST(NewId, CharactersAreUniform) {
  const std::string allowed = "abcdefghjkmnpqrstuvwxyz23456789";
  constexpr int DRAWS = 31 * 600;
  std::array<std::array<int, 31>, 6> counts{};
  std::set<std::string> distinct;
  for (int i = 0; i < DRAWS; ++i) {
    const std::string id = new_id("");
    distinct.insert(id);
    for (size_t pos = 0; pos < 6; ++pos) {
      // Position 0 holds the underscore, hence pos + 1. For a character outside the alphabet find
      // returns npos, and the assertion stops the test before that could index counts.
      const size_t k = allowed.find(id[pos + 1]);
      ASSERT_LT(k, allowed.size()) << id;
      ++counts[pos][k];
    }
  }
  for (size_t pos = 0; pos < 6; ++pos) {
    double chi2 = 0;  // expected 600 each; 30 degrees of freedom
    for (int n : counts[pos]) chi2 += (n - 600.0) * (n - 600.0) / 600.0;
    EXPECT_LT(chi2, 80.0) << "position " << pos;  // p < 1e-5 for a uniform source
    for (int n : counts[pos]) EXPECT_GT(n, 0) << "position " << pos;
  }
  // 18600 draws form about 173 million pairs, so about 0.2 repeats are expected; up to four pass.
  EXPECT_GT(distinct.size(), static_cast<size_t>(DRAWS - 5));  // 31^6 ids: repeats are rare
}

}  // namespace
