#include "dsp/params.h"

#include <cmath>

#include "dsp/classic/snap.h"
#include "dsp/registry.h"
#include "dsp/row_traits.h"

namespace plenvor::dsp {
namespace {

// Overwrites the values of `target` when `entries` name exactly the names it holds (entries must
// not repeat a name) and answers true; answers false when a name is missing, and the caller then
// rebuilds the whole map. One lookup per name, never allocates.
template <class Entries>
bool overwrite_same_names(ParamMap& target, const Entries& entries) {
  if (target.size() != std::size(entries)) return false;
  for (const auto& [name, value] : entries) {
    auto it = target.find(name);
    if (it == target.end()) return false;
    it->second = value;
  }
  return true;
}

bool repeats_a_name(std::span<const ParamEntry> entries) {
  for (size_t i = 1; i < entries.size(); ++i)
    for (size_t j = 0; j < i; ++j)
      if (entries[i].first == entries[j].first) return true;
  return false;
}

std::string valid_names(const BuiltinInfo& row) {
  std::string names;
  for (const auto& p : row.params) {
    if (!names.empty()) names += ", ";
    names += p.name;
  }
  return names;
}

// The row's own rule for its map, when its map is not simply its list; null for the common rule.
const Traits* map_rule(const BuiltinInfo& row) { return row.traits && row.traits->merge ? row.traits : nullptr; }

const ParamSpec* find_spec(const BuiltinInfo& row, std::string_view name) {
  for (const auto& p : row.params)
    if (p.name == name) return &p;
  return nullptr;
}

// Any order comparison with a NaN fails, so a NaN passes through unchanged.
double clamp_to(const ParamSpec& spec, double value) {
  if (value < spec.min) return spec.min;
  if (value > spec.max) return spec.max;
  return value;
}

}  // namespace

ParamMap default_params(std::string_view id) {
  ParamMap map;
  const BuiltinInfo* row = builtin_info(id);
  if (!row) return map;
  if (const Traits* rule = map_rule(*row); rule && rule->sparse) return map;
  for (const auto& p : row->params) map.emplace(p.name, p.def);
  return map;
}

Status merge_params(std::string_view id, ParamMap& map, const ParamMap& incoming) {
  const BuiltinInfo* row = builtin_info(id);
  if (!row) return Error{"unknown builtin '" + std::string(id) + "'"};
  if (const Traits* rule = map_rule(*row)) return rule->merge(map, incoming);
  for (const auto& [name, value] : incoming) {
    const ParamSpec* spec = find_spec(*row, name);
    if (!spec)
      return Error{"'" + std::string(id) + "' has no parameter '" + name + "'. Valid: " + valid_names(*row)};
    map.insert_or_assign(name, classic::snap(id, name, clamp_to(*spec, value)));
  }
  return {};
}

void assign_params(ParamMap& target, const ParamMap& source) {
  if (!overwrite_same_names(target, source)) target = source;
}

float get(const ParamMap& map, std::string_view name, float fallback) {
  auto it = map.find(name);
  return it == map.end() ? fallback : static_cast<float>(it->second);
}

void ParamBuf::fill(std::span<const ParamEntry> entries) {
  if (!repeats_a_name(entries) && overwrite_same_names(map, entries)) return;
  ParamMap rebuilt;
  for (const auto& [name, value] : entries) rebuilt.insert_or_assign(std::string(name), value);
  map = std::move(rebuilt);
}

}  // namespace plenvor::dsp
