// The synthesizer panel's persistent record: kept by the editor while its window is open and
// handed to every view by reference. Never saved with the plug-in.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <imgui.h>

#include "dsp/ulvo/recipes.h"
#include "dsp/ulvo/tables.h"
#include "ulvo/browser/model.h"
#include "ulvo/live.h"
#include "ulvo/style/layers.h"

namespace plenvor::panels::ulvo {

enum View : uint8_t { SYNTH = 0, MOD = 1, FX = 2, PRESETS = 3 };

inline constexpr size_t USER_SLOTS = 3;

// What the root derives from the snapshot's state text, refreshed only when it changes.
struct Derived {
  std::string key;     // the snapshot's identity text
  uint64_t print = 0;  // state_print of its state text
  bool known = false;  // derived at least once
  std::string preset = "Init";
  std::array<std::optional<dsp::ulvo::recipes::UserTable>, USER_SLOTS> user;
};

// The frame-time probe: with PLENVOR_ULVO_TIMING set, one statistics line every 240 frames.
struct PanelTiming {
  static constexpr size_t FRAMES = 240;
  std::vector<float> samples;  // milliseconds
  uint8_t enabled = 2;         // 0 off, 1 on, 2 not yet decided

  // Records one frame's time when on; prints and starts afresh at 240 frames.
  void record(bool on, const style::Layers& layers, float ms);
  // The statistics line of 240 (or any number of) frame times, with its line break.
  static std::string line(std::vector<float> samples, uint64_t built, uint64_t reused);
};

struct UlvoState {
  bool picker_open = false;
  size_t picker_osc = 0;
  std::optional<size_t> fx_drag;
  std::optional<uint32_t> src_drag;
  ImVec2 src_drag_from{0, 0};
  browser::Browser browser;
  Derived derived;
  style::Layers layers;
  PanelTiming timing;
  std::map<std::string, std::shared_ptr<const dsp::ulvo::tables::Display>> previews;
  size_t filter_tab = 0;
  size_t env_tab = 0;
  size_t lfo_tab = 0;
  std::optional<size_t> fx_open;
  std::string save_name;
  float picker_scroll = 0;
  float matrix_scroll = 0;
  uint8_t view = SYNTH;
  uint8_t prev_view = SYNTH;
};

// The editor's whole keep for one open synthesizer panel.
struct UlvoMemory {
  UlvoState state;
  Peaks peaks;
};

}  // namespace plenvor::panels::ulvo
