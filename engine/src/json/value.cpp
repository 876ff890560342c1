/*
 * Walks a value recursively, either to empty it in place or to build a copy with sorted keys.
 */
#include "json/value.h"

#include <algorithm>
#include <string>
#include <vector>

namespace plenvor::json {

void dismantle(Value& value) noexcept {
  if (value.is_array()) {
    for (Value& item : value.get_ref<Value::array_t&>()) dismantle(item);
    // The items were emptied first, so clear finds no nested contents left to destroy.
    value.get_ref<Value::array_t&>().clear();
  } else if (value.is_object()) {
    for (auto& member : value.get_ref<Value::object_t&>()) dismantle(member.second);
    value.get_ref<Value::object_t&>().clear();
  }
}

Value sorted(const Value& v) {
  if (v.is_array()) {
    Value out = Value::array();
    for (const auto& item : v) out.push_back(sorted(item));
    return out;
  }
  if (!v.is_object()) return v;
  std::vector<std::string> keys;
  for (auto it = v.begin(); it != v.end(); ++it) keys.push_back(it.key());
  std::sort(keys.begin(), keys.end());
  Value out = Value::object();
  // An ordered object appends new keys, so inserting in sorted order fixes the order of the copy.
  for (const auto& k : keys) out[k] = sorted(v.at(k));
  return out;
}

}  // namespace plenvor::json
