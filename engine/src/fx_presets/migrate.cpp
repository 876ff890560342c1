/*
 * Carries presets and favourites from the old names to the new ones, deleting an old file only
 * after its replacement has been written. Presets are decoded, given the new type and upgraded
 * parameters, and encoded again, while favourites are merged into the list already there. Failures
 * are swallowed and leave the old file in place, so calling again simply retries, and with nothing
 * old left both steps return early.
 */
#include "fx_presets/migrate.h"

#include <algorithm>
#include <string>
#include <system_error>
#include <vector>

#include "dsp/kavra/legacy.h"
#include "files/temp_file.h"
#include "fx_presets/settings.h"
#include "fx_presets/user_preset.h"
#include "text/trim.h"

namespace plenvor::fx_presets {
namespace fs = std::filesystem;
namespace {

constexpr size_t MAX_FAVOURITES_BYTES = 4 * 1024 * 1024;

void move_presets(const fs::path& old_folder, const fs::path& new_folder) {
  std::error_code ec;
  if (!fs::is_directory(old_folder, ec)) return;
  fs::create_directories(new_folder, ec);
  // The paths are collected first because the loop below deletes files from this folder, and
  // whether a running directory iterator notices such changes is unspecified.
  std::vector<fs::path> entries;
  fs::directory_iterator it(old_folder, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) entries.push_back(it->path());
  for (const fs::path& old_file : entries) {
    auto text = files::read_whole(old_file, MAX_PRESET_BYTES);
    if (!text) continue;
    auto preset = decode_preset(*text);
    if (!preset) continue;
    const fs::path target = new_folder / old_file.filename();
    std::error_code exists_ec;
    // symlink_status does not follow links, so even a dangling link counts as taken. The old file
    // then stays where it is.
    if (fs::exists(fs::symlink_status(target, exists_ec))) continue;
    preset->type = "kavra";
    dsp::kavra::legacy::upgrade_user_params(preset->params);
    auto bytes = encode_preset(*preset);
    if (!bytes) continue;
    // Replace::never also covers a target that appears after the check above.
    if (!files::write_whole(target, *bytes, ".moving-", files::Replace::never)) continue;
    fs::remove(old_file, ec);
  }
  fs::remove(old_folder, ec);  // only when empty
}

// Splits at line feeds and drops one carriage return before each. "a\r\nb\n" first gives "a", "b"
// and an empty piece after the final line feed, which is removed at the end; blank lines in the
// middle are kept.
std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> lines;
  if (text.empty()) return lines;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.emplace_back(line);
    if (end == text.size()) break;
    start = end + 1;
  }
  if (text.ends_with('\n')) lines.pop_back();  // the line feed ends the last line
  return lines;
}

void move_favourites(const fs::path& old_file, const fs::path& new_file) {
  std::error_code ec;
  if (!fs::is_regular_file(old_file, ec)) return;
  // A list that is there but cannot be read is never replaced, and an old list that cannot be
  // read is never deleted: both wait for a later run.
  std::vector<std::string> list;
  if (auto present = files::read_whole(new_file, MAX_FAVOURITES_BYTES))
    list = lines_of(*present);
  else if (!files::missing(new_file))
    return;
  auto old = files::read_whole(old_file, MAX_FAVOURITES_BYTES);
  if (!old) return;
  for (const std::string& line : lines_of(*old)) {
    // The comparison uses the translated name, so two old lines that translate to the same name
    // are added once. Names already in the new list keep their place and the old ones follow.
    std::string name = dsp::kavra::legacy::preset_name(line);
    if (text::trim(name).empty() || std::find(list.begin(), list.end(), name) != list.end()) continue;
    list.push_back(std::move(name));
  }
  std::string joined;
  for (const std::string& line : list) joined += line + '\n';
  if (!files::write_whole(new_file, joined, ".moving-")) return;
  // If this removal fails, the next run merges the same list again and the duplicate check skips
  // the names already carried over.
  fs::remove(old_file, ec);
}

}  // namespace

void migrate_legacy() {
  const fs::path presets = settings() / "presets";
  move_presets(presets / "sunfell", presets / "kavra");
  move_favourites(presets / "sunfell-favourites.txt", presets / "kavra-favourites.txt");
}

}  // namespace plenvor::fx_presets
