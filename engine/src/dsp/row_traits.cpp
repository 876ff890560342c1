/*
 * Defines the constant trait sets for registry rows, each naming only the flags and hooks that
 * depart from the defaults in Traits. Nothing is called here: shared code tests a flag or calls a
 * hook, and a hook left out stays null. Initialisers must follow the member order of Traits, or
 * the file does not compile.
 */
#include "dsp/row_traits.h"

#include "dsp/eq/param_ops.h"
#include "dsp/kavra/vocabulary.h"
#include "dsp/lindell/mod.h"
#include "dsp/lindell/proc.h"
#include "dsp/sampled/library.h"
#include "dsp/tonnell/library/generation.h"
#include "dsp/tonnell/mod/resolve.h"
#include "dsp/ulvo/vocabulary.h"

namespace plenvor::dsp::traits {
namespace {

std::optional<std::string> lindell_state() { return lindell::default_state(); }
std::optional<std::string> tonnell_state() { return tonnell::default_state(); }

// Tests the map before touching it, so one already in the present layout passes through unchanged.
void convert_eq_layout(ParamMap& params) {
  if (eq::needs_migration(params)) eq::migrate(params);
}

}  // namespace

const Traits NONE{};
const Traits SIDECHAIN{.sidechain = true};
const Traits VOCODER{.sidechain = true, .carrier = true, .takes_notes = true, .project_key = true};
const Traits TUNE{.takes_notes = true, .project_key = true};
const Traits VOICE{.project_key = true};
const Traits ULVO{.keeps_tables = true, .merge = ulvo::merge, .sparse = true};
const Traits KAVRA{.merge = kavra::merge};
const Traits EQ{.earlier_name = eq::legacy_key, .convert_earlier = convert_eq_layout, .merge = eq::merge};
const Traits LINDELL{.default_state = lindell_state, .prebuild = lindell::proc::prebuild};
const Traits TONNELL{.default_state = tonnell_state, .library_generation = tonnell::library::generation};
const Traits SAMPLED{.default_state = sampled::default_state};

}  // namespace plenvor::dsp::traits
