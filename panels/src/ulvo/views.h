// The panel's body views, each drawn into the body rectangle for one frame.
#pragma once

#include <span>
#include <string_view>

#include <imgui.h>
#include <imgui_internal.h>

#include "host/panel_host.h"
#include "model/plugin.h"
#include "ui/context.h"
#include "ulvo/live.h"
#include "ulvo/state.h"

namespace plenvor::panels::ulvo {

struct ViewArgs {
  host::PanelHost& host;
  ui::Ui& ui;
  UlvoState& state;
  ImRect rect;
  std::string_view track;
  const model::Plugin& snapshot;
  const Live& live;
};

void ulvo_synth(const ViewArgs& v);
void ulvo_compact(const ViewArgs& v);
void ulvo_fxrack(const ViewArgs& v);
void ulvo_browser(const ViewArgs& v, bool compact);
void ulvo_picker(const ViewArgs& v, size_t osc);
// The MOD view: envelope and LFO cards, the matrix and, when tall enough, the live sources strip.
void mod_view(const ViewArgs& v);
void ulvo_env_card(const ViewArgs& v);
void ulvo_lfo_card(const ViewArgs& v);
void ulvo_matrix(const ViewArgs& v);
void ulvo_sources(const ViewArgs& v, std::span<const uint32_t> sources);

}  // namespace plenvor::panels::ulvo
