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
#include "theme/colour.h"
#include "ui/context.h"

namespace plenvor::panels::fx {

// A panel's entry: the context, the GUI area, the panel rectangle, the snapshot, the editor's
// effect-panel view (tap, spectra, slots) and the widget-id text.
using PanelFn = void (*)(const Fx& fx, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot,
                         FxView& view, std::string_view widget_id);

// The colours of the editor's frame around a panel: the clear and footer fill, the footer's
// separator, its status text and its link.
struct FrameColours {
  theme::Rgba background, line, text, link;
};
inline constexpr FrameColours FX_FRAME{theme::rgb(0x19, 0x1B, 0x1E), theme::rgb(0x2C, 0x30, 0x35),
                                       theme::rgb(0x6E, 0x75, 0x7F), theme::rgb(0xD9, 0xDC, 0xE1)};
inline constexpr FrameColours TONNELL_FRAME{theme::rgb(0x0A, 0x0B, 0x0D), theme::rgb(0x1E, 0x21, 0x26),
                                            theme::rgb(0x6E, 0x75, 0x7F), theme::rgb(0xD9, 0xDC, 0xE1)};

struct PanelRow {
  std::string_view id;
  PanelFn draw;  // null until the panel is built
  const FrameColours* frame = &FX_FRAME;
};

// Every plug-in id of the effect panels, byte-exact.
std::span<const PanelRow> panel_rows();
// The row of an id; null for an id without one.
const PanelRow* panel_row(std::string_view id);

}  // namespace plenvor::panels::fx
