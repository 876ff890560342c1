// Strict typed reading of the members of a JSON object, for the amp rig's records: a required
// key that is missing, a value of the wrong type or out of range refuses the record with a
// plain sentence. Keys given twice never get here: the rig's text is parsed refusing them.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

#include "json/value.h"
#include "result/result.h"

namespace plenvor::tovrin::fields {

using json::Value;

// The member of this key, or "missing field `key`".
Result<const Value*> required(const Value& object, std::string_view key);
// The member of this key, or null when it is absent or written as null.
const Value* present(const Value& object, std::string_view key);

Result<double> number(const Value& v, std::string_view key);
Result<std::string> text(const Value& v, std::string_view key);
Result<bool> flag(const Value& v, std::string_view key);
// A number written without fraction or exponent, from 0 to max.
Result<uint64_t> whole(const Value& v, std::string_view key, uint64_t max);
Result<std::vector<float>> floats(const Value& v, std::string_view key);
Result<std::vector<std::string>> texts(const Value& v, std::string_view key);
Result<std::vector<uint64_t>> wholes(const Value& v, std::string_view key, uint64_t max);

// "the record is not an object" style refusal: "invalid type: <kind>, expected <what>".
Error wrong_type(const Value& v, std::string_view expected);

// Reads the members of one record in turn, stopping at the first refusal, which it leaves in
// `failed`. A key that is absent keeps the member's default unless `need` marks it required.
struct Reader {
  const Value& object;
  Error* failed;

  bool ok() const { return failed->message.empty(); }
  template <class T, class Read>
  void field(std::string_view key, bool need, T& into, Read read) {
    if (!ok()) return;
    const auto it = object.find(key);
    if (it == object.end()) {
      if (need) *failed = Error{"missing field `" + std::string(key) + "`"};
      return;
    }
    auto got = read(*it, key);
    if (!got) {
      *failed = got.error();
      return;
    }
    into = std::move(*got);
  }
  void number(std::string_view key, bool need, double& into) { field(key, need, into, fields::number); }
  void text(std::string_view key, bool need, std::string& into) { field(key, need, into, fields::text); }
};

// A list of 32-bit values as JSON numbers written in their shortest 32-bit form.
Value float_list(const std::vector<float>& values);

}  // namespace plenvor::tovrin::fields
