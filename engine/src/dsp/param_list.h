// Reading a processor's settings through its parameter list: each list names its entries once,
// and the processor reads them by constants derived from the list, with the list's defaults.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>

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

// The position of `name` in a long parameter list, at run time: a hash map built once per list, on
// first use (static initialisation is thread-safe).
template <const auto& LIST>
std::optional<size_t> position_by_name(std::string_view name) {
  static const std::unordered_map<std::string_view, size_t> positions = [] {
    std::unordered_map<std::string_view, size_t> map;
    map.reserve(std::size(LIST));
    for (size_t i = 0; i < std::size(LIST); ++i) map.emplace(LIST[i].name, i);
    return map;
  }();
  const auto it = positions.find(name);
  if (it == positions.end()) return std::nullopt;
  return it->second;
}

// Every entry of a list at its declared default.
inline ParamMap defaults_of(std::span<const ParamSpec> list) {
  ParamMap map;
  for (const ParamSpec& spec : list) map.emplace(spec.name, spec.def);
  return map;
}

// How a processor reads its settings, whatever holds the values: `Derived` answers a value by
// list position (operator[]), this adds the shapes the processors take them in.
template <class Derived>
class ReadsValues {
 public:
  bool on(size_t index) const { return self()[index] > 0.5f; }
  // A value held to [lo, hi]; NaN gives lo.
  float held(size_t index, float lo, float hi) const {
    const float v = self()[index];
    return v > lo ? (v < hi ? v : hi) : lo;
  }
  // A choice: rounded half away from zero, then held to [lo, hi]; NaN gives lo.
  int choice(size_t index, int lo, int hi) const {
    const float v = std::round(self()[index]);
    return v >= static_cast<float>(hi) ? hi : v > static_cast<float>(lo) ? static_cast<int>(v) : lo;
  }

 private:
  const Derived& self() const { return static_cast<const Derived&>(*this); }
};

// A parameter map read through a list: a name the map lacks takes the list's default.
class ParamValues : public ReadsValues<ParamValues> {
 public:
  ParamValues(const ParamMap& map, std::span<const ParamSpec> list) : map_(map), list_(list) {}

  float operator[](size_t index) const {
    const ParamSpec& spec = list_[index];
    return get(map_, spec.name, static_cast<float>(spec.def));
  }
  // For the few processors whose value for an absent name differs from the declared default
  // (embedded uses hand them partial maps; the plug-in always hands the full map).
  float or_absent(size_t index, float fallback) const { return get(map_, list_[index].name, fallback); }

 private:
  const ParamMap& map_;
  std::span<const ParamSpec> list_;
};

// The values a processor last used, by list position, read exactly as ParamValues reads a map.
// set_params refills them from a map and set_param_real changes one, so that a single change
// costs no look-up by name; the processor then derives only what that value touches.
template <size_t N>
class LastValues : public ReadsValues<LastValues<N>> {
 public:
  explicit LastValues(const ParamSpec (&list)[N]) : list_(list) {
    for (size_t i = 0; i < N; ++i) values_[i] = static_cast<float>(list[i].def);
  }

  // Every value from the map, the list's default where the map has none.
  void read(const ParamMap& map) {
    const ParamValues v(map, std::span(list_, N));
    for (size_t i = 0; i < N; ++i) values_[i] = v[i];
  }
  // One value; false for a position outside the list.
  bool set(uint32_t index, double value) {
    if (index >= N) return false;
    values_[index] = static_cast<float>(value);
    return true;
  }
  float operator[](size_t index) const { return values_[index]; }

 private:
  const ParamSpec* list_;
  float values_[N];
};

}  // namespace plenvor::dsp
