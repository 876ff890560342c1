// The analog synthesizer's editor panel: background, header (logo, title, preset arrows and box,
// the preset's category and description, meter, CPU readout, voicing and voice lamps) and the
// body, which shows the browser or one of three layouts by the body's size.
#include "kavra/root.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "dsp/kavra/patch.h"
#include "dsp/kavra/presets.h"
#include "dsp/kavra/synth.h"
#include "dsp/tap.h"
#include "json/value.h"
#include "kavra/reduced.h"
#include "kavra/sections.h"
#include "kit/buttons.h"
#include "kit/paint.h"
#include "widgets/text_paint.h"

namespace plenvor::panels::kavra {

namespace {

namespace presets = dsp::kavra::presets;
namespace slots = dsp::kavra::synth;
using widgets::Align;
using widgets::Anchor;

constexpr Anchor LEFT_CENTRE{Align::Start, Align::Centre};
constexpr Anchor RIGHT_CENTRE{Align::End, Align::Centre};
constexpr Rgba BOX_OPEN = theme::rgb(0x5B, 0x2E, 0x21);
// Index order is the value of the voicing parameter.
constexpr std::string_view VOICINGS[] = {"Mono", "Duo"};
constexpr float LEVEL_SHOWN = 0.004f;  // below -48 dB the meter is empty

ImU32 im(Rgba c) { return theme::to_im(c); }

// Gives the first preset with exactly this name. No match leaves the index empty, which hides the
// preset's details and sends either arrow to the first preset.
std::optional<size_t> factory_index(std::string_view name) {
  const auto list = presets::all();
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].name == name) return i;
  return std::nullopt;
}

// What the header's drawing functions share for one frame. It holds references, including one to
// the caller's local preset name, so it must not outlive the kavra_panel call that builds it. yc
// is the header's centre line, xr its right edge, and W the panel's width less 10 px on each side.
struct Header {
  host::PanelHost& host;
  ui::Ui& ui;
  const ImRect& rect;
  std::string_view slot;
  const model::Plugin& snapshot;
  KavraUi& state;
  const std::string& preset;
  std::optional<size_t> index;
  float yc, xr, W;
};

// The two arrows from x; their ids are kept apart from every other step control's.
void preset_arrows(const Header& h, float x) {
  for (int i = 0; i < 2; ++i) {
    const float x0 = x + 26.0f * static_cast<float>(i);
    const ImRect r(x0, h.rect.Min.y + 14, x0 + 24, h.rect.Min.y + 40);
    const ui::Response resp = ui::interact(h.ui, r, h.ui.make_id("header", "sf_step", i), ui::CLICK);
    kit::fill(h.ui.painter, r, 4, resp.hovered ? HOVER : CARD);
    widgets::text(h.ui.cx, h.ui.painter, r.GetCenter(), {Align::Centre, Align::Centre},
                  i == 0 ? "\xE2\x80\xB9" : "\xE2\x80\xBA", 15, resp.hovered ? BRIGHT : TEXT);
    if (resp.hovered) ui::tooltip(h.ui, resp, i == 0 ? "Previous preset" : "Next preset");
    if (!resp.clicked) continue;
    const auto list = presets::all();
    // step_target answers 0 for an empty list, which would index nothing, so the click is dropped
    // here.
    if (list.empty()) continue;
    const size_t target = step_target(list.size(), h.index, i == 0 ? -1 : 1);
    // Only asks the host to load the preset. The name on show comes from the snapshot's state, so
    // it changes once a later snapshot carries the new preset.
    h.host.command("kavra_patch", json::Value{{"track", std::string(h.slot)},
                                              {"preset", std::string(list[target].name)},
                                              {"from", "panel"}});
  }
}

// The preset box from x; answers its right edge.
float preset_box(const Header& h, float x) {
  // Takes 26% of the header's width up to 250 px: a width of 800 gives 208, and the limit holds
  // from about 962.
  const ImRect r(x, h.rect.Min.y + 14, x + std::min(0.26f * h.W, 250.0f), h.rect.Min.y + 40);
  const ui::Response resp = ui::interact(h.ui, r, h.ui.make_id("sf_preset"), ui::CLICK);
  // Copied before the click is handled, so the box is drawn in its old state, while the body,
  // drawn later from browser_open itself, switches in the same frame.
  const bool open = h.state.browser_open;
  kit::fill(h.ui.painter, r, 5, open ? BOX_OPEN : resp.hovered ? HOVER : WELL);
  kit::stroke_inside(h.ui.painter, r, 5, 1, open ? FLAME : BORDER);
  widgets::text_clipped(h.ui.cx, h.ui.painter, ImRect(r.Min.x + 10, r.Min.y, r.Max.x - 22, r.Max.y), h.preset,
                        BRIGHT, 13);
  h.ui.painter->AddTriangleFilled(ImVec2(r.Max.x - 16, h.yc - 2), ImVec2(r.Max.x - 8, h.yc - 2),
                                  ImVec2(r.Max.x - 12, h.yc + 3), im(TEXT));
  if (resp.hovered) ui::tooltip(h.ui, resp, "Browse presets: categories, tags, search, favourites");
  if (resp.clicked) h.state.browser_open = !h.state.browser_open;
  return r.Max.x;
}

void preset_details(const Header& h, float x) {
  // Narrow headers and presets outside the factory list show no details. Past this line the index
  // is valid, since it was found in the same list.
  if (h.W < 760 || !h.index) return;
  const presets::Preset& p = presets::all()[*h.index];
  const ImRect cap = widgets::caps(h.ui.cx, h.ui.painter, ImVec2(x, h.yc), LEFT_CENTRE, p.category, FLAME);
  // The description starts where the measured category ends and is clipped 430 px before the right
  // edge, clear of the readouts there.
  if (h.W > 1100)
    widgets::text_clipped(h.ui.cx, h.ui.painter,
                          ImRect(cap.Max.x + 10, h.rect.Min.y + 10, h.xr - 430, h.rect.Min.y + 44), p.about,
                          TEXT, 11);
}

// Meter, CPU readout, voicing and voice lamps at the right end.
void header_right(const Header& h, float level, float cpu, const dsp::FxTap* tap) {
  // Laid out from right to left: the CPU caption is placed from the measured left edge of the
  // number, and the voicing switch and lamps from the caption, so a longer number pushes them all
  // left.
  ImDrawList* p = h.ui.painter;
  const float xr = h.xr, yc = h.yc;
  kit::fill(p, ImRect(xr - 70, yc - 4, xr, yc + 4), 3, WELL);
  if (const float f = meter_fraction(level); f > 0)
    kit::fill(p, ImRect(xr - 70, yc - 4, xr - 70 + 70 * f, yc + 4), 3, meter_colour(level));
  char text[32];
  std::snprintf(text, sizeof text, "%.1f%%", static_cast<double>(cpu));
  const ImRect readout = widgets::num(h.ui.cx, p, ImVec2(xr - 82, yc), RIGHT_CENTRE, text, 10, TEXT);
  const float c = widgets::caps(h.ui.cx, p, ImVec2(readout.Min.x - 5, yc), RIGHT_CENTRE, "CPU", MUTED).Min.x;
  // The same width limit as in preset_details; below it only the meter and the CPU readout remain.
  if (h.W < 760) return;
  sseg(h.host, h.ui, ImRect(c - 134, h.rect.Min.y + 16, c - 14, h.rect.Min.y + 38), h.snapshot, kp("voicing"),
       VOICINGS, FLAME);
  const float voices = tap ? tap->meter(slots::SLOT_VOICES) : 0.0f;
  for (int k = 1; k <= 2; ++k) {
    const ImVec2 at(c - 166 + 10.0f * static_cast<float>(k), yc);
    // The lamps fill from the left: one voice lights the first, two light both. Without a tap the
    // count is 0 and both stay dim.
    if (voices >= static_cast<float>(k)) {
      p->AddCircleFilled(at, 6, im(kavra::alpha(FLAME, 63 / 255.0f)));
      p->AddCircleFilled(at, 3, im(ORANGE));
    } else {
      p->AddCircleFilled(at, 3, im(DIM));
    }
  }
}

// Height is tested before width. A body of 1000 by 380 gets three columns, 700 by 350 gets the
// filter beside two stacked boxes, and 700 by 370 gets the filter above them. From 390 px of
// height the full layout is used at any width.
void body(host::PanelHost& host, ui::Ui& ui, const ImRect& B, const model::Plugin& snapshot, KavraUi& state,
          const dsp::FxTap* tap, bool live) {
  const float W = B.GetWidth(), H = B.GetHeight();
  if (H >= 390) {
    kavra_full(host, ui, B, snapshot, state, tap, live);
  } else if (W >= 900) {
    // The side columns follow the width within limits and the filter takes the rest. At 1000 px
    // they are 240 and 300, which leaves the filter 444 after two gaps of 8.
    const float wl = std::clamp(0.24f * W, 240.0f, 330.0f), wr = std::clamp(0.3f * W, 260.0f, 460.0f);
    sf_oscillators(host, ui, ImRect(B.Min.x, B.Min.y, B.Min.x + wl, B.Max.y), snapshot, tap, live);
    sf_filter(host, ui, ImRect(B.Min.x + wl + 8, B.Min.y, B.Max.x - wr - 8, B.Max.y), snapshot, state, tap,
              live, false);
    // Must come before sf_pattern, which reads seq_tab to choose its view: a sequencer that is on
    // is brought to the front.
    if (!state.seq_tab && host.model(kp("seq_on")) > 0.5) state.seq_tab = true;
    sf_pattern(host, ui, ImRect(B.Max.x - wr, B.Min.y, B.Max.x, B.Max.y), snapshot, state, tap);
  } else if (H < 360) {
    const float split = B.Min.x + 0.56f * W;
    sf_filter(host, ui, ImRect(B.Min.x, B.Min.y, split, B.Max.y), snapshot, state, tap, live, false);
    // The 8 px gap is taken off before the split: at height 348 the strip gets 153 px and the mode
    // box the remaining 187.
    const ImRect strip(split + 8, B.Min.y, B.Max.x, B.Min.y + 0.45f * (H - 8));
    osc_strip(host, ui, strip, snapshot, tap, live);
    mode_box(host, ui, ImRect(strip.Min.x, strip.Max.y + 8, B.Max.x, B.Max.y), snapshot, tap);
  } else {
    sf_filter(host, ui, ImRect(B.Min.x, B.Min.y, B.Max.x, B.Min.y + 0.6f * H), snapshot, state, tap, live,
              false);
    // The strip's width stops at 260 px, so extra width goes to the mode box and its sixteen
    // steps.
    const ImRect strip(B.Min.x, B.Min.y + 0.6f * H + 8, B.Min.x + std::min(0.42f * W, 260.0f), B.Max.y);
    osc_strip(host, ui, strip, snapshot, tap, live);
    mode_box(host, ui, ImRect(strip.Max.x + 8, strip.Min.y, B.Max.x, B.Max.y), snapshot, tap);
  }
}

}  // namespace

// State that is absent, cannot be parsed or names no preset is shown as Init.
std::string preset_name(const std::optional<std::string>& state) {
  const auto parsed = dsp::kavra::patch::State::parse(state);
  return parsed && parsed->preset ? *parsed->preset : std::string("Init");
}

// Wraps at both ends: of five presets, back from 0 gives 4 and forward from 4 gives 0. An unknown
// position gives 0 in either direction. Testing n first avoids a modulo by zero, and adding n
// keeps the unsigned subtraction from wrapping.
size_t step_target(size_t n, std::optional<size_t> k, int direction) {
  if (n == 0 || !k || *k >= n) return 0;
  return direction < 0 ? (*k + n - 1) % n : (*k + 1) % n;
}

// Maps -48 to 0 dB onto 0 to 1, so a level of 0.5, about -6 dB, fills 0.875. The negated test also
// catches NaN and keeps zero away from the logarithm.
float meter_fraction(float level) {
  if (!(level > 0)) return 0;
  return std::clamp((20 * std::log10(level) + 48) / 48, 0.0f, 1.0f);
}

// The mix follows the same decibel scale as the bar's length, up to a level of 0.7; anything
// louder turns the whole bar red.
Rgba meter_colour(float level) { return level <= 0.7f ? mixc(FLAME, AMBER, meter_fraction(level)) : RED; }

void kavra_panel(host::PanelHost& host, ui::Ui& ui, const ImRect& rect, std::string_view slot,
                 const model::Plugin& snapshot, float& level, KavraUi& state, dsp::FxTap* tap) {
  const float x0 = rect.Min.x, y0 = rect.Min.y;
  kit::fill(ui.painter, rect, 0, BG);
  // Kept for the repaint test below, which asks for one more frame after the level has dropped
  // under LEVEL_SHOWN.
  const float previous = level;
  // Rises at once to a new peak and otherwise loses 12% per drawn frame; from 1.0 it passes
  // LEVEL_SHOWN after 44 frames. The level belongs to the caller, so the fall carries on from
  // frame to frame.
  level = std::max(tap ? tap->take_meter(slots::SLOT_PEAK) : 0.0f, level * 0.88f);
  // The load moves every block: read unwatched, it is shown when something else asks for a frame.
  const float cpu = tap ? tap->meter_unwatched(slots::SLOT_CPU) * 100 : 0.0f;
  // False without a tap or while the synth reports itself asleep; the waves then stand still.
  const bool live = tap && tap->meter(slots::SLOT_ASLEEP) < 0.5f;
  // The meter falls while it shows anything; a still panel asks for no frames.
  if (level > LEVEL_SHOWN || previous > LEVEL_SHOWN) ui.cx.request_repaint();

  mark(ui.painter, ImRect(x0 + 10, y0 + 11, x0 + 42, y0 + 43));
  const std::string preset = preset_name(snapshot.state);
  const Header h{host,
                 ui,
                 rect,
                 slot,
                 snapshot,
                 state,
                 preset,
                 factory_index(preset),
                 y0 + 27,
                 rect.Max.x - 10,
                 rect.GetWidth() - 20};
  const float t = kit::text_w(ui.cx, ui.painter, {0, 1}, "K A V R A", BRIGHT, x0 + 52, h.yc, 13, 600).Max.x;
  preset_arrows(h, t + 18);
  // The arrows take 50 px from t + 18, so the box begins 4 px after the second one.
  const float box_right = preset_box(h, t + 18 + 52 + 2);
  preset_details(h, box_right + 12);
  header_right(h, level, cpu, tap);

  const ImRect B(x0 + 10, y0 + 52, rect.Max.x - 10, rect.Max.y - 10);
  // Read after the header has handled its clicks, so opening or closing the browser takes effect
  // in this frame.
  if (state.browser_open)
    kavra_browser(host, ui, B, slot, state, preset);
  else
    body(host, ui, B, snapshot, state, tap, live);
}

}  // namespace plenvor::panels::kavra
