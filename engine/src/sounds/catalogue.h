// The sounds catalogue: the favourite marks of the instrument browsers, shared by every plug-in
// instance of the process through memory and between processes through "sounds.json" in the
// settings folder. Old sound ids are rewritten to today's as they enter. Any thread but the audio
// thread: one process-wide lock guards the lists.
#pragma once

#include <filesystem>
#include <string_view>

#include "answer/answer.h"

namespace plenvor::sounds {

// Loads the lists from `file`. A file that is missing leaves the lists as they are; one that is
// there but cannot be read or is not JSON leaves them too, and the catalogue then refuses to write
// over it until a later load succeeds. Either way `file` is where the catalogue is kept from now on.
void load_prefs(const std::filesystem::path& file);

// "sound_favorite" {"id", "on"} marks or unmarks one sound and saves the lists; "sound_list"
// answers {"items": [{"id"}, ...]} in the order marked. Every other name is not mine. The first
// command of the process loads settings()/"sounds.json".
answer::CommandAnswer plugin_command(std::string_view name, const json::Value& args);

// Forgets the lists and where they came from, as at the start of the process (for tests).
void reset_prefs();

}  // namespace plenvor::sounds
