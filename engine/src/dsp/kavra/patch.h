// The analog-style synthesizer's patch language over a parameter map: the 16-step pattern and its
// short text form, the six modulation rows routed by name, JSON patch requests (a factory preset by
// name or category, defaults, parameters, rows, pattern), the small saved state naming the preset
// a sound came from, and the plain-language description of a patch. Main thread or any worker;
// never the audio thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dsp/kavra/presets.h"
#include "dsp/kavra/seq.h"
#include "dsp/params.h"
#include "json/value.h"
#include "result/result.h"

namespace plenvor::dsp::kavra::patch {

// The factory categories in the order messages list them.
inline constexpr std::string_view CATEGORIES[] = {"bass",     "lead", "brass", "keys", "pad",  "sequence",
                                                  "arp",      "sync", "fx",    "perc", "modern"};
inline constexpr size_t STEPS = 16;

struct State {
  std::optional<std::string> preset;
  bool operator==(const State&) const = default;

  // {"preset": name or null, others ignored} or [name] / []; none for no text, broken JSON, a
  // preset that is neither string nor null, or a second "preset" key.
  static std::optional<State> parse(std::optional<std::string_view> text);
  // {"preset":"<name>"} compactly, or nothing without a preset.
  static std::optional<std::string> encode(const State& state);
};

// Routes one modulation row from {"from", "to", "amount", optional "wheel"}: the row with the same
// route, else the first free one; amount 0 clears the row.
Status set_mod(ParamMap& map, const json::Value& request);

// 1 to 16 steps from whitespace-separated tokens: a semitone number or a rest mark, each followed by
// any of ! (accent), / (glide), ~ (tie).
Result<std::vector<seq::Step>> parse_pattern(std::string_view text);

// Writes the steps (the rest of the 16 reset to note 0, on) and seq_length.
void set_pattern(ParamMap& map, const std::vector<seq::Step>& steps);

// The seq_length steps the map holds.
std::vector<seq::Step> steps_of(const ParamMap& map);

// The steps as text that parse_pattern reads back ("0 3 r 12! 10/ 7~").
std::string pattern_text(const ParamMap& map);

// A request value as a parameter's number: footages, sub octave and slope by their written value,
// switches from booleans, words through the vocabulary.
Result<double> json_value(std::string_view name, const json::Value& value);

// Applies a patch request; the factory preset it loaded, if any. A failure leaves in the map what
// earlier steps wrote.
Result<const presets::Preset*> apply(ParamMap& map, const json::Value& request);

// The patch in plain-language phrases, one key per section, keys in byte order.
json::Value describe(const ParamMap& map, std::optional<std::string_view> preset);

}  // namespace plenvor::dsp::kavra::patch
