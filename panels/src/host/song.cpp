/*
 * Answers track names by a linear search over the session's tracks and copies text into owned
 * strings.
 */
#include "host/song.h"

namespace plenvor::panels::host {

std::optional<std::string> Session::track_name(std::string_view id) const {
  for (const TrackRef& t : tracks)
    if (t.id == id) return t.name;
  return std::nullopt;
}

std::string keys_text(std::string_view text) { return std::string(text); }

}  // namespace plenvor::panels::host
