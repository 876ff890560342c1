/*
 * Answers which wavetable an oscillator plays, describes a table by its number, and sets the
 * picker's state when it opens. Table numbers run through the generated tables, then the recipes,
 * then the user's own, and the two describing functions test the ranges in that order. Oscillator
 * settings are read from the host on each call; nothing is cached here.
 */
#include <algorithm>
#include <cmath>

#include "dsp/ulvo/recipes.h"
#include "dsp/ulvo/tables.h"
#include "kit/fmt.h"
#include "ulvo/synth/synth_parts.h"
#include "ulvo/views/bound.h"

namespace plenvor::panels::ulvo {

namespace {

constexpr size_t FACTORY = dsp::ulvo::tables::GENERATED_TABLES + dsp::ulvo::recipes::RECIPE_TABLES;
constexpr std::string_view USER_ABOUT = "a table made with synth_wavetable_make, stored with this instrument";

}  // namespace

size_t table_index(host::PanelHost& host, size_t osc) {
  // Rounded before use, so 2.6 gives table 3. Zero or below gives 0, since a negative double must
  // not be cast to an unsigned type.
  const double t = kit::round_half_away(host.model(bound::ref(bound::row("osc1_table") + 18 * osc)));
  return t > 0 ? static_cast<size_t>(t) : 0;
}

std::string_view table_category(size_t table) {
  namespace t = dsp::ulvo::tables;
  if (table < t::GENERATED_TABLES) return t::DEFS[table].category;
  // The test before has ruled out smaller numbers, so the subtraction cannot wrap below zero.
  if (table < FACTORY) return dsp::ulvo::recipes::RECIPES[table - t::GENERATED_TABLES].category;
  return "user";
}

std::string_view table_about(size_t table) {
  namespace t = dsp::ulvo::tables;
  if (table < t::GENERATED_TABLES) return t::DEFS[table].description;
  if (table < FACTORY) return dsp::ulvo::recipes::RECIPES[table - t::GENERATED_TABLES].description;
  return USER_ABOUT;
}

void open_picker(UlvoState& state, size_t osc) {
  state.picker_open = true;
  state.picker_osc = osc;
  state.picker_scroll = 0;
}

size_t lead_osc(host::PanelHost& host) {
  for (size_t i = 0; i < 3; ++i)
    if (host.model(bound::ref(bound::row("osc1_on") + 18 * i)) > 0.5) return i;
  return 0;
}

}  // namespace plenvor::panels::ulvo
