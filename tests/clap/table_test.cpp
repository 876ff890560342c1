/*
 * Checks the plug-in table from two sides: by walking defs() row by row, and by looking chosen
 * rows up by CLAP id. desc::find answers a pair, the row's index in the table and the row itself,
 * so a test can pin both a row's place and its facts. The tests share no state and run in any
 * order.
 */
#include <gtest/gtest.h>

#include <set>

#include "clap/desc.h"

namespace {

using plenvor::clap::Def;
using plenvor::clap::defs;
using plenvor::clap::first_sentence;
namespace desc = plenvor::clap::desc;

TEST(PluginTable, RowsAreUniqueAndNameRegistryRows) {
  std::set<std::string_view> ids;
  for (const Def& d : defs()) {
    EXPECT_TRUE(ids.insert(d.id).second) << d.id;
    EXPECT_EQ(d.code.size(), 4u) << d.id;
    EXPECT_NE(plenvor::dsp::builtin_info(d.id), nullptr) << d.id;
    EXPECT_FALSE(d.description().empty()) << d.id;
  }
  // Pins the table's size, so adding or removing a row means changing this number along with the
  // indexes in FindByClapId.
  EXPECT_EQ(ids.size(), 45u);
}

// A stop ends the sentence only before a space or at the end of the text, so the one in "0.5" is
// passed over. Text without a stop comes back whole, and spaces around the sentence are dropped.
TEST(PluginTable, FirstSentence) {
  struct Case {
    const char* help;
    const char* want;
  };
  const Case cases[] = {
      {"Noise gate / expander. Takes a key.", "Noise gate / expander."},
      {"  One sentence only.  ", "One sentence only."},
      {"Mix at 0.5 keeps half. Then more.", "Mix at 0.5 keeps half."},
      {"No stop at all", "No stop at all"},
      {"Ends with a stop.", "Ends with a stop."},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(first_sentence(c.help), c.want) << c.help;
}

TEST(PluginTable, Sidechains) {
  struct Case {
    const char* id;
    bool sidechain, sw;
  };
  // The two facts are separate: the vocoder has a sidechain but no switch for it.
  const Case cases[] = {{"gate", true, true},    {"compressor", true, true}, {"multiband", true, true},
                        {"buscomp", true, true}, {"pump", true, true},       {"vocoder", true, false},
                        {"gater", false, false}, {"ott", false, false},      {"fet", false, false},
                        {"ulvo", false, false},  {"lindell", false, false}};
  for (const auto& c : cases) {
    auto found = desc::find(std::string("com.plenvor.") + c.id);
    ASSERT_TRUE(found) << c.id;
    EXPECT_EQ(found->second->sidechain(), c.sidechain) << c.id;
    EXPECT_EQ(found->second->sidechain_switch(), c.sw) << c.id;
  }
}

TEST(PluginTable, FindByClapId) {
  auto gate = desc::find("com.plenvor.gate");
  ASSERT_TRUE(gate);
  // A position in the table, counted from 0: a row inserted before this one shifts it. Index 44
  // below is the last of the 45 rows.
  EXPECT_EQ(gate->first, 17u);
  EXPECT_EQ(gate->second->id, "gate");
  EXPECT_EQ(gate->second->clap_id(), "com.plenvor.gate");
  auto pump = desc::find("com.plenvor.pump");
  ASSERT_TRUE(pump);
  EXPECT_EQ(pump->first, 44u);
  // Near misses, one fault each: letter case, nothing after the prefix, no prefix, no dot, a
  // trailing space, an empty id. The match must be exact.
  for (const char* id :
       {"com.plenvor.Gate", "com.plenvor.", "gate", "com.plenvorgate", "com.plenvor.gate ", ""}) {
    EXPECT_FALSE(desc::find(id)) << id;
  }
}

TEST(PluginTable, NoteEffectHasNoStereoFeature) {
  auto lindell = desc::find("com.plenvor.lindell");
  ASSERT_TRUE(lindell);
  EXPECT_EQ(lindell->second->kind, plenvor::clap::KIND_NOTE_EFFECT);
  for (auto f : lindell->second->features) EXPECT_NE(f, "stereo");
}

}  // namespace
