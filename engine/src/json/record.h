// Lenient reading of records from a parsed document: a record is an object whose keys may come in
// any order (unknown keys skipped, required ones named "missing field `k`", a key given twice
// "duplicate field `k`"), or an array of its values in key order. Parse with
// Duplicates::keep_last so that a key given twice reaches the record reader.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "json/document.h"
#include "json/error.h"
#include "json/read.h"

namespace plenvor::json {

// A reader's refusal, or none.
using Fault = std::optional<Error>;

// The value of a reader's result into `target`, or the reader's error.
template <class T, class R>
Fault put(T& target, R&& result) {
  if (!result) return result.error();
  target = std::move(*std::forward<R>(result));
  return std::nullopt;
}

// A number within the range of 32-bit floats: a larger one would turn infinite.
inline Result<float> float32_of(const Node& v) {
  auto x = number_of(v);
  if (!x) return x.error();
  if (!(std::fabs(*x) <= std::numeric_limits<float>::max())) return value_error(v, "a 32-bit float");
  return static_cast<float>(*x);
}

// An absent value for null, else what `read` makes of the value.
template <class T, class Read>
Fault put_optional(std::optional<T>& target, const Node& v, Read&& read) {
  if (v.value().is_null()) {
    target.reset();
    return std::nullopt;
  }
  T value{};
  if (Fault f = put(value, read(v))) return f;
  target = std::move(value);
  return std::nullopt;
}

// A JSON object into an ordered map, each value read by `read`. A key given twice keeps the later
// value (a parse that keeps duplicates already kept it in the first place).
template <class T, class Read>
Result<std::map<std::string, T>> map_of(const Node& v, Read&& read) {
  if (!v.value().is_object()) return type_error(v, "a map");
  std::map<std::string, T> out;
  for (size_t i = 0; i < v.size(); ++i) {
    auto value = read(v.item(i));
    if (!value) return value.error();
    out[v.key(i)] = std::move(*value);
  }
  return out;
}

// A JSON array of at most `limit` records, each read by `read` (given the item's index too when it
// takes one); more are refused as "more than <limit> <what>" (`what` names the records and the
// limit's owner).
template <class T, class Read>
Fault put_list(std::vector<T>& target, const Node& v, Read&& read, size_t limit = SIZE_MAX, std::string_view what = {}) {
  if (!v.value().is_array()) return type_error(v, "a sequence");
  if (v.size() > limit) return Error{"more than " + std::to_string(limit) + " " + std::string(what), v.at()};
  target.clear();
  for (size_t i = 0; i < v.size(); ++i) {
    T record;
    if constexpr (std::is_invocable_v<Read&, T&, const Node&, size_t>) {
      if (Fault f = read(record, v.item(i), i)) return f;
    } else {
      if (Fault f = read(record, v.item(i))) return f;
    }
    target.push_back(std::move(record));
  }
  return std::nullopt;
}

inline Result<std::string> text_of(const Node& v) {
  auto s = string_of(v);
  if (!s) return s.error();
  return std::string(*s);
}

inline Result<std::vector<std::string>> texts_of(const Node& v) {
  if (!v.value().is_array()) return type_error(v, "a sequence");
  std::vector<std::string> out;
  for (size_t i = 0; i < v.size(); ++i) {
    auto s = text_of(v.item(i));
    if (!s) return s.error();
    out.push_back(std::move(*s));
  }
  return out;
}

// What a record's reader knows of its JSON form.
struct Shape {
  std::string_view name;           // "struct PadDef"
  std::string_view with_elements;  // "struct PadDef with 6 elements"
  std::span<const std::string_view> keys;
  size_t required;  // the leading keys that must be present
};

// A record from an object (keys in any order, unknown ones skipped) or from an array of its values
// in key order. `take(i, value)` reads the value of key i.
template <class Take>
Fault read_record(const Node& node, const Shape& shape, Take&& take) {
  const Value& v = node.value();
  if (v.is_array()) {
    if (node.size() < shape.required || node.size() > shape.keys.size())
      return invalid_length(node, shape.with_elements);
    for (size_t i = 0; i < node.size(); ++i)
      if (Fault f = take(i, node.item(i))) return f;
    return std::nullopt;
  }
  if (!v.is_object()) return type_error(node, shape.name);
  if (const Duplicate* twice = node.duplicate()) return duplicate_field(*twice);
  // Which keys were given; a record of more keys than this holds is a fault of its reader.
  std::array<bool, 64> seen{};
  if (shape.keys.size() > seen.size()) return type_error(node, shape.name);
  for (size_t m = 0; m < node.size(); ++m) {
    const auto key = std::find(shape.keys.begin(), shape.keys.end(), node.key(m));
    if (key == shape.keys.end()) continue;
    const auto i = static_cast<size_t>(key - shape.keys.begin());
    if (Fault f = take(i, node.item(m))) return f;
    seen[i] = true;
  }
  for (size_t i = 0; i < shape.required; ++i)
    if (!seen[i]) return missing_field(node, shape.keys[i]);
  return std::nullopt;
}

}  // namespace plenvor::json
