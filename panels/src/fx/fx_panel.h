// The effect panels' entry point: the editor asks whether a plug-in has a panel and, every frame
// of an open editor, has the panel of its plug-in drawn.
#pragma once

#include <array>
#include <memory>
#include <string_view>

#include <imgui.h>
#include <imgui_internal.h>  // ImRect

#include "host/panel_host.h"
#include "kit/analyzer.h"
#include "model/plugin.h"
#include "model/project.h"
#include "ui/context.h"

namespace plenvor::dsp {
struct FxTap;
}

namespace plenvor::panels::fx {

namespace classic {
struct ClipCurve;
}

// What the effect panels keep between frames, owned by the editor for the life of its window.
struct FxView {
  std::shared_ptr<dsp::FxTap> tap;       // absent until the processor is built
  std::array<kit::Analyzer, 2> spectra;  // input, output
  std::array<float, 32> slots{};         // smoothed meter values and display positions
  float clip_peak = 0;                   // the clipper's peak display value
  std::shared_ptr<classic::ClipCurve> clip_curve;  // the clipper's curve, built on first use
};

struct FxUi {};  // the EQ panel's state joins here later

// True for the plug-in ids whose panel is built (byte-exact).
bool has_panel(std::string_view id);

// Draws the panel of snapshot.kind inside `rect` (the window area less the 22-point footer) in the
// current ImGui window of `cx`; `now` is the editor clock in seconds. Returns has_panel(snapshot.kind).
bool fx_panel(host::PanelHost& host, ui::Context& cx, const ImRect& rect, std::string_view widget_id,
              const model::Plugin& snapshot, FxView& view, FxUi& state, double time, bool live,
              std::shared_ptr<const model::Project> project, double now);

}  // namespace plenvor::panels::fx
