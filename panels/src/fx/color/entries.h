// The colour panels as the dispatcher's table calls them.
#pragma once

#include <string_view>

#include <imgui.h>
#include <imgui_internal.h>

#include "fx/context.h"
#include "fx/fx_panel.h"
#include "model/plugin.h"
#include "ui/context.h"

namespace plenvor::panels::fx::color {

// The four functions share one parameter list so that a single table can hold them; a change to
// one signature has to be made in all of them.
void draw_saturator(const Fx& fx, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot, FxView& view,
                    std::string_view widget_id);
void draw_retro(const Fx& fx, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot, FxView& view,
                std::string_view widget_id);
// widget_id is there for the common signature; the definitions do not use it.
void draw_tubeeq(const Fx& fx, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot, FxView& view,
                 std::string_view widget_id);
void draw_bassenh(const Fx& fx, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot, FxView& view,
                  std::string_view widget_id);

}  // namespace plenvor::panels::fx::color
