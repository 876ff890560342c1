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

// Compares the whole set of names, so an extra export fails the test just as a lost one does.
TEST(Bundle, ExportsOnlyTheEntryFunctions) {
  // -D reads the dynamic symbol table and --defined-only drops the imports, which leaves what the
  // bundle itself offers.
  auto o = run("nm -D --defined-only " + bundle_path("gate"));
  ASSERT_EQ(o.status, 0);
  std::set<std::string> symbols;
  std::istringstream lines(o.out);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string addr, type, name;
    fields >> addr >> type >> name;
    // Lines with fewer than three fields name no defined symbol.
    if (name.empty()) continue;
    // Cuts a version suffix: "clap_entry@@V" becomes "clap_entry", so the expected names needn't
    // know the version.
    if (name.find('@') != std::string::npos) name = name.substr(0, name.find('@'));
    if (type == "A") continue;  // version-node markers
    symbols.insert(name);
  }
  EXPECT_EQ(symbols, (std::set<std::string>{"clap_entry", "plenvor_clap_init", "plenvor_clap_select",
                                            "plenvor_clap_get_factory", "plenvor_clap_deinit"}));
}

// Drives the entry directly through the library handle, without the test host in between.
TEST(Bundle, EntrySelectsItsRow) {
  // RTLD_NOW resolves every function at load, so a missing symbol fails here and not at a later
  // call; RTLD_LOCAL keeps the bundle's names out of the test program's lookups.
  void* h = dlopen(bundle_path("gate").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(h, nullptr) << dlerror();
  auto* entry = static_cast<const clap_plugin_entry*>(dlsym(h, "clap_entry"));
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->clap_version.major, 1u);
  EXPECT_EQ(entry->clap_version.minor, 2u);
  EXPECT_EQ(entry->clap_version.revision, 10u);
  // The path names no real bundle, so init has to succeed without finding anything there.
  EXPECT_TRUE(entry->init("/any/path"));
  EXPECT_TRUE(entry->init(""));
  auto* f = static_cast<const clap_plugin_factory*>(entry->get_factory(CLAP_PLUGIN_FACTORY_ID));
  ASSERT_NE(f, nullptr);
  // One plugin only: the bundle offers its own row and not the whole table.
  EXPECT_EQ(f->get_plugin_count(f), 1u);
  // The bundle's own selection: another row id is refused through its exported function.
  auto* select = reinterpret_cast<bool (*)(const char*)>(dlsym(h, "plenvor_clap_select"));
  ASSERT_NE(select, nullptr);
  EXPECT_FALSE(select("eq"));
  // The refusal before must not spoil the selection: the bundle's own row is still accepted.
  EXPECT_TRUE(select("gate"));
  // deinit has to come before dlclose, since entry, f and select all point into the library.
  entry->deinit();
  dlclose(h);
}

// Checks the listing as JSON, so spacing and key order in the host's output don't matter.
TEST(Bundle, HostListsTheGate) {
  auto o = run(std::string(PLENVOR_HOST_EXE) + " list " + bundle_path("gate"));
  ASSERT_EQ(o.status, 0) << o.out;
  auto j = nlohmann::json::parse(o.out);
  // Stops the test on a wrong count, because the next line takes the first element.
  ASSERT_EQ(j["plugins"].size(), 1u);
  const auto& p = j["plugins"][0];
  EXPECT_EQ(p["id"], "com.plenvor.gate");
  EXPECT_EQ(p["name"], "Gate");
  EXPECT_EQ(p["version"], "1.0.0");
  // JSON arrays compare in order, so a reordered feature list fails too.
  EXPECT_EQ(p["features"], nlohmann::json({"audio-effect", "gate", "expander", "stereo"}));
  EXPECT_EQ(p["vst3"]["features"], "Fx|Dynamics");
  EXPECT_EQ(p["auv2"]["type"], "aufx");
  EXPECT_EQ(p["auv2"]["subtype"], "Gate");
}

// What a host sees of the gate through the CLAP ABI alone.
TEST(Bundle, TheGateOffersItsExtensionsToAHost) {
  auto o = run(std::string(PLENVOR_HOST_EXE) + " info " + bundle_path("gate"));
  ASSERT_EQ(o.status, 0) << o.out;
  auto j = nlohmann::json::parse(o.out);
  EXPECT_EQ(j["extensions"], nlohmann::json({"clap.audio-ports", "clap.params", "clap.state", "clap.latency",
                                             "clap.tail", "clap.render", "clap.gui"}));
  const auto& in = j["audio_ports"]["inputs"];
  // The count is asserted first, as the checks below index both ports.
  ASSERT_EQ(in.size(), 2u);
  EXPECT_EQ(in[0]["name"], "Input");
  EXPECT_EQ(in[0]["main"], true);
  EXPECT_EQ(in[1]["name"], "Sidechain");
  EXPECT_EQ(in[1]["main"], false);
  // nullptr stands for JSON null: the sidechain has no output to share a buffer with, while the
  // output below names pair 0.
  EXPECT_EQ(in[1]["in_place_pair"], nullptr);
  const auto& out = j["audio_ports"]["outputs"];
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0]["in_place_pair"], 0);
  EXPECT_EQ(out[0]["channels"], 2);
  EXPECT_FALSE(j.contains("note_ports"));
  const auto& params = j["params"];
  // Both the first and the last parameter are read by position, so a new or moved parameter shows
  // up here.
  ASSERT_EQ(params.size(), 6u);
  EXPECT_EQ(params[5]["id"], 0x008E6B83);
  EXPECT_EQ(params[5]["name"], "External Sidechain");
  EXPECT_EQ(params[5]["flags"], nlohmann::json({"stepped", "automatable"}));
  EXPECT_EQ(params[5]["text"], "Off");
  EXPECT_EQ(params[0]["name"], "Threshold");
  EXPECT_EQ(params[0]["flags"], nlohmann::json({"automatable"}));
  EXPECT_EQ(params[0]["value"], -45.0);
  // The number and its text are checked apart: the value is plain -45, and the text adds one
  // decimal and the unit.
  EXPECT_EQ(params[0]["text"], "-45.0 dB");
  // The largest signed 32-bit number, which CLAP takes as an endless tail.
  EXPECT_EQ(j["tail"], 2147483647);
  EXPECT_EQ(j["latency"], 0);
}

// Tells the two failures apart by exit status: 1 for a bundle that can't be loaded, 2 for a
// command without its argument. The error text is discarded to keep the test log short.
TEST(Bundle, HostRefusesWhatIsNotABundle) {
  auto o = run(std::string(PLENVOR_HOST_EXE) + " list /nonexistent.clap 2>/dev/null");
  EXPECT_EQ(o.status, 1);
  o = run(std::string(PLENVOR_HOST_EXE) + " list 2>/dev/null");
  EXPECT_EQ(o.status, 2);
}

}  // namespace
