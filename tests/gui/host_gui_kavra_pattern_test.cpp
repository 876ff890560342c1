// plenvor-host gui with the analog synth: step recording armed by scripted clicks writes the keys
// played into the pattern of the saved state, and that state rendered with the sequencer on plays
// them step by step on the tempo grid; the full layout's screenshot.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "clap/saved_state.h"
#include "gui/host_shots.h"
#include "host/wav.h"
#include "support/process.h"
#include "support/xvfb.h"

namespace plenvor::test {
namespace {

// At 1600 x 900 the body is (10, 52, 1590, 868) and the pattern card spans x 958.2..1590 from y 516.96:
// its tab's "Sequencer" half is centred at (1162.7, 526.96) and REC at (1408, 526.96).
constexpr int TAB_X = 1163, REC_X = 1408, HEADER_Y = 527;

std::string click(int x, int y) {
  return "move " + std::to_string(x) + " " + std::to_string(y) + "\nwait 0.2\npress left\nrelease left\nwait 0.3\n";
}

// The fundamental of a stretch of sound by autocorrelation between 60 and 600 Hz.
double pitch_of(const std::vector<float>& x, size_t from, size_t n, double rate) {
  double best = -1;
  size_t lag_best = 0;
  for (size_t lag = static_cast<size_t>(rate / 600); lag <= static_cast<size_t>(rate / 60); ++lag) {
    double s = 0, e = 0;
    for (size_t i = from; i < from + n; ++i) s += x[i] * x[i + lag], e += x[i + lag] * x[i + lag];
    const double r = e > 0 ? s / std::sqrt(e) : 0;
    if (r > best) best = r, lag_best = lag;
  }
  return lag_best ? rate / static_cast<double>(lag_best) : 0;
}

TEST(HostGuiKavra, StepRecordingWritesThePlayedKeysAndTheSequencerPlaysThem) {
  PLENVOR_NEED_XVFB(server);
  const std::string notes = shots::temp("kavra-keys.txt"), script = shots::temp("kavra-rec.txt");
  const std::string state = shots::temp("kavra-state.json");
  std::filesystem::remove(state);
  // Three keys once REC is armed: C3, G3, C4. The keys start only once the editor has taken both
  // clicks, however slowly a loaded machine draws its frames.
  std::ofstream(notes) << "0.1 0.2 48 110\n0.6 0.2 55 110\n1.1 0.2 60 110\n";
  std::ofstream(script) << "wait 0.5\n" + click(TAB_X, HEADER_Y) + click(REC_X, HEADER_Y) + "play-notes\nwait 1.4\n";
  const std::string settings = shots::temp("kavra-settings");
  std::filesystem::create_directories(settings);
  const std::string env = "PLENVOR_SETTINGS_DIR=" + settings + " ";
  const Output o = run(env + PLENVOR_HOST_EXE + " gui " + bundle_path("kavra") + " --size 1600x900 --notes " + notes +
                       " --input " + script + " --state-out " + state + " 2>&1");
  ASSERT_EQ(o.status, 0) << o.out;
  std::ifstream in(state, std::ios::binary);
  const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto decoded = clap::Saved::decode(saved);
  ASSERT_TRUE(decoded) << saved.substr(0, 300);
  const auto& p = decoded->params;
  EXPECT_EQ(p.at("seq_s1_note"), 0);
  EXPECT_EQ(p.at("seq_s2_note"), 7);
  EXPECT_EQ(p.at("seq_s3_note"), 12);
  for (const char* on : {"seq_s1_on", "seq_s2_on", "seq_s3_on"}) EXPECT_EQ(p.at(on), 1) << on;

  // Rendered with the sequencer on at 120 BPM and C3 held: 1/16 steps of 0.125 s at C3, G3, C4.
  const std::string held = shots::temp("kavra-held.txt"), wav = shots::temp("kavra-seq.wav");
  std::ofstream(held) << "0 1.2 48 110\n";
  const Output r = run(env + PLENVOR_HOST_EXE + " render " + bundle_path("kavra") + " --notes " + held +
                       " --state " + state + " --param seq_on=1 --param seq_length=3 --tempo 120 --tail 0.2 --out " +
                       wav + " 2>&1");
  ASSERT_EQ(r.status, 0) << r.out;
  auto audio = host::read_wav(wav);
  ASSERT_TRUE(audio) << audio.error().message;
  const double rate = 48000, step = 0.125;
  const std::vector<float>& left = audio->channels[0];
  const double expected[] = {130.81, 196.00, 261.63, 130.81, 196.00, 261.63};
  for (size_t k = 0; k < 6; ++k) {
    const auto from = static_cast<size_t>((step * static_cast<double>(k) + 0.03) * rate);
    ASSERT_LT(from + 4800, left.size());
    EXPECT_NEAR(pitch_of(left, from, 2400, rate) / expected[k], 1.0, 0.03) << "step " << k;
  }
}

TEST(HostGuiKavra, FullLayoutScreenshot) {
  PLENVOR_NEED_XVFB(server);
  const png::Picture p = shots::screenshot("kavra", "--size 1280x800 --seconds 0.4", "kavra_full_1280.png");
  ASSERT_EQ(p.width, 1280);
  // The body (10, 52, 1270, 768): the lower band from y 460.96, the envelope card at its left with
  // its amber title mark at (20..23, 470..479) and its card colour inside the frame.
  EXPECT_LE(shots::distance(shots::at(p, 21, 475), panels::theme::rgb(0xF6, 0xBD, 0x5A)), 2);
  EXPECT_LE(shots::distance(shots::at(p, 14, 740), panels::theme::rgb(0x1D, 0x18, 0x15)), 2);
}

}  // namespace
}  // namespace plenvor::test
