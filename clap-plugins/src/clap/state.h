// The CLAP state extension's two callbacks.
#pragma once

#include "clap_abi/clap_abi.h"

namespace plenvor::clap {

// [main-thread] Writes the instance's saved state; false when the stream refuses bytes.
bool state_save(const clap_plugin* plugin, const clap_ostream* stream);
// [main-thread] Loads a saved state; false, with nothing changed, when it is refused.
bool state_load(const clap_plugin* plugin, const clap_istream* stream);

}  // namespace plenvor::clap
