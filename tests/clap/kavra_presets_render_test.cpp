// Every factory preset of the analog synthesizer loaded by "kavra_patch", saved as the plug-in's
// state and rendered through the bundle by plenvor-host at 48 kHz with the phrase its level was
// calibrated with (tests/data/kavra_levels.csv, written by plenvor-kavra-levels with libebur128):
// finite, not silent, never above full scale, its integrated loudness (BS.1770 with both gates,
// measured here) within 1.5 LU of the calibration target; a preset that runs its sequencer or
// arpeggiator starts its first note on the transport's first step. Renders run three at a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <vector>

#include "clap/saved_state.h"
#include "commands/dispatch.h"
#include "dsp/biquad.h"
#include "dsp/kavra/presets.h"
#include "dsp/kavra/synth.h"
#include "dsp/kavra/vocabulary.h"
#include "dsp/loudness.h"
#include "host/wav.h"
#include "support/process.h"
#include "support/scratch_file.h"
#include "support/settings_folder.h"

namespace {

using namespace plenvor;

constexpr double RATE = 48000.0;
constexpr double LATENCY_SECONDS = dsp::kavra::synth::LATENCY / RATE;

struct Row {
  std::string name, notes;
  double tempo = 0, seconds = 0, level = 0, lufs = 0, target = 0;
};

std::vector<Row> rows() {
  std::ifstream in(std::string(PLENVOR_TEST_DATA) + "/kavra_levels.csv");
  std::vector<Row> out;
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::vector<std::string> f;
    std::stringstream s(line);
    for (std::string cell; std::getline(s, cell, ',');) f.push_back(cell);
    if (f.size() != 7) continue;
    out.push_back({f[0], f[1], std::stod(f[2]), std::stod(f[3]), std::stod(f[4]), std::stod(f[5]), std::stod(f[6])});
  }
  return out;
}

// Integrated loudness after ITU-R BS.1770-4: K-weighted mean squares of 400 ms blocks every 100 ms,
// an absolute gate at -70 LUFS, then a relative gate 10 LU below the loudness of what passed.
double integrated_lufs(const host::Audio& wav) {
  const float rate = static_cast<float>(RATE);
  std::vector<double> power(wav.channels[0].size(), 0.0);
  for (const auto& channel : wav.channels) {
    dsp::Biquad shelf = dsp::k_weighting_shelf(rate), high = dsp::k_weighting_high_pass(rate);
    for (size_t i = 0; i < channel.size(); ++i) {
      const double y = high.tick(shelf.tick(channel[i]));
      power[i] += y * y;
    }
  }
  const size_t block = static_cast<size_t>(0.4 * RATE), hop = static_cast<size_t>(0.1 * RATE);
  std::vector<double> blocks;
  for (size_t at = 0; at + block <= power.size(); at += hop) {
    double sum = 0;
    for (size_t i = at; i < at + block; ++i) sum += power[i];
    blocks.push_back(sum / block);
  }
  const auto gated_mean = [&](double threshold) {
    double sum = 0;
    size_t n = 0;
    for (double b : blocks)
      if (dsp::Loudness::loudness_of(b) > threshold) sum += b, ++n;
    return n ? sum / n : 0.0;
  };
  const double relative = dsp::Loudness::loudness_of(gated_mean(-70.0)) - 10.0;
  return dsp::Loudness::loudness_of(gated_mean(std::max(relative, -70.0)));
}

struct Rendered {
  std::string error;
  host::Audio wav;
};

Rendered render(const Row& row, const dsp::ParamMap& params, const std::optional<std::string>& state) {
  const std::string base = test::scratch_file("kavra", row.name);
  const std::string saved = base + ".state", notes = base + ".txt", wav = base + ".wav";
  std::ofstream(saved, std::ios::binary) << clap::Saved::make("com.plenvor.kavra", params, state).encode();
  std::string lines = row.notes;
  std::replace(lines.begin(), lines.end(), ';', '\n');
  std::ofstream(notes) << lines << "\n";
  std::string command = std::string(PLENVOR_HOST_EXE) + " render " + test::bundle_path("kavra") + " --notes '" +
                        notes + "' --state '" + saved + "' --out '" + wav + "' --block 256 --tail 1";
  if (row.tempo > 0) command += " --tempo " + std::to_string(row.tempo);
  Rendered out;
  if (test::run(command).status != 0) {
    out.error = "render failed: " + command;
    return out;
  }
  auto read = host::read_wav(wav);
  if (!read) {
    out.error = read.error().message;
    return out;
  }
  out.wav = std::move(*read);
  std::filesystem::remove(wav);
  return out;
}

void check(const Row& row, const Rendered& r) {
  SCOPED_TRACE(row.name);
  ASSERT_EQ(r.error, "");
  double peak = 0;
  for (const auto& channel : r.wav.channels)
    for (float x : channel) {
      ASSERT_TRUE(std::isfinite(x));
      peak = std::max(peak, double(std::fabs(x)));
    }
  EXPECT_GT(peak, 1e-3) << "silent";
  EXPECT_LE(peak, 1.0) << "above the output clip";
  EXPECT_NEAR(integrated_lufs(r.wav), row.target, 1.5);
  if (row.tempo <= 0) return;
  // The first sound comes with the transport's first step.
  const auto& left = r.wav.channels[0];
  const auto first = std::find_if(left.begin(), left.end(), [&](float x) { return std::fabs(x) > peak * 1e-3; });
  EXPECT_NEAR(double(first - left.begin()) / RATE - LATENCY_SECONDS, 0.0, 0.002);
}

TEST(KavraPresetsRender, EveryPresetAtTheCalibratedLoudness) {
  test::SettingsFolder folder;  // no user preset shadows a factory one
  const std::vector<Row> table = rows();
  ASSERT_EQ(table.size(), dsp::kavra::presets::all().size());
  struct Job {
    Row row;
    std::future<Rendered> result;
  };
  std::vector<Job> jobs;
  for (const Row& row : table) {
    model::Plugin snapshot;
    snapshot.kind = "kavra";
    const auto answer = commands::plugin_command("kavra_patch", json::Value{{"preset", row.name}}, snapshot);
    ASSERT_TRUE(std::holds_alternative<json::Value>(answer)) << row.name;
    ASSERT_EQ(snapshot.state, "{\"preset\":" + json::Value(row.name).dump() + "}");
    jobs.push_back({row, {}});
    jobs.back().result = std::async(std::launch::deferred, render, row, snapshot.params, snapshot.state);
  }
  // Three renders at a time.
  for (size_t at = 0; at < jobs.size(); at += 3) {
    std::vector<std::future<Rendered>> batch;
    for (size_t i = at; i < std::min(at + 3, jobs.size()); ++i)
      batch.push_back(std::async(std::launch::async, [&job = jobs[i]] { return job.result.get(); }));
    for (size_t i = at; i < std::min(at + 3, jobs.size()); ++i) check(jobs[i].row, batch[i - at].get());
  }
}

}  // namespace
