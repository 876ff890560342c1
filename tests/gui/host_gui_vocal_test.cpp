// plenvor-host gui with the voice shifter, vocal rider, resonance suppressor, halftime and vocal
// tune: each editor opens under a virtual X server, shows its colours, takes scripted clicks, and
// its latency captions agree with the latency the bundle reports.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>

#include "fx/tune/tune_panel.h"
#include "fx/vocal_rhythm/kit.h"
#include "fx/vocal_rhythm/panels.h"
#include "harness/png_file.h"
#include "host/wav.h"
#include "support/process.h"
#include "support/xvfb.h"
#include "support/scratch_file.h"
#include "support/signal.h"

namespace plenvor::test {
namespace {

using Rgb = std::array<uint8_t, 3>;
const ImRect PANEL(0, 0, 1040, 618);  // the 1040 x 640 editor less its footer

std::string temp(const std::string& name) {
  return plenvor::test::scratch_folder() + "plenvor-vocal-" + name;
}

Output gui(const std::string& bundle, const std::string& options) {
  return run(std::string(PLENVOR_HOST_EXE) + " gui " + bundle_path(bundle) + " " + options + " 2>&1");
}

Rgb at(const png::Picture& p, int x, int y) {
  const uint8_t* px = p.rgba.data() + (static_cast<size_t>(y) * p.width + x) * 4;
  return {px[0], px[1], px[2]};
}

size_t count(const png::Picture& p, Rgb c) {
  size_t n = 0;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) n += at(p, x, y) == c;
  return n;
}

png::Picture screenshot(const std::string& bundle, const std::string& options, const std::string& name) {
  const std::string file = temp(name);
  const Output o = gui(bundle, "--screenshot " + file + " " + options);
  EXPECT_EQ(o.status, 0) << o.out;
  auto picture = png::read_rgba(file);
  EXPECT_TRUE(picture) << (picture ? "" : picture.error().message);
  if (!picture) return {};
  const std::filesystem::path dir = PLENVOR_ARTIFACTS;
  std::filesystem::create_directories(dir);
  std::filesystem::copy_file(file, dir / ("xvfb_" + name), std::filesystem::copy_options::overwrite_existing);
  return *picture;
}

std::map<std::string, double> printed(const std::string& out) {
  std::map<std::string, double> values;
  const std::regex line(R"(([a-z_]+)=(-?[0-9.]+))");
  for (auto it = std::sregex_iterator(out.begin(), out.end(), line); it != std::sregex_iterator(); ++it)
    values[(*it)[1].str()] = std::stod((*it)[2].str());
  return values;
}

std::string script(const std::string& name, const std::string& text) {
  const std::string file = temp(name);
  std::ofstream(file) << text;
  return file;
}

TEST(HostGuiVocal, EachEditorOpensInItsColours) {
  PLENVOR_NEED_XVFB(server);
  const struct {
    const char* bundle;
    Rgb colour;  // besides the accent
  } cases[] = {
      {"voice", {0x9A, 0x7B, 0xD8}},     {"rider", {0x58, 0xB9, 0x8A}}, {"resonance", {0xE0, 0x6A, 0x4A}},
      {"halftime", {0xE3, 0xA5, 0x45}}, {"tune", {0x58, 0xB9, 0x8A}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bundle);
    const png::Picture p = screenshot(c.bundle, "--seconds 0.3", std::string(c.bundle) + ".png");
    ASSERT_EQ(p.width, 1040);
    ASSERT_EQ(p.height, 640);
    EXPECT_GT(count(p, {0xE3, 0xA5, 0x45}), 4u) << "the accent";
    EXPECT_GT(count(p, c.colour), 4u);
  }
}

TEST(HostGuiVocal, TuneKeysShowCMajor) {
  PLENVOR_NEED_XVFB(server);
  const png::Picture p = screenshot("tune", "--seconds 0.3", "tune_keys.png");
  ASSERT_EQ(p.width, 1040);
  const panels::fx::tune::TuneLayout l = panels::fx::tune::tune_layout(PANEL);
  // Key fills sampled near each key's top left: the tonic, on keys, off keys (C major).
  const Rgb tonic{0x78, 0x60, 0x3B}, on_white{0x5A, 0x4D, 0x38}, off{0x0D, 0x0E, 0x10};
  const Rgb expected[12] = {tonic, off, on_white, off, on_white, on_white, off, on_white, off, on_white, off, on_white};
  for (int i = 0; i < 12; ++i) {
    const int x = static_cast<int>(l.keys.Min.x + static_cast<float>(i) * l.key_w + 5);
    const int y = static_cast<int>(l.keys.Min.y + 8);
    EXPECT_EQ(at(p, x, y), expected[i]) << "key " << i;
  }
}

// The tune at its defaults, in a host that knows no project key, and its editor agree: a sung C#3
// moves to a note whose key the editor shows lit, and the C# key shows off.
TEST(HostGuiVocal, TheTuneMovesACSharpWhereItsKeysSay) {
  PLENVOR_NEED_XVFB(server);
  host::Audio in;
  in.rate = 48000;
  const std::vector<float> c_sharp3 = sine(440.0 * std::pow(2.0, (49.0 - 69.0) / 12.0), 48000, 96000, 0.3);
  in.channels = {c_sharp3, c_sharp3};
  const std::string wav_in = temp("csharp.wav"), wav_out = temp("csharp-tuned.wav");
  ASSERT_TRUE(host::write_wav(wav_in, in).ok());
  const Output o = run(std::string(PLENVOR_HOST_EXE) + " render " + bundle_path("tune") + " --in " + wav_in +
                       " --out " + wav_out);
  ASSERT_EQ(o.status, 0) << o.out;
  const auto out = host::read_wav(wav_out);
  ASSERT_TRUE(out) << out.error().message;
  const double note = mean_note(out->channels[0], out->rate, 1.0, 2.0);
  EXPECT_NEAR(std::fabs(note - 49.0), 1.0, 0.05) << "a C#3 came out as note " << note;

  const png::Picture p = screenshot("tune", "--seconds 0.3", "tune_csharp_keys.png");
  ASSERT_EQ(p.width, 1040);
  const panels::fx::tune::TuneLayout l = panels::fx::tune::tune_layout(PANEL);
  const Rgb off{0x0D, 0x0E, 0x10};
  const auto key_fill = [&](long pc) {
    return at(p, static_cast<int>(l.keys.Min.x + static_cast<float>(pc) * l.key_w + 5), static_cast<int>(l.keys.Min.y + 8));
  };
  EXPECT_EQ(key_fill(1), off) << "C# is no target";
  EXPECT_NE(key_fill(std::lround(note) % 12), off) << "the note it moved to is one";
}

// The voice shifter quantizing in a host that knows no project key: following the project (the
// default) leaves its key and scale in force, and its caption names them, as it does when the
// project is not followed. A sung F#3 stays in D major and moves in C major.
TEST(HostGuiVocal, TheVoiceShifterQuantizesToTheKeyItsCaptionNames) {
  PLENVOR_NEED_XVFB(server);
  host::Audio in;
  in.rate = 48000;
  const std::vector<float> f_sharp3 = sine(440.0 * std::pow(2.0, (54.0 - 69.0) / 12.0), 48000, 96000, 0.3);
  in.channels = {f_sharp3, f_sharp3};
  const std::string wav_in = temp("fsharp.wav"), wav_out = temp("fsharp-quantized.wav");
  ASSERT_TRUE(host::write_wav(wav_in, in).ok());
  const auto note_in_key = [&](int key) {
    const Output o = run(std::string(PLENVOR_HOST_EXE) + " render " + bundle_path("voice") + " --in " + wav_in +
                         " --out " + wav_out + " --param quantize=1 --param key=" + std::to_string(key));
    EXPECT_EQ(o.status, 0) << o.out;
    const auto out = host::read_wav(wav_out);
    EXPECT_TRUE(out) << (out ? "" : out.error().message);
    return out ? mean_note(out->channels[0], out->rate, 1.0, 2.0) : NAN;
  };
  EXPECT_NEAR(note_in_key(2), 54.0, 0.1) << "F# is in D major";
  EXPECT_NEAR(std::fabs(note_in_key(0) - 54.0), 1.0, 0.1) << "F# is not in C major";

  // The caption, after the ROBOT switch of the strip: the followed one reads as the one the editor
  // shows without following (within a pixel's shift, as the two editors may lay out the strip a
  // pixel apart), and closer to it than to C major's.
  const panels::fx::vocal_rhythm::VocalLayout l = panels::fx::vocal_rhythm::layout_of(PANEL, 250);
  const float w = l.wide ? 84.0f : 64.0f;
  const int x0 = static_cast<int>(l.strip.Min.x + 10 + 2 * (w + 6)), y0 = static_cast<int>(l.strip.Min.y + 8 + l.row_h / 2 - 8);
  const png::Picture followed = screenshot("voice", "--seconds 0.3 --param quantize=1 --param key=2", "voice_key_followed.png");
  const png::Picture own = screenshot("voice", "--seconds 0.3 --param quantize=1 --param key=2 --param follow_project=0",
                                      "voice_key_own.png");
  const png::Picture c_major = screenshot("voice", "--seconds 0.3 --param quantize=1 --param key=0 --param follow_project=0",
                                          "voice_key_c.png");
  ASSERT_TRUE(followed.width >= x0 + 62 && own.width == followed.width && c_major.width == followed.width);
  const auto distance = [&](const png::Picture& a, const png::Picture& b) {
    size_t best = SIZE_MAX;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        size_t differ = 0;
        for (int y = y0; y < y0 + 18; ++y)
          for (int x = x0; x < x0 + 60; ++x) differ += at(a, x, y) != at(b, x + dx, y + dy);
        best = std::min(best, differ);
      }
    return best;
  };
  const size_t to_own = distance(followed, own), to_c = distance(followed, c_major);
  EXPECT_LT(to_own, to_c) << "the caption of the followed key reads as C major";
  EXPECT_LT(to_own, 8u);
}

TEST(HostGuiVocal, ScriptedClicksAreReadBack) {
  PLENVOR_NEED_XVFB(server);
  const panels::fx::tune::TuneLayout l = panels::fx::tune::tune_layout(PANEL);
  const auto key_x = [&](int i) { return std::to_string(l.keys.Min.x + (static_cast<float>(i) + 0.4f) * l.key_w); };
  const std::string ky = std::to_string(l.keys.GetCenter().y);
  // D (on) -> off; the HARD TUNE switch on.
  const std::string tune = script("tune.txt", "move " + key_x(2) + " " + ky + "\nwait 0.2\nclick left\nwait 0.2\nmove " +
                                                  std::to_string(l.keys_end + 9 + l.button / 2) + " " + ky +
                                                  "\nwait 0.2\nclick left\nwait 0.3\n");
  std::string names;
  for (const char* n : {"follow_project", "key", "scale", "hard_tune", "note_c", "note_cs", "note_d", "note_ds", "note_e",
                        "note_f", "note_fs", "note_g", "note_gs", "note_a", "note_as", "note_b"})
    names += std::string(" --print-param ") + n;
  Output o = gui("tune", "--input " + tune + names);
  ASSERT_EQ(o.status, 0) << o.out;
  auto v = printed(o.out);
  EXPECT_EQ(v["follow_project"], 0) << o.out;
  EXPECT_EQ(v["key"], 0);
  EXPECT_EQ(v["scale"], 13);
  EXPECT_EQ(v["hard_tune"], 1);
  const double mask[12] = {1, 0, 0, 0, 1, 1, 0, 1, 0, 1, 0, 1};
  for (int i = 0; i < 12; ++i)
    EXPECT_EQ(v[std::string(dsp::tune::NOTE_PARAMS[i])], mask[i]) << dsp::tune::NOTE_PARAMS[i];

  // Halftime: the first pattern cell flips bit 0.
  const panels::fx::vocal_rhythm::VocalLayout h = panels::fx::vocal_rhythm::layout_of(PANEL, 170);
  const float q = (h.main.GetWidth() - 64) / 8;
  const std::string cell = script("cell.txt", "move " + std::to_string(h.main.Min.x + 64 + q / 2) + " " +
                                                  std::to_string(h.main.Max.y - 15) + "\nwait 0.2\nclick left\nwait 0.3\n");
  o = gui("halftime", "--param pattern=136 --input " + cell + " --print-param pattern");
  ASSERT_EQ(o.status, 0) << o.out;
  EXPECT_EQ(printed(o.out)["pattern"], 137) << o.out;
}

// The bundle's reported latency, in samples at 48 kHz, for the settings.
uint32_t reported(const std::string& bundle, const std::string& params) {
  const Output o = run(std::string(PLENVOR_HOST_EXE) + " info " + bundle_path(bundle) + params);
  EXPECT_EQ(o.status, 0) << o.out;
  return nlohmann::json::parse(o.out)["latency"].get<uint32_t>();
}

TEST(HostGuiVocal, LatencyCaptionsEqualTheBundlesLatency) {
  for (const int mode : {0, 1}) {
    for (const int voice : {0, 1, 2, 3}) {
      const uint32_t samples =
          reported("voice", " --param mode=" + std::to_string(mode) + " --param voice=" + std::to_string(voice));
      const dsp::ParamMap params{{"mode", mode}, {"voice", voice}};
      EXPECT_EQ(dsp::tune::latency_of(params, 48000), samples) << mode << " " << voice;
      EXPECT_EQ(panels::fx::vocal_rhythm::voice_latency_caption(params, 48000),
                samples == 0 ? std::string("NO LATENCY")
                             : "LOOK-AHEAD " + std::to_string(std::lround(samples / 48.0)) + " MS");
    }
  }
  const uint32_t res = reported("resonance", "");
  EXPECT_EQ(panels::fx::vocal_rhythm::resonance_latency_caption(48000),
            "LATENCY " + std::to_string(std::lround(res / 48.0)) + " MS \xC2\xB7 COMPENSATED");
}

}  // namespace
}  // namespace plenvor::test
