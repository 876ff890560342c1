/*
 * Turns JSON values into typed C++ values, or into an error whose sentence names the key. Finding
 * a member and converting it are separate steps: `required` or `present` looks it up, then a
 * reader checks its type before taking the value. The list readers stop at the first bad item and
 * return no partial list.
 */
#include "tovrin/fields.h"

#include "json/write.h"

namespace plenvor::tovrin::fields {
namespace {

// Puts the key before wrong_type's sentence, as in "field `gain`: invalid type: <kind>, expected a
// number".
Error field_error(std::string_view key, const Value& v, std::string_view expected) {
  return Error{"field `" + std::string(key) + "`: " + wrong_type(v, expected).message};
}

}  // namespace

Error wrong_type(const Value& v, std::string_view expected) {
  return Error{"invalid type: " + std::string(v.type_name()) + ", expected " + std::string(expected)};
}

Result<const Value*> required(const Value& object, std::string_view key) {
  const auto it = object.find(key);
  if (it == object.end()) return Error{"missing field `" + std::string(key) + "`"};
  // The pointer leads into `object`, so it must not be used after the object is gone. A member
  // written as null is returned as found, unlike in `present`.
  return &*it;
}

const Value* present(const Value& object, std::string_view key) {
  const auto it = object.find(key);
  return it == object.end() || it->is_null() ? nullptr : &*it;
}

Result<double> number(const Value& v, std::string_view key) {
  if (!v.is_number()) return field_error(key, v, "a number");
  return v.get<double>();
}

Result<std::string> text(const Value& v, std::string_view key) {
  if (!v.is_string()) return field_error(key, v, "a string");
  return v.get<std::string>();
}

Result<bool> flag(const Value& v, std::string_view key) {
  if (!v.is_boolean()) return field_error(key, v, "a boolean");
  return v.get<bool>();
}

Result<uint64_t> whole(const Value& v, std::string_view key, uint64_t max) {
  // A signed value from 0 up is accepted. The sign is tested before the unsigned read below, which
  // cannot represent a negative number.
  if (!v.is_number_integer() || (v.is_number_integer() && !v.is_number_unsigned() && v.get<int64_t>() < 0))
    return field_error(key, v, "a whole number from 0");
  const auto u = v.get<uint64_t>();
  // The limit is inclusive: with max 127, 127 passes and 128 is refused.
  if (u > max) return Error{"field `" + std::string(key) + "`: " + std::to_string(u) + " is out of range"};
  return u;
}

Result<std::vector<float>> floats(const Value& v, std::string_view key) {
  if (!v.is_array()) return field_error(key, v, "a list of numbers");
  std::vector<float> out;
  out.reserve(v.size());
  for (const Value& item : v) {
    // The error carries the list's key and the item's type, but not its position.
    if (!item.is_number()) return field_error(key, item, "a number");
    out.push_back(static_cast<float>(item.get<double>()));
  }
  return out;
}

Result<std::vector<std::string>> texts(const Value& v, std::string_view key) {
  if (!v.is_array()) return field_error(key, v, "a list of strings");
  std::vector<std::string> out;
  out.reserve(v.size());
  for (const Value& item : v) {
    if (!item.is_string()) return field_error(key, item, "a string");
    out.push_back(item.get<std::string>());
  }
  return out;
}

Result<std::vector<uint64_t>> wholes(const Value& v, std::string_view key, uint64_t max) {
  if (!v.is_array()) return field_error(key, v, "a list of whole numbers");
  std::vector<uint64_t> out;
  out.reserve(v.size());
  for (const Value& item : v) {
    // Every item follows the sign and range rules of `whole`, and its error is passed on
    // unchanged.
    auto u = whole(item, key, max);
    if (!u) return u.error();
    out.push_back(*u);
  }
  return out;
}

Value float_list(const std::vector<float>& values) {
  Value list = Value::array();
  // Widened to double, 0.1f would print as 0.10000000149011612; from_float32 keeps the short form.
  for (float x : values) list.push_back(json::from_float32(x));
  return list;
}

}  // namespace plenvor::tovrin::fields
