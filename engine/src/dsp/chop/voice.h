// The slicer's voices and its table of playable slices: plain values the processor keeps in
// fixed arrays, so that note handling and rendering never allocate.
#pragma once

#include <cstddef>
#include <cstdint>

namespace plenvor::dsp::chop {

inline constexpr size_t VOICES = 16;
inline constexpr size_t TABLE = 48;

enum VoiceState : uint8_t { FREE = 0, PLAYING = 1, RELEASING = 2 };

struct Voice {
  uint32_t slice = 0;
  double pos = 0.0;     // read position in source frames
  double rate = 0.0;    // source frames per output sample
  double target = 0.0;  // the increment the glide moves toward
  float pan_l = 1.0f, pan_r = 1.0f;
  uint64_t stamp = 0;
  double stutter = 0.0;  // samples left until the next retrigger
  double period = 0.0;   // stutter period in samples; 0 without stutter
  float env = 0.0f;
  float gain = 0.0f;  // slice gain times velocity factor
  float fade = 1.0f;  // below 1 it falls to 0 within 4 ms and the voice ends
  uint8_t note = 0;
  uint8_t state = FREE;
  bool held = false;
  bool pad = false;
};

// What every voice shares over one stretch of frames, worked out from the parameters once per
// stretch: envelope steps, glide, the de-click fades and whether slices loop.
struct Shape {
  float attack_step = 1.0f;
  float release = 0.0f;
  float fade_step = 0.0f;
  double glide_factor = 0.0;
  double in_len = 1.0, out_len = 1.0;  // edge fades, in frames
  double inv_in = 1.0, inv_out = 1.0;
  bool glide = false;
  bool loop = false;
};

// One playable slice. Positions are source frames once the source's rate is known; before, they
// hold -1 - seconds (always negative) until the source arrives.
struct Entry {
  double start = 0.0;
  double end = 0.0;  // exclusive
  float pitch = 0.0f;
  bool has_pitch = false;
  float gain = 1.0f;  // linear
  float tune = 0.0f;  // semitones
  bool rev = false;
};

// Where a key goes: the slice, the shift in semitones and whether the key is a pad.
struct Route {
  uint32_t slice = 0;
  float shift = 0.0f;
  bool pad = false;
};

}  // namespace plenvor::dsp::chop
