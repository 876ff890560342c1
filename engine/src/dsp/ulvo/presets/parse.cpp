// Reading the factory preset text: headers, inheritance lines and section lines.
#include <algorithm>

#include "dsp/ulvo/patch.h"
#include "dsp/ulvo/presets/presets.h"
#include "dsp/ulvo/vocabulary.h"
#include "text/decimal.h"
#include "text/trim.h"

namespace plenvor::dsp::ulvo::presets {
namespace {

// These sections write rows that start with "fx_". The rack's filter is not among them, because
// "filter" sections name the rows without that prefix; its section is "fxfilter".
constexpr std::string_view RACK_SECTIONS[] = {"dist",  "comp",    "gate",    "tape",    "pump",
                                              "eq",    "wah",     "delay",   "chorus",  "phaser",
                                              "reverb", "flanger", "shimmer", "shifter", "dimension",
                                              "resonator"};

// Short keys of the "env" sections. A key is replaced only when it matches as a whole, so the long
// names can be written too.
constexpr std::pair<std::string_view, std::string_view> ENV_KEYS[] = {
    {"a", "attack_ms"},        {"d", "decay_ms"},         {"h", "hold_ms"},         {"r", "release_ms"},
    {"s", "sustain"},          {"ac", "attack_curve"},    {"dc", "decay_curve"},    {"rc", "release_curve"}};

// Pieces of the text between separators, each trimmed; empty pieces kept unless asked.
std::vector<std::string_view> split(std::string_view text, char sep, bool drop_empty) {
  // A separator at the end gives one more empty piece: "a,b," becomes "a", "b" and "". Empty text
  // gives a single empty piece, unless empty ones are dropped. The views point into the text
  // passed in.
  std::vector<std::string_view> out;
  for (size_t start = 0;;) {
    const size_t end = std::min(text.find(sep, start), text.size());
    const std::string_view piece = text::trim(text.substr(start, end - start));
    if (!drop_empty || !piece.empty()) out.push_back(piece);
    if (end == text.size()) return out;
    start = end + 1;
  }
}

// Tokens separated by ASCII white space.
std::vector<std::string_view> tokens(std::string_view text) {
  std::vector<std::string_view> out;
  constexpr std::string_view SPACE = " \t\v\f\r\n";
  for (size_t i = text.find_first_not_of(SPACE); i != std::string_view::npos; i = text.find_first_not_of(SPACE, i)) {
    const size_t end = std::min(text.find_first_of(SPACE, i), text.size());
    out.push_back(text.substr(i, end - i));
    i = end;
  }
  return out;
}

Status merge_one(ParamMap& params, std::string name, double value) {
  return merge(params, ParamMap{{std::move(name), value}});
}

// The name is checked first because the dereference of string_value's answer below relies on the
// parameter being known. A value is tried as a number, and only text that is no number is looked
// up as a word.
Status set_kv(ParamMap& params, const std::string& name, std::string_view value_text) {
  if (!index(name)) return Error{"no parameter '" + name + "'"};
  double value = 0.0;
  if (const auto number = text::decimal(value_text)) {
    value = *number;
  } else {
    auto word = *string_value(name, value_text);
    if (!word) return word.error();
    value = *word;
  }
  return merge_one(params, name, value);
}

Status add_header(std::vector<Preset>& list, std::string_view rest) {
  // Empty fields are kept so that a header with an empty description still has its tags in the
  // fourth place.
  const auto fields = split(rest, '|', false);
  if (fields.size() < 4) return Error{"header needs name | category | description | tags"};
  Preset p{std::string(fields[0]), std::string(fields[1]), std::string(fields[2]), {}, {}};
  if (std::find(std::begin(TEXT_CATEGORIES), std::end(TEXT_CATEGORIES), p.category) == std::end(TEXT_CATEGORIES))
    return Error{"unknown category '" + p.category + "'"};
  // The level is optional; fields after the fifth are ignored.
  if (fields.size() >= 5) {
    const auto level = text::decimal(fields[4]);
    if (!level) return Error{"bad level"};
    if (auto status = merge_one(p.params, "level_db", *level); !status) return status;
  }
  for (std::string_view tag : split(fields[3], ',', true)) p.tags.emplace_back(tag);
  // The preset joins the list only once the whole header has been read.
  list.push_back(std::move(p));
  return {};
}

// Replaces all settings of the last preset, so an "@" line has to come before the preset's section
// lines or their values are lost. The search stops short of the last preset, which therefore
// cannot inherit from itself.
Status inherit(std::vector<Preset>& list, std::string_view name) {
  Preset& last = list.back();
  const auto from = std::find_if(list.begin(), list.end() - 1, [&](const Preset& p) { return p.name == name; });
  if (from == list.end() - 1) return Error{"no earlier preset '" + std::string(name) + "'"};
  // The level is copied out before the assignment below overwrites it. With -6 in the source and
  // -9 in the header, -9 stays; with no level in the header the preset ends up with none, not with
  // the source's.
  const auto own = last.params.find("level_db");
  const std::optional<double> level = own == last.params.end() ? std::nullopt : std::optional(own->second);
  last.params = from->params;
  last.params.erase("level_db");
  if (level) last.params.emplace("level_db", *level);
  return {};
}

// Reads from>to=amount with an optional *via. In "lfo1>filter1_cutoff=0.3*macro1" the ">" is at 4
// and the "=" at 19, so the destination is the 14 characters between them, the amount is 0.3 and
// the via is macro1.
Status mod_token(ParamMap& params, std::string_view token) {
  const size_t eq = token.find('=');
  // The ">" is looked for only before the "=", and a missing "=" also leaves gt at npos, so one
  // test covers both errors.
  const size_t gt = eq == std::string_view::npos ? eq : token.substr(0, eq).find('>');
  if (gt == std::string_view::npos) return Error{"bad mod '" + std::string(token) + "'"};
  std::string_view amount = token.substr(eq + 1);
  std::optional<std::string_view> via;
  if (const size_t star = amount.find('*'); star != std::string_view::npos) {
    via = amount.substr(star + 1);
    amount = amount.substr(0, star);
  }
  const auto depth = text::decimal(amount);
  if (!depth) return Error{"bad amount in '" + std::string(token) + "'"};
  auto slot = patch::set_mod(params, token.substr(0, gt), token.substr(gt + 1, eq - gt - 1), via, *depth);
  if (!slot) return slot.error();
  return {};
}

// The parameter-name prefix of a section and the switch it turns on ("" for none), or a message.
Result<std::pair<std::string, std::string>> section_of(const std::string& section) {
  using Pair = std::pair<std::string, std::string>;
  if (section == "set") return Pair{"", ""};
  // The number after "osc", "filter", "env" or "lfo" is not checked here; a wrong one shows when
  // set_kv looks up a name built from it.
  if (section == "sub" || section == "noise" || section.starts_with("osc") ||
      (section.size() >= 6 && section.starts_with("filter")))
    return Pair{section + "_", section + "_on"};
  if (section.starts_with("env") || section.starts_with("lfo")) return Pair{section + "_", ""};
  if (std::find(std::begin(RACK_SECTIONS), std::end(RACK_SECTIONS), section) != std::end(RACK_SECTIONS))
    return Pair{"fx_" + section + "_", "fx_" + section + "_on"};
  if (section == "fxfilter") return Pair{"fx_filter_", "fx_filter_on"};
  return Error{"unknown section '" + section + "'"};
}

// For lfo1 the list "0,0.5,1" sets lfo1_steps to 3, lfo1_shape to the word steps, and lfo1_s1 to
// lfo1_s3 to the three values. Empty pieces are dropped before counting, so they take no step.
Status steps_list(ParamMap& params, const std::string& section, std::string_view list) {
  const auto items = split(list, ',', true);
  const std::string prefix = section + "_";
  if (auto status = merge_one(params, prefix + "steps", static_cast<double>(items.size())); !status) return status;
  if (auto status = set_kv(params, prefix + "shape", "steps"); !status) return status;
  for (size_t i = 0; i < items.size(); ++i)
    if (auto status = set_kv(params, prefix + "s" + std::to_string(i + 1), items[i]); !status) return status;
  return {};
}

Status section_line(ParamMap& params, std::string_view line) {
  const size_t colon = line.find(':');
  if (colon == std::string_view::npos) return Error{"expected 'section: key=value'"};
  const std::string section(text::trim(line.substr(0, colon)));
  const auto rest = tokens(line.substr(colon + 1));
  if (section == "mod") {
    for (std::string_view token : rest)
      if (auto status = mod_token(params, token); !status) return status;
    return {};
  }
  auto target = section_of(section);
  if (!target) return target.error();
  const auto& [prefix, on] = *target;
  // The switch goes on before the keys are read, so "on=0" in the same line can still turn it off.
  // A section with no keys, such as "reverb:", just switches its unit on.
  if (!on.empty())
    if (auto status = merge_one(params, on, 1.0); !status) return status;
  for (std::string_view token : rest) {
    const size_t eq = token.find('=');
    if (eq == std::string_view::npos) return Error{"expected key=value, got '" + std::string(token) + "'"};
    std::string k(token.substr(0, eq));
    const std::string_view value = token.substr(eq + 1);
    // In an env1 section "a=5" becomes env1_attack_ms = 5.
    if (section.starts_with("env"))
      for (const auto& [short_key, long_key] : ENV_KEYS)
        if (k == short_key) k = long_key;
    Status status;
    // Only a value with a comma is a list; "steps=8" sets the number of steps and leaves the shape
    // and the values alone.
    if (section.starts_with("lfo") && k == "steps" && value.find(',') != std::string_view::npos)
      status = steps_list(params, section, value);
    else
      status = set_kv(params, prefix + k, value);
    if (!status) return Error{section + ": " + std::string(token) + ": " + status.error().message};
  }
  return {};
}

Status line_of(std::vector<Preset>& list, std::string_view line) {
  // Headers are tested first because they are the only lines allowed while the list is empty; the
  // branches below use list.back().
  if (line.starts_with("=")) return add_header(list, line.substr(1));
  if (list.empty()) return Error{"settings before the first preset"};
  if (line.starts_with("@")) return inherit(list, text::trim(line.substr(1)));
  return section_line(list.back().params, line);
}

}  // namespace

Result<std::vector<Preset>> parse_src(std::string_view text) {
  std::vector<Preset> list;
  size_t number = 0;
  // The bound includes text.size() so that the last line is read without a newline after it; start
  // then becomes size + 1 and ends the loop.
  for (size_t start = 0; start <= text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    start = end + 1;
    // Counted before blank lines and comments are skipped, so that the number in a message fits
    // the text as it stands.
    ++number;
    line = text::trim(line);
    if (line.empty() || line.starts_with("#")) continue;
    if (auto status = line_of(list, line); !status)
      return Error{"presets.txt line " + std::to_string(number) + ": " + status.error().message};
  }
  return list;
}

// Parsed once, on the first call, and not changed afterwards, so the Preset pointers the lookups
// hand out stay valid. If the text does not parse, the list is empty and the message is dropped.
std::span<const Preset> all() {
  static const std::vector<Preset> list = [] {
    auto parsed = parse_src(factory_text());
    return parsed ? std::move(*parsed) : std::vector<Preset>();
  }();
  return list;
}

}  // namespace plenvor::dsp::ulvo::presets
