// Note assignment of the analog-style voice: the held-note list, mono and duo voicing with last,
// low or high priority, portamento (linear or exponential), and when a note start restarts the
// envelopes. The functions say what the envelopes are to do; the voice does it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "dsp/kavra/seq.h"

namespace plenvor::dsp::kavra::notes {

enum Priority : int { LAST = 0, LOW = 1, HIGH = 2 };

// Up to 16 notes in arrival order; a seventeenth drops the oldest.
struct Held {
  static constexpr size_t CAPACITY = 16;
  std::array<seq::Key, CAPACITY> entries{};
  size_t count = 0;

  bool remove(uint8_t note);
  // Removes an entry of the same note, drops the oldest when full, appends.
  void push(seq::Key k);
  uint8_t lowest() const;
  uint8_t highest() const;
  bool empty() const { return count == 0; }
};

struct Glide {
  float pitch = 60.0f;  // MIDI note number, fractional
  float target = 60.0f;
  float start = 60.0f;
  uint32_t remaining = 0;
  uint32_t total = 0;
  float coef = 0.0f;
  bool exponential = false;

  // One output frame.
  void step() {
    if (exponential) {
      pitch = target + (pitch - target) * coef;
      if (pitch - target < 0.0001f && target - pitch < 0.0001f) pitch = target;
    } else if (remaining < 2) {
      remaining = 0;
      pitch = target;
    } else {
      --remaining;
      pitch = target + (start - target) * static_cast<float>(remaining) / static_cast<float>(total);
    }
  }
};

// The parameters the assignment reads, taken from the voice's values once per event.
struct Settings {
  bool duo = false;
  int priority = LAST;
  float glide_ms = 0.0f;
  bool glide_always = true;  // else only overlapping notes glide
  bool exponential = true;
  bool env_legato = false;  // else every note restarts the envelopes
  float sample_rate = 48000.0f;
};

enum Envelopes : uint8_t { KEEP, TRIGGER, RELEASE };

struct Notes {
  Held held;
  Glide voice1, voice2;
  float velocity = 0.8f;
  float accent = 0.0f;
  float key_note = 60.0f;
  bool has_pitch = false;

  void clear() { held.count = 0; }
};

// Gives both voices their notes from the held list, gliding when allowed.
void retarget(Notes& n, const Settings& s, bool glide_allowed, float glide_ms);

// A played note start; `amp_idle`: the amplifier envelope has finished.
Envelopes host_on(Notes& n, const Settings& s, uint8_t note, uint8_t velocity, bool amp_idle);
// A note end (played, or passed on by the generator): released when nothing is left held.
Envelopes note_end(Notes& n, const Settings& s, uint8_t note);
// A generated note start (kind NOTE_ON or LEGATO_ON).
Envelopes generated_on(Notes& n, const Settings& s, const seq::GenEvent& e, bool amp_idle);

}  // namespace plenvor::dsp::kavra::notes
