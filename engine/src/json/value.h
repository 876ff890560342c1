// The JSON value of the whole code base: objects keep their keys in insertion order.
#pragma once

#include <nlohmann/json.hpp>

namespace plenvor::json {

using Value = nlohmann::ordered_json;

// Empties every array and object inside the value, innermost first, without allocating. The
// library's own destructor of a non-empty array or object allocates a work list, which may fail
// when memory runs out; a dismantled value is then destroyed without. The recursion is as deep
// as the value's nesting.
void dismantle(Value& value) noexcept;

// A copy with the keys of every object, at every level, in ascending byte order.
Value sorted(const Value& v);

// A value that is dismantled before it is destroyed, for values that may be dropped while an
// out-of-memory failure unwinds or while memory is short.
struct HeldValue {
  Value value;
  HeldValue() = default;
  HeldValue(const HeldValue&) = delete;
  HeldValue& operator=(const HeldValue&) = delete;
  ~HeldValue() { dismantle(value); }
};

}  // namespace plenvor::json
