// What a host may know about the song around the plug-in: key, scale and tracks. Panels ask for
// it each frame and keep nothing; the plug-in host has none to offer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plenvor::panels::host {

struct TrackRef {
  std::string id;
  std::string name;  // display name
  uint64_t colour = 0;
};

struct Session {
  std::string key;
  std::string scale;
  std::vector<TrackRef> tracks;
  std::string own_track;
  std::optional<std::string> sidechain_track;
  std::optional<std::string> note_track;

  // The name of the first track whose id equals `id` byte for byte.
  std::optional<std::string> track_name(std::string_view id) const;
};

// An owned copy of a text, for panels that keep what they were handed.
std::string keys_text(std::string_view text);

}  // namespace plenvor::panels::host
