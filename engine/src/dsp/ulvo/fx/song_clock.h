// The beat position the gate and the pump follow: the song's while the transport plays (through
// the tempo map when there is one), else the unit's own, which runs on from where it stood and
// starts again at beat 0 after playback.
#pragma once

#include <cstddef>
#include <span>

#include "dsp/processor.h"

namespace plenvor::dsp::ulvo::fx {

struct SongClock {
  double free = 0.0;  // the free-running position, in beats

  struct Span {
    double start;  // beat of the call's first frame
    double step;   // beats per frame
  };

  // Where the call starts, and the beats each frame advances.
  Span begin(const ProcessCtx& ctx, float sample_rate) const;
  // After a call of `frames` frames that began at `span`.
  void end(const ProcessCtx& ctx, const Span& span, size_t frames);
  void reset() { free = 0.0; }
};

// A stopped transport and a silent slice: a gate or pump has nothing to shape, and its clock and
// gain stand still, as they do while the plug-in skips it for silence, so that skipping it changes
// nothing that is heard when sound returns.
bool resting(const ProcessCtx& ctx, std::span<const float> left, std::span<const float> right);

// Beat of frame k of a span. Positions meant to land on a grid line are not let fall a rounding
// error short of it, so edges fall on the same frames however the calls are cut.
inline double beat_at(const SongClock::Span& s, size_t k) { return s.start + static_cast<double>(k) * s.step + 1e-9; }

}  // namespace plenvor::dsp::ulvo::fx
