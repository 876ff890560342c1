// A capture file's "weights" read straight from its text into floats. A capture holds millions of
// weights; as JSON values they would take several times the file's size, so the document is read
// without them and they are taken from the text here, in one pass.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace plenvor::tovrin::nam {

// The items of the root object's "weights" array, each read as a 64-bit float and rounded to the
// nearest 32-bit float, from a text already known to be valid JSON whose root object holds
// "weights" as an array. None when an item is not a number.
std::optional<std::vector<float>> scan_weights(std::string_view text);

}  // namespace plenvor::tovrin::nam
