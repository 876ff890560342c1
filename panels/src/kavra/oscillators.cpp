// The OSCILLATORS card: per oscillator a wave box that steps through the waves, a footage chooser,
// tuning and shape knobs and the oscillator's switches.
#include <algorithm>
#include <cmath>
#include <string>

#include "dsp/kavra/synth.h"
#include "dsp/tap.h"
#include "kavra/kit.h"
#include "kavra/sections.h"
#include "kit/paint.h"
#include "kit/trace.h"
#include "widgets/text_paint.h"

namespace plenvor::panels::kavra {

namespace {

namespace slots = dsp::kavra::synth;
using widgets::Align;

// Index order is the value of the octave parameter, so the position of an entry is what sseg shows
// and sets.
constexpr std::string_view FOOTAGES[] = {"32'", "16'", "8'", "4'", "2'"};
constexpr Rgba CENTRE_LINE = theme::rgb(0x1D, 0x17, 0x14);
// The control area's width is divided by this, so the fraction left after the knobs is room for
// switches. In a 195 px area the second oscillator gets 50 px columns: knobs centred at 25, 75 and
// 125, then SYNC from 152 to 195.
constexpr float COLUMNS[] = {3, 3.9f, 2.9f};  // knob columns across the control area

// ix0 and ix1 are the card's inner sides and bw is the width of the wave box, so the controls
// begin 10 px after ix0 + bw.
struct Row {
  size_t i;  // 0..2
  float top, bottom, ix0, ix1, bw;
};

// The wave box's tooltip: the wave's name with spaces, then the hint.
std::string wave_hint(size_t index, size_t count) {
  // An index past the oscillator's wave count gives an empty name instead of reading WAVES out of
  // range.
  std::string name = index < count ? std::string(dsp::kavra::WAVES[index]) : std::string();
  std::replace(name.begin(), name.end(), '_', ' ');
  return name + ": click for the next wave, right-click for the previous";
}

// Draws from the parameter values read at the start and handles the mouse last, so a click changes
// the parameter after this frame's wave has been drawn.
void wave_box(host::PanelHost& host, ui::Ui& ui, const Row& row, const dsp::FxTap* tap, bool live) {
  const OscParams& o = OSCS[row.i];
  const ImRect box(row.ix0, row.top, row.ix0 + row.bw, row.bottom);
  const float mid = (box.Min.y + box.Max.y) / 2;
  kit::fill(ui.painter, box, 5, WELL);
  kit::line(ui.painter, ImVec2(box.Min.x + 4, mid), ImVec2(box.Max.x - 4, mid), theme::to_im(CENTRE_LINE));
  const bool mixed = host.model(o.mix) > 0;
  // The tap may be null, so it is tested before its meter is read. The wave moves only while a
  // note is held and this oscillator has some level in the mix.
  const bool animates = live && tap && tap->meter(slots::SLOT_HELD) > 0.5f && mixed;
  // An oscillator mixed to zero keeps its wave on show, but blended towards the background.
  const Rgba colour = mixed ? OSC_COLOURS[row.i] : mixc(OSC_COLOURS[row.i], BG, 0.6f);
  const double wave = host.model(o.wave);
  wave_line(ui.painter, ImRect(box.Min.x + 6, box.Min.y + 4, box.Max.x - 6, box.Max.y - 4),
            wave_mix(wave, host.model(o.shape)), colour, animates);
  widgets::caps(ui.cx, ui.painter, ImVec2(box.Min.x + 6, box.Min.y + 9), {Align::Start, Align::Centre},
                std::to_string(row.i + 1), mixc(OSC_COLOURS[row.i], BRIGHT, 0.3f));
  // Pitch is reported in note numbers, where 69 is 440 Hz and twelve more doubles it: 81 gives 880
  // Hz. Only the first two oscillators show it.
  if (animates && row.i < 2) {
    const float pitch = tap->meter(row.i == 0 ? slots::SLOT_PITCH1 : slots::SLOT_PITCH2);
    widgets::text(ui.cx, ui.painter, ImVec2(box.Max.x - 5, box.Max.y - 8), {Align::End, Align::Centre},
                  kit::note_of(440 * std::pow(2.0, (pitch - 69) / 12.0)), 9, TEXT);
  }
  kit::stroke_inside(ui.painter, box, 5, 1, BORDER);
  const ui::Response r = ui::interact(ui, box, ui.make_id("sf_wave", row.i), ui::CLICK);
  // The third oscillator steps through six waves and the others through seven. Both click
  // directions and the tooltip use this count.
  const size_t count = row.i == 2 ? 6 : 7, index = seg_index(wave);
  if (r.hovered) ui::tooltip(ui, r, wave_hint(index, count));
  if (r.clicked) sset(host, o.wave, static_cast<double>((index + 1) % count));
  // Adding count before subtracting keeps the unsigned sum from wrapping below zero: with seven
  // waves, index 0 goes to 6. The interaction asks for left clicks only, so the right button is
  // read from ImGui.
  if (r.hovered && ImGui::IsMouseReleased(ImGuiMouseButton_Right))
    sset(host, o.wave, static_cast<double>((index + count - 1) % count));
}

void controls(host::PanelHost& host, ui::Ui& ui, const model::Plugin& snapshot, const Row& row) {
  const OscParams& o = OSCS[row.i];
  const Rgba colour = OSC_COLOURS[row.i];
  const float ax = row.ix0 + row.bw + 10;
  sseg(host, ui, ImRect(ax, row.top, row.ix1, row.top + 19), snapshot, o.octave, FOOTAGES, colour);
  const float k0 = row.top + 19;
  // Knobs share the height below the 19 px footage chooser. A 100 px row leaves 81 px, so the
  // centre lies 34 px down in it and the size, 42 px, is held to 40.
  const float y = k0 + 0.42f * (row.bottom - k0);
  const float size = std::clamp(0.52f * (row.bottom - k0), 26.0f, 40.0f);
  const float c = (row.ix1 - ax) / COLUMNS[row.i];
  skn(host, ui, snapshot, o.semi, "SEMI", colour, ImVec2(ax + 0.5f * c, y), size);
  skn(host, ui, snapshot, o.fine, "FINE", colour, ImVec2(ax + 1.5f * c, y), size);
  if (row.i < 2) skn(host, ui, snapshot, o.shape, "SHAPE", colour, ImVec2(ax + 2.5f * c, y), size);
  if (row.i == 1)
    slamp(host, ui, ImRect(ax + 3 * c + 2, y - 10, row.ix1, y + 10), snapshot, kp("osc2_sync"), "SYNC",
          colour);
  // With no SHAPE knob here, the third column holds two lamps stacked around the knobs' centre
  // line, 4 px apart.
  if (row.i == 2) {
    slamp(host, ui, ImRect(ax + 2 * c + 2, y - 22, row.ix1, y - 2), snapshot, kp("osc3_lfo"), "LO", colour);
    slamp(host, ui, ImRect(ax + 2 * c + 2, y + 2, row.ix1, y + 22), snapshot, kp("osc3_keytrack"), "KBD",
          colour);
  }
}

}  // namespace

void sf_oscillators(host::PanelHost& host, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot,
                    const dsp::FxTap* tap, bool live) {
  const ImRect in = card(ui, rect, "OSCILLATORS", ORANGE);
  const float rh = in.GetHeight() / 3;
  for (size_t i = 0; i < 3; ++i) {
    const float top = in.Min.y + static_cast<float>(i) * rh;
    // Each row gives up 6 px of its third as a gap. The wave box takes the smaller of two limits,
    // so it neither crowds the knobs in a narrow card nor stretches in a low one: 300 px wide with
    // 80 px rows gives 102, not 128.
    const Row row{i, top, top + rh - 6, in.Min.x, in.Max.x, std::min(0.34f * in.GetWidth(), 1.6f * (rh - 6))};
    wave_box(host, ui, row, tap, live);
    controls(host, ui, snapshot, row);
  }
}

}  // namespace plenvor::panels::kavra
