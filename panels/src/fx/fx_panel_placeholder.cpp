/*
 * Fills the whole rectangle with one flat colour whatever the plug-in's kind, and reports a panel
 * only for the id "gate".
 */
#include "fx/fx_panel.h"

namespace plenvor::panels::fx {

bool has_panel(std::string_view id) { return id == "gate"; }

bool fx_panel(host::PanelHost&, ui::Context&, const ImRect& rect, std::string_view, const model::Plugin& snapshot,
              FxView&, FxUi&, double, bool, std::shared_ptr<const model::Project>, double) {
  ImGui::GetWindowDrawList()->AddRectFilled(rect.Min, rect.Max, IM_COL32(0x19, 0x1B, 0x1E, 0xFF));
  return has_panel(snapshot.kind);
}

}  // namespace plenvor::panels::fx
