// The built gate bundle, seen from outside: its exported symbols, its entry, and what the
// test host lists.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "clap_abi/clap_abi.h"
#include "support/process.h"

namespace {

using plenvor::test::bundle_path;
using plenvor::test::run;

TEST(Bundle, ExportsOnlyTheEntryFunctions) {
  auto o = run("nm -D --defined-only " + bundle_path("gate"));
  ASSERT_EQ(o.status, 0);
  std::set<std::string> symbols;
  std::istringstream lines(o.out);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string addr, type, name;
    fields >> addr >> type >> name;
    if (name.empty()) continue;
    if (name.find('@') != std::string::npos) name = name.substr(0, name.find('@'));
    if (type == "A") continue;  // version-node markers
    symbols.insert(name);
  }
  EXPECT_EQ(symbols, (std::set<std::string>{"clap_entry", "plenvor_clap_init", "plenvor_clap_select",
                                            "plenvor_clap_get_factory", "plenvor_clap_deinit"}));
}

TEST(Bundle, EntrySelectsItsRow) {
  void* h = dlopen(bundle_path("gate").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(h, nullptr) << dlerror();
  auto* entry = static_cast<const clap_plugin_entry*>(dlsym(h, "clap_entry"));
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->clap_version.major, 1u);
  EXPECT_EQ(entry->clap_version.minor, 2u);
  EXPECT_EQ(entry->clap_version.revision, 10u);
  EXPECT_TRUE(entry->init("/any/path"));
  EXPECT_TRUE(entry->init(""));
  auto* f = static_cast<const clap_plugin_factory*>(entry->get_factory(CLAP_PLUGIN_FACTORY_ID));
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->get_plugin_count(f), 1u);
  // The bundle's own selection: another row id is refused through its exported function.
  auto* select = reinterpret_cast<bool (*)(const char*)>(dlsym(h, "plenvor_clap_select"));
  ASSERT_NE(select, nullptr);
  EXPECT_FALSE(select("eq"));
  EXPECT_TRUE(select("gate"));
  entry->deinit();
  dlclose(h);
}

TEST(Bundle, HostListsTheGate) {
  auto o = run(std::string(PLENVOR_HOST_EXE) + " list " + bundle_path("gate"));
  ASSERT_EQ(o.status, 0) << o.out;
  auto j = nlohmann::json::parse(o.out);
  ASSERT_EQ(j["plugins"].size(), 1u);
  const auto& p = j["plugins"][0];
  EXPECT_EQ(p["id"], "com.plenvor.gate");
  EXPECT_EQ(p["name"], "Gate");
  EXPECT_EQ(p["version"], "1.0.0");
  EXPECT_EQ(p["features"], nlohmann::json({"audio-effect", "gate", "expander", "stereo"}));
  EXPECT_EQ(p["vst3"]["features"], "Fx|Dynamics");
  EXPECT_EQ(p["auv2"]["type"], "aufx");
  EXPECT_EQ(p["auv2"]["subtype"], "Gate");
}

TEST(Bundle, HostRefusesWhatIsNotABundle) {
  auto o = run(std::string(PLENVOR_HOST_EXE) + " list /nonexistent.clap 2>/dev/null");
  EXPECT_EQ(o.status, 1);
  o = run(std::string(PLENVOR_HOST_EXE) + " list 2>/dev/null");
  EXPECT_EQ(o.status, 2);
}

}  // namespace
