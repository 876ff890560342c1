/*
 * Defines the shared constant trait sets that plug-in rows can refer to, with the small functions
 * some of them carry as hooks.
 */
#include "clap/row_traits.h"

#include "dsp/eq/param_ops.h"
#include "dsp/lindell/mod.h"
#include "dsp/sampled/library.h"
#include "dsp/tonnell/library/generation.h"
#include "dsp/tonnell/mod/resolve.h"

namespace plenvor::clap::traits {
namespace {

std::optional<std::string> lindell_state() { return lindell::default_state(); }
std::optional<std::string> tonnell_state() { return dsp::tonnell::default_state(); }

// The check comes first, so a map that needs no conversion is left as it is.
void convert_eq_layout(dsp::ParamMap& params) {
  if (dsp::eq::needs_migration(params)) dsp::eq::migrate(params);
}

}  // namespace

// Fields not named keep the defaults of Traits: flags false, hooks null. Named ones must follow
// their order of declaration there.
const Traits NONE{};
const Traits SIDECHAIN{.sidechain = true};
const Traits VOCODER{.sidechain = true, .carrier = true, .takes_notes = true, .project_key = true};
const Traits TUNE{.takes_notes = true, .project_key = true};
const Traits VOICE{.project_key = true};
const Traits ULVO{.keeps_tables = true};
const Traits EQ{.earlier_name = dsp::eq::legacy_key, .convert_earlier = convert_eq_layout};
const Traits LINDELL{.default_state = lindell_state};
const Traits TONNELL{.default_state = tonnell_state, .library_generation = dsp::tonnell::library::generation};
const Traits SAMPLED{.default_state = dsp::sampled::default_state};

}  // namespace plenvor::clap::traits
