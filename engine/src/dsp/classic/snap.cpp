/*
 * Turns a requested control value into one that a stepped control may take. Both public lookups by
 * id and name go through one table of rules: snap applies the rule found, while
 * snaps_to_whole_numbers only inspects its list. Nothing is stored between calls.
 */
#include "dsp/classic/snap.h"

#include <cmath>

#include "dsp/value_range.h"

namespace plenvor::dsp::classic {
namespace {

enum class Rule { None, List, Switch };

struct Snapping {
  Rule rule = Rule::None;
  std::span<const float> values;
};

// A known id with an unlisted name drops out of the chain and also ends at None.
Snapping rule_for(std::string_view id, std::string_view name) {
  if (id == "buscomp") {
    if (name == "ratio") return {Rule::List, BUSCOMP_RATIOS};
    if (name == "attack_ms") return {Rule::List, BUSCOMP_ATTACKS_MS};
    if (name == "release_s") return {Rule::List, BUSCOMP_RELEASES_S};
    if (name == "auto_release") return {Rule::Switch, {}};
  } else if (id == "fet") {
    if (name == "ratio") return {Rule::List, FET_RATIOS};
    if (name == "all") return {Rule::Switch, {}};
  } else if (id == "opto") {
    if (name == "limit") return {Rule::Switch, {}};
  } else if (id == "clipper") {
    if (name == "delta") return {Rule::Switch, {}};
  }
  return {};
}

}  // namespace

size_t nearest(std::span<const float> values, float x) { return nearest_step(values, x); }

// For "fet" and "ratio", 9 becomes 8; a switch turns on from 0.5 upwards.
double snap(std::string_view id, std::string_view name, double value) {
  Snapping s = rule_for(id, name);
  switch (s.rule) {
    case Rule::Switch: return value < 0.5 ? 0.0 : 1.0;
    case Rule::List: return to_step(s.values, value);
    case Rule::None: break;
  }
  return value;
}

// Switches answer false, although they take only 0 and 1.
bool snaps_to_whole_numbers(std::string_view id, std::string_view name) {
  const Snapping s = rule_for(id, name);
  if (s.rule != Rule::List) return false;
  for (float v : s.values)
    if (v != std::round(v)) return false;
  return true;
}

}  // namespace plenvor::dsp::classic
