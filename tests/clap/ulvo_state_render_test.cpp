// A factory preset loaded by "synth_patch", written as the plug-in's saved state by
// plenvor-ulvo-state and rendered through the bundle with `plenvor-host render --state`, sounds
// as the same preset rendered by the processor in this process at the same block size.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "clap/saved_state.h"
#include "dsp/ulvo/kept.h"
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

// Blocks of BLOCK frames, each note at its frame within its block; the preset's tables are handed
// over before the first block, as the plug-in does before it plays.
std::vector<std::vector<float>> render_here(const clap::Saved& saved, const std::vector<Note>& notes, size_t frames) {
  dsp::ulvo::synth::Ulvo synth;
  synth.prepare(RATE, BLOCK);
  synth.set_params(saved.params);
  synth.set_state(saved.state);
  dsp::ulvo::TableKeeper keeper;
  keeper.keep(saved.params);
  const auto tables = keeper.box();
  synth.install_prebuilt(*tables);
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

TEST(UlvoStateRender, SavedPresetRendersAsInProcess) {
  const std::string state = test::scratch_file("ulvo", "state.json");
  const std::string notes = test::scratch_file("ulvo", "notes.txt");
  const std::string wav = test::scratch_file("ulvo", "preset.wav");
  const std::string tool = std::string(PLENVOR_ULVO_STATE_EXE) + " 'cathedral saws' " + state;
  ASSERT_EQ(test::run(tool).status, 0) << tool;
  std::ifstream in(state);
  std::stringstream text;
  text << in.rdbuf();
  auto saved = clap::Saved::decode(text.str());
  ASSERT_TRUE(saved) << saved.error().message;
  ASSERT_TRUE(saved->state);
  EXPECT_NE(saved->state->find("\"preset\":\"Cathedral Saws\""), std::string::npos) << *saved->state;

  std::ofstream(notes) << "0 0.5 60 100\n0.25 0.5 64 90\n";
  const std::string command = std::string(PLENVOR_HOST_EXE) + " render " + test::bundle_path("ulvo") +
                              " --notes " + notes + " --state " + state + " --out " + wav + " --block 256 --tail 1";
  ASSERT_EQ(test::run(command).status, 0) << command;
  auto bundle = host::read_wav(wav);
  ASSERT_TRUE(bundle) << bundle.error().message;
  const size_t frames = bundle->channels[0].size();
  ASSERT_GE(frames, static_cast<size_t>(1.5 * RATE));

  const std::vector<Note> events = {
      {0, {0, {0x90, 60, 100}, 3}}, {12000, {0, {0x90, 64, 90}, 3}},
      {24000, {0, {0x80, 60, 0}, 3}}, {36000, {0, {0x80, 64, 0}, 3}}};
  const auto here = render_here(*saved, events, frames);
  double largest = 0.0, peak = 0.0;
  for (size_t c = 0; c < 2; ++c)
    for (size_t i = 0; i < frames; ++i) {
      largest = std::max(largest, std::fabs(double(here[c][i]) - double(bundle->channels[c][i])));
      peak = std::max(peak, std::fabs(double(here[c][i])));
    }
  EXPECT_GT(peak, 0.05) << "the preset sounds";
  EXPECT_LE(largest, 1e-6);
}

}  // namespace
