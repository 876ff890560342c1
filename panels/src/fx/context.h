// What every effect panel is handed for one frame: the editor's clock, the plug-in's host, the
// project of the frame, the effect panels' UI state, the transport position and whether the panel
// shows a running plug-in. Built on the stack by `fx_panel`, never kept.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dsp/registry.h"
#include "fx/fx_panel.h"
#include "host/panel_host.h"
#include "json/value.h"
#include "model/plugin.h"
#include "model/project.h"
#include "theme/colour.h"

namespace plenvor::panels::fx {

struct Fx {
  double now;  // editor clock, seconds
  host::PanelHost& host;
  std::shared_ptr<const model::Project> project;
  FxUi& state;
  double time;  // transport position, seconds
  bool live;    // live indicators light only while set

  // The live value of a parameter (the snapshot is not consulted).
  double pv(const model::Plugin& snapshot, std::string_view name) const;
  double pv(host::ParamRef param) const { return host.model(param); }
  // Sends every numeric entry of the object as a parameter value, in one call with the tag.
  void fx_send(const json::Value& object, std::optional<std::string_view> tag) const;
  // Sends the finite values in one call with the tag, in byte order of their names as an object's
  // entries are sent.
  void fx_send(std::vector<host::RefValue> values, std::optional<std::string_view> tag) const;
  // The live values of the parameters, ordered by name.
  std::map<std::string, double> shown_params(const model::Plugin& snapshot,
                                             std::span<const std::string_view> names) const;
  std::map<std::string, double> shown_params(std::span<const host::ParamRef> params) const;
};

// The registry description of a parameter of the snapshot's plug-in kind; none when the kind has
// no row or the row no parameter of that exact name.
const dsp::ParamSpec* spec_of(const model::Plugin& snapshot, std::string_view name);

// The accent a panel draws in: its own colour, or grey while the snapshot is dimmed.
theme::Rgba accent_of(const model::Plugin& snapshot, theme::Rgba accent);

}  // namespace plenvor::panels::fx
