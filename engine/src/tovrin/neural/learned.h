// A learned amp network as a rig stores it, and its unpacked weights.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "json/value.h"
#include "result/result.h"
#include "tovrin/neural/net.h"

namespace plenvor::tovrin::neural {

struct Learned {
  net::Arch arch;
  std::vector<float> in_gain;  // one gain per network input
  uint64_t cab_taps = 0;       // cabinet taps stored after the network weights
  std::string weights;         // Base64 of little-endian 32-bit floats
  bool solo = false;           // one input whose output replaces the signal; else a correction

  bool operator==(const Learned&) const = default;
};

json::Value learned_json(const Learned& learned);
// An object in any key order, or an array of the values in written order ("solo" may be left out).
Result<Learned> learned_from_json(const json::Value& value);

// The unpacked form the inference runtime plays.
struct Model {
  net::Arch arch;
  std::vector<float> in_gain;
  std::vector<float> weights;  // the network part, then the cabinet taps
  uint64_t cab_taps = 0;
  bool solo = false;

  // Validates the shape, the counts and every weight; none on any failure.
  static std::optional<Model> unpack(const Learned& learned);
  std::span<const float> net() const;
  std::span<const float> cab() const;
};

}  // namespace plenvor::tovrin::neural
