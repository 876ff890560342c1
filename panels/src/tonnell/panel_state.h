// What the drum-kit panel keeps between frames while its editor is open: the replies it waits
// for, the derived view of the plug-in's state, the pad lights and meters, and the browser's and
// pad bank's own fields. Created empty when the editor opens, dropped when it closes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "json/value.h"
#include "tonnell/derive.h"

namespace plenvor::panels::tonnell {

struct TonnellState {
  // Kit list.
  std::optional<json::Value> kits;  // the last "tonnell_kits" reply
  bool kits_pending = false;
  double kits_asked_at = 0;
  // Body.
  bool browser_open = false;
  std::optional<uint8_t> selected_pad;
  uint8_t pick_pad = 0;
  std::optional<std::pair<size_t, size_t>> hit_selection;  // (layer, hit) chosen in the pad editor
  // Pad lights and meters by MIDI note, made on the first frame.
  std::vector<float> flash;
  std::vector<float> pad_gr;
  std::vector<double> hit_times;
  // The derived view (state, manifest, values, load key, any solo).
  Derived derived;
  // Browser.
  bool tab = false;  // false: Installed, true: Download
  bool online_asked = false;
  size_t category = 0;
  std::string search;
  std::optional<std::string> selected_kit;
  float list_scroll = 0;
  std::string save_name;
  // Pad bank.
  size_t bank = 0;
  // The song-to-kit job: its latest status, when it was last asked, and whether an ask is out.
  std::optional<json::Value> extract_job;
  double extract_polled_at = 0;
  bool extract_polling = false;
  // Output levels (left, right), linear.
  std::array<float, 2> out_levels{};
};

}  // namespace plenvor::panels::tonnell
