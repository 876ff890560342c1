/*
 * Each reader here checks the JSON type of a node first and returns either the typed value or an
 * Error that tells what was found and what was expected. Errors about a value share at_value,
 * which has describe put the value into words. The integer_of template in the header does its own
 * range check and leaves only the refusal to integer_error, so the wording is the same for every
 * integer type.
 */
#include "json/read.h"

#include "json/write.h"

namespace plenvor::json {
namespace {

// The value as a message shows it; long strings are cut.
std::string describe(const Value& v) {
  switch (v.type()) {
    case Value::value_t::null: return "null";
    case Value::value_t::boolean: return "boolean `" + write_compact(v) + "`";
    case Value::value_t::number_integer:
    case Value::value_t::number_unsigned: return "integer `" + write_compact(v) + "`";
    case Value::value_t::number_float: return "floating point `" + write_compact(v) + "`";
    case Value::value_t::string: {
      constexpr std::size_t shown = 40;
      const auto& s = v.get_ref<const std::string&>();
      if (s.size() <= shown) return "string " + write_compact(v);
      // More than 40 bytes are present, so s[40] exists. If it continues a character, the cut
      // moves back to that character's first byte: a two-byte character at 39 and 40 leaves 39
      // bytes.
      std::size_t cut = shown;
      while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;  // whole characters
      std::string text = write_compact(Value(s.substr(0, cut)));
      // The text ends in its closing quotation mark, so the dots go in before it.
      text.insert(text.size() - 1, "...");
      return "string " + text;
    }
    case Value::value_t::array: return "array";
    case Value::value_t::object: return "object";
    default: return "value";
  }
}

Error at_value(const Node& node, std::string what, std::string_view expected) {
  return Error{std::move(what) + describe(node.value()) + ", expected " + std::string(expected), node.at()};
}

}  // namespace

Error type_error(const Node& node, std::string_view expected) {
  return at_value(node, "invalid type: ", expected);
}

Error value_error(const Node& node, std::string_view expected) {
  return at_value(node, "invalid value: ", expected);
}

Error missing_field(const Node& object, std::string_view key) {
  return Error{"missing field `" + std::string(key) + "`", object.end()};
}

Error duplicate_field(const Duplicate& duplicate) {
  return Error{"duplicate field `" + duplicate.key + "`", duplicate.at};
}

Error invalid_length(const Node& array, std::string_view expected) {
  return Error{"invalid length " + std::to_string(array.size()) + ", expected " + std::string(expected),
               array.end()};
}

Result<Node> field(const Node& object, std::string_view key) {
  if (auto member = object.find(key)) return *member;
  return missing_field(object, key);
}

Result<std::string_view> string_of(const Node& node) {
  // The view borrows the string inside the value and is valid only while that value lives
  // unchanged.
  if (node.value().is_string()) return std::string_view(node.value().get_ref<const std::string&>());
  return type_error(node, "a string");
}

Result<bool> bool_of(const Node& node) {
  if (node.value().is_boolean()) return node.value().get<bool>();
  return type_error(node, "a boolean");
}

Result<double> number_of(const Node& node) {
  if (node.value().is_number()) return node.value().get<double>();
  return type_error(node, "a number");
}

Error integer_error(const Node& node, std::int64_t min, std::uint64_t max) {
  std::string expected = "an integer from " + std::to_string(min) + " to " + std::to_string(max);
  // is_number_integer holds for unsigned numbers too. For a uint8_t, 300 is thus an invalid value,
  // outside 0 to 255, while 1.5 is an invalid type.
  return node.value().is_number_integer() ? value_error(node, expected) : type_error(node, expected);
}

}  // namespace plenvor::json
