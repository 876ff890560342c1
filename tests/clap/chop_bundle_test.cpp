// The slicer's bundle as plenvor-host renders it offline from a saved state and a note list: pads
// from C2 play their slices as recorded from the first block, pitch_lock puts a slice sung at A3
// on the key played (measured by aubiopitch), and a state naming something that is not a
// recording plays nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include <dlfcn.h>

#include "assets/wav_writer.h"
#include "clap/driver.h"
#include "clap/memory_stream.h"
#include "dsp/chop/state.h"
#include "host/wav.h"
#include "support/process.h"
#include "support/scratch_file.h"
#include "support/signal.h"
#include "support/starter_content.h"

namespace {

using plenvor::dsp::chop::State;
using plenvor::test::bundle_path;
using plenvor::test::run;

constexpr double RATE = 48000.0;

struct Recording {
  std::vector<float> samples;
  std::string path;
  // 0-1 s a 220 Hz tone (A3), then pink noise.
  Recording() {
    samples = plenvor::test::sine(220.0, RATE, 48000, 0.5);
    const auto noise = plenvor::test::pink_noise(3, 96000, 0.3);
    samples.insert(samples.end(), noise.begin(), noise.end());
    path = plenvor::test::scratch_file("chopb", "recording.wav");
    EXPECT_TRUE(plenvor::assets::write_wav(path, std::vector<std::vector<float>>{samples}, 32, RATE).ok());
  }
};

std::string state_file(const std::string& source, const std::string& name) {
  State st;
  st.source = source;
  using plenvor::dsp::chop::Slice;
  st.slices = {Slice::of(0.0, 1.0, 57.0f), Slice::of(1.0, 1.25), Slice::of(1.5, 1.75), Slice::of(2.0, 2.25)};
  const nlohmann::json saved = {{"format", "plenvor-plugin"}, {"version", 1}, {"plugin", "com.plenvor.chop"},
                                {"params", nlohmann::json::object()}, {"state", *State::encode(st)}};
  const std::string path = plenvor::test::scratch_file("chopb", name);
  std::ofstream(path) << saved.dump();
  return path;
}

// Renders the notes from the state; `status` is the host's exit status expected (1: it reports
// a silent rendering).
std::vector<float> render(const std::string& state, const std::string& notes, const std::string& options,
                          int status = 0) {
  const std::string list = plenvor::test::scratch_file("chopb", "notes.txt");
  std::ofstream(list) << notes;
  const std::string out = plenvor::test::scratch_file("chopb", "out.wav");
  const std::string command = "PLENVOR_CHOPS_DIR=" + plenvor::test::scratch_file("chopb", "chops") + " " +
                              PLENVOR_HOST_EXE + " render " + bundle_path("chop") + " --state " + state +
                              " --notes " + list + " --out " + out +
                              " --param comp=0 --param width=0 --param level_db=0 --param velocity=0 --tail 0.1 " +
                              options;
  EXPECT_EQ(run(command).status, status) << command;
  auto read = plenvor::host::read_wav(out);
  std::filesystem::remove(out);
  if (!read) return {};
  return read->channels[0];
}

double correlation(std::span<const float> a, std::span<const float> b) {
  double ab = 0, aa = 0, bb = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    ab += double(a[i]) * b[i];
    aa += double(a[i]) * a[i];
    bb += double(b[i]) * b[i];
  }
  return ab / std::sqrt(aa * bb + 1e-30);
}

TEST(ChopBundle, PadsFromC2PlayTheirSlices) {
  const Recording rec;
  const std::string state = state_file(rec.path, "pads.json");
  // Keymap slices: C2, C#2, D2 and D#2 a second apart, the first in the first block: offline, the
  // recording is loaded before rendering starts.
  const auto out = render(state, "0 1.2 36 127\n1 0.3 37 127\n2 0.3 38 127\n3 0.3 39 127\n",
                          "--param keymap=1 --param pitch_lock=0");
  ASSERT_GE(out.size(), size_t(3.3 * RATE));
  const double starts[] = {0.0, 1.0, 1.5, 2.0};
  const double lengths[] = {1.0, 0.25, 0.25, 0.25};
  for (size_t pad = 0; pad < 4; ++pad) {
    const auto at = static_cast<size_t>(double(pad) * RATE), from = static_cast<size_t>(starts[pad] * RATE);
    const size_t skip = 2400, len = static_cast<size_t>(lengths[pad] * RATE) - skip - 400;
    EXPECT_GE(correlation(std::span(out).subspan(at + skip, len), std::span(rec.samples).subspan(from + skip, len)),
              0.99)
        << pad;
  }
}

TEST(ChopBundle, PitchLockPlaysTheKeyPressed) {
  const Recording rec;
  const std::string state = state_file(rec.path, "lock.json");
  // Split mode: C4 plays the selected slice 0, sung at A3, retuned to C4.
  const auto out = render(state, "0.5 1.0 60 127\n", "");
  const std::string wav = plenvor::test::scratch_file("chopb", "lock.wav");
  ASSERT_TRUE(plenvor::host::write_wav(wav, plenvor::host::Audio{48000, {out}}).ok());
  const auto o = run("aubiopitch -i " + wav + " -p yinfft -B 4096 -H 512");
  ASSERT_EQ(o.status, 0);
  std::vector<double> hz;
  std::istringstream lines(o.out);
  for (double t, f; lines >> t >> f;)
    if (t > 0.7 && t < 1.3 && f > 0.0) hz.push_back(f);
  ASSERT_FALSE(hz.empty());
  std::nth_element(hz.begin(), hz.begin() + static_cast<long>(hz.size() / 2), hz.end());
  EXPECT_LT(std::abs(1200.0 * std::log2(hz[hz.size() / 2] / 261.6256)), 5.0) << hz[hz.size() / 2];
}

TEST(ChopBundle, AStateNamingNoRecordingPlaysNothing) {
  const std::string text = plenvor::test::scratch_file("chopb", "text.wav");
  std::ofstream(text) << "words";
  for (const std::string& source : {text, std::string("/dev/zero"), text + ".missing"}) {
    const auto out = render(state_file(source, "none.json"), "0.1 0.5 36 127\n", "--param keymap=1", 1);
    ASSERT_FALSE(out.empty()) << source;
    EXPECT_EQ(*std::max_element(out.begin(), out.end()), 0.0f) << source;
  }
}

// Cut by transients, the starter phrase gives its eight notes, each where aubio hears it start
// (tests/data/starter_phrase_onsets_aubio.csv, made by tools/oracles/starter_onsets_aubio.py) and
// none where a note is released.
TEST(ChopBundle, TransientsCutWhereTheStarterPhraseNotesStart) {
  std::vector<double> reference;
  std::ifstream csv(std::string(PLENVOR_TEST_DATA) + "/starter_phrase_onsets_aubio.csv");
  for (std::string line; std::getline(csv, line);)
    if (!line.empty() && line[0] != '#') reference.push_back(std::stod(line));
  ASSERT_EQ(reference.size(), 8u);
  const auto& starter = plenvor::test::starter_content();
  const std::string state = plenvor::test::scratch_file("chopb", "transients.json");
  const auto o = run(starter.env + PLENVOR_HOST_EXE + " command " + bundle_path("chop") + " chop '{\"source\": \"" +
                     starter.recording().string() + "\", \"how\": \"transients\"}' --state-out " + state);
  ASSERT_EQ(o.status, 0) << o.out;
  std::ifstream saved(state);
  const auto slices = nlohmann::json::parse(nlohmann::json::parse(saved)["state"].get<std::string>())["slices"];
  ASSERT_EQ(slices.size(), reference.size()) << slices.dump();
  for (size_t i = 0; i < reference.size(); ++i)
    EXPECT_NEAR(slices[i]["s"].get<double>(), reference[i], 0.005) << "cut " << i;
}

TEST(ChopBundle, UnloadedAndReloadedWhileARecordingLoads) {
  // A minute of sound takes the loader a while; the bundle is torn down meanwhile.
  const std::string path = plenvor::test::scratch_file("chopb", "minute.flac");
  ASSERT_EQ(run("sox -n -r 48000 -c 2 -b 16 '" + path + "' synth 60 pinknoise").status, 0);
  const std::string saved = [&] {
    std::ifstream in(state_file(path, "minute.json"));
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  const std::string bundle = bundle_path("chop");
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    void* lib = dlopen(bundle.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    const auto* entry = static_cast<const clap_plugin_entry*>(dlsym(lib, "clap_entry"));
    ASSERT_TRUE(entry && entry->init(bundle.c_str()));
    const auto* factory = static_cast<const clap_plugin_factory*>(entry->get_factory(CLAP_PLUGIN_FACTORY_ID));
    plenvor::test::TestHost host;
    const clap_plugin* plugin = factory->create_plugin(factory, &host.record, "com.plenvor.chop");
    ASSERT_NE(plugin, nullptr);
    ASSERT_TRUE(plugin->init(plugin));
    const auto* state = static_cast<const clap_plugin_state*>(plugin->get_extension(plugin, CLAP_EXT_STATE));
    plenvor::test::MemoryStream stream(saved);
    ASSERT_TRUE(state->load(plugin, &stream.in));
    ASSERT_TRUE(plugin->activate(plugin, 48000.0, 1, 512));
    plugin->deactivate(plugin);
    plugin->destroy(plugin);
    entry->deinit();
    ASSERT_EQ(dlclose(lib), 0);
    // Really gone: a loader still in its code would now run into unmapped memory.
    EXPECT_EQ(dlopen(bundle.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
  }
}

}  // namespace
