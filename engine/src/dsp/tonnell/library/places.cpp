/*
 * Works out the kits root and the packs address from the environment on each call. The address
 * must end in "/" because the installer appends the archive's file name straight to it; otherwise
 * the name would fuse with the last path segment.
 */
#include "dsp/tonnell/library/places.h"

#include <cstdlib>

#include "engine/home.h"
#include "text/utf8.h"

namespace plenvor::dsp::tonnell::library {

namespace fs = std::filesystem;

fs::path kits_root() {
  if (const auto dir = engine::folder_variable("PLENVOR_KITS_DIR")) return fs::path(*dir);
  if (const auto home = engine::home_dir()) return fs::path(*home) / "Music" / "Plenvor" / "Kits";
  std::error_code ec;
  const fs::path temp = fs::temp_directory_path(ec);
  return (ec ? fs::path("/tmp") : temp) / "Plenvor" / "Kits";
}

std::string packs_url() {
  const char* url = std::getenv("PLENVOR_PACKS_URL");
  if (!url || !text::valid_utf8(url)) return {};
  std::string base = url;
  if (base.empty() || base.back() != '/') base += '/';
  return base;
}

}  // namespace plenvor::dsp::tonnell::library
