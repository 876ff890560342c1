/*
 * Looks a preset name up in a small constant table of old and new names. Only the comparison uses
 * the trimmed view: " big supersaw " gives "Wide Supersaw", while a miss returns the argument with
 * its spaces.
 */
#include "dsp/ulvo/renamed.h"

#include <utility>

#include "text/ascii_case.h"
#include "text/trim.h"

namespace plenvor::dsp::ulvo::renamed {
namespace {

constexpr std::pair<std::string_view, std::string_view> RETIRED[] = {
    {"Big Supersaw", "Wide Supersaw"},
    {"Sub Bass", "Sub Sine"},
};

}  // namespace

std::string preset_name(std::string_view name) {
  const std::string_view trimmed = text::trim(name);
  const auto* hit = std::find_if(std::begin(RETIRED), std::end(RETIRED),
                                 [&](const auto& r) { return text::same_ascii_case(trimmed, r.first); });
  return hit == std::end(RETIRED) ? std::string(name) : std::string(hit->second);
}

}  // namespace plenvor::dsp::ulvo::renamed
