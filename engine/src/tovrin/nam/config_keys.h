// Reading a capture's "config": size keys, flags and the weight cursor's last single weight.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "json/value.h"
#include "result/result.h"
#include "tovrin/nam/net.h"

namespace plenvor::tovrin::nam {

// A size key counts only as a non-negative JSON integer (no fraction or exponent); anything else,
// or a value that is not an object, reads as missing.
inline std::optional<uint64_t> size_key(const json::Value& object, const char* key) {
  if (!object.is_object()) return std::nullopt;
  const auto it = object.find(key);
  if (it == object.end()) return std::nullopt;
  if (it->is_number_unsigned()) return it->get<uint64_t>();
  if (it->is_number_integer() && it->get<int64_t>() >= 0) return static_cast<uint64_t>(it->get<int64_t>());
  return std::nullopt;
}

// A flag is true only as the JSON literal true.
inline bool flag_key(const json::Value& object, const char* key) {
  if (!object.is_object()) return false;
  const auto it = object.find(key);
  return it != object.end() && it->is_boolean() && it->get<bool>();
}

inline Error missing_key(const std::string& key) {
  return Error{"this capture's layout is missing \"" + key + "\" (a newer or unknown NAM format)"};
}

// a × b into `out`, or false when the product does not fit 64 bits.
inline bool checked_mul(uint64_t a, uint64_t b, uint64_t& out) { return !__builtin_mul_overflow(a, b, &out); }

Result<float> last_weight(Cursor& cursor);

}  // namespace plenvor::tovrin::nam
