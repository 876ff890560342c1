// The slicer's record of everything that is not a parameter: the recording it plays, where that
// came from, how it was cut, and the cuts with their own settings. It is the plug-in's state text.
// Reading and writing allocate: never on the audio thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dsp/value_range.h"
#include "json/error.h"

namespace plenvor::dsp::chop {

// The ranges a slice's gain (dB) and tune (semitones) play within, whatever a state holds.
inline constexpr ValueRange SLICE_GAIN_DB{-24.0, 12.0, 0.0};
inline constexpr ValueRange SLICE_TUNE{-24.0, 24.0, 0.0};

// One cut of the recording, in seconds from its start.
struct Slice {
  double s = 0.0;
  double e = 0.0;
  std::optional<float> pitch;  // median sung pitch as a fractional MIDI note; none without a steady one
  float gain_db = 0.0f;
  float tune = 0.0f;  // semitones
  bool rev = false;
  std::string name;

  // A cut from s to e with its pitch, everything else at its default.
  static Slice of(double s, double e, std::optional<float> pitch = std::nullopt) {
    Slice slice;
    slice.s = s;
    slice.e = e;
    slice.pitch = pitch;
    return slice;
  }

  bool operator==(const Slice&) const = default;
};

struct State {
  std::optional<std::string> source;  // the audio file played
  std::string from;                   // display name of where the audio came from
  std::string how;                    // "notes", "transients" or "grid"
  std::vector<Slice> slices;

  bool operator==(const State&) const = default;

  // Compact JSON, keys in record order, a slice's optional keys only where they differ from
  // their defaults; none when writing fails.
  static std::optional<std::string> encode(const State& state);
  // The record of a text, or the default record when there is no text or it cannot be read.
  static State parse(std::optional<std::string_view> text);
  // The record, or why the text cannot be read (the JSON reader's message).
  static json::Result<State> read(std::string_view text);
};

}  // namespace plenvor::dsp::chop
