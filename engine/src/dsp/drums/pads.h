// The drum kit's twelve pads: their names, notes and groups, the General MIDI notes that play
// them, the recipe each kit gives them, and the lookup of a pad by name or note.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace plenvor::dsp::drums {

struct Pad {
  std::string_view id;
  std::string_view name;  // display name
  uint8_t note;           // the note that names it
  uint8_t group;          // 0 kick, 1 snare, 2 hats, 3 toms, 4 cymbals, 5 perc: selects its level
};

inline constexpr size_t PADS = 12;
inline constexpr size_t CLOSED_HAT = 4, OPEN_HAT = 5;

inline constexpr std::array<Pad, PADS> PAD_TABLE = {{
    {"kick", "Kick", 36, 0},
    {"snare", "Snare", 38, 1},
    {"clap", "Clap", 39, 1},
    {"rim", "Rim", 37, 1},
    {"hat", "Closed Hat", 42, 2},
    {"open_hat", "Open Hat", 46, 2},
    {"tom_low", "Low Tom", 41, 3},
    {"tom_mid", "Mid Tom", 45, 3},
    {"tom_high", "High Tom", 48, 3},
    {"crash", "Crash", 49, 4},
    {"ride", "Ride", 51, 4},
    {"perc", "Perc", 56, 5},
}};

// The pad an incoming note plays, or none: notes 35 to 59 of the General MIDI drum map that the
// kit covers.
std::optional<size_t> pad_for_note(int note);

enum FilterMode : uint8_t { LOW_PASS = 0, BAND_PASS = 1, HIGH_PASS = 2 };

// How one pad sounds: a pitch-swept sine, filtered noise, a six-oscillator metallic tone and a
// click. A source whose level is 0 is silent and its other fields do nothing.
struct Recipe {
  float sweep_from = 0, sweep_to = 0, sweep_s = 0;  // Hz, Hz, time constant in seconds
  float tone = 0, tone_decay = 0;
  float noise = 0, noise_decay = 0, filter_hz = 0, filter_q = 0;
  float metal = 0, metal_decay = 0, metal_hz = 0;
  float click = 0;
  float pan = 0;  // -1 left .. +1 right
  float gain = 0;
  uint8_t filter_mode = LOW_PASS;
  bool bursts = false;  // the noise comes as three claps 11 ms apart
};

inline constexpr size_t KITS = 4;  // 0 Studio, 1 Deep, 2 Electro, 3 Dusty

// The recipe of a pad in a kit (a kit above 3 counts as 3).
Recipe recipe(size_t pad, size_t kit);

// A pad by name or note: surrounding white space trimmed, letter case ignored, spaces and
// hyphens read as '_'; a decimal note number (an optional leading '+') names the pad it plays;
// common abbreviations and other names of the drums are understood.
std::optional<size_t> pad_named(std::string_view name);

}  // namespace plenvor::dsp::drums
