#include "fx/panel_table.h"

#include "fx/gate_panel.h"
#include "fx/space/delay_panel.h"
#include "fx/space/mod_panels.h"
#include "fx/space/reverb_panel.h"

namespace plenvor::panels::fx {

namespace {

void draw_gate(const Fx& fx, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot, FxView& view,
               std::string_view) {
  gate_panel(fx, ui, rect, snapshot, view.tap.get());
}

void draw_delay(const Fx& fx, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot, FxView& view,
                std::string_view) {
  space::echo_panel(fx, ui, rect, snapshot, view.tap.get());
}

void draw_reverb(const Fx& fx, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot, FxView& view,
                 std::string_view) {
  space::verb_panel(fx, ui, rect, snapshot, view.tap.get());
}

void draw_phaser(const Fx& fx, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot, FxView& view,
                 std::string_view) {
  space::phaser_panel(fx, ui, rect, snapshot, view.tap.get());
}

void draw_flanger(const Fx& fx, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot, FxView& view,
                  std::string_view) {
  space::flanger_panel(fx, ui, rect, snapshot, view.tap.get());
}

void draw_tremolo(const Fx& fx, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot, FxView& view,
                  std::string_view) {
  space::tremolo_panel(fx, ui, rect, snapshot, view.tap.get());
}

// A panel joins by naming its drawing function in its row.
constexpr PanelRow kRows[] = {
    {"gate", draw_gate},
    {"limiter", nullptr},
    {"amp", nullptr},
    {"multiband", nullptr},
    {"delay", draw_delay},
    {"reverb", draw_reverb},
    {"halftime", nullptr},
    {"eq", nullptr},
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
    {"fet", nullptr},
    {"opto", nullptr},
    {"buscomp", nullptr},
    {"clipper", nullptr},
    {"retro", nullptr},
    {"tubeeq", nullptr},
    {"bassenh", nullptr},
    {"saturator", nullptr},
    {"phaser", draw_phaser},
    {"flanger", draw_flanger},
    {"tremolo", draw_tremolo},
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
