// The browser's favourites (through the host's sound list and its favourite command) and its
// recent-preset list (a small JSON file in the settings folder). GUI thread; requests come back
// by key through the panel root's reply polling.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/panel_host.h"
#include "ulvo/browser/model.h"

namespace plenvor::panels::ulvo::browser {

inline constexpr std::string_view SOUND_PREFIX = "preset:ulvo:";
inline constexpr std::string_view FAVS_KEY = "ulvo_favs";
inline constexpr std::string_view AUDITION_KEY = "ulvo_audition";

// Marks or unmarks a favourite at once and tells the host ("sound_favorite").
void set_fav(host::PanelHost& host, Browser& b, std::string_view name, bool on);
// Asks the host for the favourites once per browser ("sound_list" under FAVS_KEY).
void fav_load(host::PanelHost& host, Browser& b);
// Takes the favourites reply: the "preset:ulvo:" ids of its "items" replace the list (star clicks
// made since the request stay as made); a failure changes nothing.
void take_favs(Browser& b, const host::Reply& reply);

// The recent-list file's path from the host hook "ulvo_recent_path"; none unless it is a non-empty
// UTF-8 text.
std::optional<std::string> recent_path(host::PanelHost& host);
// The recent list a file holds: a JSON array of strings of at most RECENT_FILE_LIMIT bytes; none for
// a missing, larger or malformed file.
inline constexpr size_t RECENT_FILE_LIMIT = 256 * 1024;
std::optional<std::vector<std::string>> read_recents(const std::string& path);
// Replaces the file with the list through a temporary file beside it; false when that failed.
bool write_recents(const std::string& path, const std::vector<std::string>& names);
// Keeps the recent list for the preset shown now: reads the file once, then records each newly
// loaded preset (not the first one seen, never "Init") at the front and writes the file.
void recent_track(host::PanelHost& host, Browser& b, std::string_view preset);

}  // namespace plenvor::panels::ulvo::browser
