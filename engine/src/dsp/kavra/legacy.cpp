#include "dsp/kavra/legacy.h"

#include "text/trim.h"

namespace plenvor::dsp::kavra::legacy {
namespace {

struct Renamed {
  std::string_view retired;
  std::string_view present;
};

constexpr Renamed RETIRED_PRESETS[] = {{"Kavra Organ", "Hearth Organ"}};

bool same_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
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
  for (const char* name : {"osc1_octave", "osc2_octave", "osc3_octave"}) params.try_emplace(name, 1.0);
}

std::string sound_id(std::string_view id) {
  constexpr std::string_view OLD_PRESET = "preset:sunfell:", PRESET = "preset:kavra:";
  if (id.starts_with(OLD_PRESET)) return std::string(PRESET) + preset_name(id.substr(OLD_PRESET.size()));
  if (id.starts_with(PRESET)) {
    const std::string_view rest = id.substr(PRESET.size());
    std::string present = preset_name(rest);
    return present == rest ? std::string(id) : std::string(PRESET) + present;
  }
  if (id == "inst:sunfell") return "inst:kavra";
  return std::string(id);
}

}  // namespace plenvor::dsp::kavra::legacy
