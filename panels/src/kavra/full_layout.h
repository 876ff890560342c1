// The full layout's cards: where each lies in the body, and the cards the layout draws itself.
#pragma once

#include <optional>

#include <imgui.h>
#include <imgui_internal.h>

#include "host/panel_host.h"
#include "model/plugin.h"
#include "ui/context.h"

namespace plenvor::dsp {
struct FxTap;
}

namespace plenvor::panels::kavra {

struct FullLayout {
  ImRect control, oscillators, mixer, filter, output;  // the top band, left to right
  ImRect envelopes;
  std::optional<ImRect> modulation;  // none while the pattern card is widened
  ImRect pattern;
};
FullLayout full_layout(const ImRect& body, bool seq_wide);

void control_card(host::PanelHost& host, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot);
void mixer_card(host::PanelHost& host, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot);
void output_card(host::PanelHost& host, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot,
                 const dsp::FxTap* tap);
void modulation_card(host::PanelHost& host, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot,
                     const dsp::FxTap* tap);

}  // namespace plenvor::panels::kavra
