// Retired cores that keep sounding: an effect's old core crossfades into the new one, an
// instrument's rings out on note-offs until it falls silent or its time is up.
#pragma once

#include <cstdint>

#include "clap/bridge.h"

namespace plenvor::clap {

// Lengths in frames for a sample rate, each truncated to a whole number.
struct TailTimes {
  explicit TailTimes(float sample_rate);
  uint64_t crossfade;  // 20 ms, at least 1
  uint64_t ring_out;   // 3 s
  uint64_t fade_out;   // 50 ms, at least 1
};

inline constexpr float SILENCE_PEAK = 0.00001f;
inline constexpr uint64_t SILENCE_RUN = 4096;

// [audio-thread] Puts a retired core in the first free slot; with all four busy, the oldest
// tail (the later slot on a tie) goes back to the main thread and its slot is used.
void retire_to_tail(Rt& rt, CoreBox core);

// [audio-thread] Whether any slot is busy.
bool tails_busy(const Rt& rt);

// [audio-thread] Runs every busy tail for the sub-block of n frames and mixes it into the main
// arrays; retires the tails that are done. `ctx` is the main core's context for the sub-block.
void run_tails(Rt& rt, uint32_t n, const dsp::ProcessCtx& ctx);

// [audio-thread] Sends every tail back to the main thread at once.
void clear_tails(Rt& rt);

}  // namespace plenvor::clap
