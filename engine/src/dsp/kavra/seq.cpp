/*
 * Turns held keys into timed note events on a step grid, as an arpeggio or from a step pattern.
 * Presses and releases fill two lists, the keys down and the notes to play, which part ways when a
 * chord is latched. Events are drawn by calling pop_due until it returns nothing. One note sounds
 * at a time, so a step that replaces it without legato yields the note-off first and queues the
 * new note.
 */
#include "dsp/kavra/seq.h"

#include <algorithm>
#include <cmath>

namespace plenvor::dsp::kavra::seq {
namespace {

uint64_t frame_at(double t) {
  const double r = std::round(t);
  return r > 0.0 ? static_cast<uint64_t>(r) : 0;
}

int64_t nonneg_mod(int64_t a, int64_t m) { return ((a % m) + m) % m; }

// The arpeggiator's index into `total` places for its count-th note.
uint64_t arp_index(uint64_t mode, uint64_t count, uint64_t total, uint32_t& seed) {
  switch (mode) {
    case DOWN: return total - 1 - count % total;
    case UP_DOWN: {
      // Four places give p = 6 and the run 0 1 2 3 2 1, neither end repeated; one place would make
      // p zero.
      if (total == 1) return 0;
      const uint64_t p = 2 * total - 2, r = count % p;
      return r < total ? r : p - r;
    }
    case RANDOM:
      seed ^= seed << 13;
      seed ^= seed >> 17;
      seed ^= seed << 5;
      return seed % total;
    default: return count % total;  // up, order and any later number
  }
}

}  // namespace

bool KeyList::has(uint8_t note) const {
  return std::any_of(keys.begin(), keys.begin() + static_cast<ptrdiff_t>(count), [&](const Key& k) { return k.note == note; });
}

void KeyList::add(Key k) {
  if (count < CAPACITY && !has(k.note)) keys[count++] = k;
}

bool KeyList::remove(uint8_t note) {
  for (size_t i = 0; i < count; ++i) {
    if (keys[i].note != note) continue;
    std::copy(keys.begin() + static_cast<ptrdiff_t>(i) + 1, keys.begin() + static_cast<ptrdiff_t>(count),
              keys.begin() + static_cast<ptrdiff_t>(i));
    --count;
    return true;
  }
  return false;
}

uint64_t Gen::step_time(int64_t k) const {
  // With step_len 6000 and swing 0.25, step 3 falls 18000 + 1500 frames after the origin.
  const double late = (k & 1) != 0 ? static_cast<double>(swing) * step_len : 0.0;
  return frame_at(origin + step_len * static_cast<double>(k) + late);
}

// While the song plays, the start rounds up to the grid less a millionth of a frame, so a key
// exactly on a step still gets it: with origin 0 and step_len 6000, time 12000 starts at step 2,
// 12001 at step 3.
void Gen::key_on(uint8_t note, uint8_t velocity, uint64_t time, bool playing) {
  if (latch() && (all_released || keys.empty())) {
    notes.clear();  // a new chord replaces the latched one
    all_released = false;
  }
  keys.add({note, velocity});
  notes.add({note, velocity});
  if (running) return;
  running = true;
  prev_tie = prev_glide = false;
  arp_count = 0;
  if (!playing) {
    origin = static_cast<double>(time);
    next_step = 0;  // the first step plays at the key
  } else {
    // The song's next grid step (the processor keeps the origin on the song's beat 0).
    next_step = std::max<int64_t>(
        static_cast<int64_t>(std::ceil((static_cast<double>(time) - origin - 0.000001) / step_len)), 0);
  }
}

// Returns the note left sounding when the last release ends the run; a latched chord plays on and
// is only marked for replacement.
std::optional<uint8_t> Gen::key_off(uint8_t note) {
  keys.remove(note);
  if (latch()) {
    if (keys.empty()) all_released = true;
    return std::nullopt;
  }
  notes.remove(note);
  if (!notes.empty()) return std::nullopt;
  return stop();
}

void Gen::set_meter_starts(bool has_start, bool has_next, double start, double next) {
  seg_start = has_start ? static_cast<int64_t>(std::llround((start - origin) / step_len)) : 0;
  seg_next = has_next ? static_cast<int64_t>(std::llround((next - origin) / step_len)) : NO_SEGMENT;
}

void Gen::set_step_len(double frames) {
  frames = std::max(frames, 1.0);
  // Keeps the next step's unswung time: from origin 0, going from 6000 to 5000 before step 8 adds
  // 8000, so step 8 stays at 48000.
  if (running && std::abs(frames - step_len) > 0.000000001) origin += (step_len - frames) * static_cast<double>(next_step);
  step_len = frames;
}

std::optional<uint8_t> Gen::stop() {
  shown_step = -1;
  pending_off = false;
  queued.reset();
  keys.clear();
  notes.clear();
  running = false;
  all_released = false;
  if (!sounding) return std::nullopt;
  sounding = false;
  return sounding_note;
}

std::optional<GenEvent> Gen::pop_due(uint64_t until) {
  if (!running) return std::nullopt;
  if (queued) {
    GenEvent e = *queued;
    queued.reset();
    // next_step is already one past the queued note's step; the time is taken afresh in case the
    // grid moved.
    e.time = step_time(next_step - 1);
    return e;
  }
  // Steps that yield nothing (rests, a tied note held through one) pass on to the next in the
  // same call.
  for (;;) {
    const int64_t k = next_step;
    const uint64_t at = step_time(k);
    // An off on the step's own frame goes out first. A later one, as a long gate under swing can
    // give, waits, and a note on that step cancels it.
    if (pending_off && off_time <= at && off_time < until) {
      pending_off = sounding = false;
      return GenEvent{off_time, NOTE_OFF, false, false, sounding_note, 0};
    }
    if (at >= until) return std::nullopt;
    next_step = k + 1;
    if (auto e = seq_on ? seq_step(k) : arp_step(k)) return e;
  }
}

// Must run before sounding_note is overwritten, since the note-off names the old note.
GenEvent Gen::start_note(GenEvent e, bool legato) {
  if (sounding && !legato) {
    queued = e;
    return GenEvent{e.time, NOTE_OFF, false, false, sounding_note, 0};
  }
  return e;
}

void Gen::schedule_off(uint64_t at, float fraction) {
  pending_off = true;
  off_time = frame_at(static_cast<double>(at) + step_len * static_cast<double>(fraction));
}

std::optional<GenEvent> Gen::arp_step(int64_t k) {
  shown_step = static_cast<int32_t>(nonneg_mod(k, 16));
  if (notes.empty()) return std::nullopt;
  const uint64_t n = notes.count, total = std::clamp<uint64_t>(octaves, 1, 4) * n;
  KeyList order = notes;
  // ORDER shares the upward count of arp_index; only skipping this sort makes it follow the order
  // of pressing.
  if (mode != ORDER) {
    // Insertion sort by note: at most 16 entries, in place (a library stable sort may allocate).
    for (size_t i = 1; i < n; ++i)
      for (size_t j = i; j > 0 && order.keys[j - 1].note > order.keys[j].note; --j) std::swap(order.keys[j - 1], order.keys[j]);
  }
  const uint64_t i = arp_index(mode, arp_count, total, seed);
  ++arp_count;
  const Key& entry = order.keys[i % n];
  // Notes 60, 64, 67 over two octaves make six places: i = 4 is entry 1 an octave up, 76.
  const auto note = static_cast<uint8_t>(std::min<uint64_t>(entry.note + 12 * (i / n), 127));
  const bool legato = gate >= 0.999f && sounding;
  const uint64_t at = step_time(k);
  const GenEvent e{at, legato ? LEGATO_ON : NOTE_ON, legato, false, note, entry.velocity};
  const GenEvent out = start_note(e, legato);
  sounding = true;
  sounding_note = note;
  pending_off = false;
  if (gate < 0.999f) schedule_off(at, std::max(gate, 0.05f));
  return out;
}

std::optional<GenEvent> Gen::seq_step(int64_t k) {
  const int64_t len = static_cast<int64_t>(std::clamp<uint64_t>(length, 1, 16));
  // The pattern restarts at each meter start: with seg_start 16, seg_next 28 and length 8, step 27
  // plays place 3 and step 28 place 0. A step before seg_start gets place 0.
  const int64_t base = k >= seg_next ? seg_next : std::min(seg_start, k);
  const auto p = static_cast<size_t>(nonneg_mod(k - base, len));
  shown_step = static_cast<int32_t>(p);
  const Step& step = pattern[p];
  const uint64_t at = step_time(k);
  if (!step.on) {
    if (prev_tie) {  // the tied note sounds through this rest
      // Clearing the tie limits it to one rest; a second rest ends the note.
      prev_tie = prev_glide = false;
      return std::nullopt;
    }
    const bool was = sounding;
    sounding = pending_off = false;
    prev_tie = prev_glide = false;
    if (was) return GenEvent{at, NOTE_OFF, false, false, sounding_note, 0};
    return std::nullopt;
  }
  if (keys.empty() && notes.empty()) return std::nullopt;
  const Key key = keys.empty() ? notes.newest() : keys.newest();
  const bool legato_in = (prev_tie || prev_glide) && sounding;
  const auto note = static_cast<uint8_t>(std::clamp(key.note + static_cast<int>(step.note), 0, 127));
  // The cap at 100 keeps unaccented notes below an accent's 127.
  const auto velocity = step.accent ? uint8_t{127} : std::min<uint8_t>(key.velocity, 100);
  const GenEvent e{at, legato_in ? LEGATO_ON : NOTE_ON, prev_glide && legato_in, step.accent, note, velocity};
  const GenEvent out = start_note(e, legato_in);
  sounding = true;
  sounding_note = note;
  pending_off = false;
  // A tie or glide schedules no off, so the note still sounds when the next step works out
  // legato_in.
  if (!step.tie && !step.glide) schedule_off(at, std::clamp(gate, 0.05f, 1.0f));
  prev_tie = step.tie;
  prev_glide = step.glide;
  return out;
}

}  // namespace plenvor::dsp::kavra::seq
