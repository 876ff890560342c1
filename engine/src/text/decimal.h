// Decimal numbers written by people: a strict form, read the same in every locale.
#pragma once

#include <optional>
#include <string_view>

namespace plenvor::text {

// An optional sign, digits with an optional fraction (or a fraction alone), an optional exponent
// with at least one digit; nothing else.
bool is_decimal(std::string_view s);

// The number such a text names, correctly rounded; too large gives an infinity of its sign, too
// small a zero. Nothing for any other text.
std::optional<double> decimal(std::string_view s);

}  // namespace plenvor::text
