// Typed reading of document values, with the messages record readers give: "invalid type: string
// \"x\", expected a number", "missing field `note`", "duplicate field `note`", "invalid length 3,
// expected struct PadDef with 6 elements", each placed at the value it is about.
#pragma once

#include <concepts>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

#include "json/document.h"
#include "json/error.h"

namespace plenvor::json {

// "invalid type: <the value>, expected <expected>" at the value.
Error type_error(const Node& node, std::string_view expected);
// "invalid value: <the value>, expected <expected>" at the value (right type, out of range).
Error value_error(const Node& node, std::string_view expected);
// "missing field `<key>`" at the closing brace of the object that lacks it.
Error missing_field(const Node& object, std::string_view key);
// "duplicate field `<key>`" at the repeated key.
Error duplicate_field(const Duplicate& duplicate);
// "invalid length <n>, expected <expected>" at the closing bracket of the array.
Error invalid_length(const Node& array, std::string_view expected);

// The member with this key, or missing_field.
Result<Node> field(const Node& object, std::string_view key);

Result<std::string_view> string_of(const Node& node);
Result<bool> bool_of(const Node& node);
// Any number; large integers become the nearest double.
Result<double> number_of(const Node& node);

// A number written without fraction or exponent, within the range of T.
template <std::integral T>
requires(!std::same_as<T, bool>) Result<T> integer_of(const Node& node);

// ---------------------------------------------------------------------------------------------

Error integer_error(const Node& node, std::int64_t min, std::uint64_t max);

template <std::integral T>
requires(!std::same_as<T, bool>) Result<T> integer_of(const Node& node) {
  const Value& v = node.value();
  if (v.is_number_unsigned()) {
    auto u = v.get<std::uint64_t>();
    if (std::in_range<T>(u)) return static_cast<T>(u);
  } else if (v.is_number_integer()) {
    auto i = v.get<std::int64_t>();
    if (std::in_range<T>(i)) return static_cast<T>(i);
  }
  return integer_error(node, static_cast<std::int64_t>(std::numeric_limits<T>::min()),
                       static_cast<std::uint64_t>(std::numeric_limits<T>::max()));
}

}  // namespace plenvor::json
