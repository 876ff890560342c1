/*
 * Builds the rows' parameter tables and converts values between the forms that are stored, seen by
 * the host and typed by the user. A definition's position in its table is the key for conversions
 * and value lists; ids and names are looked up to reach it. The tables are built together on first
 * use and stay constant afterwards.
 */
#include "clap/params.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "clap/param_text.h"
#include "dsp/value_range.h"
#include "hash/fnv1a.h"
#include "text/case.h"

namespace plenvor::clap {
namespace {

constexpr uint32_t SIDECHAIN_SWITCH_ID = 0x008E6B83;
// Stops the build if the name or the hash changes, because hosts keep parameter ids in saved
// projects.
static_assert((hash::fnv1a32(SIDECHAIN_SWITCH_NAME) & 0x7FFFFFFFu) == SIDECHAIN_SWITCH_ID);

// Rows with more parameters than this group them into modules for the host.
constexpr size_t MODULE_THRESHOLD = 40;

constexpr std::string_view ABBREVIATIONS[] = {"lfo",  "env",  "osc",  "hpf",  "lpf",  "eq",   "sc",
                                              "bpm",  "fx",   "fm",   "am",   "rm",   "lfo1", "lfo2",
                                              "lfo3", "lfo4", "env1", "env2", "env3", "env4", "osc1",
                                              "osc2", "osc3", "adsr", "ms",   "s",    "hz"};
constexpr std::string_view UNIT_SUFFIXES[] = {"s", "pct", "db", "ms", "hz", "st"};

template <size_t N>
bool contains(const std::string_view (&list)[N], std::string_view s) {
  return std::find(std::begin(list), std::end(list), s) != std::end(list);
}

// The end of the text counts as a last separator and empty pieces are kept: "a__b" gives "a", ""
// and "b". The pieces are views into the caller's text.
std::vector<std::string_view> split(std::string_view s, std::string_view separators) {
  std::vector<std::string_view> pieces;
  size_t start = 0;
  for (size_t i = 0; i <= s.size(); ++i) {
    if (i == s.size() || separators.find(s[i]) != std::string_view::npos) {
      pieces.push_back(s.substr(start, i - start));
      start = i + 1;
    }
  }
  return pieces;
}

// No processor_index is set, which keeps the switch out of processor_values while saved_values
// includes it.
ParamDef sidechain_switch() {
  ParamDef d;
  d.display_name = "External Sidechain";
  d.name = SIDECHAIN_SWITCH_NAME;
  d.unit = "bool";
  d.min = 0.0;
  d.max = 1.0;
  d.def = 0.0;
  d.id = SIDECHAIN_SWITCH_ID;
  d.kind = ParamKind::Switch;
  return d;
}

}  // namespace

// Clearing the top bit means no id can equal CLAP_INVALID_ID. The id follows from the name alone,
// so renaming a parameter breaks the host's link to it.
uint32_t param_id(std::string_view name) { return hash::fnv1a32(name) & 0x7FFFFFFFu; }

std::string pretty(std::string_view name) {
  std::vector<std::string_view> pieces = split(name, "_");
  std::erase_if(pieces, [](std::string_view p) { return p.empty(); });
  // One trailing unit is dropped unless it is the whole name: "lfo_rate_hz" becomes "LFO Rate",
  // but "hz" alone stays "Hz".
  if (pieces.size() > 1 && contains(UNIT_SUFFIXES, pieces.back())) pieces.pop_back();
  std::string out;
  for (std::string_view p : pieces) {
    if (!out.empty()) out += ' ';
    if (p == "ms")
      out += "Ms";
    else if (p == "hz")
      out += "Hz";
    else if (contains(ABBREVIATIONS, p))
      out += text::to_upper(p);
    else
      out += text::upper_first(p);
  }
  return out;
}

// "fx_delay_time" gives "fx/delay" and "osc1_pitch" gives "osc1"; a name without an underscore is
// its own module.
std::string module_of(std::string_view name) {
  if (name.starts_with("fx_")) {
    std::string_view rest = name.substr(3);
    return "fx/" + std::string(rest.substr(0, rest.find('_')));
  }
  return std::string(name.substr(0, name.find('_')));
}

Table Table::build(const Def& row) { return build(row.info(), row.sidechain_switch()); }

Table Table::build(const dsp::BuiltinInfo& info, bool with_sidechain_switch) {
  Table t;
  t.plugin_id = info.id;
  t.defs.reserve(info.params.size() + 1);
  const bool modules = info.params.size() > MODULE_THRESHOLD;
  for (uint32_t i = 0; i < info.params.size(); ++i) {
    const dsp::ParamSpec& p = info.params[i];
    ParamDef d;
    d.processor_index = i;
    d.name = p.name;
    d.unit = p.unit;
    d.steps = p.steps;
    d.min = p.min;
    d.max = p.max;
    d.kind = p.kind;
    if (!p.value_names.empty()) {
      // With min 0, max 10 and four names the range ends at 3; a list longer than the range does
      // not widen it.
      d.value_names.emplace(p.value_names.begin(), p.value_names.end());
      // A named choice ends at its last name (the engine may hold values past it that name nothing).
      d.max = std::min(d.max, d.min + static_cast<double>(p.value_names.size() - 1));
    }
    d.id = param_id(p.name);
    d.display_name = pretty(p.name);
    if (modules) d.module = module_of(p.name);
    if (std::isnan(d.min) || std::isnan(d.max) || d.min > d.max)
      fatal(
          (std::string(info.id) + ": parameter '" + std::string(p.name) + "' has an invalid range").c_str());
    // std::clamp is undefined for min > max, hence the check above. A default past a shortened
    // range moves to its end.
    d.def = std::clamp(p.def, d.min, d.max);
    d.main_thread = p.rate == dsp::ParamRate::Control;
    t.defs.push_back(std::move(d));
  }
  // Added last, so the position of a processor's parameter equals its processor_index.
  if (with_sidechain_switch) t.defs.push_back(sidechain_switch());
  for (uint32_t pos = 0; pos < t.defs.size(); ++pos) {
    // emplace refuses an id already present; the host could not tell two such parameters apart.
    if (!t.id_index.emplace(t.defs[pos].id, pos).second)
      fatal((std::string(info.id) + ": parameter id collision on '" + std::string(t.defs[pos].name) + "'")
                .c_str());
  }
  return t;
}

std::optional<uint32_t> Table::index_of(uint32_t id) const {
  auto it = id_index.find(id);
  if (it == id_index.end()) return std::nullopt;
  return it->second;
}

std::optional<uint32_t> Table::index_by_name(std::string_view name) const {
  for (uint32_t pos = 0; pos < defs.size(); ++pos)
    if (defs[pos].name == name) return pos;
  return std::nullopt;
}

double Table::clean(uint32_t pos, double v) const {
  const ParamDef& d = defs[pos];
  v = dsp::in_range(v, {d.min, d.max, d.def, d.kind != ParamKind::Continuous});
  if (!d.steps.empty()) v = dsp::to_step(d.steps, v);
  return v;
}

std::string Table::value_to_text(uint32_t pos, double v) const {
  return value_text(defs[pos], clean(pos, v));
}

std::optional<double> Table::text_to_value(uint32_t pos, std::string_view text) const {
  std::optional<TypedValue> typed = read_typed(defs[pos], text);
  if (!typed) return std::nullopt;
  // A typed number is a stored value, not a step position: with steps 1, 2 and 4, "4" means the
  // value 4.
  return typed->exact ? typed->value : clean(pos, typed->value);
}

double Table::from_host(uint32_t pos, double host_value) const {
  const std::span<const float> steps = defs[pos].steps;
  // A NaN would pass through the clamp below, and casting it to an index is undefined. With steps
  // 1, 2 and 4, a host value of 1.6 rounds to position 2 and gives 4; 9 is held to position 2 as
  // well.
  if (steps.empty() || !std::isfinite(host_value)) return host_value;
  const double last = static_cast<double>(steps.size() - 1);
  return steps[static_cast<size_t>(std::clamp(std::round(host_value), 0.0, last))];
}

double Table::to_host(uint32_t pos, double value) const {
  const std::span<const float> steps = defs[pos].steps;
  if (steps.empty()) return value;
  return static_cast<double>(dsp::nearest_step(steps, static_cast<float>(value)));
}

HostView Table::host_view(uint32_t pos) const {
  const ParamDef& d = defs[pos];
  if (d.steps.empty()) return {d.min, d.max, d.def, d.kind};
  return {0.0, static_cast<double>(d.steps.size() - 1), to_host(pos, d.def), ParamKind::Choice};
}

NamedValues Table::processor_values(std::span<const double> values) const {
  NamedValues out;
  for (uint32_t pos = 0; pos < defs.size() && pos < values.size(); ++pos)
    if (defs[pos].processor_index) out.emplace_back(defs[pos].name, values[pos]);
  return out;
}

NamedValues Table::saved_values(std::span<const double> values) const {
  NamedValues out;
  // A list shorter than the table yields only the entries it covers; surplus values are ignored.
  for (uint32_t pos = 0; pos < defs.size() && pos < values.size(); ++pos)
    out.emplace_back(defs[pos].name, values[pos]);
  return out;
}

namespace params {

// The first call builds the tables of all rows, allocating as it goes, and concurrent first calls
// wait for it. The row is not checked and must be a valid index; the reference lasts as long as
// the static tables.
const Table& table(uint32_t row) {
  static const std::vector<Table> tables = [] {
    std::vector<Table> all;
    all.reserve(ROW_COUNT);
    for (const Def& d : defs()) all.push_back(Table::build(d));
    return all;
  }();
  return tables[row];
}

}  // namespace params

}  // namespace plenvor::clap
