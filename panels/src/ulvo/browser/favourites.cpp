#include "ulvo/browser/favourites.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "json/parse.h"
#include "json/write.h"

namespace plenvor::panels::ulvo::browser {

namespace {

void apply_fav(Browser& b, const std::string& name, bool on) {
  std::erase(b.favs, name);
  if (on) b.favs.push_back(name);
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
  for (const auto& [name, on] : edits) apply_fav(b, name, on);
  b.key.reset();
}

std::optional<std::string> recent_path(host::PanelHost& host) {
  const std::optional<json::Value> v = host.hook("ulvo_recent_path", json::Value::object());
  if (!v || !v->is_string()) return std::nullopt;
  return v->get<std::string>();
}

void recent_track(host::PanelHost& host, Browser& b, std::string_view preset) {
  if (!b.recents_read) {
    b.recents_read = true;
    if (const auto path = recent_path(host)) {
      std::ifstream in(*path, std::ios::binary);
      std::ostringstream text;
      if (in) text << in.rdbuf();
      if (auto parsed = json::parse(text.str()); in && parsed && parsed->is_array() &&
                                                 std::all_of(parsed->begin(), parsed->end(),
                                                             [](const json::Value& x) { return x.is_string(); })) {
        b.recents.clear();
        for (const json::Value& x : *parsed) b.recents.push_back(x.get<std::string>());
      }
    }
  }
  if (b.last_tracked && *b.last_tracked == preset) return;
  const bool first = !b.last_tracked || b.last_tracked->empty();
  b.last_tracked = std::string(preset);
  if (first || preset == "Init") return;
  std::erase(b.recents, std::string(preset));
  b.recents.insert(b.recents.begin(), std::string(preset));
  if (b.recents.size() > MAX_RECENTS) b.recents.resize(MAX_RECENTS);
  b.key.reset();
  if (const auto path = recent_path(host)) {
    json::Value list = json::Value::array();
    for (const std::string& n : b.recents) list.push_back(n);
    std::ofstream(*path, std::ios::binary | std::ios::trunc) << json::write_compact(list);
  }
}

}  // namespace plenvor::panels::ulvo::browser
