/*
 * Keeps replaced cores sounding beside the new one. retire_to_tail parks a core in a slot, and
 * run_tails then renders each parked core into the shared tail arrays and mixes it into the main
 * arrays, which must already hold the new core's output for the same frames. A core leaves through
 * rt.retired when its mixer reports it done, when its slot is needed, or when clear_tails empties
 * the slots.
 */
#include "clap/tails.h"

#include <algorithm>
#include <cmath>

#include "dsp/channel_messages.h"

namespace plenvor::clap {
namespace {

uint64_t frames_of(float sample_rate, double seconds) {
  return static_cast<uint64_t>(static_cast<double>(sample_rate) * seconds);
}

// Note-offs, note-ons of velocity 0, sustain, all sound off and all notes off.
bool reaches_tail(const dsp::MidiEvent& e) {
  const dsp::ChannelMessage m = dsp::read_message(e);
  return m.kind == dsp::Message::NOTE_OFF || m.kind == dsp::Message::SUSTAIN || m.ends_all();
}

void retire(Rt& rt, std::optional<Tail>& slot) {
  // The core is handed over first: the reset destroys the Tail that holds it.
  rt.retired.give(slot->core);
  slot.reset();
}

// Mixes one effect tail: a linear crossfade from the old core (tail) to the new one (main).
bool mix_effect_tail(Rt& rt, Tail& t, uint32_t n, const TailTimes& times) {
  const double length = static_cast<double>(times.crossfade);
  for (uint32_t i = 0; i < n; ++i) {
    // With a length of 960, frame 0 is all old core, frame 480 half of each; the min holds g at 0
    // when the sub-block runs past the end.
    float g = static_cast<float>(1.0 - std::min(static_cast<double>(t.elapsed + i) / length, 1.0));
    rt.main_left[i] = (1.0f - g) * rt.main_left[i] + g * rt.tail_left[i];
    rt.main_right[i] = (1.0f - g) * rt.main_right[i] + g * rt.tail_right[i];
  }
  t.elapsed += n;
  return t.elapsed >= times.crossfade;
}

// Mixes one instrument tail at full level for the ring-out time, then fading; answers whether
// it is done (time up, or silent long enough).
bool mix_instrument_tail(Rt& rt, Tail& t, uint32_t n, const TailTimes& times) {
  float peak = 0.0f;
  for (uint32_t i = 0; i < n; ++i) {
    uint64_t at = t.elapsed + i;
    float g = 1.0f;
    if (at >= times.ring_out)
      g = static_cast<float>(
          1.0 -
          std::min(static_cast<double>(at - times.ring_out) / static_cast<double>(times.fade_out), 1.0));
    rt.main_left[i] += g * rt.tail_left[i];
    rt.main_right[i] += g * rt.tail_right[i];
    // Taken before the gain, so the fade itself never counts as silence.
    peak = std::max({peak, std::fabs(rt.tail_left[i]), std::fabs(rt.tail_right[i])});
  }
  t.elapsed += n;
  // Counted in whole sub-blocks: with n = 512, eight quiet ones in a row reach 4096, and one
  // louder frame starts again from 0.
  t.quiet = peak < SILENCE_PEAK ? t.quiet + n : 0;
  return t.elapsed >= times.ring_out + times.fade_out || (t.elapsed >= SILENCE_RUN && t.quiet >= SILENCE_RUN);
}

}  // namespace

// Both fades divide in the mixers, hence the minimum of 1. At 48000 Hz the lengths are 960, 144000
// and 2400 frames.
TailTimes::TailTimes(float sample_rate)
    : crossfade(std::max<uint64_t>(frames_of(sample_rate, 0.02), 1)),
      ring_out(frames_of(sample_rate, 3.0)),
      fade_out(std::max<uint64_t>(frames_of(sample_rate, 0.05), 1)) {}

void retire_to_tail(Rt& rt, CoreBox core) {
  auto free_slot = std::find_if(rt.tails.begin(), rt.tails.end(), [](const auto& s) { return !s; });
  if (free_slot == rt.tails.end()) {
    free_slot = rt.tails.begin();
    // No slot was free, so each one holds a tail and can be dereferenced.
    for (auto s = rt.tails.begin(); s != rt.tails.end(); ++s)
      if ((*s)->elapsed >= (*free_slot)->elapsed) free_slot = s;
    retire(rt, *free_slot);
  }
  free_slot->emplace(Tail{std::move(core), 0, 0});
}

bool tails_busy(const Rt& rt) {
  return std::any_of(rt.tails.begin(), rt.tails.end(), [](const auto& s) { return s.has_value(); });
}

void run_tails(Rt& rt, uint32_t n, const dsp::ProcessCtx& ctx) {
  if (!tails_busy(rt)) return;
  const bool instrument = rt.row.kind == KIND_INSTRUMENT;
  const TailTimes times(rt.sample_rate);
  // The old core hears only what can end its notes; a new note goes to the main core alone and
  // does not sound twice.
  rt.tail_midi.clear();
  for (const auto& e : rt.block_midi.items())
    if (reaches_tail(e)) rt.tail_midi.push(dsp::MidiEvent(e));
  dsp::ProcessCtx tail_ctx = ctx;
  tail_ctx.midi = rt.tail_midi.items();
  std::span<float> left(rt.tail_left.data(), n), right(rt.tail_right.data(), n);
  for (auto& slot : rt.tails) {
    if (!slot) continue;
    // Processing is in place and the slots share these arrays, so they are refilled for each tail:
    // silence for an instrument, the dry signal for an effect.
    if (instrument) {
      std::fill(left.begin(), left.end(), 0.0f);
      std::fill(right.begin(), right.end(), 0.0f);
    } else {
      std::copy_n(rt.dry_left.begin(), n, left.begin());
      std::copy_n(rt.dry_right.begin(), n, right.begin());
    }
    slot->core->processor->process(left, right, tail_ctx);
    bool done = instrument ? mix_instrument_tail(rt, *slot, n, times) : mix_effect_tail(rt, *slot, n, times);
    if (done) retire(rt, slot);
  }
}

void clear_tails(Rt& rt) {
  for (auto& slot : rt.tails)
    if (slot) retire(rt, slot);
}

}  // namespace plenvor::clap
