/*
 * Looks up the plug-in kind's row and calls its draw function. Both functions turn down a missing
 * row and one without a draw function, so their answers agree.
 */
#include "fx/fx_panel.h"

#include <utility>

#include "fx/context.h"
#include "fx/panel_table.h"

namespace plenvor::panels::fx {

bool has_panel(std::string_view id) {
  const PanelRow* row = panel_row(id);
  return row && row->draw;
}

bool fx_panel(host::PanelHost& host, ui::Context& cx, const ImRect& rect, std::string_view widget_id,
              const model::Plugin& snapshot, FxView& view, FxUi& state, double time, bool live,
              std::shared_ptr<const model::Project> project, double now) {
  const PanelRow* row = panel_row(snapshot.kind);
  if (!row || !row->draw) return false;
  // The by-value project pointer is moved in, sparing a reference count change.
  const Fx fx{now, host, std::move(project), state, time, live};
  ui::Ui ui = ui::Ui::current(cx);
  row->draw(fx, ui, rect, snapshot, view, widget_id);
  return true;
}

}  // namespace plenvor::panels::fx
