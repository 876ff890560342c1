// The JSON value of the whole code base: objects keep their keys in insertion order.
#pragma once

#include <nlohmann/json.hpp>

namespace plenvor::json {

using Value = nlohmann::ordered_json;

}  // namespace plenvor::json
