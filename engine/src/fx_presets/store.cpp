#include "fx_presets/store.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <system_error>

#include "files/free_name.h"
#include "files/temp_file.h"
#include "fx_presets/file_stem.h"
#include "fx_presets/migrate.h"
#include "fx_presets/settings.h"
#include "text/case.h"
#include "text/trim.h"

namespace plenvor::fx_presets {
namespace fs = std::filesystem;
namespace {

fs::path kind_dir(std::string_view kind) { return settings() / "presets" / file_stem(kind); }

// The valid presets of one folder, in the order the folder lists them.
void read_folder(const fs::path& folder, std::vector<UserPreset>& out) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const fs::path& file = it->path();
    if (file.extension() != ".json") continue;  // ".json" alone has no extension
    auto text = files::read_whole(file, MAX_PRESET_BYTES);
    if (!text) continue;
    auto preset = decode_preset(*text);
    if (!preset) continue;
    preset->source = file;
    out.push_back(std::move(*preset));
  }
}

// Whether `file` is something a save of `name` must not overwrite: a valid preset of another name,
// or anything this build cannot read as a preset (cut short, too large, not a preset at all, a
// folder), which is kept as the user left it. Only a missing file or one holding this very name is
// free.
bool in_the_way(const fs::path& file, const std::string& lower_name) {
  std::error_code ec;
  // A name the system cannot look at (too long, no access) is left to the write, which says why.
  if (fs::symlink_status(file, ec).type() == fs::file_type::not_found || ec) return false;
  auto text = files::read_whole(file, MAX_PRESET_BYTES);
  if (!text) return true;
  auto held = decode_preset(*text);
  return !held || text::to_lower(held->name) != lower_name;
}

// The file a save writes: "<stem>.json", unless something is in the way there (another preset
// whose name has the same stem, "Bass/Lead" and "Bass:Lead", or a file that is no readable preset);
// then the first of "<stem> 2.json", "<stem> 3.json", ... that is free. The file the saved preset
// was read from is always its own to replace.
Result<fs::path> save_target(const fs::path& folder, const UserPreset& preset,
                             const std::optional<UserPreset>& old) {
  constexpr int MAX_SHARED_STEM = 1000;
  const std::string stem = file_stem(preset.name);
  const std::string lower_name = text::to_lower(preset.name);
  const auto name = files::first_free_name(stem, " ", ".json", MAX_SHARED_STEM, [&](const std::string& n) {
    return (old && old->source == folder / n) || !in_the_way(folder / n, lower_name);
  });
  if (!name)
    return Error{"could not write " + (folder / (stem + ".json")).string() + ": " +
                 std::to_string(MAX_SHARED_STEM) + " other files already use this file name"};
  return folder / *name;
}

}  // namespace

fs::path dir(std::string_view kind) {
  migrate_legacy();
  return kind_dir(kind);
}

fs::path path(std::string_view kind, std::string_view name) {
  return dir(kind) / (file_stem(name) + ".json");
}

std::vector<UserPreset> list(std::optional<std::string_view> kind) {
  migrate_legacy();
  std::vector<UserPreset> presets;
  if (kind) {
    read_folder(kind_dir(*kind), presets);
  } else {
    std::error_code ec;
    fs::directory_iterator it(settings() / "presets", ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
      std::error_code is_ec;
      if (fs::is_directory(it->path(), is_ec)) read_folder(it->path(), presets);
    }
  }
  std::vector<std::pair<std::string, size_t>> keys;  // lower-cased names, computed once
  keys.reserve(presets.size());
  for (size_t i = 0; i < presets.size(); ++i) keys.emplace_back(text::to_lower(presets[i].name), i);
  std::stable_sort(keys.begin(), keys.end(), [&](const auto& a, const auto& b) {
    const std::string& ta = presets[a.second].type;
    const std::string& tb = presets[b.second].type;
    if (ta != tb) return ta < tb;
    return a.first < b.first;
  });
  std::vector<UserPreset> sorted;
  sorted.reserve(presets.size());
  for (const auto& k : keys) sorted.push_back(std::move(presets[k.second]));
  return sorted;
}

std::optional<UserPreset> find(std::string_view kind, std::string_view name) {
  const std::string key = text::to_lower(text::trim(name));
  for (UserPreset& p : list(kind))
    if (text::to_lower(p.name) == key) return std::move(p);
  return std::nullopt;
}

Result<fs::path> save(const UserPreset& preset) {
  // Saves of this process one at a time: two saves of one preset under different spellings would
  // otherwise each remove the file the other has just written.
  static std::mutex saving;
  std::lock_guard lock(saving);
  if (text::trim(preset.name).empty()) return Error{"the preset needs a name"};
  auto bytes = encode_preset(preset);
  if (!bytes) return bytes.error();
  const fs::path folder = dir(preset.type);
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return Error{"could not create " + folder.string() + ": " + ec.message()};
  const std::optional<UserPreset> old = find(preset.type, preset.name);
  const auto chosen = save_target(folder, preset, old);
  if (!chosen) return chosen.error();
  const fs::path& target = *chosen;
  if (Status written = files::write_whole(target, *bytes, ".saving-"); !written)
    return Error{"could not write " + written.error().message};
  // Only now that the new file is in place does the one it replaces go.
  if (old && !old->source.empty() && old->source != target) fs::remove(old->source, ec);
  return target;
}

}  // namespace plenvor::fx_presets
