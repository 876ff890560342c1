#include "json/value.h"

namespace plenvor::json {

void dismantle(Value& value) noexcept {
  if (value.is_array()) {
    for (Value& item : value.get_ref<Value::array_t&>()) dismantle(item);
    value.get_ref<Value::array_t&>().clear();
  } else if (value.is_object()) {
    for (auto& member : value.get_ref<Value::object_t&>()) dismantle(member.second);
    value.get_ref<Value::object_t&>().clear();
  }
}

}  // namespace plenvor::json
