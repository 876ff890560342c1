// The synthesizer's factory presets: one text compiled into the program (a file per category,
// joined in the text's category order), parsed once on first use, and the lookups that resolve
// loosely written names and describing words to presets.
//
// The text is line-oriented: "= name | category | description | tags | level" opens a preset,
// "@ name" copies an earlier preset's settings, and "section: key=value ..." lines set parameters
// by short names; "#" starts a comment line.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dsp/params.h"
#include "result/result.h"

namespace plenvor::dsp::ulvo::presets {

struct Preset {
  std::string name;
  std::string category;
  std::string description;
  std::vector<std::string> tags;
  ParamMap params;  // only what the text sets; no entry equals its default
};

// The categories in the order the factory text uses them.
inline constexpr std::string_view TEXT_CATEGORIES[] = {
    "bass", "lead",  "supersaw", "pluck",   "keys",    "pad",     "strings", "brass", "bell", "arp",   "vocal",    "fx",
    "texture", "drums", "huge",  "funk",    "house",   "electro", "dubstep", "dnb",   "drone", "edm", "synthwave"};

// The presets of a text in text order, or "presets.txt line N: <why>" for the first bad line.
Result<std::vector<Preset>> parse_src(std::string_view text);

// The factory list, parsed once per process on the first call from any thread; empty for the
// rest of the process when the factory text does not parse.
std::span<const Preset> all();

// The factory text, its category files joined in text order.
const std::string& factory_text();

// Lower case (full Unicode lower-casing), keeping only ASCII letters and digits.
std::string norm(std::string_view text);

// The factory presets every word (already in norm form) matches, best rated first, ties in list
// order: +4 in the name, else +3 in the category, else +3 equal to a tag, else +1 in the
// description.
std::vector<const Preset*> search(std::span<const std::string> words);

// One factory preset for a loosely written name: exact, then by fragment, then by words; or a
// message naming the candidates.
Result<const Preset*> find(std::string_view name);

}  // namespace plenvor::dsp::ulvo::presets
