// The analog-style synthesizer's 195 parameters in engine-index order: a row's position is its
// index in the processor, the host's parameter list and the panel. A row's kind follows from its
// unit, but for the semitone rows, which step in whole semitones.
#pragma once

#include "dsp/param_list.h"

namespace plenvor::dsp::kavra {

// The value names of the choice parameters.
// clang-format off
inline constexpr std::string_view WAVES[] = {"triangle",   "sharktooth",   "saw",     "square",
                                      "wide_pulse", "narrow_pulse", "variable"};
// The value is the index, not the footage: index 2 is "8", while the number 4 picks "2". Each
// index up halves the footage and so raises the pitch by an octave; the three oscillator rows
// start on the middle entry, the played note.
inline constexpr std::string_view FOOTAGES[] = {"32", "16", "8", "4", "2"};
// Shared by both LFO shape rows, whose maximum of 6 is the last index here. The order differs from
// WAVES: index 1 is square here but sharktooth there, and index 3 is saw_down here but square
// there, so a number cannot be carried from one list to the other.
inline constexpr std::string_view LFO_SHAPES[] = {"triangle", "square",      "saw_up",       "saw_down",
                                           "sine",     "sample_hold", "smooth_random"};
// Index 0 has to stay "off": fx::delay_target_frames() takes a sync value of 0 or less as unsynced
// and hands the others to mod::beats(), so the order here has to agree with that function. The
// delay starts on index 9, "1/8", and both LFOs start on 0.
inline constexpr std::string_view SYNCS[] = {"off", "4/1", "2/1", "1/1",  "1/2",  "1/4d",  "1/4",
                                      "1/4t", "1/8d", "1/8", "1/8t", "1/16", "1/16t", "1/32"};
// The first matrix row starts on index 1, lfo1, and the other five on 0, none. With its default
// destination, pitch, and its amount of 0.02, the first row gives 0.02 × 24 = 0.48 semitones of
// vibrato with the wheel fully up, since mod1_wheel starts on.
inline constexpr std::string_view SOURCES[] = {"none",  "lfo1",     "lfo2",     "osc3",     "filter_env", "amp_env",
                                        "noise", "velocity", "keytrack", "modwheel", "aftertouch"};
// What an amount means depends on the entry chosen: 0.5 moves pitch by 12 semitones but cutoff by
// 2.5 octaves. A new name put anywhere but at the end changes the meaning of existing numbers, and
// the maximum of 8 in the six mod rows has to rise with it.
inline constexpr std::string_view DESTINATIONS[] = {"none", "pitch", "osc2_pitch", "cutoff", "resonance",
                                             "wave", "pwm",   "amp",        "drive"};
// The choice changes how other rows are to be read: priority is described for mono only, and in
// duo the sub and osc 3 go with the lower note while osc 2 takes the higher one.
inline constexpr std::string_view VOICINGS[] = {"mono", "duo"};
// Decides which held key sounds in mono. With C3, G3 and E3 pressed in that order and all held,
// index 0 plays E3, index 1 plays C3 and index 2 plays G3.
inline constexpr std::string_view PRIORITIES[] = {"last", "low", "high"};
// Decides when a glide happens, while GLIDE_CURVES decides its path. The default glide_ms of 0
// switches gliding off, so neither choice can be heard until that time is raised.
inline constexpr std::string_view GLIDE_MODES[] = {"always", "legato"};
// The glide_curve row starts on index 1, exponential, where the mode and trigger rows start on 0.
// Swapping these two names would therefore change the default slide as well as any stored choice.
inline constexpr std::string_view GLIDE_CURVES[] = {"linear", "exponential"};
// Here "legato" concerns the envelopes and is independent of the "legato" in GLIDE_MODES, though
// both are index 1. Env::trigger() keeps the present level, which is what the row's help means by
// restarting from where the envelopes are.
inline constexpr std::string_view TRIGGERS[] = {"retrigger", "legato"};
// The value is an index and not the shift itself: 0 stands for one octave down and 1 for two, so
// the shift is -(index + 1). Using the number directly would give no shift at the default.
inline constexpr std::string_view SUB_OCTAVES[] = {"-1", "-2"};
// Square is index 0 here but index 3 in WAVES, so a sub wave number must not be looked up in the
// oscillators' list.
inline constexpr std::string_view SUB_WAVES[] = {"square", "sine"};
// Selects the kind of noise, not its level. As mix_noise starts at 0, changing this is not heard
// in the mixer until that level is raised.
inline constexpr std::string_view NOISES[] = {"white", "pink"};
// Index i stands for 6 × (i + 1) dB per octave, so the default of 3 is "24". A caller that holds
// decibels has to convert first: 12 dB is index 1, and the number 12 lies outside the row's range
// of 0 to 3.
inline constexpr std::string_view SLOPES[] = {"6", "12", "18", "24"};
// Index i moves the cutoff by i/3 of an octave for each octave played above or below C4. With the
// default index 1, the key an octave above C4 raises a cutoff of 1200 Hz by a third of an octave,
// to about 1512 Hz.
inline constexpr std::string_view KEYTRACKS[] = {"off", "third", "two_thirds", "full"};
// With G, C and E pressed in that order within one octave, up plays C E G, down plays G E C and
// order plays G C E. Only order depends on the sequence of presses, so the held notes need to be
// known in that sequence as well as by pitch.
inline constexpr std::string_view ARP_MODES[] = {"up", "down", "up_down", "order", "random"};
// Not a shifted copy of SYNCS: there is no "off", and "1/4t" is left out, so index 0 matches index
// 6 there while index 1 matches index 8. Convert by name and not by a fixed offset. The
// arpeggiator and the sequencer both start on index 4, "1/16".
inline constexpr std::string_view STEP_RATES[] = {"1/4", "1/8d", "1/8", "1/8t", "1/16", "1/16t", "1/32"};

// The help text (its first sentence is the plug-in's description) and the features a host files
// the plug-in under.
inline constexpr std::string_view KAVRA_HELP =
    "Signature analog-style mono/duo synth in the classic 70s American monosynth tradition: 3 band-limited "
    "oscillators (triangle, sharktooth, saw, square, wide/narrow pulse, variable; osc 3 doubles as an LFO), "
    "sub and noise, a mixer with an overdrive feedback path, a self-oscillating 4-pole ladder low-pass "
    "(6-24 dB, drive, key tracking), two snappy ADSRs, two LFOs, a six-row mod matrix with mod-wheel depth, "
    "glide, mono or duo paraphonic voicing, an arpeggiator, a 16-step sequencer (accent, glide, tie, rest), "
    "output drive, tape delay and spring reverb. Program it with kavra_patch (presets, params), read it "
    "with kavra_describe; kavra_presets lists 120+ factory sounds; kavra_arp and kavra_seq drive the "
    "pattern section.";
// These words are for the host to sort by, so unlike the help text they cannot be reworded freely.
inline constexpr std::string_view KAVRA_FEATURES[] = {"synthesizer", "mono", "stereo"};

// The columns are name, unit, help, minimum, maximum, default and, for a choice, its names. A
// choice's maximum is its number of names minus 1, so a list and its rows change together:
// osc3_wave takes the first 6 of the 7 WAVES, without "variable", and its maximum is 5. The
// semitone rows use designated initialisers because they set the kind but skip the names, and C++
// does not let one brace list mix the two styles. Inserting a row shifts the index of every later
// one.
inline constexpr ParamSpec KAVRA_PARAMS[] = {
    {"level_db", "dB", "output level after the effects; above -3 dBFS it eases into full scale instead of clipping", -36.0, 12.0, -6.0},
    {"voicing", "enum", "mono (one note, every oscillator) or duo (two notes held: the lower on osc 1, osc 3 and the sub, the higher on osc 2, through one filter)", 0.0, 1.0, 0.0, VOICINGS},
    {"priority", "enum", "mono note priority: last, low or high", 0.0, 2.0, 0.0, PRIORITIES},
    {"glide_ms", "ms", "glide (portamento) time between notes; 0 = off", 0.0, 5000.0, 0.0},
    {"glide_mode", "enum", "always, or legato (only when the new note overlaps the last)", 0.0, 1.0, 0.0, GLIDE_MODES},
    {"glide_curve", "enum", "linear (constant time, straight in pitch) or exponential (fast then settling, the classic RC slide)", 0.0, 1.0, 1.0, GLIDE_CURVES},
    {.name = "bend_range", .unit = "st", .help = "pitch-bend range", .min = 0.0, .max = 24.0, .def = 2.0, .kind = ParamKind::Whole},
    {"modwheel", "", "the panel's mod wheel; the played wheel (CC1) is added. Matrix rows marked wheel scale with it", 0.0, 1.0, 0.0},
    {"age", "", "analog instability: slow pitch drift of each oscillator and the cutoff; 0 = perfectly stable", 0.0, 1.0, 0.2},
    {.name = "transpose", .unit = "st", .help = "transpose everything", .min = -24.0, .max = 24.0, .def = 0.0, .kind = ParamKind::Whole},
    {"tune", "cents", "master tune", -100.0, 100.0, 0.0},
    {"env_trigger", "enum", "retrigger (every new note restarts both envelopes from where they are) or legato (only a note after silence does)", 0.0, 1.0, 0.0, TRIGGERS},
    {"osc1_wave", "enum", "triangle, sharktooth, saw, square, wide_pulse, narrow_pulse, variable (osc 1 and 2: a continuous sweep set by shape)", 0.0, 6.0, 2.0, WAVES},
    {"osc1_shape", "", "variable wave: 0 triangle, 0.33 saw, 0.66 square, 1 narrow pulse; on the pulse waves it widens or narrows the pulse", 0.0, 1.0, 0.5},
    {"osc1_octave", "enum", "footage: 32, 16, 8, 4, 2 (8 = the played note). kavra_patch takes the footage (8 or \"8\"); fx_set takes it by name or as the index 0-4", 0.0, 4.0, 2.0, FOOTAGES},
    {.name = "osc1_semi", .unit = "st", .help = "semitone offset (7 = a fifth up)", .min = -12.0, .max = 12.0, .def = 0.0, .kind = ParamKind::Whole},
    {"osc1_fine", "cents", "fine detune; a few cents between oscillators is the fat, beating sound", -100.0, 100.0, 0.0},
    {"osc2_wave", "enum", "triangle, sharktooth, saw, square, wide_pulse, narrow_pulse, variable (osc 1 and 2: a continuous sweep set by shape)", 0.0, 6.0, 2.0, WAVES},
    {"osc2_shape", "", "variable wave: 0 triangle, 0.33 saw, 0.66 square, 1 narrow pulse; on the pulse waves it widens or narrows the pulse", 0.0, 1.0, 0.5},
    {"osc2_octave", "enum", "footage: 32, 16, 8, 4, 2 (8 = the played note). kavra_patch takes the footage (8 or \"8\"); fx_set takes it by name or as the index 0-4", 0.0, 4.0, 2.0, FOOTAGES},
    {.name = "osc2_semi", .unit = "st", .help = "semitone offset (7 = a fifth up)", .min = -12.0, .max = 12.0, .def = 0.0, .kind = ParamKind::Whole},
    {"osc2_fine", "cents", "fine detune; a few cents between oscillators is the fat, beating sound", -100.0, 100.0, 6.0},
    {"osc3_wave", "enum", "triangle, sharktooth, saw, square, wide_pulse, narrow_pulse, variable (osc 1 and 2: a continuous sweep set by shape)", 0.0, 5.0, 0.0, std::span(WAVES).first(6)},
    {"osc3_shape", "", "variable wave: 0 triangle, 0.33 saw, 0.66 square, 1 narrow pulse; on the pulse waves it widens or narrows the pulse", 0.0, 1.0, 0.5},
    {"osc3_octave", "enum", "footage: 32, 16, 8, 4, 2 (8 = the played note). kavra_patch takes the footage (8 or \"8\"); fx_set takes it by name or as the index 0-4", 0.0, 4.0, 2.0, FOOTAGES},
    {.name = "osc3_semi", .unit = "st", .help = "semitone offset (7 = a fifth up)", .min = -12.0, .max = 12.0, .def = 0.0, .kind = ParamKind::Whole},
    {"osc3_fine", "cents", "fine detune; a few cents between oscillators is the fat, beating sound", -100.0, 100.0, -5.0},
    {"osc2_sync", "bool", "hard-sync osc 2 to osc 1: sweep osc 2's pitch for the tearing sync lead", 0.0, 1.0, 0.0},
    {"osc3_lfo", "bool", "osc 3 low range: it runs at sub-audio rates (about 0.1-30 Hz) as a modulation source, the classic trick; its rate is set by its octave, semi and fine", 0.0, 1.0, 0.0},
    {"osc3_keytrack", "bool", "osc 3 follows the keyboard; off = it stays on one pitch (drones, fixed-rate modulation)", 0.0, 1.0, 1.0},
    {"sub_octave", "enum", "sub oscillator: -1 or -2 octaves below osc 1", 0.0, 1.0, 0.0, SUB_OCTAVES},
    {"sub_wave", "enum", "sub oscillator: square or sine", 0.0, 1.0, 0.0, SUB_WAVES},
    {"noise_type", "enum", "white or pink noise", 0.0, 1.0, 0.0, NOISES},
    {"mix_osc1", "", "osc 1 level in the mixer", 0.0, 1.0, 0.8},
    {"mix_osc2", "", "osc 2 level", 0.0, 1.0, 0.8},
    {"mix_osc3", "", "osc 3 level", 0.0, 1.0, 0.0},
    {"mix_sub", "", "sub oscillator level", 0.0, 1.0, 0.0},
    {"mix_noise", "", "noise level", 0.0, 1.0, 0.0},
    {"feedback", "", "the overdrive loop: the filtered output fed back into the mixer. Low = thicker and warmer, high = growl and grit", 0.0, 1.0, 0.0},
    {"cutoff", "Hz", "ladder filter cutoff", 20.0, 20000.0, 1200.0},
    {"resonance", "", "emphasis; it self-oscillates from about 0.9 (a pure tone at the cutoff, which plays in tune with key tracking full)", 0.0, 1.0, 0.15},
    {"slope", "enum", "6, 12, 18 or 24 dB per octave (the ladder's four taps); kavra_patch takes the dB, fx_set the name or index 0-3", 0.0, 3.0, 3.0, SLOPES},
    {"drive", "", "multidrive: saturation into the filter, oversampled. 0.2 warm, 0.5 hairy, 1 fuzz", 0.0, 1.0, 0.15},
    {"keytrack", "enum", "cutoff follows the keyboard: off, third, two_thirds, full (one octave per octave, from C4)", 0.0, 3.0, 1.0, KEYTRACKS},
    {"env_amount", "", "filter envelope depth, bipolar: 1 = +6 octaves at the envelope's peak", -1.0, 1.0, 0.4},
    {"bass_comp", "bool", "passband compensation: keeps the low end as resonance rises (off = the classic thinning)", 0.0, 1.0, 0.0},
    {"filter_velocity", "", "velocity opens the cutoff: 1 = an octave either side of a medium touch", 0.0, 1.0, 0.2},
    {"fenv_attack_ms", "ms", "filter envelope: attack, the time to the peak", 0.0, 10000.0, 1.0},
    {"fenv_decay_ms", "ms", "decay: time to fall 40 dB of the way to the sustain level (exponential)", 1.0, 10000.0, 320.0},
    {"fenv_sustain", "", "sustain level", 0.0, 1.0, 0.25},
    {"fenv_release_ms", "ms", "release: time to fall 40 dB after the key is let go", 1.0, 10000.0, 220.0},
    {"fenv_loop", "bool", "loop attack and decay while the key is held (a pulsing envelope)", 0.0, 1.0, 0.0},
    {"fenv_velocity", "", "how much velocity scales this envelope", 0.0, 1.0, 0.3},
    {"aenv_attack_ms", "ms", "amp envelope: attack, the time to the peak", 0.0, 10000.0, 1.0},
    {"aenv_decay_ms", "ms", "decay: time to fall 40 dB of the way to the sustain level (exponential)", 1.0, 10000.0, 300.0},
    {"aenv_sustain", "", "sustain level", 0.0, 1.0, 1.0},
    {"aenv_release_ms", "ms", "release: time to fall 40 dB after the key is let go", 1.0, 10000.0, 110.0},
    {"aenv_loop", "bool", "loop attack and decay while the key is held (a pulsing envelope)", 0.0, 1.0, 0.0},
    {"aenv_velocity", "", "how much velocity scales this envelope", 0.0, 1.0, 0.3},
    {"lfo1_shape", "enum", "triangle, square, saw_up, saw_down, sine, sample_hold, smooth_random", 0.0, 6.0, 0.0, LFO_SHAPES},
    {"lfo1_rate", "Hz", "rate when sync is off", 0.02, 50.0, 5.5},
    {"lfo1_sync", "enum", "tempo-locked cycle: off, 4/1, 2/1, 1/1, 1/2, 1/4d, 1/4, 1/4t, 1/8d, 1/8, 1/8t, 1/16, 1/16t, 1/32", 0.0, 13.0, 0.0, SYNCS},
    {"lfo1_retrig", "bool", "restart the cycle on each new note", 0.0, 1.0, 0.0},
    {"lfo2_shape", "enum", "triangle, square, saw_up, saw_down, sine, sample_hold, smooth_random", 0.0, 6.0, 0.0, LFO_SHAPES},
    {"lfo2_rate", "Hz", "rate when sync is off", 0.02, 50.0, 0.4},
    {"lfo2_sync", "enum", "tempo-locked cycle: off, 4/1, 2/1, 1/1, 1/2, 1/4d, 1/4, 1/4t, 1/8d, 1/8, 1/8t, 1/16, 1/16t, 1/32", 0.0, 13.0, 0.0, SYNCS},
    {"lfo2_retrig", "bool", "restart the cycle on each new note", 0.0, 1.0, 0.0},
    {"mod1_src", "enum", "source: none, lfo1, lfo2, osc3, filter_env, amp_env, noise, velocity, keytrack, modwheel, aftertouch", 0.0, 10.0, 1.0, SOURCES},
    {"mod1_dst", "enum", "destination: none, pitch, osc2_pitch, cutoff, resonance, wave, pwm, amp, drive", 0.0, 8.0, 1.0, DESTINATIONS},
    {"mod1_amount", "", "depth. pitch: 1 = 24 st (0.02 = a gentle vibrato); cutoff: 1 = 5 octaves; wave/pwm/resonance/drive: 1 = the whole range", -1.0, 1.0, 0.02},
    {"mod1_wheel", "bool", "depth follows the mod wheel (the classic: wheel up for vibrato or filter wobble)", 0.0, 1.0, 1.0},
    {"mod2_src", "enum", "source: none, lfo1, lfo2, osc3, filter_env, amp_env, noise, velocity, keytrack, modwheel, aftertouch", 0.0, 10.0, 0.0, SOURCES},
    {"mod2_dst", "enum", "destination: none, pitch, osc2_pitch, cutoff, resonance, wave, pwm, amp, drive", 0.0, 8.0, 0.0, DESTINATIONS},
    {"mod2_amount", "", "depth. pitch: 1 = 24 st (0.02 = a gentle vibrato); cutoff: 1 = 5 octaves; wave/pwm/resonance/drive: 1 = the whole range", -1.0, 1.0, 0.0},
    {"mod2_wheel", "bool", "depth follows the mod wheel (the classic: wheel up for vibrato or filter wobble)", 0.0, 1.0, 0.0},
    {"mod3_src", "enum", "source: none, lfo1, lfo2, osc3, filter_env, amp_env, noise, velocity, keytrack, modwheel, aftertouch", 0.0, 10.0, 0.0, SOURCES},
    {"mod3_dst", "enum", "destination: none, pitch, osc2_pitch, cutoff, resonance, wave, pwm, amp, drive", 0.0, 8.0, 0.0, DESTINATIONS},
    {"mod3_amount", "", "depth. pitch: 1 = 24 st (0.02 = a gentle vibrato); cutoff: 1 = 5 octaves; wave/pwm/resonance/drive: 1 = the whole range", -1.0, 1.0, 0.0},
    {"mod3_wheel", "bool", "depth follows the mod wheel (the classic: wheel up for vibrato or filter wobble)", 0.0, 1.0, 0.0},
    {"mod4_src", "enum", "source: none, lfo1, lfo2, osc3, filter_env, amp_env, noise, velocity, keytrack, modwheel, aftertouch", 0.0, 10.0, 0.0, SOURCES},
    {"mod4_dst", "enum", "destination: none, pitch, osc2_pitch, cutoff, resonance, wave, pwm, amp, drive", 0.0, 8.0, 0.0, DESTINATIONS},
    {"mod4_amount", "", "depth. pitch: 1 = 24 st (0.02 = a gentle vibrato); cutoff: 1 = 5 octaves; wave/pwm/resonance/drive: 1 = the whole range", -1.0, 1.0, 0.0},
    {"mod4_wheel", "bool", "depth follows the mod wheel (the classic: wheel up for vibrato or filter wobble)", 0.0, 1.0, 0.0},
    {"mod5_src", "enum", "source: none, lfo1, lfo2, osc3, filter_env, amp_env, noise, velocity, keytrack, modwheel, aftertouch", 0.0, 10.0, 0.0, SOURCES},
    {"mod5_dst", "enum", "destination: none, pitch, osc2_pitch, cutoff, resonance, wave, pwm, amp, drive", 0.0, 8.0, 0.0, DESTINATIONS},
    {"mod5_amount", "", "depth. pitch: 1 = 24 st (0.02 = a gentle vibrato); cutoff: 1 = 5 octaves; wave/pwm/resonance/drive: 1 = the whole range", -1.0, 1.0, 0.0},
    {"mod5_wheel", "bool", "depth follows the mod wheel (the classic: wheel up for vibrato or filter wobble)", 0.0, 1.0, 0.0},
    {"mod6_src", "enum", "source: none, lfo1, lfo2, osc3, filter_env, amp_env, noise, velocity, keytrack, modwheel, aftertouch", 0.0, 10.0, 0.0, SOURCES},
    {"mod6_dst", "enum", "destination: none, pitch, osc2_pitch, cutoff, resonance, wave, pwm, amp, drive", 0.0, 8.0, 0.0, DESTINATIONS},
    {"mod6_amount", "", "depth. pitch: 1 = 24 st (0.02 = a gentle vibrato); cutoff: 1 = 5 octaves; wave/pwm/resonance/drive: 1 = the whole range", -1.0, 1.0, 0.0},
    {"mod6_wheel", "bool", "depth follows the mod wheel (the classic: wheel up for vibrato or filter wobble)", 0.0, 1.0, 0.0},
    {"arp_on", "bool", "arpeggiator on: held notes play one at a time, locked to the tempo", 0.0, 1.0, 0.0},
    {"arp_mode", "enum", "up, down, up_down, order (as played), random", 0.0, 4.0, 0.0, ARP_MODES},
    {"arp_octaves", "oct", "octave range", 1.0, 4.0, 1.0},
    {"arp_rate", "enum", "step length: 1/4, 1/8d, 1/8, 1/8t, 1/16, 1/16t, 1/32", 0.0, 6.0, 4.0, STEP_RATES},
    {"arp_gate", "", "note length as a fraction of a step; 1 = legato (with glide, notes slide)", 0.05, 1.0, 0.5},
    {"arp_swing", "", "delay of every second step, as a fraction of a step (0.17 = a light shuffle, 0.33 = triplet swing)", 0.0, 0.5, 0.0},
    {"arp_latch", "bool", "keep playing after the keys are let go; a new chord replaces the old one", 0.0, 1.0, 0.0},
    {"seq_on", "bool", "step sequencer on: a held key plays the pattern transposed to it (overrides the arpeggiator)", 0.0, 1.0, 0.0},
    {"seq_rate", "enum", "step length: 1/4, 1/8d, 1/8, 1/8t, 1/16, 1/16t, 1/32", 0.0, 6.0, 4.0, STEP_RATES},
    {"seq_length", "steps", "steps in the pattern", 1.0, 16.0, 16.0},
    {"seq_gate", "", "note length as a fraction of a step", 0.05, 1.0, 0.5},
    {"seq_swing", "", "delay of every second step, as a fraction of a step", 0.0, 0.5, 0.0},
    {"seq_latch", "bool", "keep running after the key is let go (the next key transposes it)", 0.0, 1.0, 0.0},
    {.name = "seq_s1_note", .unit = "st", .help = "step pitch in semitones from the held key", .min = -24.0, .max = 24.0, .def = 0.0, .kind = ParamKind::Whole},
    {"seq_s1_on", "bool", "step plays (0 = rest)", 0.0, 1.0, 1.0},
    {"seq_s1_tie", "bool", "hold into the next step without a new attack", 0.0, 1.0, 0.0},
    {"seq_s1_accent", "bool", "accent: louder with more filter envelope", 0.0, 1.0, 0.0},
    {"seq_s1_glide", "bool", "slide from this step into the next", 0.0, 1.0, 0.0},
    {.name = "seq_s2_note", .unit = "st", .help = "step pitch in semitones from the held key", .min = -24.0, .max = 24.0, .def = 0.0, .kind = ParamKind::Whole},
    {"seq_s2_on", "bool", "step plays (0 = rest)", 0.0, 1.0, 1.0},
    {"seq_s2_tie", "bool", "hold into the next step without a new attack", 0.0, 1.0, 0.0},
    {"seq_s2_accent", "bool", "accent: louder with more filter envelope", 0.0, 1.0, 0.0},
    {"seq_s2_glide", "bool", "slide from this step into the next", 0.0, 1.0, 0.0},
    {.name = "seq_s3_note", .unit = "st", .help = "step pitch in semitones from the held key", .min = -24.0, .max = 24.0, .def = 0.0, .kind = ParamKind::Whole},
    {"seq_s3_on", "bool", "step plays (0 = rest)", 0.0, 1.0, 1.0},
    {"seq_s3_tie", "bool", "hold into the next step without a new attack", 0.0, 1.0, 0.0},
    {"seq_s3_accent", "bool", "accent: louder with more filter envelope", 0.0, 1.0, 0.0},
    {"seq_s3_glide", "bool", "slide from this step into the next", 0.0, 1.0, 0.0},
    {.name = "seq_s4_note", .unit = "st", .help = "step pitch in semitones from the held key", .min = -24.0, .max = 24.0, .def = 0.0, .kind = ParamKind::Whole},
    {"seq_s4_on", "bool", "step plays (0 = rest)", 0.0, 1.0, 1.0},
    {"seq_s4_tie", "bool", "hold into the next step without a new attack", 0.0, 1.0, 0.0},
    {"seq_s4_accent", "bool", "accent: louder with more filter envelope", 0.0, 1.0, 0.0},
    {"seq_s4_glide", "bool", "slide from this step into the next", 0.0, 1.0, 0.0},
    {.name = "seq_s5_note", .unit = "st", .help = "step pitch in semitones from the held key", .min = -24.0, .max = 24.0, .def = 0.0, .kind = ParamKind::Whole},
    {"seq_s5_on", "bool", "step plays (0 = rest)", 0.0, 1.0, 1.0},
    {"seq_s5_tie", "bool", "hold into the next step without a new attack", 0.0, 1.0, 0.0},
    {"seq_s5_accent", "bool", "accent: louder with more filter envelope", 0.0, 1.0, 0.0},
    {"seq_s5_glide", "bool", "slide from this step into the next", 0.0, 1.0, 0.0},
    {.name = "seq_s6_note", .unit = "st", .help = "step pitch in semitones from the held key", .min = -24.0, .max = 24.0, .def = 0.0, .kind = ParamKind::Whole},
    {"seq_s6_on", "bool", "step plays (0 = rest)", 0.0, 1.0, 1.0},
    {"seq_s6_tie", "bool", "hold into the next step without a new attack", 0.0, 1.0, 0.0},
    {"seq_s6_accent", "bool", "accent: louder with more filter envelope", 0.0, 1.0, 0.0},
    {"seq_s6_glide", "bool", "slide from this step into the next", 0.0, 1.0, 0.0},
    {.name = "seq_s7_note", .unit = "st", .help = "step pitch in semitones from the held key", .min = -24.0, .max = 24.0, .def = 0.0, .kind = ParamKind::Whole},
    {"seq_s7_on", "bool", "step plays (0 = rest)", 0.0, 1.0, 1.0},
    {"seq_s7_tie", "bool", "hold into the next step without a new attack", 0.0, 1.0, 0.0},
    {"seq_s7_accent", "bool", "accent: louder with more filter envelope", 0.0, 1.0, 0.0},
    {"seq_s7_glide", "bool", "slide from this step into the next", 0.0, 1.0, 0.0},
    {.name = "seq_s8_note", .unit = "st", .help = "step pitch in semitones from the held key", .min = -24.0, .max = 24.0, .def = 0.0, .kind = ParamKind::Whole},
    {"seq_s8_on", "bool", "step plays (0 = rest)", 0.0, 1.0, 1.0},
    {"seq_s8_tie", "bool", "hold into the next step without a new attack", 0.0, 1.0, 0.0},
    {"seq_s8_accent", "bool", "accent: louder with more filter envelope", 0.0, 1.0, 0.0},
    {"seq_s8_glide", "bool", "slide from this step into the next", 0.0, 1.0, 0.0},
    {.name = "seq_s9_note", .unit = "st", .help = "step pitch in semitones from the held key", .min = -24.0, .max = 24.0, .def = 0.0, .kind = ParamKind::Whole},
    {"seq_s9_on", "bool", "step plays (0 = rest)", 0.0, 1.0, 1.0},
    {"seq_s9_tie", "bool", "hold into the next step without a new attack", 0.0, 1.0, 0.0},
    {"seq_s9_accent", "bool", "accent: louder with more filter envelope", 0.0, 1.0, 0.0},
    {"seq_s9_glide", "bool", "slide from this step into the next", 0.0, 1.0, 0.0},
    {.name = "seq_s10_note", .unit = "st", .help = "step pitch in semitones from the held key", .min = -24.0, .max = 24.0, .def = 0.0, .kind = ParamKind::Whole},
    {"seq_s10_on", "bool", "step plays (0 = rest)", 0.0, 1.0, 1.0},
    {"seq_s10_tie", "bool", "hold into the next step without a new attack", 0.0, 1.0, 0.0},
    {"seq_s10_accent", "bool", "accent: louder with more filter envelope", 0.0, 1.0, 0.0},
    {"seq_s10_glide", "bool", "slide from this step into the next", 0.0, 1.0, 0.0},
    {.name = "seq_s11_note", .unit = "st", .help = "step pitch in semitones from the held key", .min = -24.0, .max = 24.0, .def = 0.0, .kind = ParamKind::Whole},
    {"seq_s11_on", "bool", "step plays (0 = rest)", 0.0, 1.0, 1.0},
    {"seq_s11_tie", "bool", "hold into the next step without a new attack", 0.0, 1.0, 0.0},
    {"seq_s11_accent", "bool", "accent: louder with more filter envelope", 0.0, 1.0, 0.0},
    {"seq_s11_glide", "bool", "slide from this step into the next", 0.0, 1.0, 0.0},
    {.name = "seq_s12_note", .unit = "st", .help = "step pitch in semitones from the held key", .min = -24.0, .max = 24.0, .def = 0.0, .kind = ParamKind::Whole},
    {"seq_s12_on", "bool", "step plays (0 = rest)", 0.0, 1.0, 1.0},
    {"seq_s12_tie", "bool", "hold into the next step without a new attack", 0.0, 1.0, 0.0},
    {"seq_s12_accent", "bool", "accent: louder with more filter envelope", 0.0, 1.0, 0.0},
    {"seq_s12_glide", "bool", "slide from this step into the next", 0.0, 1.0, 0.0},
    {.name = "seq_s13_note", .unit = "st", .help = "step pitch in semitones from the held key", .min = -24.0, .max = 24.0, .def = 0.0, .kind = ParamKind::Whole},
    {"seq_s13_on", "bool", "step plays (0 = rest)", 0.0, 1.0, 1.0},
    {"seq_s13_tie", "bool", "hold into the next step without a new attack", 0.0, 1.0, 0.0},
    {"seq_s13_accent", "bool", "accent: louder with more filter envelope", 0.0, 1.0, 0.0},
    {"seq_s13_glide", "bool", "slide from this step into the next", 0.0, 1.0, 0.0},
    {.name = "seq_s14_note", .unit = "st", .help = "step pitch in semitones from the held key", .min = -24.0, .max = 24.0, .def = 0.0, .kind = ParamKind::Whole},
    {"seq_s14_on", "bool", "step plays (0 = rest)", 0.0, 1.0, 1.0},
    {"seq_s14_tie", "bool", "hold into the next step without a new attack", 0.0, 1.0, 0.0},
    {"seq_s14_accent", "bool", "accent: louder with more filter envelope", 0.0, 1.0, 0.0},
    {"seq_s14_glide", "bool", "slide from this step into the next", 0.0, 1.0, 0.0},
    {.name = "seq_s15_note", .unit = "st", .help = "step pitch in semitones from the held key", .min = -24.0, .max = 24.0, .def = 0.0, .kind = ParamKind::Whole},
    {"seq_s15_on", "bool", "step plays (0 = rest)", 0.0, 1.0, 1.0},
    {"seq_s15_tie", "bool", "hold into the next step without a new attack", 0.0, 1.0, 0.0},
    {"seq_s15_accent", "bool", "accent: louder with more filter envelope", 0.0, 1.0, 0.0},
    {"seq_s15_glide", "bool", "slide from this step into the next", 0.0, 1.0, 0.0},
    {.name = "seq_s16_note", .unit = "st", .help = "step pitch in semitones from the held key", .min = -24.0, .max = 24.0, .def = 0.0, .kind = ParamKind::Whole},
    {"seq_s16_on", "bool", "step plays (0 = rest)", 0.0, 1.0, 1.0},
    {"seq_s16_tie", "bool", "hold into the next step without a new attack", 0.0, 1.0, 0.0},
    {"seq_s16_accent", "bool", "accent: louder with more filter envelope", 0.0, 1.0, 0.0},
    {"seq_s16_glide", "bool", "slide from this step into the next", 0.0, 1.0, 0.0},
    {"out_drive", "", "output saturation after the filter and amp (oversampled): weight and glue, then grit", 0.0, 1.0, 0.0},
    {"delay_on", "bool", "tape delay on", 0.0, 1.0, 0.0},
    {"delay_sync", "enum", "tempo-locked time: off, 4/1, 2/1, 1/1, 1/2, 1/4d, 1/4, 1/4t, 1/8d, 1/8, 1/8t, 1/16, 1/16t, 1/32", 0.0, 13.0, 9.0, SYNCS},
    {"delay_ms", "ms", "delay time when sync is off", 10.0, 2000.0, 350.0},
    {"delay_feedback", "", "repeats; each one a little darker and dirtier", 0.0, 0.95, 0.35},
    {"delay_mix", "", "echo level", 0.0, 1.0, 0.22},
    {"delay_tone", "Hz", "low-pass inside the echo loop", 500.0, 12000.0, 3500.0},
    {"spring_on", "bool", "spring reverb on", 0.0, 1.0, 0.0},
    {"spring_decay", "", "length of the spring's tail", 0.0, 1.0, 0.5},
    {"spring_mix", "", "reverb level", 0.0, 1.0, 0.2},
    {"spring_tone", "", "darker to brighter, more drip", 0.0, 1.0, 0.5},
};
// clang-format on

inline constexpr size_t PARAM_COUNT = std::size(KAVRA_PARAMS);
// Catches a row added or dropped by accident: 104 rows before the sequencer steps, 16 × 5 = 80 for
// the steps and 11 after them make 195. Only the count is checked, so two swapped rows would pass
// here and still change what their indexes mean.
static_assert(PARAM_COUNT == 195);

// The position of a parameter by name, found while compiling.
consteval size_t param_at(std::string_view name) { return param_index(KAVRA_PARAMS, name); }

// Positions of the first row of each section (families follow in the order of their rows).
inline constexpr size_t KAVRA_LEVEL_DB = param_index(KAVRA_PARAMS, "level_db");
// At index 7. It holds only the panel's share of the wheel, to which the played wheel is added, so
// the default of 0 leaves the depth of wheel-marked matrix rows to the player.
inline constexpr size_t KAVRA_MODWHEEL = param_index(KAVRA_PARAMS, "modwheel");
// At index 8. The default is 0.2 and not 0, so an untouched patch already drifts; a comparison
// that needs steady pitch has to set this to 0 first.
inline constexpr size_t KAVRA_AGE = param_index(KAVRA_PARAMS, "age");
// At index 12. The three oscillators have five rows each in the same order: wave, shape, octave,
// semi, fine. Field f of oscillator k, both counted from 0, is therefore at 12 + 5k + f, and
// osc2_fine is at 12 + 5 + 4 = 21. A row added to one oscillator alone would break that arithmetic
// for those after it.
inline constexpr size_t KAVRA_OSC1_WAVE = param_index(KAVRA_PARAMS, "osc1_wave");
// At index 27, right after the 15 oscillator rows. From here to feedback at 38 come single
// switches, source choices and mixer levels with no repeating stride, so an offset holds only for
// this exact order: mix_osc1 is 6 rows on, at 33.
inline constexpr size_t KAVRA_OSC2_SYNC = param_index(KAVRA_PARAMS, "osc2_sync");
// At index 39. The default env_amount of 0.4 opens the cutoff by 0.4 × 6 = 2.4 octaves at the
// envelope's peak, which takes the default 1200 Hz to about 6300 Hz before velocity and key
// tracking have their say.
inline constexpr size_t KAVRA_CUTOFF = param_index(KAVRA_PARAMS, "cutoff");
// At index 40. The default of 0.15 is far below the 0.9 or so where self-oscillation begins, but a
// matrix row aimed at resonance spans the whole range at amount 1 and can carry the filter past
// that point.
inline constexpr size_t KAVRA_RESONANCE = param_index(KAVRA_PARAMS, "resonance");
// At index 41, followed by drive, keytrack and env_amount up to 44. Slope and keytrack hold list
// indexes while drive and env_amount are continuous, so this run of four cannot be treated alike:
// halfway between two slopes means nothing, halfway between two drives does.
inline constexpr size_t KAVRA_SLOPE = param_index(KAVRA_PARAMS, "slope");
inline constexpr size_t KAVRA_BASS_COMP = param_index(KAVRA_PARAMS, "bass_comp");
// At index 47. The first five rows follow the field order of env::EnvParams: attack, decay,
// sustain, release, loop. The sixth, fenv_velocity at 52, has no field there, so velocity is not
// something Env itself knows about.
inline constexpr size_t KAVRA_FENV_ATTACK_MS = param_index(KAVRA_PARAMS, "fenv_attack_ms");
// At index 53, six after the filter envelope and with the same six rows, so aenv_release_ms is at
// 53 + 3 = 56. The sustain default of 1 equals the peak, which leaves the default 300 ms decay no
// distance to fall until the sustain is lowered.
inline constexpr size_t KAVRA_AENV_ATTACK_MS = param_index(KAVRA_PARAMS, "aenv_attack_ms");
// At index 59, with four rows: shape, rate, sync, retrig. The rate counts only while sync is 0, so
// the length of a cycle takes both rows to work out; unsynced, the default 5.5 Hz gives about 182
// ms.
inline constexpr size_t KAVRA_LFO1_SHAPE = param_index(KAVRA_PARAMS, "lfo1_shape");
// At index 63, four after the first LFO, with the same rows and ranges. Only the default rate
// differs: 0.4 Hz, a cycle of 2.5 s.
inline constexpr size_t KAVRA_LFO2_SHAPE = param_index(KAVRA_PARAMS, "lfo2_shape");
// At index 67. Six matrix rows take four parameters each: source, destination, amount, wheel.
// Parameter f of matrix row r, both counted from 0, is at 67 + 4r + f, so mod4_amount is at 67 +
// 12 + 2 = 81 and the section ends with mod6_wheel at 90.
inline constexpr size_t KAVRA_MOD1_SRC = param_index(KAVRA_PARAMS, "mod1_src");
// At index 91, with seven rows up to arp_latch at 97. Gate and swing are fractions of a step, so
// their times follow the tempo and the rate: at 120 BPM the default 1/16 step lasts 125 ms, and
// the default gate of 0.5 sounds for 62.5 ms of it.
inline constexpr size_t KAVRA_ARP_ON = param_index(KAVRA_PARAMS, "arp_on");
// At index 98, with six rows up to seq_latch at 103. The layout is not the arpeggiator's: the rate
// is 3 rows after arp_on but 1 row after seq_on, so offsets cannot be shared between the two. When
// both switches are on, the sequencer takes over.
inline constexpr size_t KAVRA_SEQ_ON = param_index(KAVRA_PARAMS, "seq_on");
// At index 104. Sixteen steps take five rows each: note, on, tie, accent, glide. Field f of step
// s, both counted from 0, is at 104 + 5s + f, so seq_s5_accent is at 104 + 20 + 3 = 127. The rows
// exist whatever seq_length says; a length of 8 plays from rows 104 to 143 and leaves the rest as
// they are.
inline constexpr size_t KAVRA_SEQ_S1_NOTE = param_index(KAVRA_PARAMS, "seq_s1_note");
// At index 183, the last step row and not the first of a section: 104 + 5 × 15 + 4. As an end it
// is inclusive, so a loop over the steps has to run up to and including it to cover 183 - 104 + 1
// = 80 rows.
inline constexpr size_t KAVRA_SEQ_S16_GLIDE = param_index(KAVRA_PARAMS, "seq_s16_glide");
// At index 184, directly after the steps. This saturation comes after the filter and amp; the one
// that drives the filter is the separate drive row at 42.
inline constexpr size_t KAVRA_OUT_DRIVE = param_index(KAVRA_PARAMS, "out_drive");
// At index 185, with six rows up to delay_tone at 190. As delay_sync starts on 9, the tempo sets
// the echo time and the 350 ms of delay_ms goes unused until sync is set to 0. The 0.95 maximum of
// delay_feedback is also the upper limit stated for TapeDelay::step().
inline constexpr size_t KAVRA_DELAY_ON = param_index(KAVRA_PARAMS, "delay_on");
// At index 194, the last row of the table and so PARAM_COUNT - 1; like the end of the steps it is
// inclusive. The four spring rows begin at 191. Spring::step() turns a tone of 0 to 1 into a
// damping factor of 0.15 to 0.85, so the default 0.5 gives 0.5, and the default decay of 0.5 gives
// a feedback of 0.76.
inline constexpr size_t KAVRA_SPRING_TONE = param_index(KAVRA_PARAMS, "spring_tone");

}  // namespace plenvor::dsp::kavra
