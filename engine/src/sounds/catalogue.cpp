/*
 * Keeps one process-wide set of lists, PREFS, behind PREFS_LOCK and answers two commands from it.
 * plugin_command sees to it that a load has been tried before either handler runs. A mark edits a
 * copy, writes that copy to disk and only then puts it in place of PREFS, so a failed save puts no
 * mark into memory. A listing reads memory alone. load_locked and write_prefs take no lock
 * themselves and rely on their caller's.
 */
#include "sounds/catalogue.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "dsp/kavra/legacy.h"
#include "files/temp_file.h"
#include "fx_presets/settings.h"
#include "json/parse.h"
#include "json/write.h"

namespace plenvor::sounds {
namespace fs = std::filesystem;
namespace {

constexpr size_t MAX_FILE_BYTES = 8 * 1024 * 1024;

struct Prefs {
  std::vector<std::string> favourites;    // oldest mark first
  std::vector<std::string> folders;       // written back as read
  std::optional<fs::path> path;           // absent until the first load
  std::optional<std::string> unreadable;  // why the file at `path` could not be loaded
};

std::mutex PREFS_LOCK;
Prefs PREFS;

// A missing key, a value that is not an array and items that are not strings are passed over
// without an error: ["a", 3] gives just "a".
std::vector<std::string> strings_at(const json::Value& root, std::string_view key) {
  std::vector<std::string> out;
  const auto it = root.find(key);
  if (it == root.end() || !it->is_array()) return out;
  for (const auto& item : *it)
    if (item.is_string()) out.push_back(item.get<std::string>());
  return out;
}

// The lists of a file, or why it cannot be used (none when it is simply not there).
Result<std::optional<Prefs>> read_prefs(const fs::path& file) {
  auto text = files::read_whole(file, MAX_FILE_BYTES);
  if (!text) {
    // Absence counts as an empty success, so it does not block later saves; any other read failure
    // becomes the error that does.
    if (files::missing(file)) return std::optional<Prefs>();
    return text.error();
  }
  auto parsed = json::parse(*text);
  if (!parsed) return parsed.error().plain();
  if (!parsed->is_object()) return Error{"the file does not hold a JSON object"};
  Prefs p;
  for (std::string& id : strings_at(*parsed, "favorites"))
    p.favourites.push_back(dsp::kavra::legacy::sound_id(id));
  p.folders = strings_at(*parsed, "folders");
  return std::optional<Prefs>(std::move(p));
}

// Saves the favourites; the failure is the message for the user. Called with the lock held.
Status write_prefs(const Prefs& p) {
  // Writing now would replace lists that were never read in. load_locked sets the path along with
  // the reason, so the path can be dereferenced here.
  if (p.unreadable)
    return Error{p.path->string() + " could not be read (" + *p.unreadable +
                 "); favourites are not saved until it is mended or removed"};
  json::Value favourites = json::Value::array(), folders = json::Value::array();
  for (const std::string& id : p.favourites) favourites.push_back(id);
  for (const std::string& f : p.folders) folders.push_back(f);
  json::Value root = json::Value::object();
  root["favorites"] = std::move(favourites);
  root["folders"] = std::move(folders);
  // Passing ec keeps create_directories from throwing; its value is not looked at, so the write
  // below decides the outcome.
  std::error_code ec;
  if (p.path->has_parent_path()) fs::create_directories(p.path->parent_path(), ec);
  if (Status written = files::write_whole(*p.path, json::write_pretty(root), ".sounds-"); !written)
    return Error{"could not save favourites to " + written.error().message};
  return {};
}

void load_locked(const fs::path& file) {
  auto read = read_prefs(file);
  if (!read) {
    PREFS.unreadable = read.error().message;
  } else {
    PREFS.unreadable.reset();
    // An empty optional means the file is missing, and the lists in memory stay as they are.
    if (*read) {
      PREFS.favourites = std::move((*read)->favourites);
      PREFS.folders = std::move((*read)->folders);
    }
  }
  // Set after a failed load too: favourite() retries from this path, and plugin_command takes a
  // set path to mean that loading has been tried.
  PREFS.path = file;
}

answer::CommandAnswer favourite(const json::Value& args) {
  auto id = answer::s(args, "id");
  if (!id) return answer::message(id.error().message);
  const std::string sound = dsp::kavra::legacy::sound_id(*id);
  const bool on = answer::ob(args, "on").value_or(true);
  std::lock_guard lock(PREFS_LOCK);
  if (PREFS.unreadable) load_locked(*PREFS.path);  // mended since: take it up
  Prefs changed = PREFS;
  // Removing first serves both cases: unmarking ends here, and marking again moves the sound to
  // the end instead of listing it twice, so marking a in [a, b] gives [b, a].
  std::erase(changed.favourites, sound);
  if (on) changed.favourites.push_back(sound);
  if (Status written = write_prefs(changed); !written) return answer::message(written.error().message);
  PREFS = std::move(changed);
  json::Value reply = json::Value::object();
  reply["id"] = sound;
  reply["favorite"] = on;
  return reply;
}

answer::CommandAnswer listing() {
  std::vector<std::string> favourites;
  {
    // Held just for the copy; the reply is built after the lock is released.
    std::lock_guard lock(PREFS_LOCK);
    favourites = PREFS.favourites;
  }
  json::Value items = json::Value::array();
  for (std::string& id : favourites) items.push_back(json::Value{{"id", std::move(id)}});
  json::Value reply = json::Value::object();
  reply["items"] = std::move(items);
  return reply;
}

}  // namespace

void load_prefs(const fs::path& file) {
  std::lock_guard lock(PREFS_LOCK);
  load_locked(file);
}

void reset_prefs() {
  std::lock_guard lock(PREFS_LOCK);
  PREFS = Prefs{};
}

answer::CommandAnswer plugin_command(std::string_view name, const json::Value& args) {
  if (name != "sound_favorite" && name != "sound_list") return answer::NotMine{};
  bool loaded = false;
  {
    std::lock_guard lock(PREFS_LOCK);
    loaded = PREFS.path.has_value();
  }
  // Must stay outside the block above: load_prefs takes the same mutex, which is not recursive.
  if (!loaded) load_prefs(fx_presets::settings() / "sounds.json");
  return name == "sound_favorite" ? favourite(args) : listing();
}

}  // namespace plenvor::sounds
