// The vocoder's own eight-voice synth and how its notes are chosen: chords stacked on a note,
// sung pitches snapped onto the key, and four note sources (follow the sung melody, hold one
// chord, play MIDI notes, harmonise from the key). Notes and levels move at the control rate
// (every 16 frames); the oscillators run per sample.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "dsp/channel_messages.h"
#include "dsp/tune/scales.h"

namespace plenvor::dsp::vocoder {

using tune::NoteMask;

enum NoteSource : uint8_t { FOLLOW = 0, CHORD = 1, MIDI = 2, HARMONY = 3 };
enum CarrierWave : uint8_t { SAW = 0, SQUARE = 1, PULSE = 2, SUPER = 3 };
enum ChordKind : uint8_t { UNISON = 0, OCTAVE = 1, FIFTH = 2, TRIAD = 3, SEVENTH = 4, OPEN = 5 };

inline constexpr size_t CARRIER_VOICES = 8;
inline constexpr size_t MAX_OSCILLATORS = 5;
// The mark of a voice that holds no MIDI note: outside the range of any key a note message carries.
inline constexpr int16_t NO_NOTE = -1;

struct ChordTones {
  std::array<int32_t, 4> tones{};  // slots beyond the count are 0
  size_t count = 1;
};

// The notes stacked on `root` for a chord kind (0 unison ... 5 open). Triads, sevenths and open
// chords take the key's own notes when the mask holds 5 to 8 of them, else major shapes.
ChordTones chord_tones(int32_t root, int64_t kind, const NoteMask& mask);
// The key's note nearest to a fractional MIDI pitch; near-ties go to the lower note, and with no
// note on in the mask the pitch rounded.
int32_t nearest_in_scale(float pitch, const NoteMask& mask);

// What the synth reads of the vocoder's settings.
struct CarrierSettings {
  NoteMask mask{};
  uint32_t key = 0;
  uint8_t notes = HARMONY;
  uint8_t chord = TRIAD;
  uint8_t wave = SUPER;
  int32_t root = 48;
  int32_t octave = 0;
  float snap = 1.0f;
  float glide_ms = 25.0f;
  float detune = 0.3f;
};

struct CarrierVoice {
  float target_pitch = 48.0f;
  float sounding_pitch = 48.0f;
  float level = 0.0f;
  float target_level = 0.0f;
  uint32_t stamp = 0;
  std::array<float, MAX_OSCILLATORS> phases{};
  std::array<float, MAX_OSCILLATORS> increments{};
  int16_t note = NO_NOTE;
};

struct Carrier {
  std::array<CarrierVoice, CARRIER_VOICES> voices{};
  uint64_t clock = 0;          // samples, advanced 16 at every control tick
  uint64_t nearest_since = 0;  // clock when the nearest scale note last changed
  uint64_t note_since = 0;     // clock when the tracked note or the harmony chord last changed
  int32_t tracked = 48;        // followed note, or the harmony chord's root
  float follow_offset = 0.0f;  // semitones added to the followed note below full snap
  int32_t nearest = 48;        // the last nearest scale note to the sung pitch
  uint32_t stamps = 0;         // MIDI note-ons so far
  float normaliser = 1.0f;     // loudness for the number of sounding oscillators
  float presence = 0.0f;       // largest voice level, 0..1
  bool tracking = false;       // a note (or chord) is being tracked
  size_t oscillators = 1;      // per voice, from the last voice update
  uint32_t held_classes = 0;   // pitch classes of the held notes, bit p for class p
  float lowest_held = 0.0f;    // lowest held pitch, 0 for none

  // The voices at their fixed starting phases.
  Carrier();

  // As constructed: every voice silent and free at its starting phases, nothing tracked, the clocks
  // and counters at 0, so that a reset instance plays exactly as a fresh one.
  void reset();
  // Every voice let go (note none, target level 0): levels fall at the release rate.
  void release_all();
  // A detected pitch (MIDI number) from the detector.
  void on_pitch(float pitch, const CarrierSettings& s, float sample_rate);
  // A note message; it acts only when notes come from MIDI.
  void on_note(const ChannelMessage& m, const CarrierSettings& s);
  // The voices' target notes from the tracked note or the held chord (every tick, not for MIDI).
  void assign_chord(const CarrierSettings& s);
  // Levels, glides and oscillator rates (every tick).
  void update_voices(const CarrierSettings& s, float sample_rate);
  // `count` samples of the synth, written to `out`.
  void render(float* out, size_t count, uint8_t wave);

 private:
  void harmonise(int32_t nearest_note, const CarrierSettings& s, float stable_ms, float sample_rate);
};

}  // namespace plenvor::dsp::vocoder
