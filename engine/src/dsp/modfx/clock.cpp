/*
 * Turns a rate in Hz or a cycle length in beats into a phase that runs on from block to block.
 * Clock::block fixes the start and step for a whole block and advances the clock, so it runs once
 * per block, in order; ClockBlock::phases then fills chunks of that block from their offsets
 * without touching the clock. The note_name function is separate and formats a beat length.
 */
#include "dsp/modfx/clock.h"

#include <cmath>
#include <cstdio>

#include "dsp/avx2_clones.h"
#include "dsp/beat_grid.h"
#include "dsp/lanes.h"

namespace plenvor::dsp::modfx {

namespace {
// The fractional part toward zero, moved into [0, 1).
double wrap(double x) {
  const double f = x - std::trunc(x);
  return f < 0.0 ? f + 1.0 : f;
}
}  // namespace

ClockBlock Clock::block(const ProcessCtx& ctx, size_t frames, float sample_rate, float free_hz, float beats) {
  ClockBlock b;
  if (beats > 0.0f) {
    const double bpm = ctx.bpm > 20.0 ? ctx.bpm : 20.0;  // NaN too reads as the floor
    // Beats per sample: 120 bpm at 48000 Hz gives 1/24000, so a 4-beat cycle steps 1/96000, or 0.5
    // Hz.
    const double k = bpm / 60.0 / sample_rate;
    double start = beat;
    if (ctx.playing) start = song_beats(ctx, sample_rate, bpm).start;
    beat = start + k * static_cast<double>(frames);
    // A later free block with a nonzero rate then sees a change and anchors at the phase reached
    // here, without a jump.
    free_step = 0.0;
    b.start = wrap(start / beats);
    b.step = k / beats;
  } else {
    const double step = free_hz / sample_rate;
    if (step != free_step) {
      anchor = phase;
      since = 0;
      free_step = step;
    }
    b.start = wrap(anchor + step * static_cast<double>(since));
    b.step = step;
    since += frames;
  }
  phase = wrap(b.start + static_cast<double>(frames) * b.step);
  b.rate_hz = static_cast<float>(sample_rate * b.step);
  return b;
}

PLENVOR_AVX2_CLONES void ClockBlock::phases(float* out, size_t first, size_t n) const {
  // Four indices at a time as doubles (exact for any block), so every value is exactly at(first + i).
  using Doubles = double __attribute__((vector_size(32)));
  const double f = static_cast<double>(first);
  Doubles index = {f, f + 1.0, f + 2.0, f + 3.0};
  size_t i = 0;
  for (; i + 4 <= n; i += 4, index += 4.0)
    store_lanes(out + i, __builtin_convertvector(start + step * index, Lanes));
  for (; i < n; ++i) out[i] = at(first + i);
}

std::string note_name(double beats) {
  struct Name {
    double beats;
    const char* text;
  };
  static constexpr Name NAMES[] = {{0.125, "1/32"}, {0.25, "1/16"},  {1.0 / 3.0, "1/8 T"},
                                   {0.5, "1/8"},    {0.75, "1/8 D"}, {2.0 / 3.0, "1/4 T"},
                                   {1.0, "1/4"},    {1.5, "1/4 D"},  {2.0, "1/2"},
                                   {4.0, "1 bar"},  {8.0, "2 bars"}, {16.0, "4 bars"}};
  // The tolerance lets a rounded 0.33 or 0.67 find its triplet; entries lie over 0.08 apart, so at
  // most one matches.
  for (const Name& n : NAMES)
    if (std::fabs(beats - n.beats) <= 0.004) return n.text;
  char text[64];
  std::snprintf(text, sizeof text, "%.2f beats", beats);
  return text;
}

}  // namespace plenvor::dsp::modfx
