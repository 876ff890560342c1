// The note generator of the analog-style voice: an arpeggiator (held notes one at a time on a step
// grid) or a 16-step sequencer transposed by the held key. Times are frames on the processor's
// clock, which counts every frame it plays; while the song plays the processor places the grid's
// origin on that clock where the song's beat 0 lies, and while it is stopped the grid starts at the
// key. The processor pulls due events out with pop_due and cuts its block at each one.
// Nothing here allocates.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>

namespace plenvor::dsp::kavra::seq {

struct Step {
  int8_t note = 0;  // semitones from the held key
  bool on = true;   // off: a rest
  bool tie = false;
  bool accent = false;
  bool glide = false;
};

enum Mode : uint64_t { UP = 0, DOWN = 1, UP_DOWN = 2, ORDER = 3, RANDOM = 4 };
enum Kind : uint8_t { NOTE_ON = 0, LEGATO_ON = 1, NOTE_OFF = 2 };

struct GenEvent {
  uint64_t time = 0;
  uint8_t kind = NOTE_ON;
  bool glide = false;
  bool accent = false;
  uint8_t note = 0;
  uint8_t velocity = 0;
};

struct Key {
  uint8_t note = 0;
  uint8_t velocity = 0;
};

// Up to 16 keys in arrival order.
struct KeyList {
  static constexpr size_t CAPACITY = 16;
  std::array<Key, CAPACITY> keys{};
  size_t count = 0;

  bool has(uint8_t note) const;
  // Appends unless the note is present or the list is full.
  void add(Key k);
  // False when the note was not there.
  bool remove(uint8_t note);
  void clear() { count = 0; }
  bool empty() const { return count == 0; }
  const Key& newest() const { return keys[count - 1]; }
};

inline constexpr int64_t NO_SEGMENT = std::numeric_limits<int64_t>::max();

struct Gen {
  // Settings, rewritten by the processor every block.
  std::array<Step, 16> pattern{};
  uint64_t mode = UP;
  uint64_t octaves = 1;
  double step_beats = 0.25;
  uint64_t length = 16;
  float gate = 0.5f;
  float swing = 0.0f;
  bool arp_on = false, seq_on = false, arp_latch = false, seq_latch = false;

  KeyList keys;   // physically held
  KeyList notes;  // the arpeggiated or latched set

  double origin = 0.0;
  double step_len = 6000.0;
  int64_t next_step = 0;
  uint64_t arp_count = 0;
  int64_t seg_start = 0;
  int64_t seg_next = NO_SEGMENT;
  int32_t shown_step = -1;
  uint32_t seed = 0x51ED2701u;
  bool sounding = false;
  uint8_t sounding_note = 0;
  bool pending_off = false;
  uint64_t off_time = 0;
  std::optional<GenEvent> queued;
  bool all_released = false, running = false, prev_tie = false, prev_glide = false;

  bool latch() const { return seq_on ? seq_latch : arp_latch; }
  // The frame of step k: the grid with every odd step late by swing x step, rounded, at least 0.
  uint64_t step_time(int64_t k) const;

  void key_on(uint8_t note, uint8_t velocity, uint64_t time, bool playing);
  // The note the voice is to end, if any.
  std::optional<uint8_t> key_off(uint8_t note);
  void set_meter_starts(bool has_start, bool has_next, double start, double next);
  // A new step length (frames, floored at 1); while running the origin moves so that the next
  // step keeps its place in time.
  void set_step_len(double frames);
  // The next event due strictly before `until`, or none.
  std::optional<GenEvent> pop_due(uint64_t until);
  // Stops everything; the note that was sounding, if any, is to be ended.
  std::optional<uint8_t> stop();

 private:
  std::optional<GenEvent> arp_step(int64_t k);
  std::optional<GenEvent> seq_step(int64_t k);
  // Plays `e` after ending what sounds: a note-off now and `e` queued, or `e` at once.
  GenEvent start_note(GenEvent e, bool legato);
  void schedule_off(uint64_t at, float fraction);
};

}  // namespace plenvor::dsp::kavra::seq
