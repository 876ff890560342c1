// The plug-in table, the registry, the processor factories, the list of bundles built and the effect
// panels' table must agree: the plug-in table, the factory and the bundle list are read from the
// registry's rows, every row whose processor exists ships as a bundle with a parameter list, no bundle
// ships without a processor, and every row but those with an editor of their own has one effect-panel
// row.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "clap/desc.h"
#include "dsp/factory.h"
#include "dsp/params.h"
#include "dsp/registry.h"
#include "dsp/row_traits.h"
#include "fx/panel_table.h"

namespace {

std::set<std::string> split_list(std::string_view text) {
  std::set<std::string> out;
  while (!text.empty()) {
    const size_t comma = text.find(',');
    out.emplace(text.substr(0, comma));
    text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
  }
  return out;
}

// Each registry row is the one place a processor is registered: its maker builds it (and only under
// its own module), and the rows that offer a plug-in are the plug-in table, in order and fact for
// fact, and the list of bundles built, with no code twice.
TEST(SuiteTable, PluginTableFactoryAndBundlesAreReadFromTheRegistry) {
  namespace dsp = plenvor::dsp;
  namespace clap = plenvor::clap;
  std::vector<const dsp::BuiltinInfo*> offered;
  for (const dsp::BuiltinInfo* row : dsp::builtin_rows()) {
    EXPECT_EQ(dsp::exact_row(row->id), row) << row->id << ": a second row with its id";
    ASSERT_NE(row->make, nullptr) << row->id;
    EXPECT_NE(dsp::create(row->id), nullptr) << row->id;
    EXPECT_NE(dsp::create_in(row->module, row->id), nullptr) << row->id << " in " << row->module;
    EXPECT_EQ(dsp::create_in("tests", row->id), nullptr) << row->id;
    if (!row->plugin.code.empty()) offered.push_back(row);
  }
  ASSERT_EQ(offered.size(), clap::ROW_COUNT);
  std::set<std::string> offered_ids, codes;
  for (size_t i = 0; i < offered.size(); ++i) {
    const dsp::BuiltinInfo& row = *offered[i];
    const clap::Def& def = clap::defs()[i];
    EXPECT_EQ(def.id, row.id) << i;
    EXPECT_EQ(def.code, row.plugin.code) << row.id;
    EXPECT_EQ(def.features.data(), row.plugin.features.data()) << row.id;
    EXPECT_FALSE(def.features.empty()) << row.id;
    EXPECT_EQ(def.category, row.plugin.category) << row.id;
    const uint8_t kind = row.instrument          ? clap::KIND_INSTRUMENT
                         : row.plugin.notes_only ? clap::KIND_NOTE_EFFECT
                                                 : clap::KIND_AUDIO_EFFECT;
    EXPECT_EQ(def.kind, kind) << row.id;
    EXPECT_EQ(def.traits, row.traits ? row.traits : &dsp::traits::NONE) << row.id;
    const auto found = clap::desc::find(def.clap_id());
    ASSERT_TRUE(found) << row.id;
    EXPECT_EQ(found->first, i) << row.id;
    EXPECT_TRUE(codes.insert(std::string(row.plugin.code)).second) << row.id << ": code " << row.plugin.code << " twice";
    offered_ids.emplace(row.id);
  }
  EXPECT_EQ(split_list(PLENVOR_BUNDLE_ROWS_LIST), offered_ids);
}

TEST(SuiteTable, BundlesFactoriesAndRegistryAgree) {
  const std::set<std::string> bundle_rows = split_list(PLENVOR_BUNDLE_ROWS_LIST);
  std::set<std::string> rows_with_processor;
  for (const auto& def : plenvor::clap::defs()) {
    const std::string id(def.id);
    const auto processor = plenvor::dsp::create(def.id);
    if (processor) rows_with_processor.insert(id);
    EXPECT_EQ(processor != nullptr, bundle_rows.contains(id))
        << id << (processor ? ": has a processor but no bundle" : ": has a bundle but no processor");
    if (processor) {
      EXPECT_FALSE(def.info().params.empty()) << id << ": processor without a parameter list";
    }
  }
  for (const auto& id : bundle_rows)
    EXPECT_TRUE(rows_with_processor.contains(id)) << id << ": not a table row";
}

TEST(SuiteTable, EffectPanelsHaveOneRowForEveryRowWithoutAnEditorOfItsOwn) {
  // The vocoder, whose panel is drawn without a snapshot, and the multi-sampled player, which has no
  // editor. The instruments' panels (the wavetable and analog synths', the slicer's, the drum-kit
  // sampler's and the chord instrument's) and the amp rig's are drawn through their rows.
  const std::set<std::string_view> own_editor = {"sampled", "vocoder"};
  std::set<std::string_view> table_rows, panel_rows;
  for (const auto& def : plenvor::clap::defs()) table_rows.insert(def.id);
  for (const auto& row : plenvor::panels::fx::panel_rows()) {
    EXPECT_TRUE(table_rows.contains(row.id)) << row.id << ": a panel row but not a table row";
    EXPECT_TRUE(panel_rows.insert(row.id).second) << row.id << ": two panel rows";
  }
  for (std::string_view id : own_editor) EXPECT_TRUE(table_rows.contains(id)) << id << ": not a table row";
  for (std::string_view id : table_rows)
    EXPECT_NE(panel_rows.contains(id), own_editor.contains(id))
        << id << (own_editor.contains(id) ? ": has an editor of its own and a panel row" : ": no panel row");
}

// What a row states beyond the common rules fits its kind: only an audio effect has a second input,
// takes notes beside its audio or reads the project's key; a carrier is a second input; and a saved
// state's earlier names come with their conversion. A processor's default map holds its whole list,
// or nothing when it keeps only values that differ from the defaults.
TEST(SuiteTable, EveryRowsTraitsFitItsKind) {
  for (const auto& def : plenvor::clap::defs()) {
    const plenvor::clap::Traits& t = *def.traits;
    const bool effect = def.kind == plenvor::clap::KIND_AUDIO_EFFECT;
    EXPECT_TRUE(effect || !(t.sidechain || t.takes_notes || t.project_key)) << def.id;
    EXPECT_TRUE(t.sidechain || !t.carrier) << def.id;
    EXPECT_EQ(t.earlier_name != nullptr, t.convert_earlier != nullptr) << def.id;
    const size_t defaults = plenvor::dsp::default_params(def.id).size();
    EXPECT_TRUE(defaults == 0 || defaults == def.info().params.size()) << def.id << ": " << defaults;
  }
}

TEST(SuiteTable, EveryListedBundleIsBuilt) {
  namespace fs = std::filesystem;
  std::set<std::string> built;
  for (const auto& entry : fs::directory_iterator(PLENVOR_BUNDLE_DIR))
    if (entry.path().extension() == ".clap") built.insert(entry.path().stem().string());
  std::set<std::string> listed;
  for (const auto& id : split_list(PLENVOR_BUNDLE_ROWS_LIST)) listed.insert("plenvor-" + id);
  EXPECT_EQ(built, listed);
}

TEST(SuiteTable, EveryProcessorKeepsOneTapAndStartsFromItsDefaults) {
  for (const auto* row : plenvor::dsp::builtin_rows()) {
    auto p = plenvor::dsp::create(row->id);
    if (!p) continue;
    EXPECT_EQ(p->tap(), p->tap()) << row->id;
    // Setting the defaults explicitly changes nothing: a fresh processor already runs on them.
    auto explicit_defaults = plenvor::dsp::create(row->id);
    explicit_defaults->set_params(plenvor::dsp::default_params(row->id));
    // A level sweep from -100 dBFS to 0 dBFS crosses every threshold a default could set.
    constexpr int FRAMES = 1024;
    static float a[2][FRAMES], b[2][FRAMES];
    for (int i = 0; i < FRAMES; ++i)
      a[0][i] = a[1][i] = b[0][i] = b[1][i] =
          (i % 2 ? -1.0f : 1.0f) * std::pow(10.0f, -5.0f + 5.0f * i / FRAMES);
    plenvor::dsp::ProcessCtx ctx;
    p->prepare(48000.0f, FRAMES);
    explicit_defaults->prepare(48000.0f, FRAMES);
    p->process(a[0], a[1], ctx);
    explicit_defaults->process(b[0], b[1], ctx);
    for (int i = 0; i < FRAMES; ++i) ASSERT_EQ(a[0][i], b[0][i]) << row->id << " frame " << i;
  }
}

}  // namespace
