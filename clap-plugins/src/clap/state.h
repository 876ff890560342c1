// The CLAP state extension's two callbacks.
#pragma once

#include <string_view>

#include "clap_abi/clap_abi.h"

namespace plenvor::clap {

// [main-thread] Writes the instance's saved state; false when the stream refuses bytes.
bool state_save(const clap_plugin* plugin, const clap_ostream* stream);
// [main-thread] Loads a saved state; false, with nothing changed, when it is refused.
bool state_load(const clap_plugin* plugin, const clap_istream* stream);
// [main-thread] Writes the whole text, however little the stream takes at a time; false when it
// refuses bytes.
bool write_text(const clap_ostream* stream, std::string_view text);

}  // namespace plenvor::clap
