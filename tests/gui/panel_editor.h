// One effect panel on a real instance, drawn as the editor draws it: each frame gets a fresh host.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "fx/fx_panel.h"
#include "gui/editor/plug_host.h"
#include "gui/fake_instance.h"

namespace plenvor::clap::gui::test {

struct PanelEditor {
  // `id` names the snapshot, so that two editors of one kind in a process tell themselves apart;
  // `live` false draws as with the transport stopped (no playhead crosses a pattern).
  PanelEditor(std::string_view kind, ImRect area, std::string id = {}, bool live = true)
      : f(kind), rect(area), live(live) {
    snapshot = PlugHost::fresh(f.inst());
    if (!id.empty()) snapshot.id = std::move(id);
  }
  FakeInstance f;
  EditorServices ed;
  panels::fx::FxView view;
  panels::fx::FxUi state;
  model::Plugin snapshot;
  ImRect rect;
  bool live;
  double now = 0;

  void operator()(panels::ui::Ui& ui) {
    PlugHost host(f.inst(), ed, now += 1.0 / 60);
    view.tap = host.tap();
    panels::fx::fx_panel(host, ui.cx, rect, "plugin", snapshot, view, state, 0, live, nullptr, now);
  }
  // A parameter change as the editor sends it.
  void set(std::string_view name, double v) {
    PlugHost host(f.inst(), ed, now);
    host.send(name, v, std::nullopt);
  }
  uint32_t index(std::string_view name) { return *f.inst().table.index_by_name(name); }
  double value(std::string_view name) { return f.inst().shared->value(index(name)); }
};

}  // namespace plenvor::clap::gui::test
