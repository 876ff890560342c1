// Choke groups above the first eight: two pads put in group 12 by "tonnell_pad_set" keep it in the
// state, and in a render the second pad's hit cuts the first one's tone, which rings on without
// the group.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "assets/wav_writer.h"
#include "clap/saved_state.h"
#include "dsp/tonnell/state/state.h"
#include "host/wav.h"
#include "support/file_bytes.h"
#include "support/process.h"
#include "support/tonnell_commands.h"

namespace {

namespace fs = std::filesystem;
using plenvor::test::command;
using plenvor::test::reply_of;

// One second at 48 kHz, long enough that the first pad's sample is still sounding when the second
// is hit.
std::vector<float> sine(double hz) {
  std::vector<float> x(48000);
  for (size_t i = 0; i < x.size(); ++i) x[i] = 0.4f * static_cast<float>(std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / 48000));
  return x;
}

// |DFT| of the left channel at hz over [from, to) seconds.
double level(const std::vector<float>& x, double hz, double from, double to) {
  // The sum is not divided by the window's length: over 0.1 s, 4800 samples, a sine of amplitude
  // 0.4 gives about 0.4 * 4800 / 2 = 960. The limits of 100 in the test are on this scale. Such a
  // window holds 50 periods of 500 Hz and 200 of 2000 Hz, so neither tone leaks into the other's
  // reading.
  double re = 0, im = 0;
  for (size_t i = static_cast<size_t>(from * 48000); i < static_cast<size_t>(to * 48000) && i < x.size(); ++i) {
    const double a = 2 * std::numbers::pi * hz * static_cast<double>(i) / 48000;
    re += x[i] * std::cos(a);
    im -= x[i] * std::sin(a);
  }
  return std::hypot(re, im);
}

std::vector<float> render(const plenvor::model::Plugin& snap, const fs::path& scratch, const std::string& tag) {
  // The tag keeps the state and audio of the two renders apart; the notes are the same for both,
  // so they share one file.
  const fs::path state = scratch / (tag + ".state"), notes = scratch / "notes.txt", out = scratch / (tag + ".wav");
  plenvor::test::write_bytes(state, plenvor::clap::Saved::make("com.plenvor.tonnell", snap.params, snap.state).encode());
  // Pad 36 is hit at 0 s and pad 38 at 0.2 s, both with velocity 100.
  plenvor::test::write_bytes(notes, "0 0.1 36 100\n0.2 0.1 38 100\n");
  const std::string cmd = std::string(PLENVOR_HOST_EXE) + " render " + plenvor::test::bundle_path("tonnell") + " --state " +
                          state.string() + " --notes " + notes.string() + " --out " + out.string() + " --tail 0.5";
  EXPECT_EQ(plenvor::test::run(cmd).status, 0) << cmd;
  auto audio = plenvor::host::read_wav(out.string());
  EXPECT_TRUE(audio && !audio->channels.empty());
  // A failed read gives an empty vector, for which level() answers 0 instead of reading out of
  // range.
  return audio && !audio->channels.empty() ? audio->channels[0] : std::vector<float>{};
}

TEST(TonnellChoke, GroupTwelveIsKeptAndItsPadsCutEachOther) {
  plenvor::test::KitsRoot root;
  const fs::path dir = root.path() / "two";
  fs::create_directories(dir);
  const std::vector<std::vector<float>> low{sine(500)}, high{sine(2000)};
  ASSERT_TRUE(plenvor::assets::write_wav((dir / "low.wav").string(), low, 24, 48000.0));
  ASSERT_TRUE(plenvor::assets::write_wav((dir / "high.wav").string(), high, 24, 48000.0));
  // The kit names no choke group, so the first render is the unchoked reference. The temporary
  // stream closes at the end of the statement, which puts the whole file on disk before the kit is
  // loaded.
  std::ofstream(dir / "kit.json") << R"({"id": "two", "name": "Two", "mics": ["main"], "pads": [
    {"note": 36, "name": "Low", "layers": [{"vel": [1, 127], "rr": [{"files": {"main": "low.wav"}}]}]},
    {"note": 38, "name": "High", "layers": [{"vel": [1, 127], "rr": [{"files": {"main": "high.wav"}}]}]}]})";
  auto snap = plenvor::test::tonnell_snapshot();
  reply_of(command("tonnell_kit_load", {{"kit", "two"}}, snap));
  // Has to come before the pads are set, because the commands change snap itself.
  const auto free = render(snap, root.outside(""), "free");
  for (const int pad : {36, 38}) reply_of(command("tonnell_pad_set", {{"pad", pad}, {"set", {{"choke", 12}}}}, snap));
  // Reads the groups back from the state text, which is also what render() saves for the host.
  const auto state = plenvor::dsp::tonnell::state::State::parse(snap.state);
  ASSERT_TRUE(state.pads.contains(36) && state.pads.contains(38));
  EXPECT_EQ(state.pads.at(36).at("choke"), 12);
  EXPECT_EQ(state.pads.at(38).at("choke"), 12);
  const auto choked = render(snap, root.outside(""), "choked");

  // Before the second hit both renders ring alike; after it the low tone is gone only when choked.
  EXPECT_GT(level(free, 500, 0.05, 0.15), 100);
  // Both windows end before the hit at 0.2 s, so the group must make no difference yet; 5 percent
  // is allowed.
  EXPECT_NEAR(level(choked, 500, 0.05, 0.15), level(free, 500, 0.05, 0.15), level(free, 500, 0.05, 0.15) * 0.05);
  // Shows that the low sample has not simply died away by itself, which would make the next check
  // meaningless.
  EXPECT_GT(level(free, 500, 0.3, 0.4), level(free, 500, 0.05, 0.15) * 0.5);
  EXPECT_LT(level(choked, 500, 0.3, 0.4), level(free, 500, 0.05, 0.15) * 0.01);
  // The second pad must sound in the choked render, so an empty or silent file cannot pass as a
  // cut tone.
  EXPECT_GT(level(choked, 2000, 0.3, 0.4), 100);
}

}  // namespace
