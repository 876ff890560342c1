// The reduced layout's two boxes: the oscillator strip (three waves that step on a click) and the
// mode box (pattern switch and a strip of the sequencer's steps).
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include "host/panel_host.h"
#include "model/plugin.h"
#include "ui/context.h"

namespace plenvor::dsp {
struct FxTap;
}

namespace plenvor::panels::kavra {

void osc_strip(host::PanelHost& host, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot,
               const dsp::FxTap* tap, bool live);
void mode_box(host::PanelHost& host, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot,
              const dsp::FxTap* tap);

}  // namespace plenvor::panels::kavra
