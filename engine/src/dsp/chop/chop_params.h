// Parameter list of the slicer, in engine-index order.
#pragma once

#include "dsp/param_list.h"

namespace plenvor::dsp::chop {

// Value names, one per value from the minimum.
inline constexpr std::string_view CHOP_KEYMAP_NAMES[] = {"split", "slices", "keys"};
// The code that reads the choice fixes this order: note_off tests for 1 (oneshot) and shape for 2
// (loop). A new mode belongs at the end, with the row's maximum and the limits passed to choice
// raised to match.
inline constexpr std::string_view CHOP_PLAY_NAMES[] = {"gate", "oneshot", "loop"};
inline constexpr std::string_view CHOP_FILTER_NAMES[] = {"off", "low-pass", "high-pass", "band-pass"};
// As the editor shows them.
inline constexpr std::string_view CHOP_STUTTER_NAMES[] = {"Stutter off",  "Stutter 1/8",  "Stutter 1/16",
                                                          "Stutter 1/32", "Stutter 1/8T", "Stutter 1/16T"};
// Six names for the values 0 to 5, so the row's default of 3 reads 1/8.
inline constexpr std::string_view CHOP_WOBBLE_RATE_NAMES[] = {"1/1", "1/2", "1/4", "1/8", "1/16", "1/4t"};

// The help text (its first sentence is the plug-in's description) and the features a host files
// the plug-in under.
inline constexpr std::string_view CHOP_HELP =
    "Signature vocal chop instrument: a vocal (or any recording) cut into slices by sung note, transient or "
    "grid, played from the keyboard. keymap split (default): pads from C2 pick and play a cut, keys from C4 "
    "play that cut as a melody, so one hand swaps cuts while the other plays; slices: every key its own "
    "slice; keys: one cut across the keyboard. Classic repitch with pitch_lock (the key you press is the "
    "note you hear). Gate, one-shot or loop playback, tempo-synced stutter, glide and mono legato, filter "
    "with synced wobble, drive, crush, multiband squash, compressor, delay, reverb. Make one with the chop "
    "command (from a track, a time range or a file); edit cuts with chop_slice; read it with chop_describe.";
inline constexpr std::string_view CHOP_FEATURES[] = {"sampler", "stereo"};

// Each row gives name, unit, help text, minimum, maximum and default, and the enum rows add their
// value names. An enum needs maximum - minimum + 1 names: keymap runs 0 to 2 and has three. The
// constants below find their row by name, so they follow a row that moves, but its position is the
// engine index, which changes with the move.
inline constexpr ParamSpec CHOP_PARAMS[] = {
    {"level_db", "dB", "output level", -36.0, 6.0, -3.0},
    {"keymap", "enum",
     "0 split (pads from C2 pick and play a cut, keys from `split` up play that cut as a melody), 1 slices "
     "(every key from C2 its own slice), 2 keys (the selected cut across the whole keyboard)",
     0.0, 2.0, 0.0, CHOP_KEYMAP_NAMES},
    {"split", "note", "split mode: first key that plays the selected cut (below it are the pads)", 48.0, 84.0,
     60.0},
    {"slice", "", "the selected cut (the one the keys play), counted from 0", 0.0, 47.0, 0.0},
    {"pitch_lock", "bool",
     "1: slices are retuned from their sung pitch, so the key you press is the note you hear and pads land "
     "on "
     "a semitone. 0: raw, `root` plays the cut as recorded",
     0.0, 1.0, 1.0},
    {"root", "note", "with pitch_lock 0 (or a slice with no pitch): the key that plays a cut as recorded",
     36.0, 84.0, 60.0},
    {"transpose", "st", "moves every note, semitones (+12 = the chipmunk octave up)", -24.0, 24.0, 0.0},
    {"play", "enum",
     "0 gate (plays while held, stops at the end of the slice), 1 oneshot (always the whole slice), 2 loop "
     "(loops the slice while held)",
     0.0, 2.0, 0.0, CHOP_PLAY_NAMES},
    {"attack_ms", "ms", "fade in of each note", 0.0, 500.0, 1.0},
    {"release_ms", "ms", "fade out after the key is let go", 5.0, 3000.0, 60.0},
    {"glide_ms", "ms", "pitch glide between notes (mono, or a voice taking a new note)", 0.0, 800.0, 0.0},
    {"mono", "bool",
     "1: one voice, legato: a new key moves the sounding cut instead of restarting it (pads still swap the "
     "cut)",
     0.0, 1.0, 0.0},
    {"stutter", "enum",
     "retrigger the cut while held, tempo-synced: 0 off, 1 1/8, 2 1/16, 3 1/32, 4 1/8 triplet, 5 1/16 "
     "triplet",
     0.0, 5.0, 0.0, CHOP_STUTTER_NAMES},
    {"reverse", "bool", "play every cut backwards (each slice can also be reversed on its own)", 0.0, 1.0,
     0.0},
    {"velocity", "", "how much velocity sets loudness: 0 every hit full, 1 fully dynamic", 0.0, 1.0, 0.6},
    {"filter", "enum", "0 off, 1 low-pass, 2 high-pass, 3 band-pass", 0.0, 3.0, 0.0, CHOP_FILTER_NAMES},
    {"cutoff", "Hz", "filter cutoff", 40.0, 20000.0, 8000.0},
    {"resonance", "", "filter resonance", 0.0, 1.0, 0.2},
    {"wobble", "", "tempo-synced LFO on the cutoff, in octaves up to 5 (dubstep wobble)", 0.0, 1.0, 0.0},
    {"wobble_rate", "enum", "wobble speed: 0 1/1, 1 1/2, 2 1/4, 3 1/8, 4 1/16, 5 1/4 triplet", 0.0, 5.0, 3.0,
     CHOP_WOBBLE_RATE_NAMES},
    {"drive", "", "saturation, level-matched: warmth to grit", 0.0, 1.0, 0.0},
    {"crush", "", "bit and sample-rate reduction: lo-fi to destroyed", 0.0, 1.0, 0.0},
    {"squash", "", "multiband upward and downward compression: the hyped, in-your-face EDM vocal", 0.0, 1.0,
     0.0},
    {"comp", "", "one-knob compressor: evens the cuts out and keeps them up front (0 off)", 0.0, 1.0, 0.35},
    {"delay", "", "tempo-synced ping-pong delay, wet level", 0.0, 1.0, 0.0},
    {"delay_sync", "beats", "delay time in beats (0.25 = 1/16, 0.5 = 1/8, 0.75 = dotted 1/8, 1 = 1/4)", 0.125,
     2.0, 0.75},
    {"delay_feedback", "", "delay repeats", 0.0, 0.9, 0.35},
    {"reverb", "", "reverb, wet level", 0.0, 1.0, 0.0},
    {"reverb_size", "", "small plate to big hall", 0.0, 1.0, 0.5},
    {"width", "", "stereo spread of the voices", 0.0, 1.0, 0.3},
};

// Positions in the list, by name.
inline constexpr size_t CHOP_LEVEL = param_index(CHOP_PARAMS, "level_db");
// Decides in route which keys are pads: with 0 those below the split, with 1 every key, with 2
// none. Only with 0 does playing a pad also change the selected cut.
inline constexpr size_t CHOP_KEYMAP = param_index(CHOP_PARAMS, "keymap");
// At the default of 60, note 59 is the pad of slice 59 - 36 = 23 and note 60 already plays the
// melody. A pad key with no slice behind it stays silent.
inline constexpr size_t CHOP_SPLIT = param_index(CHOP_PARAMS, "split");
// The row's maximum of 47 allows for 48 cuts; with fewer in the table, route limits the selection
// to the last one.
inline constexpr size_t CHOP_SLICE = param_index(CHOP_PARAMS, "slice");
// A locked pad moves to the nearest semitone, a locked melody key by the key minus the sung pitch.
// A slice without a pitch ignores the lock.
inline constexpr size_t CHOP_PITCH_LOCK = param_index(CHOP_PARAMS, "pitch_lock");
inline constexpr size_t CHOP_ROOT = param_index(CHOP_PARAMS, "root");
// Added to pads and melody keys alike, after the pitch lock and together with the slice's own
// tune.
inline constexpr size_t CHOP_TRANSPOSE = param_index(CHOP_PARAMS, "transpose");
inline constexpr size_t CHOP_PLAY = param_index(CHOP_PARAMS, "play");
// The envelope rises in equal steps: at 48 kHz the default 1 ms takes 48 frames. At 0 the step is
// limited to 1, so the envelope is full on the first frame.
inline constexpr size_t CHOP_ATTACK = param_index(CHOP_PARAMS, "attack_ms");
// The release is exponential and falls to about a thousandth in the set time. The voice is freed
// at 0.0001, about a third later: 60 ms ends near 80 ms.
inline constexpr size_t CHOP_RELEASE = param_index(CHOP_PARAMS, "release_ms");
// Values up to 0.5 ms count as off. Above that a quarter of the value is the time constant, so the
// rate covers about 98% of the way in the set time.
inline constexpr size_t CHOP_GLIDE = param_index(CHOP_PARAMS, "glide_ms");
inline constexpr size_t CHOP_MONO = param_index(CHOP_PARAMS, "mono");
// Indexes STUTTER_BEATS, whose entries must stay in the order of these values.
inline constexpr size_t CHOP_STUTTER = param_index(CHOP_PARAMS, "stutter");
inline constexpr size_t CHOP_REVERSE = param_index(CHOP_PARAMS, "reverse");
inline constexpr size_t CHOP_VELOCITY = param_index(CHOP_PARAMS, "velocity");
inline constexpr size_t CHOP_FILTER = param_index(CHOP_PARAMS, "filter");
inline constexpr size_t CHOP_CUTOFF = param_index(CHOP_PARAMS, "cutoff");
inline constexpr size_t CHOP_RESONANCE = param_index(CHOP_PARAMS, "resonance");
inline constexpr size_t CHOP_WOBBLE = param_index(CHOP_PARAMS, "wobble");
inline constexpr size_t CHOP_WOBBLE_RATE = param_index(CHOP_PARAMS, "wobble_rate");
inline constexpr size_t CHOP_DRIVE = param_index(CHOP_PARAMS, "drive");
inline constexpr size_t CHOP_CRUSH = param_index(CHOP_PARAMS, "crush");
inline constexpr size_t CHOP_SQUASH = param_index(CHOP_PARAMS, "squash");
inline constexpr size_t CHOP_COMP = param_index(CHOP_PARAMS, "comp");
inline constexpr size_t CHOP_DELAY = param_index(CHOP_PARAMS, "delay");
inline constexpr size_t CHOP_DELAY_SYNC = param_index(CHOP_PARAMS, "delay_sync");
inline constexpr size_t CHOP_DELAY_FEEDBACK = param_index(CHOP_PARAMS, "delay_feedback");
inline constexpr size_t CHOP_REVERB = param_index(CHOP_PARAMS, "reverb");
inline constexpr size_t CHOP_REVERB_SIZE = param_index(CHOP_PARAMS, "reverb_size");
// Scales a pan position derived from the note number, even notes to the left and odd ones to the
// right. At 0 every voice sits in the centre.
inline constexpr size_t CHOP_WIDTH = param_index(CHOP_PARAMS, "width");

}  // namespace plenvor::dsp::chop
