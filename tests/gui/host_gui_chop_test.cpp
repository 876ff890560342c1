// plenvor-host gui with the slicer: a recording of eight tones dragged in from outside and
// dropped on the editor is cut, its cuts drawn as bands, and a pad's click plays its cut; files
// that are no recordings (a 2 GB sparse file, a FIFO) end in a message while frames go on.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "chop/chop_panel.h"
#include "clap/saved_state.h"
#include "dsp/chop/state.h"
#include "gui/host_shots.h"
#include "support/xvfb.h"

namespace plenvor::test {
namespace {

namespace fs = std::filesystem;
using panels::theme::rgb;

// The slicer's editor opens at 1280 x 800; its panel is the window less the 22-point footer.
const panels::chop::Layout LAYOUT = panels::chop::layout_of(ImRect(0, 0, 1280, 778));
constexpr double TONES[8] = {220, 277.18, 329.63, 392, 440, 523.25, 587.33, 659.26};

std::string folder(const std::string& name) {
  const std::string dir = shots::temp("chop-" + name);
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

std::string point(ImVec2 p) {
  return std::to_string(static_cast<int>(std::floor(p.x))) + " " + std::to_string(static_cast<int>(std::floor(p.y)));
}

// plenvor-host gui on the slicer with the recordings written under `dir`.
Output chop_gui(const std::string& dir, const std::string& script, const std::string& options) {
  const std::string file = dir + "/script.txt";
  std::ofstream(file, std::ios::trunc) << script;
  return run("PLENVOR_CHOPS_DIR='" + dir + "/chops' " + std::string(PLENVOR_HOST_EXE) + " gui " + bundle_path("chop") +
             " --input " + file + " " + options + " 2>&1");
}

// |Hann-windowed DFT| of `x` at `hz` (48 kHz).
double magnitude(const std::vector<float>& x, double hz) {
  double re = 0, im = 0;
  const double n = static_cast<double>(x.size());
  for (size_t i = 0; i < x.size(); ++i) {
    const double w = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) / n);
    const double a = 2 * std::numbers::pi * hz * static_cast<double>(i) / 48000;
    re += w * x[i] * std::cos(a);
    im -= w * x[i] * std::sin(a);
  }
  return std::hypot(re, im);
}

std::vector<float> read_float_wav(const std::string& path) {
  // 32-bit float WAV from plenvor-host: the samples follow the "data" chunk's header.
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t data = bytes.find("data");
  if (data == std::string::npos) return {};
  std::vector<float> left;
  for (size_t at = data + 8; at + 8 <= bytes.size(); at += 8) {
    float v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    left.push_back(v);
  }
  return left;
}

TEST(HostGuiChop, DroppedTonesAreCutDrawnAndPlayedFromAPad) {
  PLENVOR_NEED_XVFB(server);
  const std::string dir = folder("tones");
  // Eight tones of 0.3 s, each followed by 0.2 s of silence.
  std::string parts;
  for (int i = 0; i < 8; ++i) {
    const std::string part = dir + "/t" + std::to_string(i) + ".wav";
    ASSERT_EQ(run("sox -D -n -r 44100 -c 1 -b 16 '" + part + "' synth 0.3 sine " + std::to_string(TONES[i]) +
                  " vol 0.5 fade 0.01 0.3 0.01 pad 0 0.2")
                  .status,
              0);
    parts += " '" + part + "'";
  }
  const std::string tones = dir + "/tones.wav";
  ASSERT_EQ(run("sox" + parts + " '" + tones + "'").status, 0);

  const float w = (LAYOUT.pads.GetWidth() - 28) / 8;
  const ImVec2 pad3(LAYOUT.pads.Min.x + (w + 4) * 3 + w / 2, LAYOUT.pads.GetCenter().y);
  const std::string script = "move " + point(LAYOUT.box.GetCenter()) + "\ndrop " + tones + "\nsettle\n" +
                             "move " + point(pad3) + "\nwait 0.2\npress left\nrelease left\nwait 0.6\n";
  const std::string shot = dir + "/shot.png", state = dir + "/state.json", out = dir + "/out.wav";
  const Output o = chop_gui(dir, script, "--screenshot " + shot + " --state-out " + state + " --record " + out);
  ASSERT_EQ(o.status, 0) << o.out;

  // The state names the recording, with a cut per tone, each starting near its tone.
  std::ifstream in(state, std::ios::binary);
  const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto decoded = clap::Saved::decode(saved);
  ASSERT_TRUE(decoded) << saved;
  const dsp::chop::State st = dsp::chop::State::parse(decoded->state);
  EXPECT_EQ(st.from, "tones");
  ASSERT_TRUE(st.source);
  ASSERT_EQ(st.slices.size(), 8u) << *decoded->state;
  for (size_t i = 0; i < 8; ++i) EXPECT_NEAR(st.slices[i].s, 0.5 * static_cast<double>(i), 0.06) << i;
  EXPECT_EQ(decoded->params.at("slice"), 3) << "the pad picked its cut";

  // Bands in the screenshot: along a row above the wave, runs of band colours between the box's fill.
  auto picture = png::read_rgba(shot);
  ASSERT_TRUE(picture);
  fs::create_directories(PLENVOR_ARTIFACTS);
  fs::copy_file(shot, fs::path(PLENVOR_ARTIFACTS) / "chop_editor_tones.png", fs::copy_options::overwrite_existing);
  const int y = static_cast<int>(LAYOUT.box.Min.y + 22);
  int runs = 0;
  bool in_band = false;
  for (int x = static_cast<int>(LAYOUT.box.Min.x + 10); x < static_cast<int>(LAYOUT.box.Max.x - 10); ++x) {
    const bool band = shots::distance(shots::at(*picture, x, y), rgb(0x12, 0x15, 0x1A)) > 2;
    runs += band && !in_band;
    in_band = band;
  }
  EXPECT_EQ(runs, 8);

  // The pad's click plays cut 3: the output from its start holds the fourth tone above all others.
  const std::vector<float> left = read_float_wav(out);
  size_t onset = 0;
  while (onset < left.size() && std::fabs(left[onset]) < 0.01f) ++onset;
  ASSERT_LT(onset + 1024 + 8192, left.size()) << "the pad played nothing";
  const std::vector<float> heard(left.begin() + static_cast<std::ptrdiff_t>(onset + 1024),
                                 left.begin() + static_cast<std::ptrdiff_t>(onset + 1024 + 8192));
  std::vector<double> levels;
  for (const double hz : TONES) levels.push_back(magnitude(heard, hz));
  const size_t loudest = static_cast<size_t>(std::max_element(levels.begin(), levels.end()) - levels.begin());
  EXPECT_EQ(loudest, 3u);
  for (size_t i = 0; i < 8; ++i) {
    if (i == 3) continue;
    EXPECT_LT(levels[i] * 10, levels[3]) << TONES[i];
  }
}

TEST(HostGuiChop, ASparseFileAndAFifoEndInAMessageWhileFramesGoOn) {
  PLENVOR_NEED_XVFB(server);
  const std::string dir = folder("hostile");
  const std::string sparse = dir + "/huge.wav", fifo = dir + "/pipe.wav";
  { std::ofstream(sparse, std::ios::binary); }
  fs::resize_file(sparse, uint64_t{2} << 30);
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& file : {sparse, fifo}) {
    const std::string script = "move " + point(LAYOUT.box.GetCenter()) + "\ndrop " + file + "\nsettle\n";
    const std::string shot = dir + "/shot.png";
    const Output o = chop_gui(dir, script, "--screenshot " + shot);
    // The run takes its scripted steps in frames of their own, so the editor kept drawing; the
    // footer shows the error in its colour.
    ASSERT_EQ(o.status, 0) << o.out;
    auto picture = png::read_rgba(shot);
    ASSERT_TRUE(picture);
    int error = 0;
    for (int yy = 782; yy < 798; ++yy)
      for (int x = 0; x < 600; ++x) {
        const auto c = shots::at(*picture, x, yy);
        error += c.r > 0xA0 && c.r - c.g > 0x40;
      }
    EXPECT_GT(error, 20) << file;
    // Nothing was cut: the box still invites a drop.
    EXPECT_EQ(shots::at(*picture, static_cast<int>(LAYOUT.box.Min.x) + 20, static_cast<int>(LAYOUT.box.Min.y) + 20),
              rgb(0x12, 0x15, 0x1A));
  }
}

}  // namespace
}  // namespace plenvor::test
