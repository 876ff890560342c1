// Parameter list of the vocoder, in engine-index order.
#pragma once

#include "dsp/param_list.h"
#include "dsp/tune/labels.h"

namespace plenvor::dsp::vocoder {

// The help text (its first sentence is the plug-in's description) and the features a host files
// the plug-in under.
inline constexpr std::string_view VOCODER_HELP =
    "Vocoder with its own synth: the track's voice shapes a carrier so the carrier speaks the words.";
inline constexpr std::string_view VOCODER_FEATURES[] = {"vocoder", "filter", "stereo"};

// Value names, one per value from the minimum, as the editor shows them.
inline constexpr std::string_view VOCODER_CARRIER_NAMES[] = {"Built-in synth", "Sidechain input"};
// The index is the parameter's value, so the order has to match the help text below, which calls
// the same four follow, chord, midi and harmony: 0 is "Melody" (follow) and the default 3 is
// "Harmony".
inline constexpr std::string_view VOCODER_NOTES_NAMES[] = {"Melody", "Hold chord", "MIDI", "Harmony"};
// Six names for the values 0 to 5. They run in the order the help text lists them, and the default
// 3 lands on "Triad".
inline constexpr std::string_view VOCODER_CHORD_NAMES[] = {"Unison", "Octave",  "Fifth",
                                                           "Triad",  "Seventh", "Open"};
// Four names for 0 to 3; the default 3 is "Super". A new wave needs a name here and a higher
// maximum in its row.
inline constexpr std::string_view VOCODER_WAVE_NAMES[] = {"Saw", "Square", "Pulse", "Super"};

// Each row gives the name, unit, help text, minimum, maximum, default and, for a choice, its value
// names. A row's place is its engine index, so a row put in the middle moves the index of every
// later one: "carrier" is 0, "notes" 1 and "output_db" 27. A list of names needs maximum - minimum
// + 1 entries, which is why "scale", 0 to 12, takes just the first 13 labels. The views stay valid
// because the name arrays above are constants with static storage.
inline constexpr ParamSpec VOCODER_PARAMS[] = {
    {"carrier", "enum",
     "what speaks: synth (the built-in one) or sidechain (another track, set with fx_sidechain; falls back "
     "to "
     "the synth while nothing is routed)",
     0, 1, 0, VOCODER_CARRIER_NAMES},
    {"notes", "enum",
     "where the synth's notes come from: follow (the voice's own pitch, on the key), chord (one held chord "
     "on "
     "root), midi (played live, or another track's notes via midi_from), harmony (chords from the key that "
     "change only when the sung note leaves the chord: steady under any voice)",
     0, 3, 3, VOCODER_NOTES_NAMES},
    {"chord", "enum",
     "what is stacked on each note in follow and chord: unison, octave, fifth, triad, seventh, open. Triads "
     "and "
     "sevenths are built from the key's own notes",
     0, 5, 3, VOCODER_CHORD_NAMES},
    {"root", "note", "the note the held chord sits on (notes = chord)", 24, 84, 48},
    {"octave", "oct", "moves the carrier up or down whole octaves", -2, 2, 0},
    {"snap", "", "follow: 1 lands every sung note on the key (the robot), 0 glides exactly with the voice", 0,
     1, 1},
    {"glide_ms", "ms", "how fast the carrier moves between notes", 1, 500, 25},
    {"follow_project", "bool", "use the project's key and scale", 0, 1, 1},
    {"key", "enum", "root of the scale, C = 0 (when not following the project)", 0, 11, 0, tune::NOTE_NAMES},
    {"scale", "enum",
     "major, minor, chromatic, dorian, phrygian, lydian, mixolydian, locrian, major_pentatonic, "
     "minor_pentatonic, blues, harmonic_minor, melodic_minor",
     0, 12, 0, std::span(tune::SCALE_LABELS).first(13)},
    {"wave", "enum",
     "synth wave: saw, square, pulse (narrow, reedy, the most readable), super (five detuned saws)", 0, 3, 3,
     VOCODER_WAVE_NAMES},
    {"detune", "", "spread of the unison voices", 0, 1, 0.3},
    {"noise", "", "breath: crossfades the synth toward noise; 1 is a pure whisper with no notes in it", 0, 1,
     0.04},
    {"bands", "bands", "how many bands: 8-12 is the vintage robot, 20 and up reads like speech", 8, 32, 20},
    {"low_hz", "Hz", "bottom of the band range", 50, 500, 90},
    {"high_hz", "Hz", "top of the band range", 2000, 16000, 9000},
    {"formant", "st",
     "slides the voice's shape up (smaller, younger) or down (bigger, darker) without changing the notes",
     -12, 12, 0},
    {"sharpness", "", "how narrow each band is: low is smooth and blurred, high rings", 0, 1, 0.5},
    {"clarity", "",
     "levels the carrier band by band so the words come through whatever the carrier is; 0 keeps the "
     "carrier's "
     "own tone",
     0, 1, 0.6},
    {"consonants", "", "noise takes over from the carrier on S, T, K and breaths", 0, 1, 0.6},
    {"attack_ms", "ms", "how fast the bands open", 0.5, 100, 3},
    {"release_ms", "ms", "how fast they close; long smears the words into a pad", 5, 2000, 60},
    {"freeze", "bool", "hold the vowel that is sounding now", 0, 1, 0},
    {"gate_db", "dB",
     "voice level under which the carrier shuts (keeps spill and room noise from playing it)", -90, -20, -60},
    {"tilt_db", "dB", "tone: darker below 0, brighter above", -12, 12, 0},
    {"width", "", "spreads neighbouring bands left and right", 0, 1, 0.35},
    {"mix", "", "dry voice to vocoded", 0, 1, 1},
    {"output_db", "dB", "output level", -24, 24, 0},
};

// Positions in the list, by name.
inline constexpr size_t VOCODER_PARAM_COUNT = std::size(VOCODER_PARAMS);
// These positions are looked up by name when compiling, so they follow the rows if the list is
// reordered. The string must match the row's name exactly, unit suffix included: the constant for
// glide looks up "glide_ms".
inline constexpr size_t VOCODER_CARRIER = param_index(VOCODER_PARAMS, "carrier");
inline constexpr size_t VOCODER_NOTES = param_index(VOCODER_PARAMS, "notes");
inline constexpr size_t VOCODER_CHORD = param_index(VOCODER_PARAMS, "chord");
// Root runs from 24 to 84 and "octave" shifts by up to two octaves, so the shifted root stays
// within 24 - 24 = 0 and 84 + 24 = 108, before any chord notes are stacked on it.
inline constexpr size_t VOCODER_ROOT = param_index(VOCODER_PARAMS, "root");
inline constexpr size_t VOCODER_OCTAVE = param_index(VOCODER_PARAMS, "octave");
inline constexpr size_t VOCODER_SNAP = param_index(VOCODER_PARAMS, "snap");
inline constexpr size_t VOCODER_GLIDE = param_index(VOCODER_PARAMS, "glide_ms");
// While this is 1, its default, the project's key and scale apply, and the values of the next two
// rows matter only once it is 0.
inline constexpr size_t VOCODER_FOLLOW_PROJECT = param_index(VOCODER_PARAMS, "follow_project");
inline constexpr size_t VOCODER_KEY = param_index(VOCODER_PARAMS, "key");
inline constexpr size_t VOCODER_SCALE = param_index(VOCODER_PARAMS, "scale");
inline constexpr size_t VOCODER_WAVE = param_index(VOCODER_PARAMS, "wave");
inline constexpr size_t VOCODER_DETUNE = param_index(VOCODER_PARAMS, "detune");
// The row's default, 0.04, is also the initial value of VocoderSettings::noise; clarity,
// consonants and gate_db agree with their rows in the same way.
inline constexpr size_t VOCODER_NOISE = param_index(VOCODER_PARAMS, "noise");
// The maximum of 32 equals the number of values each display frame appends to the Vocoder's rings,
// so raising it touches the display as well.
inline constexpr size_t VOCODER_BANDS = param_index(VOCODER_PARAMS, "bands");
// The highest low_hz, 500, lies below the lowest high_hz, 2000, so no pair of values within the
// ranges turns the band range upside down; the narrowest span is 2000 / 500 = 4, two octaves.
inline constexpr size_t VOCODER_LOW = param_index(VOCODER_PARAMS, "low_hz");
inline constexpr size_t VOCODER_HIGH = param_index(VOCODER_PARAMS, "high_hz");
// In semitones, so the ends of the range are one octave each way: 12 is a frequency ratio of 2 and
// -12 a ratio of 0.5.
inline constexpr size_t VOCODER_FORMANT = param_index(VOCODER_PARAMS, "formant");
inline constexpr size_t VOCODER_SHARPNESS = param_index(VOCODER_PARAMS, "sharpness");
inline constexpr size_t VOCODER_CLARITY = param_index(VOCODER_PARAMS, "clarity");
inline constexpr size_t VOCODER_CONSONANTS = param_index(VOCODER_PARAMS, "consonants");
inline constexpr size_t VOCODER_ATTACK = param_index(VOCODER_PARAMS, "attack_ms");
inline constexpr size_t VOCODER_RELEASE = param_index(VOCODER_PARAMS, "release_ms");
inline constexpr size_t VOCODER_FREEZE = param_index(VOCODER_PARAMS, "freeze");
inline constexpr size_t VOCODER_GATE = param_index(VOCODER_PARAMS, "gate_db");
inline constexpr size_t VOCODER_TILT = param_index(VOCODER_PARAMS, "tilt_db");
inline constexpr size_t VOCODER_WIDTH = param_index(VOCODER_PARAMS, "width");
inline constexpr size_t VOCODER_MIX = param_index(VOCODER_PARAMS, "mix");
// In decibels, whereas VocoderSettings::output_gain is a plain factor: the default 0 dB is a gain
// of 1, and 24 dB is about 15.8.
inline constexpr size_t VOCODER_OUTPUT = param_index(VOCODER_PARAMS, "output_db");

}  // namespace plenvor::dsp::vocoder
