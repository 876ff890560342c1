// Parameter list of the vocal tune, in engine-index order.
#pragma once

#include "dsp/param_list.h"
#include "dsp/tune/labels.h"

namespace plenvor::dsp::tune {

// Describes the vocal tune's controls as one constant table and gives names to positions in it,
// for code that works with an index instead of a name. Tune constructs its stored values from the
// table, and a row's place is the list position that set_param_real takes. The named positions are
// looked up from the row names at compile time, so they follow a row that moves, while a bare
// number kept elsewhere does not. Rows carry the units shown to the user; TuneSettings and
// TargetState hold some of the same quantities in other units.
inline constexpr const char* NOTE_HELP =
    "custom scale: 0 off (never a target), 1 on (a target), 2 bypass (sung near this note it is left exactly "
    "as sung)";

// The help text (its first sentence is the plug-in's description) and the features a host files
// the plug-in under.
inline constexpr std::string_view TUNE_HELP =
    "Real-time pitch correction for a lead vocal or any monophonic line, to sing through while tracking or "
    "to leave on in the mix.";
inline constexpr std::string_view TUNE_FEATURES[] = {"pitch-correction", "pitch-shifter", "stereo"};

// Each row gives name, unit or kind, help, lowest value, highest value and default, then the
// labels if it is an enum: speed_ms runs from 0 to 400 and starts at 20. Row order is part of the
// interface. A row inserted in the middle shifts every later index, whereas one added at the end
// leaves the existing ones alone. The twelve note switches must stay adjacent and in semitone
// order from C, because they are addressed as a range.
inline constexpr ParamSpec TUNE_PARAMS[] = {
    {"mode", "enum",
     "0 live: no added latency, for tracking through it. 1 mix: looks ahead 10-20 ms for cleaner note starts",
     0, 1, 0, MODE_LABELS},
    {"voice", "enum",
     "pitch range the detector searches: 0 low (bass/baritone 60-440 Hz), 1 mid (alto/tenor 90-720 Hz), 2 "
     "high (soprano 140-1200 Hz), 3 instrument (60-1200 Hz)",
     0, 3, 1, VOICE_LABELS},
    {"follow_project", "bool", "use the project's key and scale; off = use key and scale below", 0, 1, 1},
    {"key", "enum", "root note 0 to 11, C = 0", 0, 11, 0, NOTE_NAMES},
    {"scale", "enum",
     "0 major, 1 minor, 2 chromatic, 3 dorian, 4 phrygian, 5 lydian, 6 mixolydian, 7 locrian, 8 "
     "major_pentatonic, 9 minor_pentatonic, 10 blues, 11 harmonic_minor, 12 melodic_minor, 13 custom (the "
     "note_* switches); settable by name",
     0, 13, 0, SCALE_LABELS},
    {"speed_ms", "ms",
     "retune speed: 0 = instant and robotic, 10-30 tight, 50-120 natural, 400 barely steering", 0, 400, 20},
    {"humanize", "",
     "slows the correction on notes that are held, so sustained notes keep their life while short notes are "
     "still caught",
     0, 1, 0.3},
    {"vibrato", "", "how much of the singer's own vibrato survives: 1 keep, 0.5 reduce, 0 flatten", 0, 1, 1},
    {"amount", "", "how far each note is moved toward its target: 1 = all the way", 0, 1, 1},
    {"tolerance", "cents", "notes sung this close to their target are left exactly as sung", 0, 50, 0},
    {"transpose", "st", "shift the whole voice in semitones (formants stay unless formant_follow)", -12, 12,
     0},
    {"fine", "cents", "fine transpose", -100, 100, 0},
    {"reference_hz", "Hz", "tuning reference: the frequency of A4", 415, 466, 440},
    {"formant", "st",
     "formant shift (throat length): negative = bigger, darker voice; positive = smaller, brighter", -12, 12,
     0},
    {"formant_follow", "bool",
     "formants move with the pitch correction (like speeding a tape up) instead of staying put", 0, 1, 0},
    {"vib_depth", "cents", "added vibrato depth; 0 = none", 0, 100, 0},
    {"vib_rate_hz", "Hz", "added vibrato rate", 3, 9, 5.5},
    {"vib_delay_ms", "ms", "how long a note is held before the added vibrato comes in", 0, 2000, 350},
    {"mix", "", "dry/wet", 0, 1, 1},
    {"output_db", "dB", "output trim", -24, 12, 0},
    {"hard_tune", "bool",
     "the hard-tuned effect in one switch: speed 0, humanize 0, amount 100 %, vibrato flattened, whatever "
     "the knobs say",
     0, 1, 0},
    {"midi_target", "bool",
     "MIDI notes arriving on the track (live, or from the track named with vocal_tune midi_from) are the "
     "only targets while held, in whichever octave is nearest; with no note held the scale applies",
     0, 1, 0},
    {"range_low", "note", "lowest note (MIDI number) that is corrected; below it the voice passes as sung",
     24, 108, 24},
    {"range_high", "note", "highest note (MIDI number) that is corrected", 24, 108, 108},
    {"note_c", "enum", NOTE_HELP, 0, 2, 1, NOTE_STATE_LABELS},
    {"note_cs", "enum", NOTE_HELP, 0, 2, 1, NOTE_STATE_LABELS},
    {"note_d", "enum", NOTE_HELP, 0, 2, 1, NOTE_STATE_LABELS},
    {"note_ds", "enum", NOTE_HELP, 0, 2, 1, NOTE_STATE_LABELS},
    {"note_e", "enum", NOTE_HELP, 0, 2, 1, NOTE_STATE_LABELS},
    {"note_f", "enum", NOTE_HELP, 0, 2, 1, NOTE_STATE_LABELS},
    {"note_fs", "enum", NOTE_HELP, 0, 2, 1, NOTE_STATE_LABELS},
    {"note_g", "enum", NOTE_HELP, 0, 2, 1, NOTE_STATE_LABELS},
    {"note_gs", "enum", NOTE_HELP, 0, 2, 1, NOTE_STATE_LABELS},
    {"note_a", "enum", NOTE_HELP, 0, 2, 1, NOTE_STATE_LABELS},
    {"note_as", "enum", NOTE_HELP, 0, 2, 1, NOTE_STATE_LABELS},
    {"note_b", "enum", NOTE_HELP, 0, 2, 1, NOTE_STATE_LABELS},
    {"detune", "cents",
     "offset of the whole target grid from the reference, for a track that was recorded sharp or flat", -100,
     100, 0},
};

// Positions in the list, by name.
inline constexpr size_t TUNE_PARAM_COUNT = std::size(TUNE_PARAMS);
// The values set_params reads through the map-wide rules (voice, key, scale, latency, custom
// scale): mode to scale, and the twelve note switches.
inline constexpr size_t TUNE_SCALE_LAST = param_index(TUNE_PARAMS, "scale");
// With the switches in semitone order, a pitch class added to this gives its switch: A is class 9,
// so 24 + 9 = 33, the row of note_a.
inline constexpr size_t TUNE_NOTE_FIRST = param_index(TUNE_PARAMS, "note_c");
// Inclusive: 35 - 24 + 1 = 12 switches, so a loop over them has to run up to and including this
// position.
inline constexpr size_t TUNE_NOTE_LAST = param_index(TUNE_PARAMS, "note_b");
// Index 0, so a position belongs to the leading map-wide group exactly when it is not above
// TUNE_SCALE_LAST.
inline constexpr size_t TUNE_MODE = param_index(TUNE_PARAMS, "mode");
inline constexpr size_t TUNE_VOICE = param_index(TUNE_PARAMS, "voice");
inline constexpr size_t TUNE_SPEED = param_index(TUNE_PARAMS, "speed_ms");
inline constexpr size_t TUNE_HUMANIZE = param_index(TUNE_PARAMS, "humanize");
inline constexpr size_t TUNE_VIBRATO = param_index(TUNE_PARAMS, "vibrato");
inline constexpr size_t TUNE_AMOUNT = param_index(TUNE_PARAMS, "amount");
// In cents, while TuneSettings::tolerance is in semitones: 50 becomes 0.5. That is half the step
// between chromatic neighbours, the farthest a pitch can lie from the nearest chromatic note.
inline constexpr size_t TUNE_TOLERANCE = param_index(TUNE_PARAMS, "tolerance");
inline constexpr size_t TUNE_TRANSPOSE = param_index(TUNE_PARAMS, "transpose");
// In cents, where TUNE_TRANSPOSE is in semitones, so 100 here equals 1 there.
inline constexpr size_t TUNE_FINE = param_index(TUNE_PARAMS, "fine");
// The limits lie about a semitone either side of 440 Hz: 12 * log2(466 / 440) is 0.99 and 12 *
// log2(415 / 440) is -1.01.
inline constexpr size_t TUNE_REFERENCE = param_index(TUNE_PARAMS, "reference_hz");
// In semitones, while the settings hold a ratio: 12 corresponds to 2, -12 to 0.5 and 0 to 1.
inline constexpr size_t TUNE_FORMANT = param_index(TUNE_PARAMS, "formant");
inline constexpr size_t TUNE_FORMANT_FOLLOW = param_index(TUNE_PARAMS, "formant_follow");
inline constexpr size_t TUNE_VIB_DEPTH = param_index(TUNE_PARAMS, "vib_depth");
inline constexpr size_t TUNE_VIB_RATE = param_index(TUNE_PARAMS, "vib_rate_hz");
// In milliseconds, but TargetState::note_time counts seconds: the default 350 is 0.35 s of held
// note.
inline constexpr size_t TUNE_VIB_DELAY = param_index(TUNE_PARAMS, "vib_delay_ms");
inline constexpr size_t TUNE_MIX = param_index(TUNE_PARAMS, "mix");
// In decibels, while the settings hold a linear gain: 0 dB is 1, 12 dB about 3.98 and -24 dB about
// 0.063.
inline constexpr size_t TUNE_OUTPUT = param_index(TUNE_PARAMS, "output_db");
// While this is on, the values at TUNE_SPEED, TUNE_HUMANIZE, TUNE_VIBRATO and TUNE_AMOUNT do not
// tell what is in force.
inline constexpr size_t TUNE_HARD = param_index(TUNE_PARAMS, "hard_tune");
inline constexpr size_t TUNE_MIDI_TARGET = param_index(TUNE_PARAMS, "midi_target");
inline constexpr size_t TUNE_RANGE_LOW = param_index(TUNE_PARAMS, "range_low");
inline constexpr size_t TUNE_RANGE_HIGH = param_index(TUNE_PARAMS, "range_high");
// Moves the target grid, whereas TUNE_FINE shifts the voice. It sits after the note switches,
// outside the range from TUNE_NOTE_FIRST to TUNE_NOTE_LAST.
inline constexpr size_t TUNE_DETUNE = param_index(TUNE_PARAMS, "detune");

}  // namespace plenvor::dsp::tune
