// The drum-kit sampler's state record: which kit it plays (folder and id), the selected mix, raw
// mode, the user's per-pad and per-mic overrides by field name, and the user's sample assignments.
// It travels as compact JSON inside the plug-in's saved state. The two field tables here name,
// range and explain every per-pad and per-mic value; a per-pad row number indexes every 39-value
// per-pad array of the sampler.
//
// Plain values and constant tables: any thread. `parse` and `encode` allocate.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dsp/tonnell/kit/manifest.h"
#include "dsp/value_range.h"

namespace plenvor::dsp::tonnell::state {

struct Field {
  std::string_view name;
  std::string_view unit;  // "bool", "enum" and "group" hold whole numbers
  std::string_view help;
  double min;
  double max;
  double def;
};

inline constexpr size_t PAD_COUNT = 39;
inline constexpr size_t MIC_COUNT = 3;

// Rows of PAD_FIELDS that code reads by position.
enum PadRow : size_t {
  LEVEL_DB = 0, PAN, TUNE_ST, CENTS, START_MS, ATTACK_MS, HOLD_MS, DECAY_MS, RELEASE_MS, GATED,
  LOWPASS_HZ, HIGHPASS_HZ, RESONANCE, DRIVE, VEL_SENS, REVERSE, CHOKE, MUTE, SOLO, ROOM,
  EQ_LOW_HZ, EQ_LOW_DB, EQ_MID1_HZ, EQ_MID1_DB, EQ_MID1_Q, EQ_MID2_HZ, EQ_MID2_DB, EQ_MID2_Q,
  EQ_HIGH_HZ, EQ_HIGH_DB, COMP_THRESHOLD_DB, COMP_RATIO, COMP_ATTACK_MS, COMP_RELEASE_MS,
  COMP_MAKEUP_DB, TRANS_ATTACK_DB, TRANS_SUSTAIN_DB, SAT_TYPE, HIT,
};

extern const std::array<Field, PAD_COUNT> PAD_FIELDS;
extern const std::array<Field, MIC_COUNT> MIC_FIELDS;

using PadValues = std::array<double, PAD_COUNT>;
using MicValues = std::array<double, MIC_COUNT>;

// The 39 defaults of the per-pad table.
PadValues pad_defaults();

// A field's bounds and default; whole numbers for "bool", "enum" and "group".
dsp::ValueRange range_of(const Field& f);

// The values of a pad's or a mic's fields put into their ranges: what the sampler plays with,
// whatever a state or a manifest held.
PadValues in_range(const PadValues& values);
MicValues in_range(const MicValues& values);

// A state text larger than this, or holding more assignments, is refused like any unreadable
// text: it would cost memory (and a kit request hashing every assignment) without bound.
inline constexpr size_t MAX_STATE_BYTES = size_t{4} << 20;
inline constexpr size_t MAX_ASSIGNS = 4096;

struct State {
  std::optional<std::string> kit;
  std::optional<std::string> kit_id;
  std::map<uint8_t, std::map<std::string, double>> pads;
  std::map<std::string, std::map<std::string, double>> mics;
  std::vector<kit::Assign> samples;
  std::optional<std::string> mix;
  bool raw = false;
  bool operator==(const State&) const = default;

  // The record of `text`; the empty state for no text or one that does not read.
  static State parse(std::optional<std::string_view> text);
  // Compact JSON; none for the empty state without raw mode.
  std::optional<std::string> encode() const;

  // Sets one override, put into the row's range (whole numbers for "bool", "enum" and "group";
  // a non-finite value gives the default), or removes it when it lands within 1e-9 of the kit's own value. No empty map stays.
  void set_pad_on(uint8_t note, size_t row, double value, double kit_value);
  void set_mic_on(const std::string& mic, size_t row, double value, double kit_value);

  // The values with this pad's or mic's overrides put in (exact names only, as stored: the sampler
  // takes them through `in_range`).
  PadValues pad_over(uint8_t note, const PadValues& values) const;
  MicValues mic_over(const std::string& mic, const MicValues& values) const;
};

// The row a user's word names: trimmed, lower-cased, aliases understood.
std::optional<size_t> field(std::string_view name);

}  // namespace plenvor::dsp::tonnell::state
