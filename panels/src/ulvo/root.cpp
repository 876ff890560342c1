/*
 * Runs one frame of the panel: lays out the header, paints header and body, and turns clicks into
 * state changes or host commands. The header fills from both ends: the left run hands on the x
 * where it stopped, the right run hands on a shrinking right edge, and the caption gets the gap
 * between. A view picked in the header is written straight into UlvoState, and the body is chosen
 * afterwards, so it appears in the same frame. A preset step goes to the host instead, so its name
 * shows only once a later snapshot carries it.
 */
#include "ulvo/root.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "dsp/param_ref.h"
#include "dsp/ulvo/presets/presets.h"
#include "dsp/ulvo/ulvo_params.h"
#include "kit/paint.h"
#include "text/case.h"
#include "ui/response.h"
#include "ulvo/browser/favourites.h"
#include "ulvo/derived.h"
#include "ulvo/live.h"
#include "ulvo/modview/matrix.h"
#include "ulvo/style/controls.h"
#include "ulvo/style/mark.h"
#include "ulvo/style/paint.h"
#include "ulvo/synth/synth_layout.h"
#include "ulvo/views.h"
#include "widgets/text_paint.h"

namespace plenvor::panels::ulvo {

namespace {

// Evaluated at compile time, so looking a parameter up by name costs nothing per frame.
consteval dsp::ParamRef ulvo_param(std::string_view name) {
  return dsp::param_ref(dsp::ulvo::ULVO_PARAMS, name);
}

using namespace style;
using widgets::Align;
using widgets::Anchor;

// A tab's position is its View value: pick_view casts the index straight into state.view, so the
// order must follow the enum.
constexpr std::string_view VIEW_TABS[] = {"SYNTH", "MOD", "FX", "PRESETS"};
// Must stay a prefix of VIEW_TABS, because its indices go through the same pick_view.
constexpr std::string_view COMPACT_TABS[] = {"SYNTH", "MOD", "FX"};
// The index is the value sent to and read from the mode parameter, so the order is part of its
// meaning.
constexpr std::string_view MODES[] = {"Poly", "Mono", "Legato"};
constexpr Rgba BOX_OPEN_FILL{0x07, 0x1B, 0x17, 0x1E};
constexpr Rgba BOX_OPEN_EDGE{0x22, 0x88, 0x76, 0x99};
constexpr float PEAK_SHOWN = 0.004f;  // below -48 dBFS a meter shows nothing

// The meter bar's length fraction of a hold on the -48..0 dBFS scale.
float meter_fraction(float hold) {
  // The 1e-7 floor keeps the logarithm finite at silence. A hold of 0.5 is about -6 dB, so (-6 +
  // 48) / 48 fills 0.875 of the bar.
  return std::clamp((20 * std::log10(std::max(hold, 1e-7f)) + 48) / 48, 0.0f, 1.0f);
}

void meter(ImDrawList* p, float x0, float x1, float y0, float y1, float hold) {
  kit::fill(p, ImRect(x0, y0, x1, y1), 2, WELL);
  const float len = (x1 - x0) * meter_fraction(hold);
  if (len > 0) kit::fill(p, ImRect(x0, y0, x0 + len, y1), 2, hold > 0.9f ? RED : hold > 0.5f ? PALE : ACCENT);
}

void pick_view(host::PanelHost& host, UlvoState& state, size_t view) {
  if (view == PRESETS) {
    toggle_browser(host, state);
    return;
  }
  // Closing first stops a sounding preview and clears the built flag; the view it restores is then
  // overwritten below.
  if (state.view == PRESETS) ulvo_close_browser(host, state);
  state.view = static_cast<uint8_t>(view);
  state.picker_open = false;
}

const dsp::ulvo::presets::Preset* factory_preset(std::string_view name) {
  for (const auto& p : dsp::ulvo::presets::all())
    if (p.name == name) return &p;
  // Null is a normal answer: caption takes it to mean a preset of the user's own, unless the name
  // is Init.
  return nullptr;
}

void take_replies(host::PanelHost& host, UlvoState& state) {
  if (const auto favs = host.reply(browser::FAVS_KEY)) browser::take_favs(state.browser, *favs);
  if (const auto audition = host.reply(browser::AUDITION_KEY)) {
    // Cleared before the result is examined, so a failed audition does not stay marked busy.
    state.browser.audition_busy = false;
    if (!*audition) host.status(audition->error().message, true);
  }
}

struct Header {
  host::PanelHost& host;
  ui::Ui& ui;
  UlvoState& state;
  const HeaderLayout& g;
  std::string_view track;
};

// The preset stepping buttons from x; answers the x after them.
float stepping(const Header& h, float x) {
  const float C = h.g.C;
  constexpr const char* ARROWS[] = {"\u2039", "\u203A"};
  constexpr const char* HINTS[] = {"Previous preset", "Next preset"};
  for (int i = 0; i < 2; ++i) {
    // Two buttons 24 wide and 27 apart end at x + 51; the answer x + 56 leaves a gap of 5.
    const float left = x + 27.0f * static_cast<float>(i);
    const ui::Response r = btn(h.ui, ImRect(left, C - 12, left + 24, C + 12), h.ui.make_id("ulvo_step", i), ARROWS[i], false);
    ui::tooltip(h.ui, r, HINTS[i]);
    if (!r.clicked) continue;
    const auto list = dsp::ulvo::presets::all();
    // Steps from the name in the last snapshot, so two clicks before a new snapshot arrives ask
    // for the same preset.
    if (const auto target = step_target(list, h.state.derived.preset, i == 0 ? -1 : 1))
      h.host.command("synth_patch", json::Value{{"track", std::string(h.track)}, {"preset", list[*target].name}});
  }
  return x + 56;
}

// The preset box from xb; answers its right edge.
float preset_box(const Header& h, float x) {
  const HeaderLayout& g = h.g;
  // Repeats the 56 that stepping answers, since header passes both functions the same x; the two
  // must change together.
  const float xb = x + 56;
  // Takes what is left after reserving room for the right-hand controls. With L = 10 and R = 1010
  // the layout is neither narrow nor wide and x is 48: 1010 - 102 - (70 + 132 + 20 + 230 + 18) -
  // 80 = 358, which the clamp cuts to 250.
  float width = g.narrow ? g.R - (x + 54) - 100
                         : g.R - (x + 54) - ((g.W > 1180 ? 300.0f : 70.0f) + g.mw + 20 + g.tw + 18) - 80;
  // std::clamp lets NaN through, as every comparison with it is false, so NaN is replaced by the
  // minimum width first.
  width = std::isnan(width) ? (g.narrow ? 90.0f : 120.0f)
                            : g.narrow ? std::clamp(width, 90.0f, 260.0f) : std::clamp(width, 120.0f, 250.0f);
  const ImRect box(xb, g.C - 13, xb + width, g.C + 13);
  const ui::Response r = ui::interact(h.ui, box, h.ui.make_id("ulvo_preset"), ui::CLICK);
  const bool open = h.state.view == PRESETS;
  kit::fill(h.ui.painter, box, 5, open ? BOX_OPEN_FILL : r.hovered ? FACE_HOT : FACE);
  kit::stroke_inside(h.ui.painter, box, 5, 1, open ? BOX_OPEN_EDGE : LINE);
  // The 18 kept free on the right hold the chevron, which reaches 13.5 in from the edge.
  widgets::text_clipped(h.ui.cx, h.ui.painter, ImRect(xb + 10, box.Min.y, box.Max.x - 18, box.Max.y),
                        h.state.derived.preset, BRIGHT, g.narrow ? 12.0f : 13.5f);
  const float rx = box.Max.x, mid = g.C;
  const ImVec2 chevron[] = {ImVec2(rx - 13.5f, mid - 1.5f), ImVec2(rx - 10, mid + 2), ImVec2(rx - 6.5f, mid - 1.5f)};
  polyline(h.ui.painter, chevron, TEXT, 1);
  ui::tooltip(h.ui, r, "Browse presets: search, favourites, audition with the arrow keys");
  if (r.clicked) toggle_browser(h.host, h.state);
  return box.Max.x;
}

// The favourite star right of the box; answers its right edge.
float fav_star(const Header& h, float box_right) {
  const ImVec2 c(box_right + 17, h.g.C);
  const ImRect hit(c.x - 11, c.y - 11, c.x + 11, c.y + 11);
  const ui::Response r = ui::interact(h.ui, hit, h.ui.make_id("ulvo_fav"), ui::CLICK);
  browser::Browser& b = h.state.browser;
  // Runs on hover, ahead of a click, so the favourites can be asked for before the star is
  // toggled.
  if (r.hovered) browser::fav_load(h.host, b);
  const std::string& name = h.state.derived.preset;
  const bool is_fav = b.is_fav(name);
  star(h.ui.painter, is_fav, is_fav ? MACRO : r.hovered ? TEXT : DIM, c, 7);
  ui::tooltip(h.ui, r, is_fav ? "Remove from favourites" : "Add to favourites");
  if (r.clicked) browser::set_fav(h.host, b, name, !is_fav);
  return hit.Max.x;
}

// CPU and voice readouts ending at rh; answers the new right edge.
float readouts(const Header& h, const Live& live, float rh) {
  ui::Context& cx = h.ui.cx;
  ImDrawList* p = h.ui.painter;
  const float C = h.g.C;
  char cpu[32];
  std::snprintf(cpu, sizeof cpu, "%.1f%%", static_cast<double>(live.cpu) * 100);
  const ImRect num = widgets::num(cx, p, ImVec2(rh, C), Anchor{Align::End, Align::Centre}, cpu, 10, TEXT);
  // Built from right to left, because each text's measured left edge places the next item.
  const float xl = label(cx, p, RIGHT_MIDDLE, "CPU", DIM, ImVec2(num.Min.x - 5, C)).Min.x;
  const int n = std::clamp(static_cast<int>(h.host.model(ulvo_param("voices"))), 1, 16);
  // Dots stand 6 apart and light from the left. With 8 voices the first centre is at xl - 59 and
  // the last at xl - 17.
  for (int i = 0; i < n; ++i)
    p->AddCircleFilled(ImVec2(xl - 14 - 6.0f * static_cast<float>(n - i) + 3, C), 2,
                       theme::to_im(static_cast<float>(i) < live.voices ? PALE : DARK_DOT));
  return label(cx, p, RIGHT_MIDDLE, "VOICES", DIM, ImVec2(xl - 14 - 6.0f * static_cast<float>(n) - 6, C)).Min.x - 16;
}

void caption(const Header& h, float x0, float rh) {
  const float room = rh - x0;
  const std::string& name = h.state.derived.preset;
  // Both branches need a minimum room, which also covers a negative one when the tabs reach past
  // x0: nothing is drawn then.
  if (const auto* preset = factory_preset(name)) {
    if (room <= 70) return;
    const ImRect cap = label(h.ui.cx, h.ui.painter, LEFT_MIDDLE, text::to_upper(preset->category), ACCENT, ImVec2(x0, h.g.C));
    if (rh - cap.Max.x > 80)
      widgets::text_clipped(h.ui.cx, h.ui.painter, ImRect(cap.Max.x + 10, h.g.T, rh, h.g.B), preset->description, TEXT, 11);
  } else if (room > 90 && name != "Init") {
    label(h.ui.cx, h.ui.painter, LEFT_MIDDLE, "YOUR PRESET", MACRO, ImVec2(x0, h.g.C));
  }
}

void header(const Header& h, const Live& live, const Peaks& peaks) {
  const HeaderLayout& g = h.g;
  ImDrawList* p = h.ui.painter;
  const float s = g.narrow ? 11.0f : 15.0f;
  mark(h.ui.cx, p, ImRect(g.L, g.C - s, g.L + 2 * s, g.C + s), live.time * 0.35f);
  float x = g.L + 2 * s + 8;
  if (g.wide) x = spaced(h.ui.cx, p, LEFT_MIDDLE, "ULVO", BRIGHT, ImVec2(x, g.C), 11, 3.2f).Max.x + 16;
  stepping(h, x);
  // Nested because the star hangs on the box's right edge. A click on the box has already changed
  // state.view when the tabs below read it.
  const float star_right = fav_star(h, preset_box(h, x));

  meter(p, g.R - 46, g.R, g.C - 9, g.C - 2, peaks.left);
  meter(p, g.R - 46, g.R, g.C + 1, g.C + 8, peaks.right);
  // From here rh is the right edge still free: 46 for the meters and a gap of 12 are gone.
  float rh = g.R - 58;
  UlvoState& state = h.state;
  if (g.narrow) {
    if (g.W > 560 && state.view != PRESETS) {
      const size_t selected = state.view == MOD || state.view == FX ? state.view : size_t{SYNTH};
      if (const auto pick = tabs(h.ui, ImRect(rh - 156, g.C - 12, rh, g.C + 12), h.ui.make_id("ulvo_views_c"),
                                 COMPACT_TABS, selected, {}))
        pick_view(h.host, state, *pick);
      rh -= 166;
    }
  } else {
    if (g.W > 1180) rh = readouts(h, live, rh);
    // A negative value would turn into a huge size_t in the cast below, so it is raised to 0.
    const int mode = std::max(static_cast<int>(h.host.model(ulvo_param("mode"))), 0);
    const ImRect seg_rect(rh - g.mw, g.C - 12, rh, g.C + 12);
    if (const auto pick = seg(h.ui, seg_rect, h.ui.make_id("ulvo_mode"), MODES, static_cast<size_t>(mode), ACCENT))
      h.host.send(ulvo_param("mode"), static_cast<double>(*pick), std::nullopt);
    const float avail = (seg_rect.Min.x - 20) - (star_right + 12);
    // In the wide layout 140 is held back for the caption: an avail of 400 gives tabs of 260, and
    // after the gap of 18 the caption has 122. Otherwise the tabs take what they can, up to g.tw.
    const float width = g.wide ? std::clamp(avail - 140, 230.0f, 320.0f) : std::clamp(avail - 8, 150.0f, g.tw);
    const float right = seg_rect.Min.x - 20;
    if (const auto pick =
            tabs(h.ui, ImRect(right - width, g.C - 12, right, g.C + 12), h.ui.make_id("ulvo_views"), VIEW_TABS, state.view, {}))
      pick_view(h.host, state, *pick);
    rh = right - width - 18;
  }
  caption(h, star_right + 12, rh);
  hline(p, LINE, g.L, g.R, g.B + (g.narrow ? 3.0f : 6.0f));
}

void body(const ViewArgs& v, bool narrow) {
  UlvoState& state = v.state;
  // The order is the priority: the browser covers an open picker, and the picker covers the FX and
  // MOD views.
  if (state.view == PRESETS)
    ulvo_browser(v, narrow);
  else if (state.picker_open)
    ulvo_picker(v, state.picker_osc);
  else if (state.view == FX)
    ulvo_fxrack(v);
  else if (state.view == MOD)
    mod_view(v);
  else if (narrow || !synth_fits(v.rect))
    ulvo_compact(v);
  else
    ulvo_synth(v);
}

}  // namespace

HeaderLayout header_layout(const ImRect& rect) {
  HeaderLayout g;
  // Either a low or a slim panel is enough for the narrow layout, which changes the margin and row
  // height used below.
  g.narrow = rect.GetHeight() < 430 || rect.GetWidth() < 780;
  g.m = g.narrow ? 6.0f : 10.0f;
  g.h = g.narrow ? 28.0f : 36.0f;
  g.L = rect.Min.x + g.m;
  g.R = rect.Max.x - g.m;
  g.T = rect.Min.y + g.m;
  g.B = g.T + g.h;
  g.C = (g.T + g.B) / 2;
  g.W = g.R - g.L;
  // W excludes both margins, so a panel exactly 1200 across has W = 1180 and is not yet wide.
  g.wide = !g.narrow && g.W > 1180;
  g.tw = g.wide ? 320.0f : 230.0f;
  g.mw = g.wide ? 168.0f : 132.0f;
  return g;
}

std::optional<size_t> step_target(std::span<const dsp::ulvo::presets::Preset> list, std::string_view current,
                                  int direction) {
  const size_t n = list.size();
  // Without this an empty list would fall through to the answer 0, an index the caller would read
  // out of bounds.
  if (n == 0) return std::nullopt;
  const auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.name == current; });
  if (it == list.end()) return 0;
  const size_t pos = static_cast<size_t>(it - list.begin());
  // Adding n first keeps the unsigned subtraction from wrapping below zero: with 5 presets,
  // stepping back from 0 gives (0 + 4) % 5 = 4.
  return direction < 0 ? (pos + n - 1) % n : (pos + 1) % n;
}

void ulvo_close_browser(host::PanelHost& host, UlvoState& state) {
  // PRESETS as the previous view would leave the browser open, so SYNTH stands in for it.
  state.view = state.prev_view == PRESETS ? uint8_t{SYNTH} : state.prev_view;
  state.browser.built = false;
  // The flag is dropped with the command, so closing again sends no second stop.
  if (state.browser.previewing) {
    host.command("sound_preview_stop", json::Value::object());
    state.browser.previewing = false;
  }
}

void toggle_browser(host::PanelHost& host, UlvoState& state) {
  if (state.view == PRESETS) {
    ulvo_close_browser(host, state);
    return;
  }
  // Must be saved before the view is overwritten, or closing would find PRESETS here and land on
  // SYNTH.
  state.prev_view = state.view;
  state.view = PRESETS;
  // body tests the browser first, so a picker left open would come back when the browser closes.
  state.picker_open = false;
}

void ulvo_panel(host::PanelHost& host, ui::Ui& ui, const ImRect& rect, std::string_view track,
                const model::Plugin& snapshot, dsp::FxTap* tap, double now, Peaks& peaks, UlvoState& state) {
  const auto start = std::chrono::steady_clock::now();
  // Replies and derived values come before any drawing, so the star and preset name paint from
  // this frame's data.
  take_replies(host, state);
  refresh_derived(state.derived, snapshot);
  const std::array<double, 4> macros = {host.model(ulvo_param("macro1")), host.model(ulvo_param("macro2")),
                                        host.model(ulvo_param("macro3")), host.model(ulvo_param("macro4"))};
  const Live live = read_live(tap, snapshot.params, macros, peaks, now);
  // Falling meters need frames until they are out of sight.
  if (std::max(peaks.left, peaks.right) > PEAK_SHOWN) ui.cx.request_repaint();

  ground(ui.painter, rect);
  const HeaderLayout g = header_layout(rect);
  header(Header{host, ui, state, g, track}, live, peaks);
  // The larger offset below g.B leaves room for the header's rule, drawn at 3 or 6 under it.
  const ImRect body_rect(g.L, g.B + (g.narrow ? 7.0f : 12.0f), g.R, rect.Max.y - g.m);
  body(ViewArgs{host, ui, state, body_rect, track, snapshot, live}, g.narrow);

  source_drag_overlay(ui, state);
  // A drag of a source chip or rack unit ends with the first release.
  const bool released = ImGui::IsMouseReleased(ImGuiMouseButton_Left) || !ImGui::IsAnyMouseDown();
  if (released) {
    state.src_drag.reset();
    state.src_drag_from = ImVec2(0, 0);
    state.fx_drag.reset();
  }
  browser::recent_track(host, state.browser, state.derived.preset);

  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  state.timing.record(true, state.layers, static_cast<float>(std::max(ms, 0.0)));
}

}  // namespace plenvor::panels::ulvo
