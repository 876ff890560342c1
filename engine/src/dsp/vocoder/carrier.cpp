/*
 * Turns detected pitches and note messages into voice targets, and those targets into samples.
 * on_pitch and harmonise leave the voices alone and settle a tracked note, which assign_chord
 * stacks into tones, while on_note sets voices directly. update_voices then eases levels and
 * pitches towards the targets and works out the increments, oscillator count and normaliser that
 * render reads, so within a tick it runs after assign_chord and before render. Hold times are
 * measured on clock, which the caller advances. The follow and harmony sources share the same
 * tracked note.
 */
#include "dsp/vocoder/carrier.h"

#include <algorithm>
#include <cmath>

#include "dsp/blep.h"

namespace plenvor::dsp::vocoder {
namespace {

// The remainder of a negative number can be negative in C++, so 12 is added before the second one:
// -1 gives 11, a usable mask index.
int32_t pitch_class(int32_t note) { return ((note % 12) + 12) % 12; }

bool in_key(const NoteMask& mask, int32_t note) { return mask[size_t(pitch_class(note))] == tune::NOTE_ON; }

size_t notes_in(const NoteMask& mask) {
  return size_t(std::count(mask.begin(), mask.end(), uint8_t(tune::NOTE_ON)));
}

// The first note above x that the key holds (the mask holds at least one).
int32_t next_in_key(int32_t x, const NoteMask& mask) {
  do ++x;
  while (!in_key(mask, x));
  return x;
}

bool holds_class(const ChordTones& chord, int32_t pc) {
  for (size_t i = 0; i < chord.count; ++i)
    if (pitch_class(chord.tones[i]) == pc) return true;
  return false;
}

// The starting phases of the voices' oscillators: fixed, so that every instance sounds alike,
// and spread, so that stacked voices do not start in step.
constexpr float START_PHASES[CARRIER_VOICES][MAX_OSCILLATORS] = {
    {0.26099914f, 0.9107361f, 0.24842888f, 0.37762755f, 0.83437186f},
    {0.08601993f, 0.58673257f, 0.27735996f, 0.87758154f, 0.73502219f},
    {0.077539146f, 0.18141288f, 0.5296542f, 0.9882f, 0.92985344f},
    {0.5391464f, 0.96466905f, 0.9922498f, 0.85089844f, 0.0091835856f},
    {0.5986065f, 0.81788284f, 0.69095236f, 0.8110338f, 0.25420469f},
    {0.32170302f, 0.9915051f, 0.31988025f, 0.98694754f, 0.10281068f},
    {0.26486015f, 0.6701571f, 0.5253118f, 0.9447583f, 0.083307326f},
    {0.38353962f, 0.5283964f, 0.3834824f, 0.30598998f, 0.28697425f},
};

// How likely each degree's triad is to carry a sung note, for the harmony source.
constexpr float DEGREE_WEIGHTS[8] = {1.0f, 0.5f, 0.55f, 0.8f, 0.8f, 0.7f, 0.5f, 0.4f};

}  // namespace

// Every other note of a seven-note run climbing from the root makes the chord. In C major a root
// of 60 gives 60, 62, 64, 65, 67, 69, 71, so a triad is 60, 64, 67, a seventh adds 71 and an open
// chord is 60, 67, 76. The root itself is not moved into the key.
ChordTones chord_tones(int32_t root, int64_t kind, const NoteMask& mask) {
  const size_t in_scale = notes_in(mask);
  const bool diatonic = in_scale >= 5 && in_scale <= 8;
  int32_t s[7] = {root};
  if (diatonic)
    for (size_t i = 1; i < 7; ++i) s[i] = next_in_key(s[i - 1], mask);
  switch (kind) {
    case UNISON: return {{root}, 1};
    case OCTAVE: return {{root, root + 12}, 2};
    case FIFTH: return {{root, root + 7, root + 12}, 3};
    case TRIAD:
      return diatonic ? ChordTones{{root, s[2], s[4]}, 3} : ChordTones{{root, root + 4, root + 7}, 3};
    case SEVENTH:
      return diatonic ? ChordTones{{root, s[2], s[4], s[6]}, 4}
                      : ChordTones{{root, root + 4, root + 7, root + 11}, 4};
    case OPEN:
      return diatonic ? ChordTones{{root, s[4], s[2] + 12}, 3} : ChordTones{{root, root + 7, root + 16}, 3};
    default: return {{root}, 1};
  }
}

int32_t nearest_in_scale(float pitch, const NoteMask& mask) {
  const auto a = static_cast<int32_t>(std::round(pitch));
  int32_t best = a;
  float best_distance = 0.0f;
  bool found = false;
  // These thirteen candidates cover all pitch classes, so any note on in the mask gives a match.
  // Climbing order and the small margin settle ties: 61.0 in C major lies 1 from both 60 and 62,
  // and 60 stays.
  for (int32_t c = a - 6; c <= a + 6; ++c) {
    if (!in_key(mask, c)) continue;
    const float distance = std::fabs(float(c) - pitch);
    if (!found || distance < best_distance - 0.0001f) {
      best = c;
      best_distance = distance;
      found = true;
    }
  }
  return best;
}

Carrier::Carrier() {
  for (size_t v = 0; v < CARRIER_VOICES; ++v)
    std::copy(std::begin(START_PHASES[v]), std::end(START_PHASES[v]), voices[v].phases.begin());
}

void Carrier::reset() { *this = Carrier(); }

// Pitches are kept, so the tails fade at their own notes in update_voices. Tracking is kept too:
// outside MIDI mode the next assign_chord raises the voices again if it has a chord to play.
void Carrier::release_all() {
  for (CarrierVoice& v : voices) {
    v.note = NO_NOTE;
    v.target_level = 0.0f;
  }
}

void Carrier::on_pitch(float pitch, const CarrierSettings& s, float sample_rate) {
  const int32_t n = nearest_in_scale(pitch, s.mask);
  // Only a change of note restarts the hold time, so gaps between detections count towards it.
  if (n != nearest) {
    nearest = n;
    nearest_since = clock;
  }
  const float stable_ms = float(clock - nearest_since) * 1000.0f / sample_rate;
  if (s.notes == HARMONY) {
    harmonise(n, s, stable_ms, sample_rate);
    return;
  }
  // Follow (also worked out in the other modes, where it is not played): a new note is taken once
  // it has held long enough and lies clearly nearer the sung pitch than the note tracked now.
  const float hold_ms = std::abs(n - tracked) > 8 ? 120.0f : 45.0f;
  // The first note is taken without waiting. After that the 0.2 margin stops flutter at the
  // midpoint: with 60 tracked and 62 nearest, the pitch must pass 61.1, not 61.
  if (!tracking || (n != tracked && stable_ms >= hold_ms &&
                    std::fabs(pitch - float(n)) + 0.2f < std::fabs(pitch - float(tracked)))) {
    tracked = n;
    tracking = true;
    note_since = clock;
  }
  // Refreshed on each detection, even without a new note. At a snap of 0.5, a pitch of 60.3 over a
  // tracked 60 shifts the whole chord by 0.15 semitones.
  follow_offset = (pitch - float(tracked)) * (1.0f - s.snap);
}

// Keeps the chord while it contains the sung note. Otherwise a new one needs both a steady note
// and a chord that has lasted a while; the first chord waits for neither.
void Carrier::harmonise(int32_t nearest_note, const CarrierSettings& s, float stable_ms, float sample_rate) {
  const int32_t pc = pitch_class(nearest_note);
  follow_offset = 0.0f;
  ChordTones held;
  if (tracking) {
    held = chord_tones(tracked, TRIAD, s.mask);
    // The test uses the plain triad whatever chord kind is played, so a sung seventh does not
    // count as held.
    if (holds_class(held, pc)) return;
    const float since_ms = float(clock - note_since) * 1000.0f / sample_rate;
    if (!(stable_ms >= 140.0f && since_ms >= 450.0f)) return;
  }
  // The degree whose triad holds the sung note, weighted by how common it is and by the tones it
  // shares with the chord held now.
  int32_t chosen = pc;
  int32_t degrees[12];
  size_t count = 0;
  for (uint32_t i = 0; i < 12; ++i) {
    // Counting up from the key puts the degrees in the order of DEGREE_WEIGHTS, whose eight
    // entries match the largest count accepted below. With other counts the sung note itself
    // becomes the root.
    const int32_t r = int32_t((s.key + i) % 12);
    if (s.mask[size_t(r)] == tune::NOTE_ON) degrees[count++] = r;
  }
  if (count >= 5 && count <= 8) {
    float best = -1.0f;
    for (size_t d = 0; d < count; ++d) {
      const ChordTones t = chord_tones(degrees[d], TRIAD, s.mask);
      if (!holds_class(t, pc)) continue;
      // A fifth of 6 semitones marks a diminished triad, rated low. Example in C major, singing A
      // over a held C triad: D rates 0.5, F 0.8 + 0.05 for the shared C, A 0.7 + 0.10 for C and E,
      // so F wins.
      float rating = t.tones[2] - t.tones[0] == 6 ? 0.1f : DEGREE_WEIGHTS[d];
      if (tracking)
        for (size_t i = 0; i < t.count; ++i)
          if (holds_class(held, pitch_class(t.tones[i]))) rating += 0.05f;
      if (rating > best) {
        best = rating;
        chosen = degrees[d];
      }
    }
  }
  // The chord's root placed near the `root` setting: within root - 5 ... root + 6.
  int32_t x = s.root + pitch_class(chosen - s.root);
  // With a root of 48, F lands on 53, while G would be 55 and drops to 43.
  if (x > s.root + 6) x -= 12;
  tracked = x;
  tracking = true;
  note_since = clock;
}

void Carrier::on_note(const ChannelMessage& m, const CarrierSettings& s) {
  if (s.notes != MIDI) return;
  switch (m.kind) {
    case Message::NOTE_ON: {
      ++stamps;
      const int16_t key = m.number;
      CarrierVoice* chosen = nullptr;
      for (CarrierVoice& v : voices)
        if (v.note == key) {
          chosen = &v;
          break;
        }
      // A silent free voice is preferred so that no release tail is cut; the next search accepts
      // one still fading.
      if (!chosen)
        for (CarrierVoice& v : voices)
          if (v.note == NO_NOTE && v.level < 0.001f) {
            chosen = &v;
            break;
          }
      if (!chosen)
        for (CarrierVoice& v : voices)
          if (v.note == NO_NOTE) {
            chosen = &v;
            break;
          }
      if (!chosen) {
        // Every voice holds a note: the oldest one is taken.
        chosen = &voices[0];
        for (CarrierVoice& v : voices)
          if (v.stamp < chosen->stamp) chosen = &v;
      }
      CarrierVoice& v = *chosen;
      v.note = key;
      v.stamp = stamps;
      v.target_pitch = float(key);
      if (v.level < 0.001f) v.sounding_pitch = v.target_pitch;
      // The message value maps to a level from 0.5 to 1: 127 gives 1 and 64 about 0.75.
      v.target_level = 0.5f + 0.5f * float(m.value) / 127.0f;
      break;
    }
    case Message::NOTE_OFF:
      // The voice is free for reuse at once, though it still sounds while its level falls. A note
      // whose voice was taken matches nothing here.
      for (CarrierVoice& v : voices)
        if (v.note == int16_t(m.number)) {
          v.note = NO_NOTE;
          v.target_level = 0.0f;
        }
      break;
    case Message::ALL_SOUND_OFF:
    case Message::ALL_NOTES_OFF: release_all(); break;
    default: break;
  }
}

// Rewrites the targets of all voices. Tone i goes to voice i, so on a chord change each voice
// glides from its old tone to its new one.
void Carrier::assign_chord(const CarrierSettings& s) {
  int32_t base = tracked;
  float offset = 0.0f;
  bool active = tracking;
  if (s.notes == FOLLOW) {
    offset = follow_offset;
  } else if (s.notes == CHORD) {
    // Relies on the order of ChordKind: TRIAD and the kinds after it get a root moved into the
    // key, the simpler ones keep the root as set.
    base = s.chord >= TRIAD ? nearest_in_scale(float(s.root), s.mask) : s.root;
    active = true;
  }
  const ChordTones t = chord_tones(base, s.chord, s.mask);
  for (size_t i = 0; i < CARRIER_VOICES; ++i) {
    CarrierVoice& v = voices[i];
    v.note = NO_NOTE;
    if (!active || i >= t.count) {
      v.target_level = 0.0f;
      continue;
    }
    v.target_pitch = float(t.tones[i]) + offset + 12.0f * float(s.octave);
    // A voice starting from silence begins on its note instead of gliding from an old one.
    if (v.level < 0.001f && v.target_level == 0.0f) v.sounding_pitch = v.target_pitch;
    v.target_level = 1.0f;
  }
}

void Carrier::update_voices(const CarrierSettings& s, float sample_rate) {
  // The 16 must match the frames between calls. At 48 kHz that is 3000 ticks a second, so the 4 ms
  // rise spans 12 ticks and keeps exp(-1/12), about 0.92, of the distance each time.
  const double tick_rate = double(sample_rate) / 16.0;
  const bool midi = s.notes == MIDI;
  const float glide = float(std::exp(-1.0 / (std::max(double(s.glide_ms), 0.01) * 0.001 * tick_rate)));
  const float rise = float(std::exp(-1.0 / (0.004 * tick_rate)));
  const float fall = float(std::exp(-1.0 / ((midi ? 0.03 : 0.12) * tick_rate)));
  float spread = 0.0f;  // cents either side
  oscillators = 1;
  if (s.wave == SUPER) {
    oscillators = 5;
    spread = 44.0f * s.detune + 6.0f;
  } else if (s.detune > 0.01f) {
    oscillators = 3;
    spread = 22.0f * s.detune;
  }
  float detune[MAX_OSCILLATORS] = {1.0f};
  if (oscillators > 1)
    for (size_t j = 0; j < oscillators; ++j) {
      // Spaces the oscillators evenly from -spread to +spread. SUPER at a detune of 0.3 has a
      // spread of 19.2, giving -19.2, -9.6, 0, 9.6 and 19.2 cents.
      const float cents = spread * (2.0f * float(j) / float(oscillators - 1) - 1.0f);
      detune[j] = std::exp2(cents / 1200.0f);
    }
  // assign_chord has already added the octave to its targets, so only MIDI notes get it here.
  const float offset = midi ? 12.0f * float(s.octave) : 0.0f;
  float power = 0.0f;
  uint32_t classes = 0;
  float lowest = 0.0f;
  bool any_held = false;
  presence = 0.0f;
  for (CarrierVoice& v : voices) {
    v.level += (v.target_level - v.level) * (1.0f - (v.target_level > v.level ? rise : fall));
    // An exponential fall would linger near zero; an exact 0 lets render skip the voice.
    if (v.target_level == 0.0f && v.level < 0.00001f) {
      v.level = 0.0f;
      continue;
    }
    if (midi)
      v.sounding_pitch = v.target_pitch;
    else
      v.sounding_pitch += (v.target_pitch - v.sounding_pitch) * (1.0f - glide);
    const float hz = 440.0f * std::exp2((v.sounding_pitch + offset - 69.0f) / 12.0f);
    for (size_t j = 0; j < oscillators; ++j) v.increments[j] = std::min(hz * detune[j] / sample_rate, 0.45f);
    power += v.level * v.level;
    if (v.target_level > 0.0f) {
      // Classes come from the target, so they show the new chord during a glide, while the lowest
      // pitch follows the glide.
      classes |= 1u << pitch_class(int32_t(std::round(v.target_pitch + offset)));
      const float pitch = v.sounding_pitch + offset;
      lowest = any_held ? std::min(lowest, pitch) : pitch;
      any_held = true;
    }
    presence = std::max(presence, std::clamp(v.level, 0.0f, 1.0f));
  }
  // Powers of detuned oscillators add, hence the square root: three full voices of five aim for
  // 1/sqrt(15), about 0.26. The floor of 1 keeps quiet voices from being boosted, and moving 5% a
  // tick avoids jumps.
  normaliser += (1.0f / std::sqrt(std::max(power, 1.0f) * float(oscillators)) - normaliser) * 0.05f;
  held_classes = classes;
  lowest_held = lowest;
}

void Carrier::render(float* out, size_t count, uint8_t wave) {
  std::fill_n(out, count, 0.0f);
  // q trails p by a fixed part of the cycle for the square and the pulse.
  const float width = wave == SQUARE ? 0.5f : 0.1f;
  const float scale = wave == SQUARE ? 0.5f : 0.85f;
  const bool difference = wave == SQUARE || wave == PULSE;
  float sum[64];
  for (CarrierVoice& v : voices) {
    // A skipped voice's phases stand still, and it resumes from them.
    if (v.level == 0.0f) continue;
    for (size_t at = 0; at < count; at += 64) {
      const size_t n = std::min<size_t>(64, count - at);
      std::fill_n(sum, n, 0.0f);
      for (size_t j = 0; j < oscillators; ++j) {
        float p = v.phases[j];
        const float dt = v.increments[j];
        if (difference) {
          for (size_t i = 0; i < n; ++i) {
            float q = p + width;
            if (q >= 1.0f) q -= 1.0f;
            // The ramps of two equal saws a fixed phase apart cancel, leaving a pulse whose duty
            // is set by width.
            sum[i] += scale * (blep_saw(p, dt) - blep_saw(q, dt));
            p = advance_phase(p, dt);
          }
        } else {
          for (size_t i = 0; i < n; ++i) {
            sum[i] += blep_saw(p, dt);
            p = advance_phase(p, dt);
          }
        }
        // Stored after each chunk of up to 64 samples, so the wave runs on unbroken into the next
        // chunk or call.
        v.phases[j] = p;
      }
      for (size_t i = 0; i < n; ++i) out[at + i] += v.level * sum[i];
    }
  }
  const float gain = 0.4f * normaliser;
  for (size_t i = 0; i < count; ++i) out[i] *= gain;
}

}  // namespace plenvor::dsp::vocoder
