// Factory presets loaded by "synth_patch", written as the plug-in's saved state by
// plenvor-ulvo-state and rendered through the bundle with `plenvor-host render --state`, sound
// as the same presets rendered by the processor in this process at the same block size.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "clap/saved_state.h"
#include "dsp/ulvo/kept.h"
#include "dsp/ulvo/presets/presets.h"
#include "dsp/ulvo/synth.h"
#include "host/wav.h"
#include "support/process.h"
#include "support/scratch_file.h"

namespace {

using namespace plenvor;

constexpr uint32_t BLOCK = 256;
constexpr float RATE = 48000.0f;

struct Note {
  size_t frame;
  dsp::MidiEvent event;
};

// Blocks of BLOCK frames, each note at its frame within its block.
std::vector<std::vector<float>> render_here(const clap::Saved& saved, const std::vector<Note>& notes, size_t frames) {
  dsp::ulvo::synth::Ulvo synth;
  synth.prepare(RATE, BLOCK);
  synth.set_params(saved.params);
  synth.set_state(saved.state);
  dsp::ulvo::TableKeeper keeper;  // the tables the plug-in's main thread builds and hands over
  keeper.keep(saved.params);
  synth.install_prebuilt(*keeper.box());
  std::vector<std::vector<float>> out(2, std::vector<float>(frames));
  for (size_t at = 0; at < frames; at += BLOCK) {
    const size_t n = std::min<size_t>(BLOCK, frames - at);
    std::vector<dsp::MidiEvent> events;
    for (const Note& note : notes)
      if (note.frame >= at && note.frame < at + n) {
        events.push_back(note.event);
        events.back().frame = static_cast<uint32_t>(note.frame - at);
      }
    dsp::ProcessCtx ctx;
    ctx.midi = events;
    synth.process(std::span(out[0]).subspan(at, n), std::span(out[1]).subspan(at, n), ctx);
  }
  return out;
}

struct Compared {
  double peak = 0.0;     // of the in-process render
  double largest = 1.0;  // difference between the two renders
  std::string state;     // the synthesizer's own state text inside the saved state
};

// The preset saved by plenvor-ulvo-state, rendered through the bundle from that state and here.
Compared compare(const std::string& preset, const std::string& tag) {
  const std::string state = test::scratch_file("ulvo", tag + "-state.json");
  const std::string notes = test::scratch_file("ulvo", tag + "-notes.txt");
  const std::string wav = test::scratch_file("ulvo", tag + ".wav");
  const std::string tool = std::string(PLENVOR_ULVO_STATE_EXE) + " '" + preset + "' " + state;
  Compared c;
  EXPECT_EQ(test::run(tool).status, 0) << tool;
  std::ifstream in(state);
  std::stringstream text;
  text << in.rdbuf();
  auto saved = clap::Saved::decode(text.str());
  EXPECT_TRUE(saved) << preset << ": " << (saved ? "" : saved.error().message);
  if (!saved) return c;
  c.state = saved->state.value_or("");

  std::ofstream(notes) << "0 0.5 60 100\n0.25 0.5 64 90\n";
  const std::string command = std::string(PLENVOR_HOST_EXE) + " render " + test::bundle_path("ulvo") +
                              " --notes " + notes + " --state " + state + " --out " + wav + " --block 256 --tail 1";
  EXPECT_EQ(test::run(command).status, 0) << command;
  auto bundle = host::read_wav(wav);
  EXPECT_TRUE(bundle) << preset << ": " << (bundle ? "" : bundle.error().message);
  if (!bundle) return c;
  const size_t frames = bundle->channels[0].size();
  EXPECT_GE(frames, static_cast<size_t>(1.5 * RATE)) << preset;

  const std::vector<Note> events = {
      {0, {0, {0x90, 60, 100}, 3}}, {12000, {0, {0x90, 64, 90}, 3}},
      {24000, {0, {0x80, 60, 0}, 3}}, {36000, {0, {0x80, 64, 0}, 3}}};
  const auto here = render_here(*saved, events, frames);
  c.largest = 0.0;
  for (size_t ch = 0; ch < 2; ++ch)
    for (size_t i = 0; i < frames; ++i) {
      c.largest = std::max(c.largest, std::fabs(double(here[ch][i]) - double(bundle->channels[ch][i])));
      c.peak = std::max(c.peak, std::fabs(double(here[ch][i])));
    }
  return c;
}

TEST(UlvoStateRender, SavedPresetRendersAsInProcess) {
  const Compared c = compare("cathedral saws", "cathedral");
  EXPECT_NE(c.state.find("\"preset\":\"Cathedral Saws\""), std::string::npos) << c.state;
  EXPECT_GT(c.peak, 0.05) << "the preset sounds";
  EXPECT_LE(c.largest, 1e-6);
}

// The first and the last factory preset of every category.
TEST(UlvoStateRender, SavedPresetsOfEveryCategoryRenderAsInProcess) {
  const auto list = dsp::ulvo::presets::all();
  ASSERT_FALSE(list.empty());
  std::vector<std::string> chosen;
  for (size_t i = 0; i < list.size(); ++i)
    if (i == 0 || i + 1 == list.size() || list[i].category != list[i - 1].category ||
        list[i].category != list[i + 1].category)
      chosen.push_back(list[i].name);
  EXPECT_EQ(chosen.size(), 2 * std::size(dsp::ulvo::presets::TEXT_CATEGORIES));
  for (size_t i = 0; i < chosen.size(); ++i) {
    const Compared c = compare(chosen[i], "preset" + std::to_string(i));
    EXPECT_GT(c.peak, 1e-3) << chosen[i] << " sounds";  // risers are still quiet 1.5 s in
    EXPECT_LE(c.largest, 1e-6) << chosen[i];
  }
}

}  // namespace
