/*
 * Gives each call its beat span: begin sets where it starts and how fast it moves, and end, called
 * afterwards with the same span, stores where the unit's own clock goes on.
 */
#include "dsp/ulvo/fx/song_clock.h"

#include <algorithm>
#include <cmath>

#include "dsp/beat_grid.h"

namespace plenvor::dsp::ulvo::fx {

SongClock::Span SongClock::begin(const ProcessCtx& ctx, float sample_rate) const {
  // The 20 bpm floor keeps a zero tempo out of song_beats.
  const BeatSpan song = song_beats(ctx, sample_rate, std::max(ctx.bpm, 20.0));
  return {ctx.playing ? song.start : free, song.step};
}

bool resting(const ProcessCtx& ctx, std::span<const float> left, std::span<const float> right) {
  if (ctx.playing) return false;
  float any = 0.0f;
  for (size_t k = 0; k < left.size(); ++k) any = std::max({any, std::fabs(left[k]), std::fabs(right[k])});
  return any == 0.0f;
}

void SongClock::end(const ProcessCtx& ctx, const Span& span, size_t frames) {
  free = ctx.playing ? 0.0 : span.start + static_cast<double>(frames) * span.step;
}

}  // namespace plenvor::dsp::ulvo::fx
