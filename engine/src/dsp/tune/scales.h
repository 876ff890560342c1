// Keys, scales and note masks shared by the pitch effects: the scale and voice tables, scale
// names, and the rules that turn a parameter map (with or without the project's key and scale)
// into a tonic, a scale and a twelve-note mask. Pure and cheap: panels call them every frame,
// processors inside set_params.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "dsp/params.h"
#include "dsp/tune/labels.h"

namespace plenvor::dsp::tune {

struct Scale {
  std::string_view name;
  std::string_view label;
  std::span<const uint8_t> steps;  // semitones above the tonic, ascending; empty for "custom"
};

struct Voice {
  std::string_view name;
  std::string_view label;
  float low_hz;
  float high_hz;
  float lookahead_ms;
};

inline constexpr uint8_t MAJOR_STEPS[] = {0, 2, 4, 5, 7, 9, 11};
inline constexpr uint8_t MINOR_STEPS[] = {0, 2, 3, 5, 7, 8, 10};
inline constexpr uint8_t CHROMATIC_STEPS[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
inline constexpr uint8_t DORIAN_STEPS[] = {0, 2, 3, 5, 7, 9, 10};
inline constexpr uint8_t PHRYGIAN_STEPS[] = {0, 1, 3, 5, 7, 8, 10};
inline constexpr uint8_t LYDIAN_STEPS[] = {0, 2, 4, 6, 7, 9, 11};
inline constexpr uint8_t MIXOLYDIAN_STEPS[] = {0, 2, 4, 5, 7, 9, 10};
inline constexpr uint8_t LOCRIAN_STEPS[] = {0, 1, 3, 5, 6, 8, 10};
inline constexpr uint8_t MAJOR_PENTATONIC_STEPS[] = {0, 2, 4, 7, 9};
inline constexpr uint8_t MINOR_PENTATONIC_STEPS[] = {0, 3, 5, 7, 10};
inline constexpr uint8_t BLUES_STEPS[] = {0, 3, 5, 6, 7, 10};
inline constexpr uint8_t HARMONIC_MINOR_STEPS[] = {0, 2, 3, 5, 7, 8, 11};
inline constexpr uint8_t MELODIC_MINOR_STEPS[] = {0, 2, 3, 5, 7, 9, 11};

inline constexpr Scale SCALES[] = {
    {"major", SCALE_LABELS[0], MAJOR_STEPS},
    {"minor", SCALE_LABELS[1], MINOR_STEPS},
    {"chromatic", SCALE_LABELS[2], CHROMATIC_STEPS},
    {"dorian", SCALE_LABELS[3], DORIAN_STEPS},
    {"phrygian", SCALE_LABELS[4], PHRYGIAN_STEPS},
    {"lydian", SCALE_LABELS[5], LYDIAN_STEPS},
    {"mixolydian", SCALE_LABELS[6], MIXOLYDIAN_STEPS},
    {"locrian", SCALE_LABELS[7], LOCRIAN_STEPS},
    {"major_pentatonic", SCALE_LABELS[8], MAJOR_PENTATONIC_STEPS},
    {"minor_pentatonic", SCALE_LABELS[9], MINOR_PENTATONIC_STEPS},
    {"blues", SCALE_LABELS[10], BLUES_STEPS},
    {"harmonic_minor", SCALE_LABELS[11], HARMONIC_MINOR_STEPS},
    {"melodic_minor", SCALE_LABELS[12], MELODIC_MINOR_STEPS},
    {"custom", SCALE_LABELS[13], {}},
};
inline constexpr unsigned CHROMATIC = 2;
inline constexpr unsigned CUSTOM = 13;

inline constexpr Voice VOICES[] = {
    {"low", VOICE_LABELS[0], 60.0f, 440.0f, 20.0f},
    {"mid", VOICE_LABELS[1], 90.0f, 720.0f, 16.0f},
    {"high", VOICE_LABELS[2], 140.0f, 1200.0f, 10.0f},
    {"instrument", VOICE_LABELS[3], 60.0f, 1200.0f, 20.0f},
};

// Twelve entries indexed by pitch class (C = 0, never rotated by the key).
enum NoteState : uint8_t { NOTE_OFF = 0, NOTE_ON = 1, NOTE_BYPASS = 2 };
using NoteMask = std::array<uint8_t, 12>;

// The parameters of the custom mask, in pitch-class order.
inline constexpr std::string_view NOTE_PARAMS[12] = {"note_c",  "note_cs", "note_d",  "note_ds",
                                                     "note_e",  "note_f",  "note_fs", "note_g",
                                                     "note_gs", "note_a",  "note_as", "note_b"};

struct KeyScale {
  unsigned key = 0;    // tonic, 0 C ... 11 B
  unsigned scale = 0;  // row of SCALES
  bool operator==(const KeyScale&) const = default;
};

// The project's key and scale as far as they are known: either may be missing (no project, or a
// name that names nothing).
struct ProjectKey {
  std::optional<unsigned> key;
  std::optional<unsigned> scale;
};

// A scale's row from its name: trimmed, case-insensitive, spaces and "-" read as "_", with the
// modal and pentatonic aliases.
std::optional<unsigned> scale_index(std::string_view name);

// The project key read from its key and scale names.
ProjectKey project_from_names(std::string_view project_key, std::string_view project_scale);
// The project key a plug-in instance put into a map as "_pkey" and "_pscale"; none when the map
// holds no "_pkey" (it never passed through with_project) or a negative one (the project names no
// key): the processors then keep their own `key` and `scale`.
std::optional<ProjectKey> project_from_map(const ParamMap& params);
// The project a panel resolves its key with: the one the plug-in put into the map when it passed
// through it, so that the panel shows the notes its processor aims at; else the one the project's
// texts name.
std::optional<ProjectKey> project_of(const ParamMap& params, std::string_view project_key,
                                     std::string_view project_scale);

// The key and scale in force: the `key` and `scale` parameters unless `follow_project` (default
// on) is on and there is a project; then the project's key when it has one, else the `key`
// parameter, and the project's scale when it has one, else chromatic.
KeyScale resolve_key(const ParamMap& params, const std::optional<ProjectKey>& project);
KeyScale resolve_key(const ParamMap& params, std::string_view project_key, std::string_view project_scale);

// The mask in force: the `note_*` parameters for the custom scale, else the mask of the key and
// scale.
NoteMask resolve_mask(const ParamMap& params, const std::optional<ProjectKey>& project);
NoteMask resolve_mask(const ParamMap& params, std::string_view project_key, std::string_view project_scale);

// Entries key + step (mod 12) on, all others off; the custom scale gives an all-off mask.
NoteMask mask_of(unsigned key, unsigned scale);
// The custom mask from the `note_*` parameters, each rounded and held to 0 ... 2 (default 1).
NoteMask custom_mask(const ParamMap& params);

// A copy of the map with "_pkey" (the key's pitch class, or -1) and "_pscale" (the scale's row,
// or chromatic) from the project's key and scale names.
ParamMap with_project(const ParamMap& params, std::string_view project_key, std::string_view project_scale);

// Row of VOICES chosen by the `voice` parameter (rounded, held to 0 ... 3, default 1).
unsigned voice_of(const ParamMap& params);
// Latency in samples of the vocal tune for the map: 0 unless `mode` is on (mix), then the voice's
// look-ahead at the rate, rounded to the nearest sample.
uint32_t latency_of(const ParamMap& params, float sample_rate);

}  // namespace plenvor::dsp::tune
