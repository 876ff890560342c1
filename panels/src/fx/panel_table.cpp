/*
 * Turns a plug-in id into the function that draws its editor panel. The panels take differing
 * arguments, so small adapters bring them to the one signature a table row can store; panels that
 * already match it are named in the table directly. panel_row finds the row by id, and whoever
 * holds the row draws through its pointer. The adapters keep nothing themselves: state that must
 * outlast a frame lives in the editor's view, and the adapters for the larger instruments create
 * their panel's record there on the first draw. The table is constant and lives as long as the
 * program.
 */
#include "fx/panel_table.h"

#include "chop/chop_panel.h"
#include "fx/amp_panel.h"
#include "fx/classic/panels.h"
#include "fx/color/entries.h"
#include "fx/drums/drums_panel.h"
#include "fx/dynamics/panels.h"
#include "fx/eq/eq_panel.h"
#include "fx/gate_panel.h"
#include "fx/limiter_panel.h"
#include "fx/multiband_panel.h"
#include "fx/rack/rack.h"
#include "fx/space/delay_panel.h"
#include "fx/space/mod_panels.h"
#include "fx/space/reverb_panel.h"
#include "fx/tune/tune_panel.h"
#include "fx/vocal_rhythm/panels.h"
#include "kavra/sections.h"
#include "kavra/state.h"
#include "lindell/lindell_panel.h"
#include "tonnell/panel.h"
#include "tovrin/root.h"
#include "ulvo/root.h"

namespace plenvor::panels::fx {

namespace {

// The id text stays unnamed because this panel has no use for it, yet the parameter must remain,
// or the function would no longer fit PanelFn and could not stand in a row.
void draw_gate(const Fx& fx, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot, FxView& view,
               std::string_view) {
  // get() only lends the tap and leaves the view as its owner; an empty view.tap arrives in the
  // panel as a null pointer.
  gate_panel(fx, ui, rect, snapshot, view.tap.get());
}

void draw_limiter(const Fx& fx, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot, FxView& view,
                  std::string_view) {
  limiter_panel(fx, ui, rect, snapshot, view.tap.get());
}

void draw_amp(const Fx& fx, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot, FxView& view,
              std::string_view) {
  // The whole view goes along here instead of the tap alone, so this panel can also reach the
  // spectra and slots kept in it.
  amp_panel(fx, ui, rect, snapshot, view);
}

void draw_multiband(const Fx& fx, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot, FxView& view,
                    std::string_view) {
  multiband_panel(fx, ui, rect, snapshot, view);
}

void draw_compressor(const Fx& fx, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot, FxView& view,
                     std::string_view) {
  dynamics::comp_panel(fx, ui, rect, snapshot, view.tap.get());
}

void draw_deesser(const Fx& fx, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot, FxView& view,
                  std::string_view) {
  dynamics::deesser_panel(fx, ui, rect, snapshot, view);
}

void draw_transient(const Fx& fx, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot, FxView& view,
                    std::string_view) {
  dynamics::transient_panel(fx, ui, rect, snapshot, view.tap.get());
}

void draw_imager(const Fx& fx, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot, FxView& view,
                 std::string_view) {
  dynamics::imager_panel(fx, ui, rect, snapshot, view);
}

void draw_chorus(const Fx& fx, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot, FxView& view,
                 std::string_view) {
  dynamics::chorus_panel(fx, ui, rect, snapshot, view.tap.get());
}

// The editor passes "plugin" both as the widget id and as the target of the EQ's band requests.
void draw_eq(const Fx& fx, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot, FxView& view,
             std::string_view target) {
  // Here the id text is forwarded, and the panel takes it between the rectangle and the snapshot,
  // not last as in PanelFn.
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

void draw_halftime(const Fx& fx, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot, FxView& view,
                   std::string_view) {
  vocal_rhythm::halftime_panel(fx, ui, rect, snapshot, view.tap.get());
}
void draw_voice(const Fx& fx, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot, FxView& view,
                std::string_view) {
  vocal_rhythm::voice_panel(fx, ui, rect, snapshot, view);
}
void draw_rider(const Fx& fx, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot, FxView& view,
                std::string_view) {
  vocal_rhythm::rider_panel(fx, ui, rect, snapshot, view.tap.get());
}
void draw_resonance(const Fx& fx, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot, FxView& view,
                    std::string_view) {
  vocal_rhythm::resonance_panel(fx, ui, rect, snapshot, view);
}
void draw_tune(const Fx& fx, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot, FxView& view,
               std::string_view) {
  tune::tune_panel(fx, ui, rect, snapshot, view);
}

void draw_delay(const Fx& fx, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot, FxView& view,
                std::string_view) {
  // The row id and the panel's name differ here, as they do for the reverb below: the lookup
  // compares the id "delay", while the function is called echo_panel.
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

// The seven stand-alone rack effects share the generic knob rack.
void draw_rack(const Fx& fx, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot, FxView& view,
               std::string_view) {
  // One adapter serves several rows and drops the id text, so the panel has to tell the effects
  // apart from its other arguments.
  rack::rack_fx_panel(fx, ui, rect, snapshot, view.tap.get());
}

void draw_synth(const Fx& fx, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot, FxView& view,
                std::string_view) {
  dynamics::synth_panel(fx, ui, rect, snapshot, view.tap.get());
}

void draw_drums(const Fx& fx, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot, FxView& view,
                std::string_view) {
  // Of the snapshot only the dim value is passed on, and of the context only the host. A drums
  // panel that needs the project, the clock or a parameter from the snapshot needs a wider
  // signature first.
  drums::drums_panel(fx.host, ui, rect, snapshot.dim, view);
}

// The wavetable synthesizer's panel keeps its own record (views, browser, peak holds) in the view.
void draw_ulvo(const Fx& fx, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot, FxView& view,
               std::string_view track) {
  // The record is made on the first draw and found again on later frames. Making it anew on each
  // call would close the browser and drop the peak holds with every frame.
  if (!view.ulvo) view.ulvo = std::make_shared<ulvo::UlvoMemory>();
  // The peaks and the view state are passed as two parts of the same record, which the line above
  // has made sure exists before it is dereferenced.
  ulvo::ulvo_panel(fx.host, ui, rect, track, snapshot, view.tap.get(), fx.now, view.ulvo->peaks, view.ulvo->state);
}

// The editor passes "plugin" as the slot its commands name.
void draw_chop(const Fx& fx, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot, FxView& view,
               std::string_view target) {
  // As the record hangs on the view, two editors with separate views of the same plug-in do not
  // share it unless their views are given the same pointer.
  if (!view.chop) view.chop = std::make_shared<chop::ChopView>();
  chop::panel(fx.host, ui, rect, target, snapshot, *view.chop, view.tap.get());
}

// The amp rig's panel rebuilds its rig record only when the snapshot's revision moves.
void draw_tovrin(const Fx& fx, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot, FxView& view,
                 std::string_view target) {
  if (!view.tovrin) view.tovrin = std::make_shared<tovrin::TovrinUi>();
  // The revision travels beside the record because the record outlives the frame: comparing the
  // two tells the panel whether what it built earlier still fits the snapshot.
  tovrin::panel(fx.host, ui, rect, target, snapshot, *view.tovrin, view.revision);
}

// The analog synthesizer's panel keeps its meter level and GUI state in the view.
void draw_kavra(const Fx& fx, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot, FxView& view,
                std::string_view slot) {
  // This check must stay ahead of the call below, which binds two members of the record and would
  // otherwise go through a null pointer.
  if (!view.kavra) view.kavra = std::make_shared<kavra::KavraMemory>();
  kavra::kavra_panel(fx.host, ui, rect, slot, snapshot, view.kavra->level, view.kavra->ui, view.tap.get());
}

// The drum-kit sampler's panel keeps its state (views, browser, pad edits) in the view; it plays at
// the project's sample rate.
void draw_tonnell(const Fx& fx, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot, FxView& view,
                  std::string_view track) {
  if (!view.tonnell) view.tonnell = std::make_shared<tonnell::TonnellState>();
  // Without a project there is no rate to read, so 48000 Hz stands in and the panel still gets a
  // usable, non-zero rate.
  const double rate = fx.project ? fx.project->sample_rate : 48000.0;
  // The frame is filled by position, so its values must keep the order of the fields in
  // tonnell::Frame. It is built afresh for each draw and ends with this call, so the panel must
  // not keep its address.
  const tonnell::Frame f{fx.host, ui, track, fx.now, rate, view.tap.get()};
  tonnell::panel(f, rect, snapshot, *view.tonnell);
}

// The chord instrument's panel keeps its display cache and lights in the view.
void draw_lindell(const Fx& fx, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot, FxView& view,
                  std::string_view track) {
  // The display cache survives between frames only because an existing record is left untouched
  // here.
  if (!view.lindell) view.lindell = std::make_shared<lindell::LindellUi>();
  lindell::lindell_panel(fx.host, ui, rect, track, snapshot, *view.lindell, view.tap.get());
}

// A panel joins by naming its drawing function in its row.
constexpr PanelRow ROWS[] = {
    {"gate", draw_gate},
    {"limiter", draw_limiter},
    {"amp", draw_amp},
    {"multiband", draw_multiband},
    {"delay", draw_delay},
    {"reverb", draw_reverb},
    {"halftime", draw_halftime},
    {"eq", draw_eq},
    {"ott", draw_rack},
    {"pump", draw_rack},
    {"gater", draw_rack},
    {"shimmer", draw_rack},
    {"autowah", draw_rack},
    {"shifter", draw_rack},
    {"distortion", draw_rack},
    {"synth", draw_synth},
    {"drums", draw_drums},
    {"compressor", draw_compressor},
    {"deesser", draw_deesser},
    {"transient", draw_transient},
    {"imager", draw_imager},
    {"chorus", draw_chorus},
    {"fet", draw_fet},
    {"opto", draw_opto},
    {"buscomp", draw_buscomp},
    {"clipper", draw_clipper},
    {"retro", color::draw_retro},
    {"tubeeq", color::draw_tubeeq},
    {"bassenh", color::draw_bassenh},
    {"saturator", color::draw_saturator},
    {"phaser", draw_phaser},
    {"flanger", draw_flanger},
    {"tremolo", draw_tremolo},
    {"voice", draw_voice},
    {"rider", draw_rider},
    {"resonance", draw_resonance},
    {"tune", draw_tune},
    {"ulvo", draw_ulvo},
    {"chop", draw_chop},
    {"tovrin", draw_tovrin},
    {"kavra", draw_kavra},
    {"tonnell", draw_tonnell, &TONNELL_FRAME},
    {"lindell", draw_lindell},
};

}  // namespace

// The span points straight at the constant table, so it stays valid for the whole run and its rows
// come in the order written above.
std::span<const PanelRow> panel_rows() { return ROWS; }

// A plain scan from the top; the first match wins, so a second row with the same id would never be
// reached. The comparison is exact: "eq" finds its row, "EQ" and an empty id find none.
const PanelRow* panel_row(std::string_view id) {
  // The loop variable must be a reference. With a copy, the address returned below would point at
  // a local that is gone once the function returns.
  for (const PanelRow& row : ROWS)
    if (row.id == id) return &row;
  // Callers have to test for null before they read the drawing function or the frame colours.
  return nullptr;
}

}  // namespace plenvor::panels::fx
