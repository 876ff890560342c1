/*
 * Gives the four colour panels one common signature by passing the arguments straight on to the
 * matching panel function. The last parameter is left unnamed because no panel receives it.
 */
#include "fx/color/entries.h"

#include "fx/color/bassenh_panel.h"
#include "fx/color/retro_panel.h"
#include "fx/color/saturator_panel.h"
#include "fx/color/tubeeq_panel.h"

namespace plenvor::panels::fx::color {

void draw_saturator(const Fx& fx, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot, FxView& view,
                    std::string_view) {
  saturator_panel(fx, ui, rect, snapshot, view);
}
void draw_retro(const Fx& fx, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot, FxView& view,
                std::string_view) {
  retro_panel(fx, ui, rect, snapshot, view);
}
void draw_tubeeq(const Fx& fx, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot, FxView& view,
                 std::string_view) {
  tubeeq_panel(fx, ui, rect, snapshot, view);
}
void draw_bassenh(const Fx& fx, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot, FxView& view,
                  std::string_view) {
  // The panel function lives in the enclosing fx namespace, so it is found from here without a
  // qualifier.
  bassenh_panel(fx, ui, rect, snapshot, view);
}

}  // namespace plenvor::panels::fx::color
