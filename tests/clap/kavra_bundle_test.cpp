// The analog synthesizer's bundle as a host sees it: 195 parameters in table order whose ids are
// the FNV-1a hashes of their names, choice values shown by name, a state that round-trips, 24
// frames of latency; and as it plays from plenvor-host: silence before the first note, pitches
// and arpeggiated onsets measured by aubio (aubiopitch, aubioonset) against equal temperament and
// the step grid.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "dsp/kavra/vocabulary.h"
#include "host/wav.h"
#include "support/process.h"
#include "support/scratch_file.h"

namespace {

using plenvor::test::bundle_path;
using plenvor::test::run;

const std::string HOST = std::string(PLENVOR_HOST_EXE) + " ";

// 32-bit FNV-1a with bit 31 cleared, written out here as the hosts' documentation gives it.
uint32_t expected_id(std::string_view name) {
  uint32_t h = 2166136261u;
  for (unsigned char c : name) {
    h ^= c;
    h *= 16777619u;
  }
  return h & 0x7FFFFFFFu;
}

size_t at(std::string_view name) { return plenvor::dsp::kavra::index(name).value_or(0); }

nlohmann::json info(const std::string& options = "") {
  const auto o = run(HOST + "info " + bundle_path("kavra") + " " + options);
  EXPECT_EQ(o.status, 0) << o.out;
  return nlohmann::json::parse(o.out, nullptr, false);
}

TEST(KavraBundle, ListsEveryParameterWithItsIdAndValueText) {
  const auto i = info();
  ASSERT_TRUE(i.contains("params"));
  const auto& params = i.at("params");
  ASSERT_EQ(params.size(), 195u);
  for (size_t p = 0; p < params.size(); ++p) {
    const auto& spec = plenvor::dsp::kavra::KAVRA_PARAMS[p];
    EXPECT_EQ(params[p].at("id").get<uint32_t>(), expected_id(spec.name)) << spec.name;
    EXPECT_EQ(params[p].at("default").get<double>(), spec.def) << spec.name;
  }
  const struct {
    const char* name;
    const char* text;
  } texts[] = {{"voicing", "mono"}, {"slope", "24"},      {"keytrack", "third"}, {"osc1_octave", "8"},
               {"mod1_src", "lfo1"}, {"delay_sync", "1/8"}, {"arp_rate", "1/16"}, {"osc2_sync", "Off"}};
  for (const auto& t : texts) EXPECT_EQ(params[at(t.name)].at("text"), t.text) << t.name;
  ASSERT_EQ(i.at("note_ports").at("inputs").size(), 1u);

  const auto set = info("--param slope=1 --param osc3_wave=5 --param lfo2_sync=12 --param sub_octave=1");
  EXPECT_EQ(set.at("params")[at("slope")].at("text"), "12");
  EXPECT_EQ(set.at("params")[at("osc3_wave")].at("text"), "narrow_pulse");
  EXPECT_EQ(set.at("params")[at("lfo2_sync")].at("text"), "1/16t");
  EXPECT_EQ(set.at("params")[at("sub_octave")].at("text"), "-2");
}

TEST(KavraBundle, StateRoundTripIsByteIdentical) {
  for (const char* chunk : {"", " --chunk 1"}) {
    const auto o = run(HOST + "state roundtrip " + bundle_path("kavra") +
                       " --param cutoff=500 --param slope=1 --param osc2_fine=-3.5 --param seq_s16_glide=1" +
                       chunk);
    EXPECT_EQ(o.status, 0) << o.out;
    EXPECT_EQ(o.out.rfind("byte-identical: ", 0), 0u) << o.out;
  }
}

TEST(KavraBundle, ReportsTheHalfBandLatency) { EXPECT_EQ(info().at("latency"), 24); }

// Renders a note list (lines of START LENGTH KEY VELOCITY, seconds) with the options; the WAV's path.
std::string render(const std::string& name, const std::string& notes, const std::string& options) {
  const std::string list = plenvor::test::scratch_file("kavra", name + ".txt");
  std::ofstream(list) << notes;
  const std::string out = plenvor::test::scratch_file("kavra", name + ".wav");
  const std::string command =
      HOST + "render " + bundle_path("kavra") + " --notes " + list + " --out " + out + " " + options;
  EXPECT_EQ(run(command).status, 0) << command;
  std::filesystem::remove(list);
  return out;
}

// Each line's numbers, from a command printing one row per line.
std::vector<std::vector<double>> rows(const std::string& command) {
  const auto o = run(command);
  EXPECT_EQ(o.status, 0) << command;
  std::vector<std::vector<double>> out;
  std::istringstream lines(o.out);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::vector<double> row;
    for (double v; fields >> v;) row.push_back(v);
    if (!row.empty()) out.push_back(row);
  }
  return out;
}

TEST(KavraBundle, SilentUntilTheFirstNoteAndNeverPastFullScale) {
  const auto wav = render("loud", "1.0 1.5 36 127\n1.2 1.0 48 127\n",
                          "--param level_db=12 --param drive=1 --param resonance=1 --param mix_osc3=1 "
                          "--param mix_sub=1 --param out_drive=1 --param delay_on=1 --param delay_mix=1 --tail 1");
  auto read = plenvor::host::read_wav(wav);
  std::filesystem::remove(wav);
  ASSERT_TRUE(read) << read.error().message;
  float before = 0.0f, after = 0.0f;  // the peaks before and after the first note at 1 s
  for (const auto& ch : read->channels) {
    for (size_t i = 0; i < ch.size(); ++i) {
      float& peak = i < 48000 ? before : after;
      peak = std::max(peak, std::abs(ch[i]));
    }
  }
  EXPECT_EQ(before, 0.0f);
  EXPECT_GT(after, 0.9f);
  EXPECT_LE(after, 1.0f);
}

TEST(KavraBundle, OscillatorOneIsInTuneByAubiopitch) {
  // Osc 1 alone (a triangle), no drift, the filter wide open; one second per key.
  const int keys[] = {28, 45, 57, 69, 81, 93, 100};
  std::string notes;
  for (size_t i = 0; i < std::size(keys); ++i) notes += std::to_string(i) + " 1.0 " + std::to_string(keys[i]) + " 100\n";
  const auto wav = render("pitch", notes,
                          "--param mix_osc2=0 --param osc1_wave=0 --param age=0 --param cutoff=20000 "
                          "--param keytrack=0 --param env_amount=0 --param filter_velocity=0 --tail 0.1");
  const auto track = rows("aubiopitch -i " + wav + " -p mcomb -B 4096 -H 512");
  std::filesystem::remove(wav);
  for (size_t i = 0; i < std::size(keys); ++i) {
    std::vector<double> hz;
    for (const auto& r : track)
      if (r.size() == 2 && r[0] > i + 0.3 && r[0] < i + 0.9 && r[1] > 0.0) hz.push_back(r[1]);
    ASSERT_FALSE(hz.empty()) << keys[i];
    std::nth_element(hz.begin(), hz.begin() + static_cast<long>(hz.size() / 2), hz.end());
    const double expected = 440.0 * std::pow(2.0, (keys[i] - 69) / 12.0);
    EXPECT_LT(std::abs(1200.0 * std::log2(hz[hz.size() / 2] / expected)), 1.0) << keys[i];
  }
}

// Onsets found by aubioonset (phase deviation, 512-frame window, hop 32) against the grid's times
// before `until` seconds: each step within 2 ms of one found, and nothing found away from the grid
// but near where a note ends (half a step later: a release is a change of spectrum too).
void expect_onsets(const std::string& wav, const std::vector<double>& grid, double until) {
  std::vector<double> found;
  for (const auto& r : rows("aubioonset -i " + wav + " -O phase -B 512 -H 32"))
    if (r[0] < until) found.push_back(r[0]);
  std::filesystem::remove(wav);
  for (const double t : grid) {
    double nearest = 1.0;
    for (const double f : found) nearest = std::min(nearest, std::abs(f - t));
    EXPECT_LT(nearest, 0.002) << "step at " << t;
  }
  for (const double f : found) {
    double nearest = 1.0, from_end = 1.0;
    for (const double t : grid) {
      nearest = std::min(nearest, std::abs(f - t));
      from_end = std::min(from_end, std::abs(f - t - 0.0625));
    }
    if (from_end > 0.015) {
      EXPECT_LT(nearest, 0.002) << "onset at " << f;
    }
  }
}

// Steps of 0.125 s (1/16 at 120 BPM) from `first`, every second one late by `swing` of a step,
// those before `until` whose place in a pattern of 8 is not a rest.
std::vector<double> grid(double first, int k0, double swing, double until, std::vector<int> rests = {}) {
  std::vector<double> out;
  for (int k = k0;; ++k) {
    const double t = first + 0.125 * (k - k0) + (k % 2 ? swing * 0.125 : 0.0);
    if (t >= until) return out;
    if (std::find(rests.begin(), rests.end(), k % 8) == rests.end()) out.push_back(t);
  }
}

// A bright, clicky patch (filter open, no attack, a short release) gives onsets a detector can place.
const std::string BRIGHT =
    "--param aenv_release_ms=5 --param aenv_attack_ms=0 --param cutoff=20000 --param env_amount=0 "
    "--param age=0 --tail 0.1 ";

TEST(KavraBundle, ArpeggiatorOnsetsFollowTheGridWithSwing) {
  const std::string patch = BRIGHT + "--param arp_on=1 --param arp_swing=0.33";
  // A playing transport from song position 0: the key at 0.01 s waits for step 1 (0.125 s).
  expect_onsets(render("arp_playing", "0.01 2.0 60 100\n", patch + " --tempo 120"), grid(0.125, 1, 0.33, 1.9), 1.9);
  // Stopped, in blocks of 100 frames: the grid starts at the key and keeps its time across blocks.
  expect_onsets(render("arp_stopped", "0.3 2.0 60 100\n", patch + " --stopped --block 100"), grid(0.3, 0, 0.33, 1.9),
                1.9);
}

TEST(KavraBundle, SequencerOnsetsFollowTheGrid) {
  // A pattern of 8 steps with rests on its third and seventh.
  const std::string patch = BRIGHT +
                            "--param seq_on=1 --param seq_length=8 --param seq_s3_on=0 --param seq_s7_on=0 "
                            "--param seq_s2_note=7 --param seq_s5_note=12 --tempo 120";
  expect_onsets(render("seq_playing", "0.01 2.0 48 100\n", patch), grid(0.125, 1, 0.0, 1.9, {2, 6}), 1.9);
}

TEST(KavraBundle, SequencerPlaysEveryPassOfAHostLoop) {
  // A loop of two beats (one second at 120 BPM): every pass plays the pattern from its first step
  // on the grid, rests on the third and seventh.
  const std::string patch = BRIGHT +
                            "--param seq_on=1 --param seq_length=8 --param seq_s3_on=0 --param seq_s7_on=0 "
                            "--param seq_s2_note=7 --param seq_s5_note=12 --tempo 120 --loop 0:2";
  std::vector<double> passes;
  for (int pass = 0; pass < 3; ++pass)
    for (double t : grid(0.0, 0, 0.0, 1.0, {2, 6}))
      if (pass + t < 2.9) passes.push_back(pass + t);
  expect_onsets(render("seq_loop", "0.0 3.0 48 100\n", patch), passes, 2.9);
}

TEST(KavraBundle, PassesTheValidator) {
  const auto o = run(HOST + "validate " + bundle_path("kavra"));
  EXPECT_EQ(o.status, 0) << o.out;
}

}  // namespace
