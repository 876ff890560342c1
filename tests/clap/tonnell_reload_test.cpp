// The drum-kit sampler's bundle unloaded while its kit loader still decodes: a new instance names
// the kits folder's acoustic kit, activation asks for it, and the instance goes, the entry's deinit
// waits for the loader, and the bundle is unloaded and loaded again, three times over.
#include <dlfcn.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "assets/wav_writer.h"
#include "clap_abi/clap_abi.h"
#include "support/kit_folder.h"

namespace {

namespace fs = std::filesystem;

// Threads of this process whose name begins with `name` (names are cut at 15 characters).
size_t threads_named(const std::string& name) {
  size_t n = 0;
  for (const auto& task : fs::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string line;
    std::getline(comm, line);
    if (line.rfind(name.substr(0, 15), 0) == 0) ++n;
  }
  return n;
}

TEST(TonnellBundle, UnloadedWhileAnotherThreadLoadsAKit) {
  plenvor::test::KitFolder root("kits");
  const fs::path kit = root.path() / "oak";
  fs::create_directories(kit);
  std::string pads;
  // 96 kHz files: the loader resamples them to the instance's 48 kHz, which keeps it busy a while.
  std::vector<std::vector<float>> tone(2, std::vector<float>(3 * 96000));
  for (size_t f = 0; f < tone[0].size(); ++f) tone[0][f] = tone[1][f] = 0.3f * std::sin(0.01f * float(f));
  for (int i = 0; i < 48; ++i) {
    const std::string name = "s" + std::to_string(i) + ".wav";
    ASSERT_TRUE(plenvor::assets::write_wav((kit / name).string(), tone, 24, 96000.0));
    pads += std::string(i ? "," : "") + R"({"note": )" + std::to_string(36 + i) +
            R"(, "layers": [{"vel": [1, 127], "rr": [{"files": {"main": ")" + name + R"("}}]}]})";
  }
  std::ofstream(kit / "kit.json") << R"({"id": "oak", "name": "Oak", "category": "acoustic", "pads": [)" << pads << "]}";
  ::setenv("PLENVOR_KITS_DIR", root.path().c_str(), 1);

  const std::string path = std::string(PLENVOR_BUNDLE_DIR) + "/plenvor-tonnell.clap";
  clap_host host{};
  host.clap_version = {1, 2, 10};
  host.name = "test";
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    const auto* entry = static_cast<const clap_plugin_entry*>(dlsym(lib, "clap_entry"));
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(entry->init(path.c_str()));
    const auto* factory = static_cast<const clap_plugin_factory*>(entry->get_factory(CLAP_PLUGIN_FACTORY_ID));
    ASSERT_NE(factory, nullptr);
    // Each round is a new process-wide cache: the kit is decoded afresh.
    const clap_plugin* plugin = factory->create_plugin(factory, &host, "com.plenvor.tonnell");
    ASSERT_NE(plugin, nullptr);
    ASSERT_TRUE(plugin->init(plugin));
    ASSERT_TRUE(plugin->activate(plugin, 48000.0, 1, 256));
    // The loader names itself once it runs: it is looked for until then (bounded).
    bool loading = false;
    for (int i = 0; i < 2000 && !loading; ++i) {
      loading = threads_named("tonnell-kit-load") >= 1;
      if (!loading) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    EXPECT_TRUE(loading) << "no kit load was seen in flight";
    plugin->deactivate(plugin);
    plugin->destroy(plugin);
    entry->deinit();
    EXPECT_EQ(threads_named("tonnell-kit-load"), 0u);
    ASSERT_EQ(dlclose(lib), 0);
    EXPECT_EQ(dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
  }
  ::unsetenv("PLENVOR_KITS_DIR");
}

}  // namespace
