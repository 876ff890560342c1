// Which panel draws which plug-in: one row per plug-in id of the effect panels. A row whose panel
// is not built yet has no drawing function, and its plug-in offers no editor until it has one.
#pragma once

#include <span>
#include <string_view>

#include <imgui.h>
#include <imgui_internal.h>

#include "fx/context.h"
#include "fx/fx_panel.h"
#include "model/plugin.h"
#include "ui/context.h"

namespace plenvor::panels::fx {

// A panel's entry: the context, the GUI area, the panel rectangle, the snapshot, the editor's
// effect-panel view (tap, spectra, slots) and the widget-id text.
using PanelFn = void (*)(const Fx& fx, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot,
                         FxView& view, std::string_view widget_id);

struct PanelRow {
  std::string_view id;
  PanelFn draw;  // null until the panel is built
};

// Every plug-in id of the effect panels, byte-exact.
std::span<const PanelRow> panel_rows();
// The row of an id; null for an id without one.
const PanelRow* panel_row(std::string_view id);

}  // namespace plenvor::panels::fx
