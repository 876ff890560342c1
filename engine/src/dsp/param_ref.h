// A parameter named once, at compile time, from its processor's list: the list and its position
// there. Editors bind controls to these, so that a frame reads and sends values by position and a
// misspelt name stops the build; names remain for commands, JSON and saved state.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "dsp/param_list.h"
#include "dsp/registry.h"

namespace plenvor::dsp {

struct ParamRef {
  std::span<const ParamSpec> list;
  size_t index = 0;

  constexpr const ParamSpec& spec() const { return list[index]; }
  constexpr std::string_view name() const { return list[index].name; }
  // Whether both name the same entry of the same list.
  constexpr bool operator==(const ParamRef& other) const {
    return list.data() == other.list.data() && index == other.index;
  }
};

// The reference to `name` in `list`; a name the list lacks stops the build.
template <size_t N>
consteval ParamRef param_ref(const ParamSpec (&list)[N], std::string_view name) {
  return ParamRef{std::span<const ParamSpec>(list), param_index(list, name)};
}

// A reference and the value to send it.
struct RefValue {
  ParamRef param;
  double value = 0.0;
};

}  // namespace plenvor::dsp
