// The synthesizer's per-instrument state text and its JSON patch language.
//
// The state text is {"preset": name or null, "user": [table or null, ...]}: the name of the preset
// the sound came from and the user wavetable slots in slot order. A patch is a JSON object that
// picks a factory preset (by name, by category or both), starts from defaults, sets parameters by
// number or word, adds, changes or removes modulation routes and reorders the effects rack.
// Main thread or any worker; never the audio thread.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dsp/params.h"
#include "dsp/ulvo/fx/rack.h"
#include "dsp/ulvo/presets/presets.h"
#include "dsp/ulvo/recipes.h"
#include "json/value.h"
#include "result/result.h"

namespace plenvor::dsp::ulvo::patch {

inline constexpr size_t USER_SLOTS = 3;

// The factory categories in the order messages list them.
inline constexpr std::string_view CATEGORIES[] = {
    "bass", "lead",  "supersaw", "pluck", "keys",  "pad",     "strings", "brass", "bell", "arp",   "fx",       "drums",
    "vocal", "texture", "huge",  "funk",  "house", "electro", "dubstep", "dnb",   "drone", "edm", "synthwave"};
inline constexpr size_t CATEGORY_COUNT = std::size(CATEGORIES);

// The effects-rack units by their unit index.
inline constexpr std::string_view UNIT_NAMES[] = {"dist",   "filter",  "chorus",    "phaser",  "flanger", "eq",
                                                  "comp",   "delay",   "reverb",    "shimmer", "dimension",
                                                  "shifter", "resonator", "gate",   "tape",    "wah",     "pump"};

struct State {
  std::optional<std::string> preset;
  std::vector<std::optional<recipes::UserTable>> user;
  bool operator==(const State&) const = default;

  // The stored object (keys in any order, each optional, others ignored, none twice) or the array
  // [preset, user list]; anything else, or no text, gives the default state.
  static State parse(std::optional<std::string_view> text);
  // Nothing when there is no preset and every user slot is empty; else the compact object with
  // "preset" then "user".
  static std::optional<std::string> encode(const State& state);
};

// Exactly three slots: the state's user list padded with empty slots or cut to three.
std::array<std::optional<recipes::UserTable>, USER_SLOTS> user_tables(std::optional<std::string_view> text);

// The effects chain order the units' position rows give (ties in unit order).
fx::Order chain_order(const ParamMap& params);

// Merges {name of row: value} into the set; a value that is not finite leaves it unchanged.
void set(ParamMap& params, size_t row, double value);

// Writes, rewrites or removes (amount 0) the route from -> to: the 1-based slot written or
// cleared, 0 when there was nothing to remove, or a message.
Result<size_t> set_mod(ParamMap& params, std::string_view from, std::string_view to,
                       std::optional<std::string_view> via, double amount);

// The factory preset a patch asks for through "preset" and "category"; null for none.
Result<const presets::Preset*> pick_preset(const json::Value& patch);

// Applies a patch and answers the factory preset it picked (null for none), or a message. With
// `skip_preset` the patch's "preset" is passed over (a user preset of that name was loaded
// instead). The set changes only when the whole patch applies.
Result<const presets::Preset*> apply(ParamMap& params, const json::Value& patch, bool skip_preset = false);

}  // namespace plenvor::dsp::ulvo::patch
