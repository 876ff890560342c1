// The analog synthesizer's bundle as a host sees it: 195 parameters in table order whose ids are
// the FNV-1a hashes of their names, choice values shown by name, a state that round-trips, 24
// frames of latency; and as it plays from plenvor-host: silence before the first note, pitches
// and arpeggiated onsets measured by aubio (aubiopitch, aubioonset) against equal temperament and
// the step grid.
#include <gtest/gtest.h>

#include <cmath>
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

// Onsets found by aubioonset (spectral flux, 1024-frame window, hop 128) against the grid's times
// up to `until` seconds: each within 2 ms of one found, and nothing found away from the grid.
void expect_onsets(const std::string& wav, const std::vector<double>& grid, double until) {
  std::vector<double> found;
  for (const auto& r : rows("aubioonset -i " + wav + " -O specflux -B 1024 -H 128"))
    if (r[0] < until) found.push_back(r[0]);
  for (const double t : grid) {
    double nearest = 1.0;
    for (const double f : found) nearest = std::min(nearest, std::abs(f - t));
    EXPECT_LT(nearest, 0.002) << "step at " << t;
  }
  for (const double f : found) {
    double nearest = 1.0;
    for (const double t : grid) nearest = std::min(nearest, std::abs(f - t));
    EXPECT_LT(nearest, 0.002) << "onset at " << f;
  }
}

TEST(KavraBundle, ArpeggiatorOnsetsFollowTheGridWithSwing) {
  // 1/16 at 120 BPM: 0.125 s steps, every second one late by a third of a step.
  const std::string patch = "--param arp_on=1 --param arp_swing=0.33 --param aenv_release_ms=5 --tail 0.1";
  std::vector<double> playing, stopped;
  for (int k = 1; k <= 14; ++k) playing.push_back(0.125 * k + (k % 2 ? 0.33 * 0.125 : 0.0));
  // A playing transport from song position 0: the key at 0.01 s waits for the next step.
  expect_onsets(render("arp_playing", "0.01 2.0 60 100\n", patch + " --tempo 120"), playing, 1.9);
  // Stopped, in blocks of 100 frames: the grid starts at the key and keeps its time across blocks.
  for (int k = 0; k <= 12; ++k) stopped.push_back(0.3 + 0.125 * k + (k % 2 ? 0.33 * 0.125 : 0.0));
  expect_onsets(render("arp_stopped", "0.3 2.0 60 100\n", patch + " --stopped --block 100"), stopped, 1.9);
}

TEST(KavraBundle, SequencerOnsetsFollowTheGrid) {
  // Steps 3 and 7 are rests; the pattern of 8 steps wraps.
  const std::string patch =
      "--param seq_on=1 --param seq_length=8 --param seq_s3_on=0 --param seq_s7_on=0 --param seq_s2_note=7 "
      "--param seq_s5_note=12 --param aenv_release_ms=5 --tempo 120 --tail 0.1";
  std::vector<double> grid;
  for (int k = 1; k <= 14; ++k)
    if (k % 8 != 2 && k % 8 != 6) grid.push_back(0.125 * k);
  expect_onsets(render("seq_playing", "0.01 2.0 48 100\n", patch), grid, 1.9);
}

TEST(KavraBundle, PassesTheValidator) {
  const auto o = run(HOST + "validate " + bundle_path("kavra"));
  EXPECT_EQ(o.status, 0) << o.out;
}

}  // namespace
