/*
 * Takes the first source that yields a folder, from the most specific to the most general; an
 * empty XDG_CONFIG_HOME counts as unset.
 */
#include "fx_presets/settings.h"

#include <cstdlib>

#include "engine/home.h"

namespace plenvor::fx_presets {

std::filesystem::path settings() {
  if (const auto dir = engine::folder_variable("PLENVOR_SETTINGS_DIR")) return *dir;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
    return std::filesystem::path(xdg) / "Plenvor";
  if (const auto home = engine::home_dir()) return std::filesystem::path(*home) / ".config" / "Plenvor";
  return "Plenvor";
}

}  // namespace plenvor::fx_presets
