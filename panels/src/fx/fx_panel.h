// The effect panels' entry point: the editor asks whether a plug-in has a panel and, every frame
// of an open editor, has the panel of its plug-in drawn.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <imgui.h>
#include <imgui_internal.h>  // ImRect

#include "dsp/eq/band.h"
#include "dsp/param_ref.h"
#include "host/panel_host.h"
#include "json/value.h"
#include "kit/analyzer.h"
#include "model/plugin.h"
#include "model/project.h"
#include "ui/context.h"

namespace plenvor::dsp {
struct FxTap;
}

namespace plenvor::panels::chop {
struct ChopView;
}

namespace plenvor::panels::fx {

namespace classic {
struct ClipCurve;
}
struct EqCurveMemo;
struct EqStillMemo;
}  // namespace plenvor::panels::fx

namespace plenvor::panels::ulvo {
struct UlvoMemory;
}  // namespace plenvor::panels::ulvo

namespace plenvor::panels::tovrin {
struct TovrinUi;
}  // namespace plenvor::panels::tovrin

namespace plenvor::panels::kavra {
struct KavraMemory;
}  // namespace plenvor::panels::kavra

namespace plenvor::panels::tonnell {
struct TonnellState;
}  // namespace plenvor::panels::tonnell

namespace plenvor::panels::lindell {
struct LindellUi;
}  // namespace plenvor::panels::lindell

namespace plenvor::panels::fx {

// What the effect panels keep between frames, owned by the editor for the life of its window.
struct FxView {
  std::shared_ptr<dsp::FxTap> tap;       // absent until the processor is built
  std::array<kit::Analyzer, 2> spectra;  // input, output
  std::array<float, 32> slots{};         // smoothed meter values and display positions
  float clip_peak = 0;                   // the clipper's peak display value
  float amp_drive = 0;                   // the amp's smoothed drive, eased per drawn frame
  float scope_peak = 0;                  // the imager's smoothed vectorscope peak, eased per drawn frame
  std::shared_ptr<classic::ClipCurve> clip_curve;  // the clipper's curve, built on first use
  std::shared_ptr<EqCurveMemo> eq_curves;         // the EQ's band curves of the frame before
  std::shared_ptr<EqStillMemo> eq_still;          // what the EQ's kept layer was last drawn from
  std::array<float, 12> glow{};  // the drum kit's pad lights, fading while their pads are silent
  std::shared_ptr<ulvo::UlvoMemory> ulvo;         // the wavetable synthesizer's panel, made on first use
  std::shared_ptr<chop::ChopView> chop;  // the slicer's memory, made on its first frame
  std::shared_ptr<tovrin::TovrinUi> tovrin;  // the amp rig's memory, made on its first frame
  std::shared_ptr<kavra::KavraMemory> kavra;  // the analog synthesizer's panel, made on first use
  std::shared_ptr<tonnell::TonnellState> tonnell;  // the drum-kit sampler's panel, made on first use
  std::shared_ptr<lindell::LindellUi> lindell;     // the chord instrument's panel, made on first use
  uint64_t revision = 0;  // the editor's snapshot revision: changes whenever the state text may change
};

// What a handle drag on the EQ graph moves: the band's point (frequency and gain, or Q with Ctrl)
// or the selected band's dynamic-range mark.
enum class DragKind : uint8_t { BandPoint, DynRange };

// An EQ handle drag in progress.
struct EqDrag {
  size_t band = 0;
  uint64_t tag = 0;    // gesture number
  double sent_at = 0;  // editor time of the last send
  ImVec2 press;        // pointer press position
  ImVec2 handle;       // the grabbed handle's position at the press
  std::vector<dsp::RefValue> pending;            // values not yet sent, one per parameter
  dsp::eq::BandCfg start;                        // the band at the press
  DragKind kind = DragKind::BandPoint;
  bool listen = false;  // the drag solos the band (Alt)
  bool moved = false;   // the pointer has left the press position
};

// The effect panels' view state kept by the editor for the life of its window (the EQ's
// selection, drag and view settings). The view settings are not parameters and are never saved.
struct FxUi {
  std::optional<size_t> selected;
  std::optional<size_t> menu_band;  // band under the pointer at the last secondary click
  std::string plugin_id;            // snapshot id last drawn for
  std::optional<EqDrag> drag;
  double menu_freq = 1000;
  double menu_gain = 0;
  double stamp = -1;  // editor time the graph was last hovered or dragged
  uint64_t wheel_tag = 0;
  double wheel_at = -1;
  float range = 12;  // displayed gain range, dB
  bool pre = true;   // input spectrum shown
  bool post = true;  // output spectrum shown
};

// True for the plug-in ids whose panel is built (byte-exact).
bool has_panel(std::string_view id);

// Draws the panel of snapshot.kind inside `rect` (the window area less the 22-point footer) in the
// current ImGui window of `cx`; `now` is the editor clock in seconds. Returns has_panel(snapshot.kind).
bool fx_panel(host::PanelHost& host, ui::Context& cx, const ImRect& rect, std::string_view widget_id,
              const model::Plugin& snapshot, FxView& view, FxUi& state, double time, bool live,
              std::shared_ptr<const model::Project> project, double now);

}  // namespace plenvor::panels::fx
