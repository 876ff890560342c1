// Parameter list of the voice shifter, in engine-index order.
#pragma once

#include "dsp/param_list.h"
#include "dsp/tune/labels.h"

namespace plenvor::dsp::vocal_rhythm::voice {

// The help text (its first sentence is the plug-in's description) and the features a host files
// the plug-in under.
inline constexpr std::string_view VOICE_HELP =
    "Real-time pitch and formant shifting for vocal character: deeper or higher voices, chipmunk, gender "
    "flips, an octave-down double, a monotone robot.";
// These two tags are the file-under words; the character effects named in the help text are
// settings of the list below.
inline constexpr std::string_view VOICE_FEATURES[] = {"pitch-shifter", "stereo"};

// Rows hold name, unit, help, minimum, maximum, default and, for enums, the value names. Row order
// is the engine index, from pitch at 0 to voice at 12. The scale row takes the first 13 labels,
// which matches its range of 0 to 12.
inline constexpr ParamSpec VOICE_PARAMS[] = {
    {"pitch", "st", "pitch shift in semitones (fractions allowed): -12 an octave down, +12 an octave up", -12,
     12, 0},
    {"formant", "st",
     "formant shift (throat size), independent of pitch: negative = bigger, darker, more male; positive = "
     "smaller, brighter, more female/childlike",
     -12, 12, 0},
    {"quantize", "bool",
     "snap the shifted voice to the nearest note of the key, so a shifted part stays in tune", 0, 1, 0},
    {"follow_project", "bool", "quantize to the project's key and scale; off = key and scale below", 0, 1, 1},
    {"key", "enum", "root note 0 to 11, C = 0, for quantize when not following the project", 0, 11, 0,
     tune::NOTE_NAMES},
    {"scale", "enum",
     "scale for quantize when not following the project: 0 major, 1 minor, 2 chromatic, 3 dorian … 12 "
     "melodic_minor (the Vocal Tune scales); settable by name",
     0, 12, 0, std::span(tune::SCALE_LABELS).first(13)},
    {"robot", "bool",
     "robot: flatten every note onto robot_note (nearest octave to the shifted voice), stepped, no vibrato",
     0, 1, 0},
    {"robot_note", "enum", "the one note robot mode sings, 0-11 (C=0 … A=9 … B=11); settable by name", 0, 11,
     9, tune::NOTE_NAMES},
    {"drive_db", "dB", "saturation after the shift for grit and character; 0 = clean", 0, 24, 0},
    {"mix", "", "dry/wet: 1 = only the shifted voice; 0.5 blends it with the original (doubles)", 0, 1, 1},
    {"output_db", "dB", "output trim", -24, 12, 0},
    {"mode", "enum",
     "0 live: no latency, sing through it. 1 mix: 10-20 ms look-ahead for cleaner note starts", 0, 1, 0,
     tune::MODE_LABELS},
    {"voice", "enum",
     "pitch range the detector searches: 0 low (60-440 Hz), 1 mid (90-720 Hz), 2 high (140-1200 Hz), 3 "
     "instrument; set it to the singer's register if the shift jumps an octave",
     0, 3, 1, tune::VOICE_LABELS},
};

// Taken from the table, 13 here, so the Voice class's value store grows along with an added row.
inline constexpr size_t VOICE_PARAM_COUNT = std::size(VOICE_PARAMS);
// Voice::fill_entries holds this to -12 to 12 again before using it for both transpose and detune,
// so widening the row alone has no effect.
inline constexpr size_t VOICE_PITCH = param_index(VOICE_PARAMS, "pitch");
inline constexpr size_t VOICE_FORMANT = param_index(VOICE_PARAMS, "formant");
inline constexpr size_t VOICE_QUANTIZE = param_index(VOICE_PARAMS, "quantize");
// Robot mode overrides this with 0, so that its single note is not replaced by the project's key.
inline constexpr size_t VOICE_FOLLOW = param_index(VOICE_PARAMS, "follow_project");
inline constexpr size_t VOICE_KEY = param_index(VOICE_PARAMS, "key");
// Outside robot mode this goes to the tune, held to 0 to 12; robot mode puts tune::CUSTOM there
// instead.
inline constexpr size_t VOICE_SCALE = param_index(VOICE_PARAMS, "scale");
inline constexpr size_t VOICE_ROBOT = param_index(VOICE_PARAMS, "robot");
inline constexpr size_t VOICE_ROBOT_NOTE = param_index(VOICE_PARAMS, "robot_note");
// Drive, mix and output are the three indices Voice::set_param_real sends to set_gains without
// touching the tune. Another post-stage parameter would have to join that test.
inline constexpr size_t VOICE_DRIVE = param_index(VOICE_PARAMS, "drive_db");
inline constexpr size_t VOICE_MIX = param_index(VOICE_PARAMS, "mix");
inline constexpr size_t VOICE_OUTPUT = param_index(VOICE_PARAMS, "output_db");
// Changing the mode can change the latency, so Voice reads it back from the tune after the change.
inline constexpr size_t VOICE_MODE = param_index(VOICE_PARAMS, "mode");
inline constexpr size_t VOICE_VOICE = param_index(VOICE_PARAMS, "voice");

}  // namespace plenvor::dsp::vocal_rhythm::voice
