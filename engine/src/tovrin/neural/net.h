// The shape of a learned amp network.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "json/value.h"
#include "result/result.h"

namespace plenvor::tovrin::neural::net {

enum class Kind : uint8_t { tcn, gru };

struct Arch {
  Kind kind = Kind::tcn;
  uint64_t inputs = 1;
  uint64_t width = 1;
  uint64_t kernel = 0;              // tcn only
  std::vector<uint64_t> dilations;  // tcn only, one per layer

  bool operator==(const Arch&) const = default;

  // Samples a tcn sees: 1 + (kernel - 1) x the sum of the dilations; none for a gru.
  std::optional<uint64_t> receptive() const;
  // Floats of the network part of the weights.
  uint64_t network_count() const;
};

json::Value arch_json(const Arch& arch);
// An object in any key order, or an array of the values in written order (the trailing
// "kernel" and "dilations" may be left out).
Result<Arch> arch_from_json(const json::Value& value);

}  // namespace plenvor::tovrin::neural::net
