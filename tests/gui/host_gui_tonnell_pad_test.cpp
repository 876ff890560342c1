// plenvor-host gui with the drum-kit sampler: knobs of the pad editor dragged by a script (tune
// up, decay down, pan right) end in the state the plug-in saves when the editor closes, and a
// render of that state follows them: the tone's pitch moves by the semitones saved (within 1 cent,
// found on the spectrum), it falls at the saved decay rate, and its channels stand at the saved
// pan.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "clap/saved_state.h"
#include "dsp/tonnell/state/state.h"
#include "gui/host_shots.h"
#include "host/wav.h"
#include "panels/tonnell_kits.h"
#include "support/file_bytes.h"
#include "support/xvfb.h"
#include "tonnell/editor.h"
#include "tonnell/panel.h"

namespace plenvor::test {
namespace {

namespace fs = std::filesystem;
namespace tn = panels::tonnell;
namespace st = dsp::tonnell::state;

const ImRect PANEL(0, 0, 1280, 778);
constexpr double TONE_HZ = 1000;

std::string at(ImVec2 p) { return std::to_string(static_cast<int>(p.x)) + " " + std::to_string(static_cast<int>(p.y)); }

// A drag on a knob: press at its centre, move by dy in steps, release.
std::string drag(ImVec2 c, int dy) {
  std::string s = "move " + at(c) + "\nwait 0.1\npress left\n";
  for (int k = 1; k <= 4; ++k) s += "move " + at(ImVec2(c.x, c.y + static_cast<float>(dy * k / 4))) + "\nwait 0.08\n";
  return s + "release left\nwait 0.4\n";
}

// |Hann-windowed DFT| of x at hz.
double magnitude(const std::vector<float>& x, double hz, double rate) {
  double re = 0, im = 0;
  const double n = static_cast<double>(x.size());
  for (size_t i = 0; i < x.size(); ++i) {
    const double w = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) / n);
    const double a = 2 * std::numbers::pi * hz * static_cast<double>(i) / rate;
    re += w * x[i] * std::cos(a);
    im -= w * x[i] * std::sin(a);
  }
  return std::hypot(re, im);
}

// The spectrum's peak near `guess`: a coarse scan, then golden-section search to 0.01 Hz.
double peak_hz(const std::vector<float>& x, double guess, double rate) {
  double best = guess, best_m = 0;
  for (double f = guess * 0.9; f <= guess * 1.1; f += 1) {
    const double m = magnitude(x, f, rate);
    if (m > best_m) best_m = m, best = f;
  }
  double a = best - 1, b = best + 1;
  const double g = (std::sqrt(5.0) - 1) / 2;
  while (b - a > 0.01) {
    const double c = b - g * (b - a), d = a + g * (b - a);
    if (magnitude(x, c, rate) > magnitude(x, d, rate)) b = d;
    else a = c;
  }
  return (a + b) / 2;
}

double rms(const std::vector<float>& x, size_t from, size_t to) {
  double s = 0;
  for (size_t i = from; i < to; ++i) s += static_cast<double>(x[i]) * x[i];
  return std::sqrt(s / static_cast<double>(to - from));
}

TEST(HostGuiTonnellPad, DraggedTuneDecayAndPanReachTheSavedStateAndTheRender) {
  PLENVOR_NEED_XVFB(server);
  panels::test::TonnellKits kits;
  std::vector<float> tone(48000);
  for (size_t i = 0; i < tone.size(); ++i)
    tone[i] = 0.5f * static_cast<float>(std::sin(2 * std::numbers::pi * TONE_HZ * static_cast<double>(i) / 48000));
  kits.root.wav_data("tone/tone.wav", {tone});
  std::ofstream(kits.root.path() / "tone" / "kit.json")
      << R"({"id": "tone", "name": "Tone", "mics": ["main"], "pads": [{"note": 36, "name": "Tone", "layers": [{"vel": [1, 127], "rr": [{"files": {"main": "tone.wav"}}]}]}]})";

  const ImRect card = tn::layout_of(PANEL, 1).right;
  const tn::EditorLayout l = tn::editor_layout(card);
  const auto knob = [&](size_t field) { return tn::knob_centre(l, card, field, false).value(); };
  const std::string script = scratch_file("tonnell-pad", "drags.txt");
  std::ofstream(script) << "wait 2\n" << drag(knob(st::TUNE_ST), -38) << drag(knob(st::DECAY_MS), 95)
                        << drag(knob(st::PAN), -38) << "wait 0.5\n";
  const std::string saved = scratch_file("tonnell-pad", "saved.state");
  const Output o = shots::gui("tonnell", "--input " + script + " --state-out " + saved);
  ASSERT_EQ(o.status, 0) << o.out;

  auto decoded = clap::Saved::decode(read_bytes(saved));
  ASSERT_TRUE(decoded) << decoded.error().message;
  const st::State state = st::State::parse(decoded->state);
  ASSERT_EQ(state.kit_id, "tone") << o.out;
  ASSERT_TRUE(state.pads.contains(36)) << o.out;
  const auto& set = state.pads.at(36);
  ASSERT_TRUE(set.contains("tune_st") && set.contains("decay_ms") && set.contains("pan")) << decoded->state.value_or("");
  const double semitones = set.at("tune_st"), decay_ms = set.at("decay_ms"), pan = set.at("pan");
  EXPECT_GE(semitones, 5);
  EXPECT_EQ(semitones, std::round(semitones)) << "a plain drag moves whole semitones";
  EXPECT_LT(decay_ms, 2000);
  EXPECT_GT(pan, 0.2);

  const fs::path notes = kits.root.outside("notes.txt"), out = kits.root.outside("out.wav");
  std::ofstream(notes) << "0 0.5 36 127\n";
  const std::string cmd = std::string(PLENVOR_HOST_EXE) + " render " + bundle_path("tonnell") + " --state " + saved +
                          " --notes " + notes.string() + " --out " + out.string() + " --tail 0.5";
  ASSERT_EQ(run(cmd).status, 0) << cmd;
  const auto audio = host::read_wav(out.string());
  ASSERT_TRUE(audio) << audio.error().message;
  ASSERT_EQ(audio->channels.size(), 2u);
  const std::vector<float>& left = audio->channels[0];
  const std::vector<float>& right = audio->channels[1];
  const double rate = audio->rate;

  // Pitch: the first 0.2 s of the right channel, against 2^(st/12).
  const std::vector<float> head(right.begin() + 240, right.begin() + 240 + static_cast<size_t>(0.2 * rate));
  const double expected = TONE_HZ * std::pow(2.0, semitones / 12);
  const double found = peak_hz(head, expected, rate);
  EXPECT_LT(std::fabs(1200 * std::log2(found / expected)), 1.0) << found << " Hz, expected " << expected;

  // Pan: constant power, right over left = tan((pan + 1) pi / 4).
  const size_t w0 = static_cast<size_t>(0.01 * rate), w1 = static_cast<size_t>(0.06 * rate);
  const double balance_db = 20 * std::log10(rms(right, w0, w1) / rms(left, w0, w1));
  EXPECT_NEAR(balance_db, 20 * std::log10(std::tan((pan + 1) * std::numbers::pi / 4)), 0.2);

  // Decay: 60 dB over decay_ms, measured between two windows 50 ms apart.
  const size_t a = static_cast<size_t>(0.02 * rate), b = static_cast<size_t>(0.07 * rate), n = static_cast<size_t>(0.01 * rate);
  const double fall_db = 20 * std::log10(rms(right, b, b + n) / rms(right, a, a + n));
  EXPECT_NEAR(fall_db, -60 * 0.05 / (decay_ms / 1000), 1.5) << decay_ms << " ms";
}

}  // namespace
}  // namespace plenvor::test
