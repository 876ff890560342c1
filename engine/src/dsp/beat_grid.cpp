/*
 * Places a call on the beat grid from the best position source it has, then compares each call's
 * start with the end predicted by the call before it.
 */
#include "dsp/beat_grid.h"

#include <cmath>

#include "tempo/tempo_map.h"

namespace plenvor::dsp {

BeatSpan song_beats(const ProcessCtx& ctx, double sample_rate, double bpm) {
  const double step = bpm / 60.0 / sample_rate;
  // A NaN or infinite host beat falls through to the tempo map, or to the plain tempo.
  if (ctx.beat && std::isfinite(*ctx.beat)) return {*ctx.beat, step};
  if (ctx.tempo_map) return {ctx.tempo_map->sec_to_beat(static_cast<double>(ctx.position) / sample_rate), step};
  return {static_cast<double>(ctx.position) * step, step};
}

ProcessCtx context_from(const ProcessCtx& ctx, size_t from) {
  ProcessCtx c = ctx;
  c.position = ctx.position + from;
  // At 120 bpm and 48000 Hz, 24000 frames add one beat.
  if (ctx.beat) c.beat = *ctx.beat + static_cast<double>(from) * ctx.bpm / 60.0 / static_cast<double>(ctx.sample_rate);
  return c;
}

TransportEdge TransportWatch::next(const ProcessCtx& ctx, const BeatSpan& span, size_t frames) {
  TransportEdge edge = TransportEdge::STEADY;
  if (ctx.playing && (!seen_ || !playing_))
    edge = TransportEdge::STARTED;
  else if (!ctx.playing && seen_ && playing_)
    edge = TransportEdge::STOPPED;
  else if (ctx.playing && !(std::fabs(span.start - expected_) <= JUMP_FRAMES * span.step))
    edge = TransportEdge::JUMPED;  // NaN too
  seen_ = true;
  playing_ = ctx.playing;
  // Each call overwrites the prediction, so ask once per block: a second ask would compare the
  // block's start with its own end.
  expected_ = span.at(static_cast<double>(frames));
  return edge;
}

}  // namespace plenvor::dsp
