// The multi-sampled player's bundle: plenvor-host renders offline the instrument a saved state
// names (or, without one, the first installed instrument), at the played keys' pitch; the state
// text survives the round trip; and the bundle can be unloaded and loaded again while an
// instrument still loads.
#include <dlfcn.h>

#include <cmath>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "clap/driver.h"
#include "host/wav.h"
#include "support/fft_power.h"
#include "support/instrument_folder.h"
#include "support/process.h"
#include "support/scratch_file.h"

namespace {

namespace fs = std::filesystem;
using plenvor::test::bundle_path;
using plenvor::test::note_hz;
using plenvor::test::run;

const std::string HOST = std::string(PLENVOR_HOST_EXE) + " ";

std::string temp(const std::string& name) { return plenvor::test::scratch_file("sampled", name); }

// One sustained articulation whose single zone covers every key, recorded at `recorded` (a MIDI
// note) and labelled as sounding at `root`.
std::string one_zone(int root, int files = 1) {
  std::string rrs;
  for (int i = 0; i < files; ++i)
    rrs += std::string(i ? "," : "") + R"({"files": {"main": "t)" + std::to_string(i) + R"(.wav"}})";
  return R"({"articulations": [{"id": "sus", "kind": "sustain", "zones": [{"root": )" + std::to_string(root) +
         R"(, "keys": [0, 127], "layers": [{"vel": [1, 127], "rr": [)" + rrs + "]}]}]}]}";
}

std::string state_file(const std::string& state_text) {
  const nlohmann::json saved = {{"format", "plenvor-plugin"}, {"version", 1}, {"plugin", "com.plenvor.sampled"},
                                {"params", nlohmann::json::object()}, {"state", state_text}};
  const std::string path = temp("state.json");
  std::ofstream(path) << saved.dump();
  return path;
}

// The pitch of key 64 held for a second, as rendered.
double rendered_pitch(const std::string& options) {
  const std::string notes = temp("notes.txt"), out = temp("out.wav");
  std::ofstream(notes) << "0 1 64 100\n";
  const auto o = run(HOST + "render " + bundle_path("sampled") + " --notes " + notes + " --out " + out + " " + options);
  EXPECT_EQ(o.status, 0) << o.out;
  auto audio = plenvor::host::read_wav(out);
  std::remove(out.c_str());
  std::remove(notes.c_str());
  if (!audio || audio->channels[0].size() < 48000) return 0.0;
  const auto& x = audio->channels[0];
  const auto s = plenvor::test::spectrum(std::span(x).subspan(4800, 32768), 32768, audio->rate);
  return s.peak_hz(200.0, 600.0);
}

TEST(SampledBundle, PlaysTheSavedInstrumentOrTheFirstInstalled) {
  plenvor::test::InstrumentRoot root;
  // "Alpha" comes first by name: a recording of note 60 marked as note 67, so key 64 sounds as 57.
  const fs::path alpha = root.instrument("Alpha", one_zone(67));
  const fs::path cello = root.instrument("Strings/Cello", one_zone(60));
  plenvor::test::InstrumentRoot::tone(alpha / "t0.wav", note_hz(60), 48000 * 2);
  plenvor::test::InstrumentRoot::tone(cello / "t0.wav", note_hz(60), 48000 * 2, 44100.0);
  const double by_default = rendered_pitch("");
  EXPECT_NEAR(1200.0 * std::log2(by_default / note_hz(57)), 0.0, 1.0);
  const std::string text = R"({"instrument":")" + cello.string() + R"(","id":"Cello"})";
  const std::string state = state_file(text);
  const double named = rendered_pitch("--state " + state);
  EXPECT_NEAR(1200.0 * std::log2(named / note_hz(64)), 0.0, 1.0);
  const auto o = run(HOST + "state roundtrip " + bundle_path("sampled") + " --in " + state);
  EXPECT_EQ(o.status, 0) << o.out;
  std::remove(state.c_str());
}

TEST(SampledBundle, UnloadedAndLoadedAgainWhileAnInstrumentLoads) {
  plenvor::test::InstrumentRoot root;
  const fs::path big = root.instrument("Big", one_zone(60, 48));
  for (int i = 0; i < 48; ++i)
    plenvor::test::InstrumentRoot::tone(big / ("t" + std::to_string(i) + ".wav"), 200.0 + i, 48000 * 4, 44100.0);
  const std::string path = bundle_path("sampled");
  plenvor::test::TestHost host;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    const auto* entry = static_cast<const clap_plugin_entry*>(dlsym(lib, "clap_entry"));
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(entry->init(path.c_str()));
    const auto* factory = static_cast<const clap_plugin_factory*>(entry->get_factory(CLAP_PLUGIN_FACTORY_ID));
    ASSERT_NE(factory, nullptr);
    const clap_plugin* plugin = factory->create_plugin(factory, &host.record, "com.plenvor.sampled");
    ASSERT_NE(plugin, nullptr);
    ASSERT_TRUE(plugin->init(plugin));  // takes the first installed instrument as its state
    ASSERT_TRUE(plugin->activate(plugin, 48000.0 + round, 32, 512));  // its load starts here
    plugin->deactivate(plugin);
    plugin->destroy(plugin);
    entry->deinit();  // waits for the loader
    ASSERT_EQ(dlclose(lib), 0);
    EXPECT_EQ(dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
  }
}

}  // namespace
