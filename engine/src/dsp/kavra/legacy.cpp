/*
 * Rewrites saved names and ids by exact lookup, passing whatever it does not recognise through;
 * `sound_id` splits off the prefix and leaves the name to a preset lookup.
 */
#include "dsp/kavra/legacy.h"

#include "dsp/ulvo/renamed.h"
#include "text/ascii_case.h"
#include "text/trim.h"

namespace plenvor::dsp::kavra::legacy {
namespace {

using text::same_ascii_case;

struct Renamed {
  std::string_view retired;
  std::string_view present;
};

constexpr Renamed RETIRED_PRESETS[] = {{"Kavra Organ", "Hearth Organ"}};

// "<prefix><name>" with a retired name made its present name by `present`; else the id unchanged.
std::string renamed_preset(std::string_view id, std::string_view prefix, std::string (*present)(std::string_view)) {
  // Callers check the prefix first; `substr` throws when the id is shorter than it.
  const std::string_view rest = id.substr(prefix.size());
  std::string name = present(rest);
  // A lookup that finds nothing returns the name as given, so equality means not retired and the
  // id keeps its spacing.
  return name == rest ? std::string(id) : std::string(prefix) + name;
}

}  // namespace

std::string preset_name(std::string_view name) {
  const std::string_view trimmed = text::trim(name);
  for (const Renamed& r : RETIRED_PRESETS)
    if (same_ascii_case(trimmed, r.retired)) return std::string(r.present);
  return std::string(name);
}

std::string canonical_ty(std::string_view id) {
  return same_ascii_case(id, "sunfell") ? "kavra" : std::string(id);
}

void upgrade_user_params(ParamMap& params) {
  // `try_emplace` leaves a stored octave alone, so running this twice is harmless.
  for (const char* name : {"osc1_octave", "osc2_octave", "osc3_octave"}) params.try_emplace(name, 1.0);
}

std::string sound_id(std::string_view id) {
  constexpr std::string_view OLD_PRESET = "preset:sunfell:", PRESET = "preset:kavra:", ULVO_PRESET = "preset:ulvo:";
  // The prefix changes even when the name does not: "preset:sunfell:Kavra Organ" gives
  // "preset:kavra:Hearth Organ".
  if (id.starts_with(OLD_PRESET)) return std::string(PRESET) + preset_name(id.substr(OLD_PRESET.size()));
  if (id.starts_with(PRESET)) return renamed_preset(id, PRESET, preset_name);
  if (id.starts_with(ULVO_PRESET)) return renamed_preset(id, ULVO_PRESET, ulvo::renamed::preset_name);
  if (id == "inst:sunfell") return "inst:kavra";
  return std::string(id);
}

}  // namespace plenvor::dsp::kavra::legacy
