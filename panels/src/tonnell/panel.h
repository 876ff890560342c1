// The drum-kit sampler's editor panel: the header (mark, kit stepping, kit name, Mixed/Raw, mix,
// facts and output meters) over the body (the kit browser, or the pad bank beside the kit's other
// views, or a compact view for narrow windows). It reads the plug-in's snapshot, the processor's
// tap and the kit cache, and acts only through the panel host.
#pragma once

#include <memory>
#include <string_view>

#include <imgui.h>
#include <imgui_internal.h>

#include "dsp/tap.h"
#include "host/panel_host.h"
#include "model/plugin.h"
#include "tonnell/panel_state.h"
#include "ui/context.h"

namespace plenvor::panels::tonnell {

// Inner widths below this give the compact layout.
inline constexpr float COMPACT_BELOW = 760;

// Where the root puts its parts in a panel rectangle.
struct Layout {
  bool compact = false;
  ImRect body;
  ImRect pads;   // the pad bank (with a manifest)
  ImRect right;  // the browser or the pad editor (wide), the selected pad's column (compact)
  ImRect kit_card, mixer;
};
Layout layout_of(const ImRect& rect, size_t mics);
// The compact layout's two rows of the selected pad's knobs, right of the pads (TUNE and DECAY, then
// LEVEL and DRIVE), and their knob size.
struct CompactRows {
  ImRect first, second;
  float size = 0;
};
CompactRows compact_rows(const Layout& l);

// What the root is handed each frame besides its state.
struct Frame {
  host::PanelHost& host;
  ui::Ui& ui;
  std::string_view track;  // every command carries it as "track"
  double now;              // the editor's clock, seconds
  double host_rate;        // the host's sample rate
  dsp::FxTap* tap;         // none until the processor runs
};

// The kit list's installed entry to step to from the loaded kit's id: the one before (`forward`
// false) or after it, wrapping round; the first when the loaded kit is not among them. None when
// nothing is installed.
const json::Value* step_target(const json::Value* kits, std::string_view loaded, bool forward);

// The header's kit facts for a kit status (empty when none is shown).
std::string facts_text(const dsp::tonnell::kit::Status& status, float readiness);

void panel(const Frame& f, const ImRect& rect, const model::Plugin& plugin, TonnellState& st);

}  // namespace plenvor::panels::tonnell
