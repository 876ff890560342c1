// Short random identifiers for things the user creates (recordings, slots).
#pragma once

#include <string>
#include <string_view>

namespace plenvor::model {

// `prefix`, "_", then 6 characters drawn uniformly from "abcdefghjkmnpqrstuvwxyz23456789" (no
// i, l, o, 0 or 1, which read alike). Any thread; allocates.
std::string new_id(std::string_view prefix);

}  // namespace plenvor::model
