/*
 * Keeps a Browser's favourite and recent names in step with the host and a settings file. A star
 * click goes through set_fav, which edits the list at once and tells the host; the full list comes
 * later, when take_favs gets the reply to fav_load's request. recent_track can be called again and
 * again with the current preset: the first call reads the file, and a newly loaded name is put in
 * front and written back. Edits clear the filter key so that the next refilter does not skip its
 * work.
 */
#include "ulvo/browser/favourites.h"

#include <algorithm>

#include "files/temp_file.h"
#include "json/parse.h"
#include "json/write.h"
#include "text/utf8.h"

namespace plenvor::panels::ulvo::browser {

namespace {

void apply_fav(Browser& b, const std::string& name, bool on) {
  std::erase(b.favs, name);
  if (on) b.favs.push_back(name);
  // The key holds the number of favourites, not their names, so removing one and adding another
  // would go unnoticed without this reset.
  b.key.reset();
}

}  // namespace

void set_fav(host::PanelHost& host, Browser& b, std::string_view name, bool on) {
  const std::string n(name);
  apply_fav(b, n, on);
  if (b.favs_waiting) b.fav_edits.emplace_back(n, on);
  host.command("sound_favorite", json::Value{{"id", std::string(SOUND_PREFIX) + n}, {"on", on}});
}

void fav_load(host::PanelHost& host, Browser& b) {
  if (b.favs_asked) return;
  b.favs_asked = true;
  b.favs_waiting = true;
  host.request(FAVS_KEY, "sound_list", json::Value{{"favorite", true}, {"kind", "preset"}, {"limit", 2000}});
}

void take_favs(Browser& b, const host::Reply& reply) {
  b.favs_waiting = false;
  // The edits are taken before the failure check: after a failed reply they are dropped, since
  // set_fav has already applied them to the list.
  std::vector<std::pair<std::string, bool>> edits = std::move(b.fav_edits);
  b.fav_edits.clear();
  if (!reply) return;
  std::vector<std::string> favs;
  const json::Value& v = *reply;
  if (v.is_object() && v.contains("items") && v["items"].is_array())
    for (const json::Value& item : v["items"]) {
      if (!item.is_object() || !item.contains("id") || !item["id"].is_string()) continue;
      const std::string& id = item["id"].get_ref<const std::string&>();
      if (id.starts_with(SOUND_PREFIX)) favs.push_back(id.substr(SOUND_PREFIX.size()));
    }
  b.favs = std::move(favs);
  // With a reply of A and B and the edits "B off" and "C on", the list ends as A and C.
  for (const auto& [name, on] : edits) apply_fav(b, name, on);
  b.key.reset();
}

std::optional<std::string> recent_path(host::PanelHost& host) {
  const std::optional<json::Value> v = host.hook("ulvo_recent_path", json::Value::object());
  if (!v || !v->is_string()) return std::nullopt;
  std::string path = v->get<std::string>();
  // A path that is not UTF-8 would be mangled on its way to the file system: no file rather than
  // another file.
  if (path.empty() || !text::valid_utf8(path)) return std::nullopt;
  return path;
}

std::optional<std::vector<std::string>> read_recents(const std::string& path) {
  const auto text = files::read_whole(path, RECENT_FILE_LIMIT);
  if (!text) return std::nullopt;
  const auto parsed = json::parse(*text);
  if (!parsed || !parsed->is_array()) return std::nullopt;
  std::vector<std::string> names;
  for (const json::Value& x : *parsed) {
    if (!x.is_string()) return std::nullopt;
    names.push_back(x.get<std::string>());
  }
  return names;
}

bool write_recents(const std::string& path, const std::vector<std::string>& names) {
  json::Value list = json::Value::array();
  for (const std::string& n : names) list.push_back(n);
  return files::write_whole(path, json::write_compact(list), ".ulvo-recent-").ok();
}

void recent_track(host::PanelHost& host, Browser& b, std::string_view preset) {
  if (!b.recents_read) {
    b.recents_read = true;
    if (const auto path = recent_path(host))
      if (auto names = read_recents(*path)) b.recents = std::move(*names);
  }
  if (b.last_tracked && *b.last_tracked == preset) return;
  // The names "", "A", "B" in turn record just B, because A follows an empty name and counts as
  // the first one seen. last_tracked moves on even for "Init", so going from A to Init and back
  // puts A in front again.
  const bool first = !b.last_tracked || b.last_tracked->empty();
  b.last_tracked = std::string(preset);
  if (first || preset == "Init") return;
  // Erasing first keeps a name from appearing twice; the resize below then drops the oldest.
  std::erase(b.recents, std::string(preset));
  b.recents.insert(b.recents.begin(), std::string(preset));
  if (b.recents.size() > MAX_RECENTS) b.recents.resize(MAX_RECENTS);
  b.key.reset();
  if (const auto path = recent_path(host)) write_recents(*path, b.recents);
}

}  // namespace plenvor::panels::ulvo::browser
