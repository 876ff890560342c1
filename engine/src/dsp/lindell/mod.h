// What turns the chord instrument's parameters and saved state into playable chords: the
// parameter table, the saved `State` and its JSON text, the choice of key, the 24 chord slots, the
// voicing configuration and the chord table `Built` that the processor installs. All of it runs
// off the audio thread and allocates.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dsp/param_list.h"
#include "dsp/params.h"
#include "lindell/library.h"
#include "lindell/theory.h"
#include "lindell/voicing.h"

namespace plenvor::lindell {

using dsp::ParamSpec;

// Value names, one per value from the minimum.
inline constexpr std::string_view LINDELL_SCALE_NAMES[] = {
    "major",  "minor",      "harmonic minor",   "melodic minor",    "dorian", "phrygian",
    "lydian", "mixolydian", "major pentatonic", "minor pentatonic", "blues",  "locrian"};
inline constexpr std::string_view LINDELL_VOICING_NAMES[] = {"producer", "close", "open",  "spread",
                                                             "drop2",    "drop3", "shell", "quartal"};
inline constexpr std::string_view LINDELL_COMPLEXITY_NAMES[] = {
    "triads", "sevenths", "as the set writes them", "one tension more", "two more"};
inline constexpr std::string_view LINDELL_LAYOUT_NAMES[] = {"keyboard", "pads: 16 pads from note 36"};
inline constexpr std::string_view LINDELL_MODE_NAMES[] = {"chords", "scale lock only: no chords"};
inline constexpr std::string_view LINDELL_STRUM_DIR_NAMES[] = {"up", "down", "alternate"};
// As the editor shows them.
inline constexpr std::string_view LINDELL_KEY_NAMES[] = {"C",  "Db", "D",  "Eb", "E",  "F",
                                                         "F#", "G",  "Ab", "A",  "Bb", "B"};
// Octaves below, with a minus sign.
inline constexpr std::string_view LINDELL_BASS_NAMES[] = {"Set", "Off", "\u22121", "\u22122"};
// The top voice by chord degree; the editor offers those of a name other than a bare degree.
inline constexpr std::string_view LINDELL_TOP_NAMES[] = {"Any", "Root", "2nd", "3rd", "4th",
                                                         "5th", "6th",  "7th", "8th", "Tension"};
inline constexpr std::string_view LINDELL_OUTSIDE_NAMES[] = {"Ignored", "Pass", "In key"};
inline constexpr std::string_view LINDELL_ARP_NAMES[] = {"Off",  "Up",    "Down",  "Up-dn",
                                                         "Rand", "Chord", "Rhythm"};

// The help text (its first sentence is the plug-in's description) and the features a host files
// the plug-in under.
inline constexpr std::string_view LINDELL_HELP =
    "Signature chord instrument (a MIDI effect ahead of the track's instrument): one key plays a full, "
    "voiced chord from a curated set for a genre and mood.";
inline constexpr std::string_view LINDELL_FEATURES[] = {"chords", "utility"};

inline constexpr ParamSpec LINDELL_PARAMS[] = {
    {"key", "enum",
     "tonic as a pitch class: 0 C, 1 C#/Db, 2 D ... 9 A, 10 Bb, 11 B (lindell_set takes names)", 0, 11, 9,
     LINDELL_KEY_NAMES},
    {"scale", "enum",
     "0 major, 1 minor, 2 harmonic minor, 3 melodic minor, 4 dorian, 5 phrygian, 6 lydian, 7 mixolydian, 8 "
     "major "
     "pentatonic, 9 minor pentatonic, 10 blues, 11 locrian",
     0, 11, 4, LINDELL_SCALE_NAMES},
    {"voicing", "enum",
     "0 producer (the set's own), 1 close, 2 open, 3 spread, 4 drop2, 5 drop3, 6 shell, 7 quartal", 0, 7, 0,
     LINDELL_VOICING_NAMES},
    {"voices", "", "chord voices besides the bass, 3-6; 0 = the set's", 0, 6, 0},
    {"bass", "enum",
     "bass note under the chord: 0 off, 1 an octave below, 2 two octaves below, -1 the set's choice", -1, 2,
     -1, LINDELL_BASS_NAMES},
    {"top", "enum",
     "which chord tone goes on top: 0 any (smoothest), 1 root, 3 the 3rd, 5 the 5th, 7 the 7th, 9 the "
     "highest tension",
     0, 9, 0, LINDELL_TOP_NAMES},
    {"register", "note", "MIDI note the chords centre on (60 = C4); 0 = the set's", 0, 84, 0},
    {"range_lo", "note",
     "lowest chord voice (the bass may go lower); 0 = the set's (about E3: lower thirds turn to mud)", 0, 72,
     0},
    {"range_hi", "note", "highest chord voice; 0 = the set's", 0, 108, 0},
    {"lead", "bool", "voice leading: each chord takes the inversion nearest the last one", 0, 1, 1},
    {"complexity", "enum",
     "0 triads, 1 sevenths, 2 as the set writes them, 3 one tension more, 4 two more (jazzier)", 0, 4, 2,
     LINDELL_COMPLEXITY_NAMES},
    {"base_note", "note",
     "lowest trigger key (48 = C3): its white keys play the 7 chords, the next octave's the richer 7, black "
     "keys the "
     "colour chords",
     0, 104, 48},
    {"layout", "enum", "0 keyboard, 1 pads: 16 pads from note 36 (C2) play main 1-7, colour 1-5, rich 1-4", 0,
     1, 0, LINDELL_LAYOUT_NAMES},
    {"outside", "enum",
     "keys outside the map: 0 chords only (ignored), 1 pass through, 2 scale lock (snapped into the key)", 0,
     2, 1, LINDELL_OUTSIDE_NAMES},
    {"mode", "enum", "0 chords, 1 scale lock only: no chords, every note snaps to the key (for melodies)", 0,
     1, 0, LINDELL_MODE_NAMES},
    {"velocity", "", "0 = as played; 1-127 a fixed velocity", 0, 127, 0},
    {"accent", "", "top voice louder, inner voices softer", 0, 1, 0},
    {"strum_ms", "ms", "time between the voices of a chord; 0 = struck together", 0, 250, 0},
    {"strum_dir", "enum", "0 up (low to high), 1 down, 2 alternate", 0, 2, 0, LINDELL_STRUM_DIR_NAMES},
    {"humanize_ms", "ms", "random lateness per voice, 0 = off", 0, 30, 0},
    {"humanize_vel", "", "random velocity per voice (1 = up to +-20), 0 = off", 0, 1, 0},
    {"latch", "bool", "hold: chords keep sounding after the key is released, until the next chord", 0, 1, 0},
    {"arp", "enum",
     "arpeggiator: 0 off, 1 up, 2 down, 3 up-down, 4 random, 5 repeat the chord, 6 rhythm pattern", 0, 6, 0,
     LINDELL_ARP_NAMES},
    {"arp_rate", "beats",
     "step length in beats: 1 = 1/4, 0.5 = 1/8, 0.25 = 1/16, 1/3 = 1/8 triplet; synced to the tempo", 0.0625,
     2, 0.25},
    {"arp_octaves", "", "octaves the arpeggio climbs", 1, 4, 1},
    {"arp_gate", "", "note length as a share of the step", 0.05, 1, 0.6},
    {"arp_pattern", "enum",
     "rhythm for arp 6: 0 held, 1 half, 2 quarters, 3 eighths, 4 pulse, 5 offbeat, 6 deep stab, 7 two-step, "
     "8 gospel "
     "push, 9 lazy, 10 jazz comp, 11 afro 3-3-2, 12 log-drum keys, 13 funk 16ths, 14 two and four, 15 bossa, "
     "16 "
     "anthem eighths, 17 neo-soul comp, 18 offbeat push, 19 church triplets",
     0, 19, 6, library::RHYTHM_LABELS},
};
static_assert(std::size(LINDELL_PARAMS) == 27);

// The chord instrument's saved state text.
struct State {
  std::vector<std::optional<std::string>> custom;  // 0..6 the main chords, 7..11 the colour chords
  std::optional<std::string> set;                  // slug of a chord set
  std::optional<std::string> tonic;                // as the user spelled it

  // A missing or invalid text gives the empty state.
  static State parse(std::optional<std::string_view> text);
  std::string encode() const;
  bool operator==(const State&) const = default;
};

// {"set":"deep-house","tonic":"A"}
std::string default_state();
// Like State::parse, but without a set (or without a valid text) the set is "deep-house".
State state_of(std::optional<std::string_view> text);

// A parameter's value from the map, or its row's default.
double param(const dsp::ParamMap& params, size_t index);

theory::Key key_of(const dsp::ParamMap& params, const State& state);
// The key moved to a new scale: across minor and major the tonic moves to the relative one.
theory::Key fit_key(size_t scale, const theory::Key& key);
voicing::VoiceCfg voice_cfg(const dsp::ParamMap& params, const library::SetDef& set);
// What the "voices" and "register" values ask of the voicing, read the same way by the sound and
// by the knobs' texts: the value rounded half away from zero, then the voice count 3..6 or the
// register note (36 and up, at most 255); none means the set's own.
std::optional<uint8_t> voices_asked(double value);
std::optional<int> register_asked(double value);

struct SlotInfo {
  theory::ChordSym chord;
  std::string_view role;  // "main", "rich", "colour" or "rich colour"
  uint64_t slot = 0;
  uint64_t number = 0;  // 1-based within its role
  uint8_t style = 0;
};

struct Setup {
  std::vector<SlotInfo> slots;
  const library::SetDef* set = nullptr;
  theory::Key key;
  voicing::VoiceCfg cfg;
};

Setup setup(const dsp::ParamMap& params, const State& state);

// Every slot's chord voiced as the processor voices it when the slots are played in order: each
// in its own style, the main chords leading on from one another, the others from the last main one.
std::vector<voicing::Voiced> voice_slots(const Setup& s);

// The chord table and every playing setting, built off the audio thread, installed by copying.
struct Built {
  voicing::Chord chords[24] = {};
  uint8_t styles[24] = {};
  uint64_t slot_count = 0;
  double arp_rate = 0.25;
  double arp_gate = 0.6;
  uint64_t pattern = 6;
  float accent = 0, strum_ms = 0, humanize_ms = 0, humanize_vel = 0;
  uint16_t scale_mask = 0;
  voicing::VoiceCfg cfg;
  bool pads = false, scale_lock_only = false, latch = false;
  uint8_t base_note = 48, outside = 1, velocity = 0, strum_dir = 0, arp = 0, arp_octaves = 1;
};

Built build(const dsp::ParamMap& params, const State& state);

// Keyboard or pads map of a trigger note to its slot, 255 outside the map.
uint8_t slot_of_note(uint8_t note, bool pads, uint8_t base_note);
// The note that triggers a slot, if any does.
std::optional<uint8_t> trigger_of_slot(size_t slot, bool pads, uint8_t base_note);

}  // namespace plenvor::lindell
