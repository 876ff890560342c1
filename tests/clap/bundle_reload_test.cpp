// A bundle unloaded while one of its worker threads still loads: the entry's deinit waits for the
// load, so the host may unload the bundle and load it again. Under the sanitizers a thread left
// running into unmapped code, or racing with the unload, fails the test.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "clap_abi/clap_abi.h"

namespace {

using StartLoad = int (*)(unsigned);
using Running = int (*)();

TEST(BundleReload, AnotherThreadStillLoadingIsFinishedBeforeDeinitReturns) {
  const char* path = PLENVOR_LOADER_BUNDLE;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    void* lib = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    const auto* entry = static_cast<const clap_plugin_entry*>(dlsym(lib, "clap_entry"));
    const auto start = reinterpret_cast<StartLoad>(dlsym(lib, "plenvor_fixture_start_load"));
    const auto running = reinterpret_cast<Running>(dlsym(lib, "plenvor_fixture_loads_running"));
    ASSERT_TRUE(entry && start && running);
    ASSERT_TRUE(entry->init(path));
    // The factory works while the load runs.
    const auto* factory = static_cast<const clap_plugin_factory*>(entry->get_factory(CLAP_PLUGIN_FACTORY_ID));
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(factory->get_plugin_count(factory), 1u);
    ASSERT_EQ(start(150), 0);
    ASSERT_EQ(start(20), 0);
    EXPECT_GT(running(), 0);
    entry->deinit();
    EXPECT_EQ(running(), 0);
    ASSERT_EQ(dlclose(lib), 0);
    // Really gone: a thread still in its code would now run into unmapped memory.
    EXPECT_EQ(dlopen(path, RTLD_NOW | RTLD_NOLOAD), nullptr);
  }
}

}  // namespace
