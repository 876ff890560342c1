#include "fx/panel_table.h"

#include "fx/classic/panels.h"
#include "fx/color/entries.h"
#include "fx/eq/eq_panel.h"
#include "fx/gate_panel.h"

namespace plenvor::panels::fx {

namespace {

void draw_gate(const Fx& fx, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot, FxView& view,
               std::string_view) {
  gate_panel(fx, ui, rect, snapshot, view.tap.get());
}

// The editor passes "plugin" both as the widget id and as the target of the EQ's band requests.
void draw_eq(const Fx& fx, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot, FxView& view,
             std::string_view target) {
  eq_panel(fx, ui, rect, target, snapshot, view);
}

void draw_fet(const Fx& fx, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot, FxView& view,
              std::string_view) {
  classic::fet_panel(fx, ui, rect, snapshot, view.tap.get());
}

void draw_opto(const Fx& fx, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot, FxView& view,
               std::string_view) {
  classic::opto_panel(fx, ui, rect, snapshot, view.tap.get());
}

void draw_buscomp(const Fx& fx, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot, FxView& view,
                  std::string_view) {
  classic::buscomp_panel(fx, ui, rect, snapshot, view.tap.get());
}

void draw_clipper(const Fx& fx, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot, FxView& view,
                  std::string_view) {
  classic::clipper_panel(fx, ui, rect, snapshot, view);
}

// A panel joins by naming its drawing function in its row.
constexpr PanelRow kRows[] = {
    {"gate", draw_gate},
    {"limiter", nullptr},
    {"amp", nullptr},
    {"multiband", nullptr},
    {"delay", nullptr},
    {"reverb", nullptr},
    {"halftime", nullptr},
    {"eq", draw_eq},
    // The stand-alone rack effects share the generic knob rack.
    {"ott", nullptr},
    {"pump", nullptr},
    {"gater", nullptr},
    {"shimmer", nullptr},
    {"autowah", nullptr},
    {"shifter", nullptr},
    {"distortion", nullptr},
    {"synth", nullptr},
    {"drums", nullptr},
    {"compressor", nullptr},
    {"deesser", nullptr},
    {"transient", nullptr},
    {"imager", nullptr},
    {"chorus", nullptr},
    {"fet", draw_fet},
    {"opto", draw_opto},
    {"buscomp", draw_buscomp},
    {"clipper", draw_clipper},
    {"retro", color::draw_retro},
    {"tubeeq", color::draw_tubeeq},
    {"bassenh", color::draw_bassenh},
    {"saturator", color::draw_saturator},
    {"phaser", nullptr},
    {"flanger", nullptr},
    {"tremolo", nullptr},
    {"voice", nullptr},
    {"rider", nullptr},
    {"resonance", nullptr},
    {"tune", nullptr},
};

}  // namespace

std::span<const PanelRow> panel_rows() { return kRows; }

const PanelRow* panel_row(std::string_view id) {
  for (const PanelRow& row : kRows)
    if (row.id == id) return &row;
  return nullptr;
}

}  // namespace plenvor::panels::fx
