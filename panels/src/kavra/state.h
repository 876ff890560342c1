// The analog synthesizer panel's GUI state: one record per editor window, kept by the editor while
// the window is open and handed to every section by reference. Never saved with the plug-in.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <imgui.h>

namespace plenvor::panels::kavra {

// The filter graph's last computed response and what it was computed for.
struct CurveKey {
  uint32_t cutoff = 0;     // float bits >> 8
  uint32_t resonance = 0;  // float bits >> 8
  uint32_t slope = 0;
  uint32_t bass_comp = 0;  // float bits
  uint32_t width = 0, height = 0;
  bool operator==(const CurveKey&) const = default;
};
struct CurvePoint {
  float hz = 0, db = 0;
};
struct CurveCache {
  CurveKey key;
  std::optional<std::vector<CurvePoint>> points;
};

struct KavraUi {
  bool rec = false;         // step recording on
  uint32_t rec_step = 0;    // the step recording writes next
  float rec_seen = 0;       // the key-held level last seen while recording
  std::string search_text;  // the browser's search field
  std::string save_text;    // the browser's save-as field
  std::optional<std::string> tag_filter;
  std::optional<std::vector<std::string>> favs;  // none until read
  CurveCache curve_cache;
  uint32_t browser_cat = 0;
  float list_scroll = 0;
  float env_glow = 0;      // the filter graph's held envelope level
  float shown_cutoff = 0;  // the cutoff the filter graph draws, Hz (0: none yet)
  bool browser_open = false;
  bool seq_tab = false;   // the pattern card shows the sequencer (true) or the arpeggiator
  bool seq_wide = false;  // the pattern card is widened
  bool only_favs = false;
  uint8_t auto_audition = 2;
};

// The editor's whole keep for one open panel: the header meter's held level and the GUI state.
struct KavraMemory {
  float level = 0;
  KavraUi ui;
};

}  // namespace plenvor::panels::kavra
