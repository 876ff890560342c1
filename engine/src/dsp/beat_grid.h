// Where a call's frames lie on the song's beat grid, and when a part that keeps its place on that
// grid from call to call (an arpeggiator's next step, a stutter's window) must take it anew.
//
// Every tempo-synced part reads the song position through `song_beats`: the host's beat position
// when the context carries one, which follows the host's own tempo changes, else the tempo map's
// reading of the sample position, else the sample position at the block's tempo. A part that keeps
// state on the grid also holds a `TransportWatch`, which tells it when the transport started,
// stopped or jumped (a loop, a seek): the one moment at which it re-anchors.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dsp/processor.h"

namespace plenvor::dsp {

struct BeatSpan {
  double start = 0.0;  // song beat of the call's first frame
  double step = 0.0;   // beats per frame

  double at(double frame) const { return start + step * frame; }
  // The frame (from the call's start, not rounded) at which the song reaches `beat`.
  double frame_of(double beat) const { return (beat - start) / step; }
};

// The song position of the call at `bpm` (the tempo the part runs at, already held to its range).
BeatSpan song_beats(const ProcessCtx& ctx, double sample_rate, double bpm);

// The context of the frames from `from` on: the sample position and, when there is one, the beat
// position moved on at the block's tempo.
ProcessCtx context_from(const ProcessCtx& ctx, size_t from);

enum class TransportEdge : uint8_t {
  STEADY,   // as the last call left it (also every call while stopped)
  STARTED,  // playing now, stopped (or never seen) before
  STOPPED,  // stopped now, playing before
  JUMPED,   // playing, but not where the last call ended: a loop or a seek
};

class TransportWatch {
 public:
  // A playing song whose position moves by more than this many frames' worth of beats between
  // calls has jumped; a host's rounding of a frame or two is no jump.
  static constexpr double JUMP_FRAMES = 64.0;

  // At the start of a call of `frames` frames, with the call's beat span.
  TransportEdge next(const ProcessCtx& ctx, const BeatSpan& span, size_t frames);
  // Forgets the last call: the next playing call counts as a start.
  void reset() { seen_ = false; }

 private:
  double expected_ = 0.0;  // where the song was to be at the next call
  bool seen_ = false, playing_ = false;
};

}  // namespace plenvor::dsp
