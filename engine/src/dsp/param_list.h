// Reading a processor's settings through its parameter list: each list names its entries once,
// and the processor reads them by constants derived from the list, with the list's defaults.
#pragma once

#include <cmath>
#include <cstddef>
#include <span>
#include <string_view>

#include "dsp/params.h"
#include "dsp/registry.h"

namespace plenvor::dsp {

// The position of `name` in a parameter list. Evaluated at compile time for the named constants
// beside each list, where a name the list does not hold stops the build.
template <size_t N>
consteval size_t param_index(const ParamSpec (&list)[N], std::string_view name) {
  for (size_t i = 0; i < N; ++i)
    if (list[i].name == name) return i;
  throw "the parameter list has no entry of that name";
}

// Every entry of a list at its declared default.
inline ParamMap defaults_of(std::span<const ParamSpec> list) {
  ParamMap map;
  for (const ParamSpec& spec : list) map.emplace(spec.name, spec.def);
  return map;
}

// A parameter map read through a list: a name the map lacks takes the list's default.
class ParamValues {
 public:
  ParamValues(const ParamMap& map, std::span<const ParamSpec> list) : map_(map), list_(list) {}

  float operator[](size_t index) const {
    const ParamSpec& spec = list_[index];
    return get(map_, spec.name, static_cast<float>(spec.def));
  }
  bool on(size_t index) const { return (*this)[index] > 0.5f; }
  // For the few processors whose value for an absent name differs from the declared default
  // (embedded uses hand them partial maps; the plug-in always hands the full map).
  float or_absent(size_t index, float fallback) const { return get(map_, list_[index].name, fallback); }
  // A value held to [lo, hi]; NaN gives lo.
  float held(size_t index, float lo, float hi) const {
    const float v = (*this)[index];
    return v > lo ? (v < hi ? v : hi) : lo;
  }
  // A choice: rounded half away from zero, then held to [lo, hi]; NaN gives lo.
  int choice(size_t index, int lo, int hi) const {
    const float v = std::round((*this)[index]);
    return v >= static_cast<float>(hi) ? hi : v > static_cast<float>(lo) ? static_cast<int>(v) : lo;
  }

 private:
  const ParamMap& map_;
  std::span<const ParamSpec> list_;
};

}  // namespace plenvor::dsp
