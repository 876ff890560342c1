// The invitation column of a rig without a capture report: the capture file in use with its
// cabinet choice, or the first steps with the instrument's starting rigs as chips.
#include <cmath>
#include <string>

#include "kit/buttons.h"
#include "kit/pixel_grid.h"
#include "kit/shapes.h"
#include "tovrin/views.h"
#include "tovrin/zozoziv.h"
#include "ui/response.h"
#include "widgets/text_paint.h"

namespace plenvor::panels::tovrin {
namespace {

using namespace zozoziv;

constexpr Rgba RING{70, 103, 106, 114};

// A chip's caption: the rig name without its instrument word.
std::string chip_caption(std::string name) {
  // Each ending is removed as often as it repeats, "guitar" before "bass". The leading space is
  // part of the match, so a rig named just "bass" keeps its name.
  for (const std::string_view tail : {" guitar", " bass"})
    while (name.size() >= tail.size() && std::string_view(name).ends_with(tail)) name.resize(name.size() - tail.size());
  return name;
}

// Needs capture_summary to be set, which invite_view checks before calling. From here y is a
// running cursor: each block adds its own height and the gap below it.
void capture_face(host::PanelHost& host, ui::Ui& ui, const ImRect& col, std::string_view track, TovrinUi& state) {
  const Derived& d = state.derived;
  ImDrawList* p = ui.painter;
  const float xc = col.Min.x, W = col.GetWidth();
  float y = col.Min.y;
  // The call sees y before the addition, so the title is drawn 2 down from the column's top, and y
  // ends 8 below the title.
  y += 2 + kit::paragraph(ui.cx, p, d.name, BRIGHT, xc, y + 2, W, 17) + 8;
  y += kit::paragraph(ui.cx, p, *d.capture_summary, BODY, xc, y, W, 10.5f) + 10;
  y += kit::paragraph(ui.cx, p,
                      "A NAM capture plays in place of Tovrin's amp. Gain drives it harder or softer, Tightness opens a "
                      "low cut ahead of it, and the tone knobs and cabinet sit after it.",
                      CAPTION, xc, y, W, 10.5f) +
       18;
  label(ui.cx, p, LEFT_CENTRE, "CABINET AFTER THE CAPTURE", CAPTION, xc, y + 3);
  y += 16;
  const std::string_view options[] = {"Add Tovrin's", "None (in the capture)"};
  // The marked option comes from the derived record, not from the click. A pick only sends the
  // command, and the mark moves once the slot's state text has changed and derive has rebuilt the
  // record. The order of the options matters, since index 0 is sent as "cab" true.
  if (const auto pick = seg(ui, ImRect(xc, y, xc + std::min(W, 260.0f), y + 24), "tw_nam_cab", options,
                            d.capture_cab ? 0 : 1, true))
    host.command("tovrin_load", json::Value{{"track", std::string(track)}, {"cab", *pick == 0}});
  // The 30 covers the 24 high switch and a gap of 6.
  y += 30 + kit::paragraph(ui.cx, p, "Amp-only and preamp captures want a cabinet; full-rig captures already have one.",
                           CAPTION, xc, y + 30, W, 10) +
       18;
  if (btn(ui, ImRect(xc, y, xc + 130, y + 22), "tw_nam_again", "Load another .nam\xE2\x80\xA6", false).clicked)
    pick_capture(host, state);
}

// One numbered step; answers the y below it.
float step(ui::Ui& ui, float xc, float W, float y, std::string_view marker, std::string_view title,
           const std::string& body) {
  ImDrawList* p = ui.painter;
  kit::ring(p, ImVec2(xc + 8, y + 9), 8, theme::to_im(RING), 24, 1);
  widgets::num(ui.cx, p, ImVec2(xc + 8, y + 9), CENTRE, marker, 9.5f, ACCENT);
  widgets::text(ui.cx, p, ImVec2(xc + 28, y + 9), LEFT_CENTRE, title, 12.5f, BRIGHT);
  // The body starts 22 down, beneath the title, and is indented by 28, so its wrap width shrinks
  // by the same amount. At y = 100 a body 30 high is drawn from 122 and the next step starts at
  // 166.
  return y + 22 + kit::paragraph(ui.cx, p, body, BODY, xc + 28, y + 22, W - 28, 10.5f) + 14;
}

void start_face(host::PanelHost& host, ui::Ui& ui, const ImRect& col, std::string_view track, TovrinUi& state) {
  const Derived& d = state.derived;
  ImDrawList* p = ui.painter;
  const float xc = col.Min.x, x1 = col.Max.x, y1 = col.Max.y, W = col.GetWidth();
  const std::string word(instrument_word(d));
  float y = col.Min.y;
  y += 2 + kit::paragraph(ui.cx, p, "Play your " + word + " through the tone of a record.", BRIGHT, xc, y + 2, W, 17) + 18;
  y = step(ui, xc, W, y, "1", "Capture a record's tone in the Plenvor DAW",
           "Open the song in the Plenvor DAW, mark a section where the " + word +
               " plays alone or clearly, and capture it: the rig it makes opens here with its match.");
  y = step(ui, xc, W, y, "2", "Or load a NAM capture",
           "Any .nam amp, pedal or full-rig capture plays here, with the tone knobs around it: "
           "\xE2\x80\x9CLoad .nam file\xE2\x80\xA6\xE2\x80\x9D under Load a capture, top right.");
  // Rounding and then adding a half centres the one-pixel line on a pixel row: y = 200.3 draws at
  // 204.5.
  kit::line(p, ImVec2(xc, std::round(y + 4) + 0.5f), ImVec2(x1, std::round(y + 4) + 0.5f), theme::to_im(HAIRLINE));
  y += 22;
  label(ui.cx, p, LEFT_CENTRE, "OR PLAY A STARTING RIG", CAPTION, xc, y + 3);
  y += 18;
  // The chips get what is left of the column, so a taller text above leaves room for fewer of
  // them.
  start_chips(host, ui, track, state, ImRect(xc, y, x1, y1));
}

}  // namespace

void start_chips(host::PanelHost& host, ui::Ui& ui, std::string_view track, TovrinUi& state, const ImRect& area) {
  // Without a rig list nothing is drawn, not even a placeholder.
  if (!state.rigs) return;
  const Derived& d = state.derived;
  const std::string word(instrument_word(d));
  const float xc = area.Min.x, x1 = area.Max.x, y1 = area.Max.y;
  float y = area.Min.y;
  float x = xc;
  size_t i = 0;
  for (const RigRow& row : *state.rigs) {
    // Skipped rigs do not advance i, so the widget ids number the shown chips without gaps.
    if (row.user || row.instrument != word) continue;
    const std::string caption = chip_caption(row.name);
    const float w = kit::text_width(ui.cx, caption, 11) + 20;
    // Chips flow from left to right and wrap. In an area 290 wide, chips of 90 start at 0, 96 and
    // 192; a fourth would start at 288 and run over, so it opens a new row 26 lower.
    if (x + w > x1) x = xc, y += 26;
    // Rows only move down, so the first chip that would cross the bottom edge ends the list.
    if (y + 22 > y1) break;
    const bool used = in_use(state, row);
    const ui::Response r = btn(ui, ImRect(x, y, x + w, y + 22), "tw_start", i, caption, used);
    ui::tooltip(ui, r, row.detail);
    // A click on the rig already in use is ignored, so it is not loaded a second time.
    if (r.clicked && !used) load_row(host, track, state, row);
    x += w + 6;
    ++i;
  }
}

void invite_view(host::PanelHost& host, ui::Ui& ui, const ImRect& column, std::string_view track, TovrinUi& state) {
  // The same field selects the face and is dereferenced by capture_face, so this test must stay in
  // front of that call.
  if (state.derived.capture_summary)
    capture_face(host, ui, column, track, state);
  else
    start_face(host, ui, column, track, state);
}

}  // namespace plenvor::panels::tovrin
