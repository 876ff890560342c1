// Float sample files holding NaN, infinities, values near the float limit or a sine of amplitude
// 1000, put wherever an instrument reads samples (a kit's round robins, a sample the user assigns to
// a pad, an instrument's zone, the slicer's recording) and rendered through the bundles with
// plenvor-host as a host plays them: every sample the host gets is finite and below +24 dBFS, and
// the audible part of each file still plays. User wavetables hold 16-bit amplitudes, not float
// samples: the loudest one they can hold plays within the same bounds.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base64/base64.h"
#include "clap/saved_state.h"
#include "dsp/chop/state.h"
#include "host/wav.h"
#include "support/instrument_folder.h"
#include "support/process.h"
#include "support/scratch_file.h"
#include "support/tonnell_commands.h"

namespace {

namespace fs = std::filesystem;
using plenvor::host::Audio;
using plenvor::json::Value;
using plenvor::test::bundle_path;
using plenvor::test::run;

constexpr uint32_t RATE = 48000;
const float CEILING = std::pow(10.0f, 24.0f / 20.0f);

struct Hostile {
  const char* name;
  float value;      // written over 400 samples of the bursts; 0 for none
  float amplitude;  // the bursts' peak
};

const float NAN_SAMPLE = std::numeric_limits<float>::quiet_NaN(), INF = std::numeric_limits<float>::infinity();
const Hostile FILES[] = {
    {"nan", NAN_SAMPLE, 0.5f}, {"inf", INF, 0.5f}, {"huge", 3e38f, 0.5f}, {"loud", 0.0f, 1000.0f}};

// Two seconds of four decaying 220 Hz bursts half a second apart (something to hear and to cut),
// 100 samples of each burst replaced by the hostile value with alternating signs.
std::string write_hostile(const Hostile& h, const std::string& folder) {
  Audio a;
  a.rate = RATE;
  std::vector<float> x(2 * RATE, 0.0f);
  for (size_t burst = 0; burst < 4; ++burst)
    for (size_t i = 0; i < RATE / 2; ++i) {
      const double t = double(i) / RATE;
      x[burst * RATE / 2 + i] = float(h.amplitude * std::exp(-8.0 * t) * std::sin(2.0 * M_PI * 220.0 * t));
      if (h.value != 0.0f && i >= 1000 && i < 1100) x[burst * RATE / 2 + i] = (i % 2 ? -1.0f : 1.0f) * h.value;
    }
  a.channels.push_back(std::move(x));
  const std::string path = folder + "/" + h.name + ".wav";
  EXPECT_TRUE(plenvor::host::write_wav(path, a).ok());
  return path;
}

std::string notes_file(const std::string& folder, const std::string& notes) {
  const std::string path = folder + "/notes.txt";
  std::ofstream(path) << notes;
  return path;
}

// The rendered channels, checked: finite everywhere, below the ceiling, and not silent.
void expect_bounded(const std::string& command, const std::string& out, const std::string& what) {
  const auto o = run(command);
  ASSERT_EQ(o.status, 0) << command << "\n" << o.out;
  auto audio = plenvor::host::read_wav(out);
  ASSERT_TRUE(audio) << what;
  size_t not_finite = 0;
  float peak = 0.0f;
  for (const auto& ch : audio->channels)
    for (const float v : ch) {
      if (!std::isfinite(v)) ++not_finite;
      else peak = std::max(peak, std::fabs(v));
    }
  EXPECT_EQ(not_finite, 0u) << what;
  EXPECT_LT(peak, CEILING) << what << ": " << 20.0 * std::log10(peak) << " dBFS";
  EXPECT_GT(peak, 1e-3f) << what << ": nothing played";
}

std::string host_render(const std::string& row, const std::string& options, const std::string& notes,
                        const std::string& out) {
  return std::string(PLENVOR_HOST_EXE) + " render " + bundle_path(row) + " --notes " + notes + " --out " + out +
         " --tail 0.2 " + options + " 2>&1";
}

// A kit whose kick plays the file as two round robins, with the file assigned to the snare by the
// user as the editor does; the kick twice (both round robins) and the snare.
TEST(HostileSamples, KitRoundRobinsAndAssignedPadSamples) {
  for (const Hostile& h : FILES) {
    plenvor::test::KitsRoot root;
    const std::string file = write_hostile(h, root.outside("").string());
    const fs::path kit = root.path() / "hostile";
    fs::create_directories(kit);
    fs::copy_file(file, kit / "a.wav");
    fs::copy_file(file, kit / "b.wav");
    std::ofstream(kit / "kit.json") << R"({"id": "hostile", "name": "Hostile", "mics": ["m0"],
      "pads": [{"note": 36, "name": "Kick", "layers": [{"vel": [1, 127], "rr": [{"files": {"m0": "a.wav"}},
                                                                             {"files": {"m0": "b.wav"}}]}]},
               {"note": 38, "name": "Snare", "layers": [{"vel": [1, 127], "rr": [{"files": {"m0": "a.wav"}}]}]}]})";
    auto snap = plenvor::test::tonnell_snapshot();
    plenvor::test::reply_of(plenvor::test::command("tonnell_kit_load", {{"kit", "hostile"}}, snap));
    plenvor::test::reply_of(
        plenvor::test::command("tonnell_sample_assign", {{"pad", "Snare"}, {"file", file}}, snap));
    const std::string folder = root.outside("").string();
    const std::string state = folder + "/state", out = folder + "/out.wav";
    std::ofstream(state, std::ios::binary)
        << plenvor::clap::Saved::make("com.plenvor.tonnell", snap.params, snap.state).encode();
    const std::string notes = notes_file(folder, "0 0.4 36 127\n0.5 0.4 36 127\n1 0.4 38 127\n1.5 0.4 38 90\n");
    expect_bounded(host_render("tonnell", "--state " + state, notes, out), out, std::string("kit ") + h.name);
  }
}

// The first installed instrument, what a fresh player plays, with the file as its only zone.
TEST(HostileSamples, InstrumentZones) {
  for (const Hostile& h : FILES) {
    plenvor::test::InstrumentRoot root;
    const fs::path folder = root.instrument(
        "Hostile", R"({"articulations": [{"id": "sus", "kind": "sustain", "zones": [{"root": 57, "keys": [0, 127],
                     "layers": [{"vel": [1, 127], "rr": [{"files": {"main": "t0.wav"}}]}]}]}]})");
    fs::copy_file(write_hostile(h, root.outside("").string()), folder / "t0.wav");
    const std::string out = root.outside("out.wav").string();
    const std::string notes = notes_file(root.outside("").string(), "0 1.5 57 127\n0.2 1 64 127\n0.4 1 69 100\n");
    expect_bounded(host_render("sampled", "", notes, out), out, std::string("instrument ") + h.name);
  }
}

// The slicer's recording, cut by its own command as the editor asks (the audible part is found
// whatever else the file holds) and played from C2 up.
TEST(HostileSamples, SlicerRecordings) {
  for (const Hostile& h : FILES) {
    const std::string folder = plenvor::test::scratch_file("hostile", std::string("chop-") + h.name);
    fs::remove_all(folder);
    fs::create_directories(folder + "/chops");
    ::setenv("PLENVOR_CHOPS_DIR", (folder + "/chops").c_str(), 1);
    const std::string file = write_hostile(h, folder);
    plenvor::model::Plugin snap;
    snap.kind = "chop";
    const Value cut = plenvor::test::reply_of(plenvor::test::command("chop", {{"source", file}}, snap));
    EXPECT_GE(cut.value("cuts", 0), 1) << h.name;
    const std::string state = folder + "/state", out = folder + "/out.wav";
    std::ofstream(state, std::ios::binary)
        << plenvor::clap::Saved::make("com.plenvor.chop", snap.params, snap.state).encode();
    const std::string notes = notes_file(folder, "0 0.4 36 127\n0.5 0.4 37 127\n1 0.4 38 127\n1.5 0.4 39 127\n");
    expect_bounded("PLENVOR_CHOPS_DIR=" + folder + "/chops " + host_render("chop", "--state " + state, notes, out),
                   out, std::string("slicer ") + h.name);

    // The file itself named as the recording, as a saved state may name any file.
    plenvor::dsp::chop::State direct;
    direct.source = file;
    direct.slices = {plenvor::dsp::chop::Slice::of(0.0, 0.5), plenvor::dsp::chop::Slice::of(0.5, 1.0)};
    std::ofstream(state, std::ios::binary)
        << plenvor::clap::Saved::make("com.plenvor.chop", {}, *plenvor::dsp::chop::State::encode(direct)).encode();
    expect_bounded(host_render("chop", "--state " + state, notes, out), out, std::string("slicer state ") + h.name);
    ::unsetenv("PLENVOR_CHOPS_DIR");
  }
}

// A user wavetable of 32 frames whose 1023 harmonics are all at full amplitude and in phase (one
// impulse per cycle), played as a chord by the first oscillator.
TEST(HostileSamples, UserWavetables) {
  const std::vector<uint8_t> records(32 * 1023 * 4, 0xFF);
  std::vector<uint8_t> in_phase = records;
  for (size_t i = 2; i < in_phase.size(); i += 4) in_phase[i] = in_phase[i + 1] = 0;
  const std::string table = nlohmann::json{{"name", "loud"}, {"about", ""}, {"frames", 32}, {"harm", 1023},
                                           {"data", plenvor::base64::encode_unpadded(in_phase)}}
                                .dump();
  const std::string folder = plenvor::test::scratch_file("hostile", "ulvo");
  fs::remove_all(folder);
  fs::create_directories(folder);
  const std::string state = folder + "/state", out = folder + "/out.wav";
  std::ofstream(state, std::ios::binary)
      << plenvor::clap::Saved::make("com.plenvor.ulvo", {{"osc1_table", 160.0}},
                                    R"({"preset":null,"user":[)" + table + "]}")
             .encode();
  const std::string notes = notes_file(folder, "0 1 36 127\n0 1 48 127\n0 1 60 127\n0 1 72 127\n0 1 84 127\n");
  expect_bounded(host_render("ulvo", "--state " + state, notes, out), out, "user wavetable");
}

}  // namespace
