// Test signals, plans of blocks, and rendering them through an active instance for the
// validator's checks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/validate.h"

namespace plenvor::host {

// The largest block the checks play; instances are activated for 1 to MAX_BLOCK frames.
inline constexpr uint32_t MAX_BLOCK = 1024;

// A fresh instance given the settings through a flush, then activated at the rate; none, with a
// finding, when it refuses.
std::unique_ptr<Fresh> activated(const Target& t, const std::vector<std::pair<clap_id, double>>& settings,
                                 double rate, Findings& f);

// Stereo main input and stereo sidechain, planar, of one length.
struct Signal {
  std::vector<float> main[2], side[2];
  size_t frames() const { return main[0].size(); }
};

// Frames [from, from + n) of a signal.
Signal slice(const Signal& s, size_t from, size_t n);

// Segments of 5 to 100 ms of silence, noise, tones, clicks and offsets at -90 to +6 dBFS, drawn
// separately for every channel.
Signal make_signal(Rng& rng, double rate, size_t frames);

struct ParamEvent {
  uint32_t time = 0;
  clap_id id = 0;
  double value = 0.0;
};

// A note on or off on the note input port, channel 0.
struct NoteHit {
  uint32_t time = 0;
  bool on = false;
  int16_t key = 60;
};

struct Block {
  uint32_t frames = 0;
  std::vector<ParamEvent> events;  // within the block, by time
  std::vector<NoteHit> notes;      // within the block; always sent with the process call
  bool flush_first = false;        // the events go through an active flush before the block instead
  bool reset_first = false;        // the plug-in is reset on the audio thread before the block
};

// Blocks of 1 to `max_block` frames, small and full ones more often than uniform, covering
// `frames` exactly.
std::vector<Block> random_blocks(Rng& rng, size_t frames, uint32_t max_block);

// The output, one vector per output channel.
using Rendered = std::vector<std::vector<float>>;

// Plays the signal through the active instance block by block on an audio thread. Records a
// finding for a processing error, output that is not finite or not written, and, out of place,
// input the plug-in changed. With `notes_sent`, counts the note-ons the plug-in sent back.
Rendered render(Fresh& fresh, const Layout& layout, const Signal& signal, const std::vector<Block>& plan,
                bool in_place, Findings& f, uint32_t* notes_sent = nullptr);

// Records a finding at the first frame where two renders differ.
void expect_same(const Rendered& a, const Rendered& b, const std::string& what, Findings& f);

}  // namespace plenvor::host
