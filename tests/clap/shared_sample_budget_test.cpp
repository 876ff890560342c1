// Bundles of the suite loaded in one host process count their decoded samples against one budget:
// a recording the slicer's bundle holds is seen by the drum sampler's bundle, is given back when
// the slicer's bundle is unloaded, and a bundle loaded again joins the same count.
#include <dlfcn.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "assets/wav_writer.h"
#include "clap/driver.h"
#include "clap/memory_stream.h"
#include "clap/shared_sample_count.h"
#include "dsp/chop/state.h"
#include "dsp/sample_budget.h"
#include "support/process.h"
#include "support/scratch_file.h"

namespace {

using plenvor::test::bundle_path;
using plenvor::dsp::SharedSampleCount;

struct LoadedBundle {
  void* lib = nullptr;
  const clap_plugin_entry* entry = nullptr;

  explicit LoadedBundle(const std::string& path) {
    lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(lib, nullptr) << dlerror();
    if (!lib) return;
    entry = static_cast<const clap_plugin_entry*>(dlsym(lib, "clap_entry"));
    EXPECT_TRUE(entry && entry->init(path.c_str()));
  }
  ~LoadedBundle() { unload(); }
  void unload() {
    if (!lib) return;
    if (entry) entry->deinit();
    EXPECT_EQ(dlclose(lib), 0);
    lib = nullptr;
  }
  // The process's count as this bundle answers it through its entry.
  SharedSampleCount* shared() const {
    const void* count = entry->get_factory(plenvor::clap::SAMPLE_COUNT_FACTORY_ID);
    return static_cast<SharedSampleCount*>(const_cast<void*>(count));
  }
};

TEST(SharedSampleBudget, TwoBundlesInOneProcessCountAgainstOneBudget) {
  const std::string recording = plenvor::test::scratch_file("shared-budget", "take.wav");
  // Two channels that differ, so that both are stored.
  const std::vector<std::vector<float>> two_seconds{std::vector<float>(96000, 0.25f), std::vector<float>(96000, -0.25f)};
  ASSERT_TRUE(plenvor::assets::write_wav(recording, two_seconds, 24, 48000.0).ok());
  const uint64_t stored = plenvor::dsp::stored_bytes(96000, 2, 48000.0, 48000.0);

  LoadedBundle drums(bundle_path("tonnell"));
  auto slicer = std::make_unique<LoadedBundle>(bundle_path("chop"));
  ASSERT_TRUE(drums.lib && slicer->lib);
  SharedSampleCount* count = drums.shared();
  ASSERT_NE(count, nullptr);
  EXPECT_EQ(slicer->shared(), count) << "each bundle keeps a budget of its own";
  const uint64_t before = count->held.load();

  // The slicer loads a recording: the drum sampler's bundle sees it held.
  plenvor::dsp::chop::State st;
  st.source = recording;
  const nlohmann::json saved = {{"format", "plenvor-plugin"}, {"version", 1}, {"plugin", "com.plenvor.chop"},
                                {"params", nlohmann::json::object()}, {"state", *plenvor::dsp::chop::State::encode(st)}};
  const auto* factory = static_cast<const clap_plugin_factory*>(slicer->entry->get_factory(CLAP_PLUGIN_FACTORY_ID));
  plenvor::test::TestHost host;
  const clap_plugin* plugin = factory->create_plugin(factory, &host.record, "com.plenvor.chop");
  ASSERT_TRUE(plugin && plugin->init(plugin));
  const auto* state = static_cast<const clap_plugin_state*>(plugin->get_extension(plugin, CLAP_EXT_STATE));
  plenvor::test::MemoryStream stream(saved.dump());
  ASSERT_TRUE(state->load(plugin, &stream.in));
  ASSERT_TRUE(plugin->activate(plugin, 48000.0, 1, 512));
  for (int i = 0; i < 1000 && count->held.load() < before + stored; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(count->held.load(), before + stored);

  // Unloaded, the slicer's bundle gives its share back; the count lives on for the other bundle.
  plugin->deactivate(plugin);
  plugin->destroy(plugin);
  slicer->unload();
  EXPECT_EQ(drums.shared(), count);
  EXPECT_EQ(count->held.load(), before);

  // Loaded again, it joins the same count.
  slicer = std::make_unique<LoadedBundle>(bundle_path("chop"));
  EXPECT_EQ(slicer->shared(), count);
}

}  // namespace
