// Selection and the three factories. Every test runs in a fresh process (see the suite's
// CMake), so each starts unselected.
#include <gtest/gtest.h>

#include <string>

#include "clap/entry.h"
#include "clap_abi/clap_abi.h"

namespace {

// The lookup returns an untyped pointer and the id alone decides which struct it points to, so in
// these three helpers the id and the cast must change together.
const clap_plugin_factory* plugin_factory() {
  return static_cast<const clap_plugin_factory*>(plenvor_clap_get_factory(CLAP_PLUGIN_FACTORY_ID));
}
const clap_plugin_factory_as_vst3* vst3_factory() {
  return static_cast<const clap_plugin_factory_as_vst3*>(
      plenvor_clap_get_factory(CLAP_PLUGIN_FACTORY_INFO_VST3));
}
const clap_plugin_factory_as_auv2* auv2_factory() {
  return static_cast<const clap_plugin_factory_as_auv2*>(
      plenvor_clap_get_factory(CLAP_PLUGIN_FACTORY_INFO_AUV2));
}

// A stand-in host record: creation only checks that one is given.
const clap_host* some_host() {
  // Static, so the returned pointer stays valid after the call; each call writes the same values
  // again.
  static clap_host host{};
  host.clap_version = {1, 2, 10};
  host.name = "test";
  return &host;
}

TEST(Selection, FirstSelectionWinsAndLaterOnesOnlyCompare) {
  EXPECT_TRUE(plenvor_clap_select("gate"));
  // Repeating the selected id succeeds and changes nothing, whereas another valid id is refused.
  EXPECT_TRUE(plenvor_clap_select("gate"));
  EXPECT_FALSE(plenvor_clap_select("eq"));
  auto* f = plugin_factory();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->get_plugin_count(f), 1u);
  EXPECT_STREQ(f->get_plugin_descriptor(f, 0)->id, "com.plenvor.gate");
  plenvor_clap_deinit();  // leaves the selection alone
  EXPECT_FALSE(plenvor_clap_select("eq"));
  // f was fetched before the deinit and still answers after it, with the one selected plug-in.
  EXPECT_EQ(f->get_plugin_count(f), 1u);
}

TEST(Selection, RefusedIdsLeaveTheProcessUnselected) {
  // Matching is exact and on the short id: a different case, a trailing space, the full
  // reverse-domain id and bytes that are not UTF-8 are all refused.
  for (const char* id : {"Gate", "gate ", "", "com.plenvor.gate", "\xff\xfe"}) {
    EXPECT_FALSE(plenvor_clap_select(id)) << '"' << id << '"';
  }
  EXPECT_FALSE(plenvor_clap_select(nullptr));
  auto* f = plugin_factory();
  // A count of 45, the whole table, is how an unselected process shows itself.
  EXPECT_EQ(f->get_plugin_count(f), 45u);
  // And a valid id still selects afterwards.
  EXPECT_TRUE(plenvor_clap_select("eq"));
  // The same f now reports 1 instead of 45, so the factory looks at the selection on each call and
  // not when it is handed out.
  EXPECT_EQ(f->get_plugin_count(f), 1u);
}

TEST(Factories, IdsAreComparedExactly) {
  EXPECT_NE(plenvor_clap_get_factory("clap.plugin-factory"), nullptr);
  EXPECT_NE(plenvor_clap_get_factory("clap.plugin-factory-info-as-vst3/0"), nullptr);
  EXPECT_NE(plenvor_clap_get_factory("clap.plugin-factory-info-as-auv2.draft0"), nullptr);
  // The near misses are a missing version suffix, a trailing space, another case and an empty id.
  for (const char* id :
       {"clap.plugin-factory-info-as-vst3", "clap.plugin-factory ", "CLAP.PLUGIN-FACTORY", ""}) {
    EXPECT_EQ(plenvor_clap_get_factory(id), nullptr) << id;
  }
  EXPECT_EQ(plenvor_clap_get_factory(nullptr), nullptr);
  // Initialising succeeds with nothing selected, even after factories have been looked up.
  EXPECT_TRUE(plenvor_clap_init());
}

TEST(Factories, UnselectedProcessSeesAllRows) {
  auto* f = plugin_factory();
  EXPECT_EQ(f->get_plugin_count(f), 45u);
  // With 45 rows the last index is 44, so 45 is the first one out of range. UINT32_MAX would
  // expose a bounds check that adds to the index and wraps to 0.
  const clap_plugin_descriptor* last = f->get_plugin_descriptor(f, 44);
  ASSERT_NE(last, nullptr);
  EXPECT_STREQ(last->id, "com.plenvor.pump");
  EXPECT_EQ(f->get_plugin_descriptor(f, 45), nullptr);
  EXPECT_EQ(f->get_plugin_descriptor(f, UINT32_MAX), nullptr);
  auto* v = vst3_factory();
  ASSERT_NE(v->get_vst3_info(v, 0), nullptr);
  EXPECT_STREQ(v->get_vst3_info(v, 0)->features, "Instrument|Synth");
  EXPECT_EQ(v->get_vst3_info(v, 45), nullptr);
  auto* a = auv2_factory();
  clap_plugin_info_as_auv2 info{};
  ASSERT_TRUE(a->get_auv2_info(a, 0, &info));
  EXPECT_STREQ(info.au_type, "aumu");
  EXPECT_STREQ(info.au_subt, "Ulvo");
  // This call fills the caller's struct and reports by its return value, so a null struct is
  // refused even at a valid index.
  EXPECT_FALSE(a->get_auv2_info(a, 45, &info));
  EXPECT_FALSE(a->get_auv2_info(a, 0, nullptr));
}

// Selecting renumbers what the factories show: gate is row 17 of the full table but sits at index
// 0 here, and index 1 is already out of range in all three factories.
TEST(Factories, SelectedGateAnswersAtIndexZeroOnly) {
  ASSERT_TRUE(plenvor_clap_select("gate"));
  auto* f = plugin_factory();
  const clap_plugin_descriptor* d = f->get_plugin_descriptor(f, 0);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(f->get_plugin_descriptor(f, 1), nullptr);
  EXPECT_STREQ(d->id, "com.plenvor.gate");
  EXPECT_STREQ(d->name, "Gate");
  EXPECT_STREQ(d->vendor, "Plenvor");
  EXPECT_STREQ(d->version, "1.0.0");
  EXPECT_STREQ(d->description, "Noise gate / expander.");
  EXPECT_EQ(d->clap_version.major, 1u);
  EXPECT_EQ(d->clap_version.minor, 2u);
  EXPECT_EQ(d->clap_version.revision, 10u);
  // The three links are only compared with each other, so the test holds whatever address they
  // share.
  EXPECT_STREQ(d->url, d->manual_url);
  EXPECT_STREQ(d->url, d->support_url);
  std::vector<std::string> features;
  // The feature list has no length; a null pointer ends it.
  for (auto p = d->features; *p; ++p) features.emplace_back(*p);
  EXPECT_EQ(features, (std::vector<std::string>{"audio-effect", "gate", "expander", "stereo"}));

  auto* v = vst3_factory();
  ASSERT_NE(v->get_vst3_info(v, 0), nullptr);
  EXPECT_STREQ(v->get_vst3_info(v, 0)->features, "Fx|Dynamics");
  EXPECT_STREQ(v->get_vst3_info(v, 0)->vendor, "Plenvor");
  EXPECT_EQ(v->get_vst3_info(v, 0)->componentId, nullptr);
  EXPECT_EQ(v->get_vst3_info(v, 1), nullptr);

  auto* a = auv2_factory();
  EXPECT_STREQ(a->manufacturer_code, "Plvr");
  EXPECT_STREQ(a->manufacturer_name, "Plenvor");
  clap_plugin_info_as_auv2 info{};
  ASSERT_TRUE(a->get_auv2_info(a, 0, &info));
  EXPECT_STREQ(info.au_type, "aufx");
  EXPECT_STREQ(info.au_subt, "Gate");
  EXPECT_FALSE(a->get_auv2_info(a, 1, &info));
}

TEST(Factories, NoteEffectLindell) {
  ASSERT_TRUE(plenvor_clap_select("lindell"));
  auto* f = plugin_factory();
  const clap_plugin_descriptor* d = f->get_plugin_descriptor(f, 0);
  std::vector<std::string> features;
  for (auto p = d->features; *p; ++p) features.emplace_back(*p);
  EXPECT_EQ(features, (std::vector<std::string>{"note-effect", "chords", "utility"}));
  auto* a = auv2_factory();
  clap_plugin_info_as_auv2 info{};
  ASSERT_TRUE(a->get_auv2_info(a, 0, &info));
  // Apple's type code follows the kind of plug-in: aumu for the instrument at row 0, aufx for the
  // gate, and aumi for this one, which handles notes. The VST3 category still begins with Fx.
  EXPECT_STREQ(info.au_type, "aumi");
  EXPECT_STREQ(info.au_subt, "Lind");
  EXPECT_STREQ(vst3_factory()->get_vst3_info(vst3_factory(), 0)->features, "Fx|Tools");
}

TEST(Factories, DescriptorsOfAllRowsExistAfterSelection) {
  ASSERT_TRUE(plenvor_clap_select("gate"));
  // Descriptor i belongs to row i whatever is selected.
  EXPECT_STREQ(plenvor::clap::descriptor(15)->id, "com.plenvor.eq");
  // Unlike the factory, which would give gate at index 0 here, this lookup keeps the full table's
  // numbering.
  EXPECT_STREQ(plenvor::clap::descriptor(17)->id, "com.plenvor.gate");
  EXPECT_EQ(plenvor::clap::descriptor(45), nullptr);
}

// Each request is wrong in one way only, so each refusal is tested by itself. The eq id names a
// real row that is not the selected one, the id ending in \xc3 stops inside a UTF-8 sequence, and
// the last is well formed but names no row.
TEST(Factories, CreateRefusesBadRequests) {
  ASSERT_TRUE(plenvor_clap_select("gate"));
  auto* f = plugin_factory();
  EXPECT_EQ(f->create_plugin(f, some_host(), "com.plenvor.eq"), nullptr);
  EXPECT_EQ(f->create_plugin(f, nullptr, "com.plenvor.gate"), nullptr);
  EXPECT_EQ(f->create_plugin(f, some_host(), nullptr), nullptr);
  EXPECT_EQ(f->create_plugin(f, some_host(), "com.plenvor.\xc3"), nullptr);
  EXPECT_EQ(f->create_plugin(f, some_host(), "com.plenvor.nothing"), nullptr);
}

}  // namespace
