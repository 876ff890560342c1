#include "clap/params.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "clap/param_text.h"
#include "dsp/classic/snap.h"
#include "dsp/value_range.h"
#include "dsp/kavra/vocabulary.h"
#include "dsp/ulvo/vocabulary.h"
#include "hash/fnv1a.h"
#include "text/case.h"
#include "text/trim.h"

namespace plenvor::clap {
namespace {

constexpr uint32_t SIDECHAIN_SWITCH_ID = 0x008E6B83;
static_assert((hash::fnv1a32(SIDECHAIN_SWITCH_NAME) & 0x7FFFFFFFu) == SIDECHAIN_SWITCH_ID);

// Rows with more parameters than this group them into modules for the host.
constexpr size_t MODULE_THRESHOLD = 40;

// Choices whose help text may list their value names: numbered from 0, at most 65 values.
constexpr int64_t MAX_NAMED_CHOICE = 64;

constexpr std::string_view ABBREVIATIONS[] = {"lfo",  "env",  "osc",  "hpf",  "lpf",  "eq",   "sc",
                                              "bpm",  "fx",   "fm",   "am",   "rm",   "lfo1", "lfo2",
                                              "lfo3", "lfo4", "env1", "env2", "env3", "env4", "osc1",
                                              "osc2", "osc3", "adsr", "ms",   "s",    "hz"};
constexpr std::string_view UNIT_SUFFIXES[] = {"s", "pct", "db", "ms", "hz", "st"};

// The wavetable synthesizer's effect-rack parameters whose changes rebuild the rack.
constexpr std::string_view ULVO_RACK_REBUILDS[] = {
    "fx_comp_threshold_db", "fx_comp_ratio",   "fx_comp_attack_ms", "fx_comp_release_ms",
    "fx_comp_makeup_db",    "fx_reverb_size",  "fx_reverb_damping", "fx_reverb_predelay_ms",
    "fx_reverb_low_cut",    "fx_reverb_width",
};

// Units of whole-number parameters, by family.
constexpr std::string_view WHOLE_UNITS[] = {"band", "slot", "oct", "steps", "notes", "voices"};
constexpr std::string_view ULVO_WHOLE_UNITS[] = {"oct", "slot", "steps", "voices"};
constexpr std::string_view KAVRA_WHOLE_UNITS[] = {"st", "oct", "steps"};

template <size_t N>
bool contains(const std::string_view (&list)[N], std::string_view s) {
  return std::find(std::begin(list), std::end(list), s) != std::end(list);
}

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

template <size_t N>
ParamKind kind_from_unit(std::string_view unit, const std::string_view (&whole_units)[N]) {
  if (unit == "bool") return ParamKind::Switch;
  if (unit == "enum") return ParamKind::Choice;
  if (contains(whole_units, unit)) return ParamKind::Whole;
  return ParamKind::Continuous;
}

// Kind and choice names of registry parameter i of a row.
void classify(ParamDef& d, std::string_view plugin_id, const dsp::ParamSpec& p) {
  if (plugin_id == "ulvo") {
    // The wavetable engine's own kinds and value names; a choice's maximum is its last name.
    const auto i = dsp::ulvo::index(p.name);
    d.kind = i ? static_cast<ParamKind>(dsp::ulvo::kind(*i)) : kind_from_unit(p.unit, ULVO_WHOLE_UNITS);
    if (d.kind == ParamKind::Choice && i)
      if (auto names = dsp::ulvo::enum_names(*i); names && !names->empty()) {
        // The engine names values from 0; the table's list starts at the minimum (the tempo
        // rates start at 1, past "off").
        const size_t skip = std::min(static_cast<size_t>(std::max(p.min, 0.0)), names->size());
        d.value_names.emplace(names->begin() + static_cast<std::ptrdiff_t>(skip), names->end());
        d.max = std::min(d.max, static_cast<double>(names->size() - 1));
      }
  } else if (plugin_id == "kavra") {
    d.kind = kind_from_unit(p.unit, KAVRA_WHOLE_UNITS);
    if (d.kind == ParamKind::Choice)
      if (auto i = dsp::kavra::index(p.name))
        if (auto names = dsp::kavra::enum_names(*i)) d.value_names.emplace(names->begin(), names->end());
  } else {
    d.kind = kind_from_unit(p.unit, WHOLE_UNITS);
    // A control that snaps to whole numbers is stepped for the host too.
    if (d.kind == ParamKind::Continuous && dsp::classic::snaps_to_whole_numbers(plugin_id, p.name))
      d.kind = ParamKind::Whole;
    if (d.kind == ParamKind::Choice && std::round(p.min) == 0.0) {
      double m = std::round(p.max);
      if (m >= 1.0 && m <= static_cast<double>(MAX_NAMED_CHOICE))
        d.value_names = names_from_help(p.help, static_cast<int64_t>(m));
    }
  }
}

bool needs_main_thread(std::string_view plugin_id, std::string_view name) {
  return plugin_id == "ulvo" && (name.ends_with("_table") || contains(ULVO_RACK_REBUILDS, name));
}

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

// Leading ASCII digits of s as a number; none when there are none or they overflow.
std::optional<int64_t> leading_number(std::string_view s, size_t& digits) {
  digits = 0;
  int64_t n = 0;
  bool overflow = false;
  while (digits < s.size() && s[digits] >= '0' && s[digits] <= '9') {
    if (n > (std::numeric_limits<int64_t>::max() - 9) / 10) overflow = true;
    if (!overflow) n = n * 10 + (s[digits] - '0');
    ++digits;
  }
  if (digits == 0 || overflow) return std::nullopt;
  return n;
}

}  // namespace

uint32_t param_id(std::string_view name) { return hash::fnv1a32(name) & 0x7FFFFFFFu; }

std::string pretty(std::string_view name) {
  std::vector<std::string_view> pieces = split(name, "_");
  std::erase_if(pieces, [](std::string_view p) { return p.empty(); });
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

std::string module_of(std::string_view name) {
  if (name.starts_with("fx_")) {
    std::string_view rest = name.substr(3);
    return "fx/" + std::string(rest.substr(0, rest.find('_')));
  }
  return std::string(name.substr(0, name.find('_')));
}

std::optional<std::vector<std::string>> names_from_help(std::string_view help, int64_t max_index) {
  std::vector<std::string> names;
  for (std::string_view piece : split(help, ";,")) {
    piece = text::trim(piece);
    size_t digits = 0;
    std::optional<int64_t> n = leading_number(piece, digits);
    if (!n || *n != static_cast<int64_t>(names.size())) continue;
    std::string_view rest = text::trim(piece.substr(digits));
    rest.remove_prefix(std::min(rest.find_first_not_of(" :="), rest.size()));
    rest = text::trim(rest.substr(0, rest.find('(')));
    if (rest.empty()) return std::nullopt;
    names.emplace_back(rest);
  }
  if (static_cast<int64_t>(names.size()) != max_index + 1) return std::nullopt;
  return names;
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
    d.min = p.min;
    d.max = p.max;
    classify(d, info.id, p);
    d.id = param_id(p.name);
    d.display_name = pretty(p.name);
    if (modules) d.module = module_of(p.name);
    if (std::isnan(d.min) || std::isnan(d.max) || d.min > d.max)
      fatal(
          (std::string(info.id) + ": parameter '" + std::string(p.name) + "' has an invalid range").c_str());
    d.def = std::clamp(p.def, d.min, d.max);
    d.main_thread = needs_main_thread(info.id, p.name);
    t.defs.push_back(std::move(d));
  }
  if (with_sidechain_switch) t.defs.push_back(sidechain_switch());
  for (uint32_t pos = 0; pos < t.defs.size(); ++pos) {
    if (!t.id_index.emplace(t.defs[pos].id, pos).second)
      fatal((std::string(info.id) + ": parameter id collision on '" + std::string(t.defs[pos].name) + "'")
                .c_str());
  }
  t.snaps = info.id == "fet" || info.id == "opto" || info.id == "buscomp" || info.id == "clipper";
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
  if (snaps) v = dsp::classic::snap(plugin_id, d.name, v);
  return v;
}

std::string Table::value_to_text(uint32_t pos, double v) const {
  return value_text(defs[pos], clean(pos, v));
}

std::optional<double> Table::text_to_value(uint32_t pos, std::string_view text) const {
  std::optional<TypedValue> typed = read_typed(defs[pos], text);
  if (!typed) return std::nullopt;
  return typed->exact ? typed->value : clean(pos, typed->value);
}

NamedValues Table::processor_values(std::span<const double> values) const {
  NamedValues out;
  for (uint32_t pos = 0; pos < defs.size() && pos < values.size(); ++pos)
    if (defs[pos].processor_index) out.emplace_back(defs[pos].name, values[pos]);
  return out;
}

NamedValues Table::saved_values(std::span<const double> values) const {
  NamedValues out;
  for (uint32_t pos = 0; pos < defs.size() && pos < values.size(); ++pos)
    out.emplace_back(defs[pos].name, values[pos]);
  return out;
}

namespace params {

const Table& table(uint32_t row) {
  static const std::vector<Table> tables = [] {
    std::vector<Table> all;
    all.reserve(ROW_COUNT);
    for (const Def& d : defs()) all.push_back(Table::build(d));
    return all;
  }();
  return tables[row];
}

void warm(std::string_view plugin_id) {
  (void)dsp::builtin_info(plugin_id);
  // The synthesizers' name maps (and the wavetable synthesizer's value-name lists), built once
  // before audio runs.
  if (plugin_id == "ulvo") dsp::ulvo::warm();
  if (plugin_id == "kavra") (void)dsp::kavra::index("cutoff");
}

}  // namespace params

}  // namespace plenvor::clap
