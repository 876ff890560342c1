// The browser's favourites (through the host's sound list and its favourite command) and its
// recent-preset list (a small JSON file in the settings folder). GUI thread; requests come back
// by key through the panel root's reply polling.
#pragma once

#include <optional>
#include <string>
#include <string_view>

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

// The recent-list file's path from the host hook "ulvo_recent_path".
std::optional<std::string> recent_path(host::PanelHost& host);
// Keeps the recent list for the preset shown now: reads the file once, then records each newly
// loaded preset (not the first one seen, never "Init") at the front and writes the file.
void recent_track(host::PanelHost& host, Browser& b, std::string_view preset);

}  // namespace plenvor::panels::ulvo::browser
