// The vocal tune bundle in plenvor-host as a DAW runs it: its note input steering the targets, and
// the latency it reports for each mode.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/wav.h"
#include "support/process.h"
#include "support/scratch_file.h"
#include "support/signal.h"

namespace {

using plenvor::host::Audio;
using plenvor::test::bundle_path;
using plenvor::test::mean_note;
using plenvor::test::run;

std::string temp(const std::string& name) { return plenvor::test::scratch_file("tune", name); }

// One second of a tone 0.3 semitone above D5 through the bundle, with a note list when given.
double rendered_note(const std::string& notes, const std::string& params) {
  Audio in;
  in.rate = 48000;
  in.channels.assign(2, std::vector<float>(48000));
  const double hz = 440.0 * std::pow(2.0, (74.3 - 69.0) / 12.0);
  for (size_t i = 0; i < 48000; ++i)
    in.channels[0][i] = in.channels[1][i] = float(0.3 * std::sin(2.0 * M_PI * hz * double(i) / 48000.0));
  const std::string wav_in = temp("in.wav"), wav_out = temp("out.wav"), list = temp("notes.txt");
  EXPECT_TRUE(plenvor::host::write_wav(wav_in, in).ok());
  std::string command = std::string(PLENVOR_HOST_EXE) + " render " + bundle_path("tune") + " --in " + wav_in +
                        " --out " + wav_out + " " + params;
  if (!notes.empty()) {
    std::ofstream(list) << notes;
    command += " --notes " + list;
  }
  EXPECT_EQ(run(command).status, 0) << command;
  auto read = plenvor::host::read_wav(wav_out);
  EXPECT_TRUE(read) << read.error().message;
  const Audio out = read ? std::move(*read) : Audio{};
  return out.channels.empty() ? NAN : mean_note(out.channels[0], out.rate, 0.6, 1.0);
}

TEST(TuneBundle, HeldNotesFromTheNoteInputAreTheTargets) {
  const std::string params =
      "--param midi_target=1 --param hard_tune=1 --param voice=2 --param follow_project=0";
  EXPECT_NEAR(rendered_note("0 2 64\n", params), 76.0, 0.03);  // E4 held: E5
  EXPECT_NEAR(rendered_note("", params), 74.0, 0.03);          // nothing held: C major's D5
}

TEST(TuneBundle, ReportsItsLatencyAndANoteInput) {
  const struct {
    std::string params;
    int latency;
  } cases[] = {{"", 0},
               {"--param mode=1", 768},
               {"--param mode=1 --param voice=0", 960},
               {"--param mode=0 --param voice=0", 0}};
  for (const auto& c : cases) {
    const auto o = run(std::string(PLENVOR_HOST_EXE) + " info " + bundle_path("tune") + " " + c.params);
    ASSERT_EQ(o.status, 0) << c.params;
    const auto info = nlohmann::json::parse(o.out);
    EXPECT_EQ(info.at("latency"), c.latency) << c.params;
    ASSERT_EQ(info.at("note_ports").at("inputs").size(), 1u);
  }
}

}  // namespace
