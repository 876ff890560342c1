// The analog synthesizer's editor panel: background, header and the body's layout.
#include <algorithm>

#include "dsp/tap.h"
#include "kavra/kit.h"
#include "kavra/sections.h"

namespace plenvor::panels::kavra {

void kavra_panel(host::PanelHost& host, ui::Ui& ui, const ImRect& rect, std::string_view slot,
                 const model::Plugin& snapshot, float& level, KavraUi& state, const dsp::FxTap* tap) {
  ui.painter->AddRectFilled(rect.Min, rect.Max, theme::to_im(BG));
  level = std::max(level * 0.88f, 0.0f);
  const bool live = tap != nullptr;
  mark(ui.painter, ImRect(rect.Min.x + 10, rect.Min.y + 11, rect.Min.x + 42, rect.Min.y + 43));
  const ImRect body(rect.Min.x + 10, rect.Min.y + 52, rect.Max.x - 10, rect.Max.y - 10);
  if (state.browser_open)
    kavra_browser(host, ui, body, slot, state, "Init");
  else
    kavra_full(host, ui, body, snapshot, state, tap, live);
}

}  // namespace plenvor::panels::kavra
