/*
 * Draws two compact boxes straight from the host's parameters and the synth's meters, keeping no
 * state between frames. The oscillator strip turns wave, shape, mix and octave into three small
 * wave cells, and a click writes the next wave back through the host. The mode box picks its
 * caption and its lamp from the sequencer and arpeggiator switches, then draws the sequencer's
 * sixteen steps as a small pitch graph. Both accept a null tap: the waves then stand still and no
 * step is marked as playing.
 */
#include "kavra/reduced.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "dsp/kavra/synth.h"
#include "dsp/tap.h"
#include "kavra/kit.h"
#include "kit/paint.h"
#include "widgets/text_paint.h"

namespace plenvor::panels::kavra {

namespace {

namespace slots = dsp::kavra::synth;
using widgets::Align;

constexpr std::string_view FEET[] = {"32", "16", "8", "4", "2"};

ImU32 im(Rgba c) { return theme::to_im(c); }

void box(ImDrawList* p, const ImRect& r) {
  kit::fill(p, r, 7, CARD);
  kit::stroke_inside(p, r, 7, 1, BORDER);
}

}  // namespace

void osc_strip(host::PanelHost& host, ui::Ui& ui, const ImRect& rect, const model::Plugin&,
               const dsp::FxTap* tap, bool live) {
  box(ui.painter, rect);
  // Three cells, two gaps of 2 px and margins of 6 px add up to the box's width.
  const float cw = (rect.GetWidth() - 16) / 3;
  const bool held = live && tap && tap->meter(slots::SLOT_HELD) > 0.5f;
  for (size_t n = 0; n < 3; ++n) {
    const OscParams& o = OSCS[n];
    const float x = rect.Min.x + 6 + (cw + 2) * static_cast<float>(n);
    const ImRect cell(x, rect.Min.y + 6, x + cw, rect.Max.y - 6);
    kit::fill(ui.painter, cell, 5, WELL);
    const double wave = host.model(o.wave);
    const bool sounding = host.model(o.mix) > 0;
    const Rgba colour = sounding ? OSC_COLOURS[n] : mixc(OSC_COLOURS[n], BG, 0.6f);
    wave_line(ui.painter, ImRect(cell.Min.x + 5, cell.Min.y + 14, cell.Max.x - 5, cell.Max.y - 4),
              wave_mix(wave, host.model(o.shape)), colour, sounding && held);
    // Limited to the last entry so that an octave value beyond the table cannot read past FEET.
    const size_t foot = std::min<size_t>(seg_index(host.model(o.octave)), 4);
    const std::string caption = std::to_string(n + 1) + "  " + std::string(FEET[foot]) + "'";
    widgets::caps(ui.cx, ui.painter, ImVec2(cell.Min.x + 6, cell.Min.y + 9), {Align::Start, Align::Centre},
                  caption, mixc(colour, BRIGHT, 0.3f));
    const ui::Response r = ui::interact(ui, cell, ui.make_id("sf_nw", n), ui::CLICK);
    if (r.hovered) ui::tooltip(ui, r, "Click for the next wave");
    // Wraps to the first wave after the sixth for the third oscillator and after the seventh for
    // the others.
    if (r.clicked) sset(host, o.wave, static_cast<double>((seg_index(wave) + 1) % (n == 2 ? 6 : 7)));
  }
}

void mode_box(host::PanelHost& host, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot,
              const dsp::FxTap* tap) {
  ImDrawList* p = ui.painter;
  box(p, rect);
  const bool seq = host.model(kp("seq_on")) > 0.5, arp = host.model(kp("arp_on")) > 0.5;
  widgets::caps(ui.cx, p, ImVec2(rect.Min.x + 10, rect.Min.y + 12), {Align::Start, Align::Centre},
                seq   ? "SEQUENCE"
                : arp ? "ARPEGGIO"
                      : "PATTERN OFF",
                seq || arp ? AMBER : MUTED);
  // The lamp switches the arpeggiator only when that runs alone; with both on or both off it acts
  // on the sequencer.
  slamp(host, ui, ImRect(rect.Max.x - 62, rect.Min.y + 4, rect.Max.x - 6, rect.Min.y + 22), snapshot,
        arp && !seq ? kp("arp_on") : kp("seq_on"), "ON", AMBER);
  const float m = (rect.GetWidth() - 16) / 16, T = rect.Min.y + 26, Bt = rect.Max.y - 8;
  // The zero line lies 30% up from the bottom, which leaves more room for notes above the root
  // than below.
  const float yb = Bt - 0.3f * (Bt - T);
  const size_t length = static_cast<size_t>(std::clamp(std::round(host.model(kp("seq_length"))), 1.0, 16.0));
  const bool running = tap && tap->meter(slots::SLOT_GENERATOR) > 0.5f;
  // Without a tap, -1 matches no step.
  const float step = tap ? tap->meter(slots::SLOT_STEP) : -1.0f;
  for (size_t i = 0; i < SEQ_STEPS; ++i) {
    const float cx = rect.Min.x + 8 + m * (static_cast<float>(i) + 0.5f);
    Rgba c = host.model(step_param(i, STEP_ACCENT)) > 0.5 ? FLAME : AMBER;
    // Steps past the pattern's length, or all of them while the sequencer is off, lose their
    // accent colour.
    if (i >= length || !seq) c = DIM;
    const bool playing = running && std::lround(step) == static_cast<long>(i);
    if (playing)
      kit::fill(p, ImRect(cx - m / 2 + 1, T, cx + m / 2 - 1, Bt), 3, kavra::alpha(AMBER, 35 / 255.0f));
    // A step that is off becomes a small ring on the zero line, whatever its note.
    if (host.model(step_param(i, STEP_ON)) <= 0.5) {
      p->AddCircle(ImVec2(cx, yb), 2.5f, im(c), 0, 1);
      continue;
    }
    // Scaled so that +24 ends 4 px below the top. With T at 26 and Bt at 126 the zero line is at
    // 96, +12 at 63 and +24 at 30.
    const float y = yb - (yb - T - 4) * static_cast<float>(host.model(step_param(i, STEP_NOTE))) / 24;
    const float half = std::max(m - 4, 3.0f) / 2;
    kit::fill(p, ImRect(cx - half, y - 2, cx + half, y + 2), 2, playing ? WHITE : c);
  }
}

}  // namespace plenvor::panels::kavra
