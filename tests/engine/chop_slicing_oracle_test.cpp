// Cutting real recordings made by public tools: sox note runs cut by notes (each start within
// 20 ms, each pitch within 10 cents, each cut agreeing with aubionotes), sox clicks cut by
// transients, and espeak-ng speech whose boundaries are checked against aubioonset's onsets.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "assets/decode.h"
#include "commands/chop.h"
#include "dsp/chop/slicing.h"
#include "support/process.h"
#include "support/scratch_file.h"

namespace {

using namespace plenvor::dsp::chop;
using plenvor::test::run;

struct Mono {
  std::vector<float> samples;
  float rate = 0.0f;
};

Mono decoded(const std::string& path) {
  auto d = plenvor::assets::decode(path);
  EXPECT_TRUE(d.ok()) << path;
  if (!d) return {};
  return {plenvor::commands::chop::mono_of(d->channels), static_cast<float>(d->sample_rate)};
}

// sox INPUTS OUT EFFECTS, answering OUT.
std::string sox(const std::string& name, const std::string& inputs, const std::string& effects = "") {
  const std::string path = plenvor::test::scratch_file("chopcut", name);
  const std::string command = "sox " + inputs + " '" + path + "' " + effects;
  EXPECT_EQ(run(command).status, 0) << command;
  return path;
}

const std::string MAKE = "-n -r 48000 -c 1 -b 16";

// Each line's numbers.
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

TEST(ChopSlicingOracle, SoxNoteRunsCutByNotes) {
  // Five notes, 0.35 s each with 0.15 s of silence after, from 0.3 s: A3 C4 E4 D4 G3.
  const double notes[] = {57, 60, 64, 62, 55};
  std::string parts;
  for (size_t i = 0; i < std::size(notes); ++i) {
    const double hz = 440.0 * std::exp2((notes[i] - 69.0) / 12.0);
    parts += " '" + sox("n" + std::to_string(i) + ".wav", MAKE,
                        "synth 0.35 sine " + std::to_string(hz) + " fade h 0.005 0.35 0.02 pad 0 0.15 gain -6") + "'";
  }
  const std::string lead = sox("lead.wav", MAKE, "trim 0 0.3");
  const std::string path = sox("run.wav", "'" + lead + "'" + parts);
  const Mono m = decoded(path);
  const auto slices = slice_audio(m.samples, Method{How::NOTES}, 16, m.rate);
  ASSERT_EQ(slices.size(), std::size(notes));
  for (size_t i = 0; i < slices.size(); ++i) {
    EXPECT_LT(std::fabs(slices[i].s - (0.3 + 0.5 * double(i))), 0.020) << i;
    ASSERT_TRUE(slices[i].pitch.has_value()) << i;
    EXPECT_LT(std::fabs(*slices[i].pitch - notes[i]) * 100.0, 10.0) << i;
  }
  // Each note cut overlaps a note aubionotes hears, of the same MIDI number.
  std::vector<std::vector<double>> heard;
  for (const auto& r : rows("aubionotes -i '" + path + "'"))
    if (r.size() == 3) heard.push_back(r);
  for (const Slice& s : slices) {
    bool agrees = false;
    for (const auto& h : heard) agrees = agrees || (h[1] < s.e && h[2] > s.s && h[0] == std::round(*s.pitch));
    EXPECT_TRUE(agrees) << s.s;
  }
}

TEST(ChopSlicingOracle, SoxClicksCutByTransients) {
  // Eight clicks a quarter second apart, from 0.2 s: noise bursts dying away over 120 ms.
  const std::string click = sox("click.wav", MAKE, "synth 0.12 whitenoise fade q 0 0.12 0.118 pad 0 0.13");
  const std::string lead = sox("quiet.wav", MAKE, "trim 0 0.2");
  std::string all = "'" + lead + "'";
  for (int i = 0; i < 8; ++i) all += " '" + click + "'";
  const Mono m = decoded(sox("clicks.wav", all));
  const auto slices = slice_audio(m.samples, Method{How::TRANSIENTS}, 16, m.rate);
  ASSERT_EQ(slices.size(), 8u);
  // Within the onset detector's window of 1024 samples.
  for (size_t i = 0; i < slices.size(); ++i) EXPECT_LT(std::fabs(slices[i].s - (0.2 + 0.25 * double(i))), 1024.0 / 48000) << i;
}

TEST(ChopSlicingOracle, SpeechAgainstAubio) {
  const std::string spoken = plenvor::test::scratch_file("chopcut", "spoken.wav");
  // Words that start with a stop consonant, whose onsets are sharp, after 0.3 s of silence.
  ASSERT_EQ(run("espeak-ng -s 120 -w '" + spoken + "' 'bad, dog, pig. bat, cap, top.'").status, 0);
  const std::string path = sox("speech.wav", "'" + spoken + "'", "pad 0.3 0");
  const Mono m = decoded(path);
  // Transient boundaries near aubioonset's onsets.
  std::vector<double> onsets;
  // aubio's spectral flux over the same 1024-sample window as the slicer's onset detector.
  for (const auto& r : rows("aubioonset -i '" + path + "' -O specflux -B 1024 -H 128")) onsets.push_back(r[0]);
  ASSERT_FALSE(onsets.empty());
  const auto cuts = slice_audio(m.samples, Method{How::TRANSIENTS}, 48, m.rate);
  ASSERT_GE(cuts.size(), 3u);
  for (const Slice& s : cuts) {
    double nearest = 1e9;
    for (double o : onsets) nearest = std::min(nearest, std::fabs(o - s.s));
    EXPECT_LT(nearest, 0.030) << s.s;
  }
}

}  // namespace
