// The user's settings folder: user presets, favourites and the sounds catalogue live in it.
#pragma once

#include <filesystem>

namespace plenvor::fx_presets {

// PLENVOR_SETTINGS_DIR exactly as set when it is set and not empty; else
// $XDG_CONFIG_HOME/Plenvor; else ~/.config/Plenvor; else the relative folder "Plenvor" when no home
// folder is known. Only computed: the folder is not created here.
std::filesystem::path settings();
inline std::filesystem::path settings_dir() { return settings(); }

}  // namespace plenvor::fx_presets
