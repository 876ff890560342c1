// An editor's panel on a real instance, drawn in a GUI session as the editor draws it in a window
// of a given size (the panel above the 22-point status line), and the rows that have an editor.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "clap/desc.h"
#include "fx/fx_panel.h"
#include "gui/editor/editor.h"
#include "gui/editor/plug_host.h"
#include "gui/fake_instance.h"
#include "keela/keela_panel.h"

namespace plenvor::clap::gui::test {

struct EditorPanel {
  static constexpr float FOOTER = 22;
  EditorPanel(std::string_view id, ImVec2 window) : kind(id), f(id), content(0, 0, window.x, window.y - FOOTER) {
    snapshot = PlugHost::fresh(f.inst());
  }
  std::string kind;
  FakeInstance f;
  EditorServices ed;
  panels::fx::FxView view;
  panels::fx::FxUi state;
  panels::keela::KeelaMemory keela;
  model::Plugin snapshot;
  ImRect content;
  double now = 0;
  std::function<void(EditorPanel&)> setup;  // run before each frame (to show a view, say)

  void operator()(panels::ui::Ui& ui) {
    if (setup) setup(*this);
    PlugHost host(f.inst(), ed, now += 1.0 / 60);
    if (kind == "vocoder") {
      panels::keela::panel(host, ui, content, keela, host.tap().get());
      return;
    }
    host.refresh();
    if (ed.snapshot) snapshot = *ed.snapshot;  // the values and state as the instance holds them now
    view.tap = host.tap();
    panels::fx::fx_panel(host, ui.cx, content, "plugin", snapshot, view, state, 0, true, nullptr, now);
  }
};

// The rows that offer an editor, in table order.
inline std::vector<std::string> editor_rows() {
  std::vector<std::string> ids;
  for (const clap::Def& row : clap::defs())
    if (has_editor(row.id)) ids.emplace_back(row.id);
  return ids;
}

}  // namespace plenvor::clap::gui::test
