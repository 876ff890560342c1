// Bad samples from the host (NaN, infinity, huge finite values) through every effect bundle as
// plenvor-host renders it: nothing that is not a number comes out, a bad moment costs only that
// moment, and effects without memory of their own sound as if it had never happened.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "clap/desc.h"
#include "host/wav.h"
#include "support/process.h"
#include "support/signal.h"
#include "support/scratch_file.h"

namespace {

using plenvor::host::Audio;
using plenvor::test::bundle_path;
using plenvor::test::run;

constexpr uint32_t RATE = 48000;
constexpr size_t NAN_AT = 24007, INF_AT = 48003, BURST_AT = 72011, BURST = 32;
constexpr size_t MS = RATE / 1000;
const float NAN_SAMPLE = std::numeric_limits<float>::quiet_NaN();
const float INF_SAMPLE = std::numeric_limits<float>::infinity();

std::vector<std::string> effect_rows() {
  std::vector<std::string> rows;
  std::string list = PLENVOR_BUNDLE_ROWS_LIST;
  for (size_t start = 0; start <= list.size();) {
    const size_t comma = std::min(list.find(',', start), list.size());
    const std::string id = list.substr(start, comma - start);
    start = comma + 1;
    const auto row = plenvor::clap::desc::find("com.plenvor." + id);
    if (row && row->second->kind == plenvor::clap::KIND_AUDIO_EFFECT) rows.push_back(id);
  }
  return rows;
}

// Three seconds of a 230 Hz sine at 0.5 in both channels.
Audio tone() {
  Audio a;
  a.rate = RATE;
  a.channels.assign(2, plenvor::test::sine(230.0, RATE, 3 * RATE, 0.5));
  return a;
}

Audio render(const std::string& row, const Audio& input, const std::string& name,
             const std::string& options = "") {
  // Named by row: a parameterised test's own name holds a slash.
  const std::string stem =
      plenvor::test::scratch_folder() + "bad_samples-" + row + "_" + name;
  const std::string in = stem + "_in.wav", out = stem + "_out.wav";
  EXPECT_TRUE(plenvor::host::write_wav(in, input).ok());
  const std::string command = std::string(PLENVOR_HOST_EXE) + " render " + bundle_path(row) + " --in " + in +
                              " --out " + out + " --tail 0 " + options;
  EXPECT_EQ(run(command).status, 0) << command;
  auto read = plenvor::host::read_wav(out);
  EXPECT_TRUE(read) << read.error().message;
  Audio result = read ? std::move(*read) : Audio{};
  EXPECT_EQ(result.frames(), input.frames()) << row;
  return result;
}

class BadSamples : public testing::TestWithParam<std::string> {};

// One NaN in the left channel, one +inf in both, then 32 frames of 1e30: the output is finite
// everywhere and below +24 dBFS once 100 ms have passed since each of them.
TEST_P(BadSamples, CostOnlyTheirMoment) {
  const std::string row = GetParam();
  Audio input = tone();
  input.channels[0][NAN_AT] = NAN_SAMPLE;
  for (auto& ch : input.channels) {
    ch[INF_AT] = INF_SAMPLE;
    std::fill_n(ch.begin() + BURST_AT, BURST, 1e30f);
  }
  const Audio out = render(row, input, "bad");
  ASSERT_EQ(out.frames(), input.frames());
  const float bound = std::pow(10.0f, 24.0f / 20.0f);
  size_t not_finite = 0;
  float peak_after = 0.0f;
  size_t last_loud = 0;
  for (const auto& ch : out.channels)
    for (size_t i = 0; i < ch.size(); ++i) {
      if (!std::isfinite(ch[i])) {
        ++not_finite;
        continue;
      }
      const bool settling = (i >= NAN_AT && i < NAN_AT + 100 * MS) ||
                            (i >= INF_AT && i < INF_AT + 100 * MS) ||
                            (i >= BURST_AT && i < BURST_AT + BURST + 100 * MS);
      if (settling) continue;
      peak_after = std::max(peak_after, std::fabs(ch[i]));
      if (std::fabs(ch[i]) >= bound) last_loud = std::max(last_loud, i);
    }
  EXPECT_EQ(not_finite, 0u) << row;
  EXPECT_LT(peak_after, bound) << row << ": " << 20.0 * std::log10(peak_after) << " dBFS, loud until frame "
                               << last_loud;
}

INSTANTIATE_TEST_SUITE_P(EveryEffect, BadSamples, testing::ValuesIn(effect_rows()),
                         [](const auto& info) { return info.param; });

// The dynamics, EQ and colour effects hold no more than a few milliseconds of the past (the
// retro's room, a short reverb, is turned off): 20 ms after a single NaN their output equals the
// clean rendering within 1e-3.
class OneNan : public testing::TestWithParam<std::string> {};

TEST_P(OneNan, LeavesNoTrace) {
  const std::string row = GetParam();
  const std::string options = row == "retro" ? "--param space=0" : "";
  const Audio clean = render(row, tone(), "clean", options);
  Audio input = tone();
  input.channels[0][NAN_AT] = NAN_SAMPLE;
  const Audio out = render(row, input, "nan", options);
  ASSERT_EQ(out.frames(), clean.frames());
  float worst = 0.0f;
  size_t worst_at = 0;
  for (size_t c = 0; c < 2; ++c)
    for (size_t i = NAN_AT + 20 * MS; i < out.frames(); ++i) {
      const float d = std::fabs(out.channels[c][i] - clean.channels[c][i]);
      if (!(d <= worst)) {
        worst = std::isnan(d) ? INF_SAMPLE : d;
        worst_at = i;
      }
    }
  EXPECT_LE(worst, 1e-3f) << row << " at frame " << worst_at;
}

INSTANTIATE_TEST_SUITE_P(DynamicsEqAndColour, OneNan,
                         testing::Values("gate", "compressor", "deesser", "multiband", "limiter", "fet",
                                         "opto", "buscomp", "clipper", "transient", "eq", "tubeeq",
                                         "saturator", "retro", "bassenh", "amp"),
                         [](const auto& info) { return info.param; });

}  // namespace
