// The analog-style synthesizer's 138 factory presets: a text compiled into the program
// (presets.txt beside this file), parsed once on first use by whichever thread asks first, then
// shared read-only.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dsp/params.h"
#include "result/result.h"

namespace plenvor::dsp::kavra::presets {

struct Preset {
  std::string_view name;  // into the compiled-in text
  std::string_view category;
  std::string_view about;
  std::vector<std::string_view> tags;
  ParamMap params;  // all 195 parameters
};

// The compiled-in preset text.
std::string_view factory_text();

// Parses a preset text; the first error as "presets.txt line <n>: <message>".
Result<std::vector<Preset>> parse(std::string_view text);

// The factory list in text order, parsed on the first call. A text that does not parse stops the
// program with its message.
std::span<const Preset> all();

// The text lower-cased, keeping only ASCII letters and digits.
std::string key(std::string_view text);

// The preset a name means (retired names first made present; punctuation, spacing and letter
// case ignored; a unique partial match taken), or a message with close names.
Result<const Preset*> find(std::string_view name);

}  // namespace plenvor::dsp::kavra::presets
