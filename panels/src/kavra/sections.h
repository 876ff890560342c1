// The analog synthesizer's editor: the panel root and the sections it and the full layout draw.
// Each draws one frame into its rectangle on the GUI thread and keeps nothing but what `KavraUi`
// holds.
#pragma once

#include <string_view>

#include <imgui.h>
#include <imgui_internal.h>

#include "host/panel_host.h"
#include "kavra/state.h"
#include "model/plugin.h"
#include "ui/context.h"

namespace plenvor::dsp {
struct FxTap;
}

namespace plenvor::panels::kavra {

// The whole panel: header, then the browser or a layout of sections in the body. `slot` names the
// editor's plug-in slot in preset commands; `level` is the header meter's held level.
void kavra_panel(host::PanelHost& host, ui::Ui& ui, const ImRect& rect, std::string_view slot,
                 const model::Plugin& snapshot, float& level, KavraUi& state, dsp::FxTap* tap);

// The body at full size: five columns over envelopes, modulation and pattern.
void kavra_full(host::PanelHost& host, ui::Ui& ui, const ImRect& body, const model::Plugin& snapshot,
                KavraUi& state, const dsp::FxTap* tap, bool live);

// The preset browser in the body; `preset` is the loaded preset's name.
void kavra_browser(host::PanelHost& host, ui::Ui& ui, const ImRect& body, std::string_view slot,
                   KavraUi& state, std::string_view preset);

void sf_oscillators(host::PanelHost& host, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot,
                    const dsp::FxTap* tap, bool live);
void sf_filter(host::PanelHost& host, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot,
               KavraUi& state, const dsp::FxTap* tap, bool live, bool full);
void sf_pattern(host::PanelHost& host, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot,
                KavraUi& state, const dsp::FxTap* tap);
void sf_envelopes(host::PanelHost& host, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot,
                  const dsp::FxTap* tap);

}  // namespace plenvor::panels::kavra
