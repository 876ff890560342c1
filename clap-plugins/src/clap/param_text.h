// Parameter values as the text a host shows, and typed text read back as values, from an entry's
// kind, unit, range and value names alone.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "clap/params.h"

namespace plenvor::clap {

// The text of an already cleaned value ("-45.0 dB", "1.00 s", "2.50 kHz", "On", "low shelf").
std::string value_text(const ParamDef& d, double cleaned);

// A value read from typed text: a switch word or a choice name is exact and taken as it is; a
// number still has to be cleaned.
struct TypedValue {
  double value = 0.0;
  bool exact = false;
};

// None when the text is not UTF-8 or cannot be read as a value.
std::optional<TypedValue> read_typed(const ParamDef& d, std::string_view text);

}  // namespace plenvor::clap
