/*
 * Maps MIDI notes and typed names to pad indices, and builds the sound recipe of a pad for a given
 * kit. recipe copies the pad's Studio row and lets one kit function edit the copy, so a kit states
 * only its differences. pad_named normalises its text, then tries it as a note number, as an alias
 * and finally against PAD_TABLE. Everything is read from constant tables, so the calls share no
 * changing state and may come in any order.
 */
#include "dsp/drums/pads.h"

#include <string>

namespace plenvor::dsp::drums {
namespace {

// Indices into STUDIO and PAD_TABLE, so they must change together with the row order.
constexpr size_t KICK = 0, SNARE = 1, CLAP = 2, TOM_LOW = 6, TOM_HIGH = 8, CRASH = 9, RIDE = 10, PERC = 11;

// Notes 35 to 59 and their pads; -1 plays nothing.
constexpr int FIRST_NOTE = 35;
// Indexed by note - FIRST_NOTE, so each note in the range needs its entry, even a silent one.
constexpr int NOTE_PADS[] = {
    0,  0,   // 35, 36 kick
    3,       // 37 rim
    1,       // 38 snare
    2,       // 39 clap
    1,       // 40 snare
    6,       // 41 low tom
    4,       // 42 closed hat
    6,       // 43 low tom
    4,       // 44 closed hat (pedal)
    7,       // 45 mid tom
    5,       // 46 open hat
    7,       // 47 mid tom
    8,       // 48 high tom
    9,       // 49 crash
    8,       // 50 high tom
    10,      // 51 ride
    -1,      // 52
    10,      // 53 ride
    -1, -1,  // 54, 55
    11,      // 56 perc
    9,       // 57 crash
    -1,      // 58
    10,      // 59 ride
};

// The Studio kit; the other kits change it.
constexpr Recipe STUDIO[PADS] = {
    // from, to, sweep s, tone, decay, noise, decay, filter Hz, Q, metal, decay, Hz, click, pan, gain, filter,
    // bursts
    {150, 48, 0.045f, 1, 0.26f, 0.1f, 0.018f, 3000, 0.7f, 0, 0, 0, 0.45f, 0, 0.95f, LOW_PASS, false},
    {265, 185, 0.03f, 0.5f, 0.1f, 0.85f, 0.15f, 4200, 0.6f, 0, 0, 0, 0.2f, 0, 0.75f, BAND_PASS, false},
    {0, 0, 0, 0, 0, 1, 0.16f, 1300, 1.1f, 0, 0, 0, 0, 0.08f, 0.7f, BAND_PASS, true},
    {1700, 1650, 0.01f, 0.5f, 0.018f, 0.5f, 0.012f, 2600, 2, 0, 0, 0, 0.6f, -0.1f, 0.6f, BAND_PASS, false},
    {0, 0, 0, 0, 0, 0.3f, 0.03f, 8000, 0.7f, 0.75f, 0.04f, 40, 0, 0.18f, 0.66f, HIGH_PASS, false},
    {0, 0, 0, 0, 0, 0.25f, 0.24f, 8000, 0.7f, 0.75f, 0.3f, 40, 0, 0.18f, 0.6f, HIGH_PASS, false},
    {150, 86, 0.07f, 0.9f, 0.3f, 0.08f, 0.03f, 2500, 0.7f, 0, 0, 0, 0.2f, 0.3f, 0.75f, LOW_PASS, false},
    {215, 126, 0.06f, 0.9f, 0.26f, 0.08f, 0.03f, 3000, 0.7f, 0, 0, 0, 0.2f, 0, 0.72f, LOW_PASS, false},
    {300, 178, 0.05f, 0.9f, 0.22f, 0.08f, 0.03f, 3500, 0.7f, 0, 0, 0, 0.2f, -0.3f, 0.7f, LOW_PASS, false},
    {0, 0, 0, 0, 0, 0.55f, 0.9f, 5000, 0.7f, 0.5f, 1.1f, 47, 0, -0.25f, 0.38f, HIGH_PASS, false},
    {0, 0, 0, 0, 0, 0.1f, 0.3f, 6500, 0.7f, 0.55f, 0.7f, 62, 0.25f, 0.3f, 0.58f, HIGH_PASS, false},
    {345, 318, 0.02f, 0.85f, 0.13f, 0.12f, 0.01f, 2200, 1.2f, 0, 0, 0, 0.3f, -0.2f, 0.6f, BAND_PASS, false},
};

// Relies on the toms being neighbours, with the mid tom at 7.
bool is_tom(size_t pad) { return pad >= TOM_LOW && pad <= TOM_HIGH; }
bool has_metal_tone(size_t pad) {
  return pad == CLOSED_HAT || pad == OPEN_HAT || pad == CRASH || pad == RIDE;
}

void deep(size_t pad, Recipe& r) {
  if (pad == KICK) {
    r.sweep_from = 120, r.sweep_to = 41, r.sweep_s = 0.06f, r.tone_decay = 0.38f, r.click = 0.2f;
  } else if (pad == SNARE) {
    r.sweep_from = 220, r.sweep_to = 160, r.noise_decay = 0.2f, r.filter_hz = 3200;
  } else if (pad == CLAP) {
    r.noise_decay = 0.22f;
  } else if (pad == CLOSED_HAT) {
    r.metal_decay = 0.03f;
  } else if (is_tom(pad)) {
    // Scales each tom's own values: the low tom now ends at 73.1 Hz instead of 86 and decays over
    // 0.42 s instead of 0.3.
    r.sweep_to *= 0.85f;
    r.tone_decay *= 1.4f;
  }
}

// The branches exclude one another, so a pad gets the changes of the first one it matches.
void electro(size_t pad, Recipe& r) {
  if (pad == KICK) {
    r.sweep_from = 320, r.sweep_to = 52, r.sweep_s = 0.022f, r.tone_decay = 0.2f, r.click = 0.9f;
  } else if (pad == SNARE) {
    r.sweep_from = 330, r.sweep_to = 200, r.tone = 0.35f, r.noise_decay = 0.12f, r.filter_hz = 2600;
    r.filter_mode = HIGH_PASS;
  } else if (pad == CLAP) {
    r.filter_hz = 1700;
  } else if (has_metal_tone(pad)) {
    r.metal_hz *= 1.12f;
  } else if (is_tom(pad)) {
    // Only the start is raised, which widens the drop: the high tom sweeps from 570 Hz, not 300,
    // to the same 178.
    r.sweep_from *= 1.9f;
    r.sweep_s = 0.09f;
  } else if (pad == PERC) {
    r.sweep_from = 820, r.sweep_to = 800, r.tone_decay = 0.09f;
  }
}

// Unlike the other two kits, this scales every pad: the kick's filter goes from 3000 to 1860 Hz
// and its click from 0.45 to 0.225.
void dusty(size_t pad, Recipe& r) {
  r.tone_decay *= 0.8f;
  r.noise_decay *= 0.75f;
  r.filter_hz *= 0.62f;
  r.metal_decay *= 0.7f;
  if (r.metal > 0) r.metal_hz *= 0.86f;
  r.click *= 0.5f;
  if (pad == KICK) r.sweep_from = 130, r.sweep_to = 56;
}

// `name` must be written as key_of leaves text, in lower case with underscores, or it can never
// match; `id` must be an id in PAD_TABLE.
struct Alias {
  std::string_view name, id;
};
constexpr Alias ALIASES[] = {
    {"bd", "kick"},
    {"bass_drum", "kick"},
    {"kick_drum", "kick"},
    {"sd", "snare"},
    {"sn", "snare"},
    {"cp", "clap"},
    {"claps", "clap"},
    {"rs", "rim"},
    {"rimshot", "rim"},
    {"sidestick", "rim"},
    {"side_stick", "rim"},
    {"ch", "hat"},
    {"hh", "hat"},
    {"hats", "hat"},
    {"hihat", "hat"},
    {"hi_hat", "hat"},
    {"closed_hat", "hat"},
    {"closed_hihat", "hat"},
    {"closed_hi_hat", "hat"},
    {"oh", "open_hat"},
    {"open", "open_hat"},
    {"open_hihat", "open_hat"},
    {"open_hi_hat", "open_hat"},
    {"lt", "tom_low"},
    {"tom", "tom_low"},
    {"low_tom", "tom_low"},
    {"floor_tom", "tom_low"},
    {"mt", "tom_mid"},
    {"mid_tom", "tom_mid"},
    {"ht", "tom_high"},
    {"hi_tom", "tom_high"},
    {"high_tom", "tom_high"},
    {"cr", "crash"},
    {"cymbal", "crash"},
    {"rd", "ride"},
    {"conga", "perc"},
    {"cowbell", "perc"},
    {"percussion", "perc"},
};

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Lower case, with spaces and hyphens as '_'.
std::string key_of(std::string_view text) {
  // "Hi-Hat" becomes "hi_hat", which the aliases then turn into "hat".
  std::string key;
  for (char c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    key.push_back(c == ' ' || c == '-' ? '_' : c);
  }
  return key;
}

// A decimal number of at most 255 (an optional leading '+'), or none.
std::optional<int> small_number(std::string_view text) {
  // Just one sign is dropped: "+36" reads as 36, while "++36" fails at the second plus.
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    // Checked after each digit, so a long string of digits is refused before the int could
    // overflow.
    if (value > 255) return std::nullopt;
  }
  return value;
}

}  // namespace

std::optional<size_t> pad_for_note(int note) {
  const int at = note - FIRST_NOTE;
  // Notes outside the table and entries of -1 both give no pad; the range test has to come first
  // to keep the index valid.
  if (at < 0 || at >= static_cast<int>(std::size(NOTE_PADS)) || NOTE_PADS[at] < 0) return std::nullopt;
  return static_cast<size_t>(NOTE_PADS[at]);
}

// `pad` is not checked and must be below PADS; any kit from 3 up gets the dusty changes.
Recipe recipe(size_t pad, size_t kit) {
  Recipe r = STUDIO[pad];
  switch (kit) {
    case 0: break;
    case 1: deep(pad, r); break;
    case 2: electro(pad, r); break;
    default: dusty(pad, r); break;
  }
  return r;
}

std::optional<size_t> pad_named(std::string_view name) {
  while (!name.empty() && is_space(name.front())) name.remove_prefix(1);
  while (!name.empty() && is_space(name.back())) name.remove_suffix(1);
  // Done after trimming, since key_of would turn outer spaces into underscores.
  std::string key = key_of(name);
  // A number settles the answer: "52" gives no pad and is not tried as a name.
  if (auto note = small_number(key)) return pad_for_note(*note);
  for (const Alias& a : ALIASES)
    if (key == a.name) {
      // Replaced once, and the search below then runs on the id.
      key = a.id;
      break;
    }
  // The display name is normalised as well, so it matches whatever its case, spaces or hyphens.
  for (size_t i = 0; i < PADS; ++i)
    if (key == PAD_TABLE[i].id || key == key_of(PAD_TABLE[i].name)) return i;
  return std::nullopt;
}

}  // namespace plenvor::dsp::drums
