/*
 * Lays out and draws one frame of the panel. panel() first brings the kept state up to date from
 * the snapshot and the pending replies, then packs the edges and references into a Frame and hands
 * it to one of two layouts. The areas of a layout read the derived record and place themselves
 * from the Frame's edges. Clicks leave as commands or requests through the host; the tone itself
 * is not changed here, so their effect shows when a later snapshot or reply comes in.
 */
#include "tovrin/root.h"

#include <algorithm>
#include <array>
#include <string>

#include "dsp/param_ref.h"
#include "dsp/tovrin/rig/tovrin_params.h"
#include "host/link.h"
#include "kit/buttons.h"
#include "kit/paint.h"
#include "tovrin/derived.h"
#include "tovrin/tone_curves.h"
#include "tovrin/views.h"
#include "tovrin/zozoziv.h"
#include "ui/response.h"
#include "widgets/text_paint.h"

namespace plenvor::panels::tovrin {
namespace {

using namespace zozoziv;

// Being consteval, the lookup by name is done by the compiler, and the knob tables below hold
// finished references.
consteval dsp::ParamRef tone(std::string_view name) {
  return dsp::param_ref(::plenvor::tovrin::rig::TOVRIN_PARAMS, name);
}

struct Knob {
  dsp::ParamRef param;
  std::string_view caption;
};
// The order carries the grouping: tone_area sets gaps before index 3 and index 7 and counts on
// nine entries. Adding or moving a knob means changing those numbers too.
constexpr std::array<Knob, 9> WIDE_KNOBS{{{tone("input_db"), "INPUT TRIM"},
                                          {tone("gain"), "GAIN"},
                                          {tone("tight"), "TIGHTNESS"},
                                          {tone("bass"), "BASS"},
                                          {tone("mid"), "MID"},
                                          {tone("treble"), "TREBLE"},
                                          {tone("presence"), "PRESENCE"},
                                          {tone("cab_blend"), "CABINET"},
                                          {tone("level_db"), "OUTPUT"}}};
// The same nine parameters in the same order as the wide row, with captions short enough for
// narrower cells.
constexpr std::array<Knob, 9> COMPACT_NINE{{{tone("input_db"), "INPUT"},
                                            {tone("gain"), "GAIN"},
                                            {tone("tight"), "TIGHT"},
                                            {tone("bass"), "BASS"},
                                            {tone("mid"), "MID"},
                                            {tone("treble"), "TREBLE"},
                                            {tone("presence"), "PRES"},
                                            {tone("cab_blend"), "CAB"},
                                            {tone("level_db"), "OUTPUT"}}};
// For narrow panels: input_db, tight and cab_blend are left out here and remain reachable in the
// wider layouts.
constexpr std::array<Knob, 6> COMPACT_SIX{{{tone("gain"), "GAIN"},
                                           {tone("bass"), "BASS"},
                                           {tone("mid"), "MID"},
                                           {tone("treble"), "TREBLE"},
                                           {tone("presence"), "PRES"},
                                           {tone("level_db"), "OUTPUT"}}};

// Holds references and a view, so it must not outlive the call of panel() that built it. panel()
// fills it by position, so the order of the fields matters. The x and y edges are the panel's rect
// less its margins; yc is where the content under the top bar begins.
struct Frame {
  host::PanelHost& host;
  ui::Ui& ui;
  std::string_view track;
  TovrinUi& state;
  float x0, x1, y0, yb, yc;
};

void source_area(const Frame& f, float xl) {
  ImDrawList* p = f.ui.painter;
  const std::string word(instrument_word(f.state.derived));
  label(f.ui.cx, p, LEFT_CENTRE, "SOURCE", CAPTION, f.x0, f.yc + 6);
  const float w = std::min(xl - f.x0, 560.0f);
  // The heights returned by the two paragraphs push down what follows, so text that wraps to more
  // lines in a narrow column does not run into the link.
  const float h1 = kit::paragraph(f.ui.cx, p, "Capture the " + word + " tone of a record", BRIGHT, f.x0, f.yc + 26, w, 15);
  const float h2 = kit::paragraph(f.ui.cx, p,
                                  "Capturing happens in the Plenvor DAW: pick a section of a song where the " + word +
                                      " plays, and the rig it makes, with how close it came, opens here.",
                                  BODY, f.x0, f.yc + 36 + h1, w, 10.5f);
  host::link(f.ui, LEFT_CENTRE, "About capturing in the Plenvor DAW", DAW_ADDRESS, "tw_open",
             ImVec2(f.x0, f.yc + 56 + h1 + h2), ACCENT, BRIGHT);
}

void tone_area(const Frame& f, float xl, float yt) {
  ImDrawList* p = f.ui.painter;
  label(f.ui.cx, p, LEFT_CENTRE, "TONE  \xC2\xB7  ON TOP OF THE CAPTURED TONE", CAPTION, f.x0, yt + 6);
  const ui::Response reset = btn(f.ui, ImRect(xl - 56, yt - 3, xl, yt + 16), "tw_reset", "Reset", false);
  ui::tooltip(f.ui, reset, "Back to the tone as captured. One undo step.");
  if (reset.clicked) f.host.command("tovrin_set", json::Value{{"track", std::string(f.track)}, {"reset", true}});
  const float y = yt + 43;
  // Nine cells and two gaps of 30 share the width, with a cell held to 132. A width of 1000 gives
  // cells of about 104; at 1500 the cap applies, the block is 1248 wide and the centring below
  // starts it 126 points in.
  const float s = std::min((xl - f.x0 - 60) / 9, 132.0f);
  const float start = (f.x0 + xl) / 2 - (9 * s + 60) / 2;
  for (size_t k = 0; k < WIDE_KNOBS.size(); ++k) {
    // Counts the gaps to the left of knob k: none for 0 to 2, one for 3 to 6, two for 7 and 8.
    const float g = k < 3 ? 0.0f : k < 7 ? 1.0f : 2.0f;
    knob(f.host, f.ui, WIDE_KNOBS[k].param, WIDE_KNOBS[k].caption, start + s / 2 + static_cast<float>(k) * s + 30 * g,
         y, 34);
  }
  // The middle of each gap: three cells plus 15, then seven cells plus the first gap of 30 and
  // another 15.
  for (const float gap : {start + 3 * s + 15, start + 7 * s + 45}) vline(p, gap, y - 12, y + 12);
}

void load_area(const Frame& f, float xr) {
  ImDrawList* p = f.ui.painter;
  label(f.ui.cx, p, LEFT_CENTRE, "LOAD A CAPTURE", CAPTION, xr, f.yc + 6);
  const float h = kit::paragraph(f.ui.cx, p, LOAD_TEXT, BODY, xr, f.yc + 26, f.x1 - xr, 10.5f);
  // The click opens the file dialog and nothing more; the chosen file is picked up by take_replies
  // on a later frame.
  if (btn(f.ui, ImRect(xr, f.yc + 40 + h, xr + 170, f.yc + 68 + h), "tw_nam_plug", "Load .nam file\xE2\x80\xA6", true)
          .clicked)
    pick_capture(f.host, f.state);
}

void wide(const Frame& f, float py1) {
  const float w = f.x1 - f.x0;
  // The right column takes 26 percent of the width within 330 to 400, so 1200 gives 330 and 1400
  // gives 364. The 52 points between the columns have the vertical rule in their middle.
  const float rw = std::clamp(0.26f * w, 330.0f, 400.0f), xr = f.x1 - rw, xl = xr - 52;
  vline(f.ui.painter, xl + 26, f.y0 + 41, py1);
  // The source area is fixed to the top and the tone area to the bottom, and the result view gets
  // what lies between. At the smallest wide height of 460, measured from a top of 0, that is 238
  // to 308, so 70 points; taller fixed areas would use that up first.
  const float ys = f.yc + 130, yt = f.yb - 96;
  result_view(f.host, f.ui, ImRect(f.x0, ys + 40, xl, yt - 40), f.track, f.state);
  hline(f.ui.painter, f.x0, xl, ys + 20);
  hline(f.ui.painter, f.x0, xl, yt - 20);
  source_area(f, xl);
  tone_area(f, xl, yt);
  const float hl = std::min(130.0f, 0.6f * (f.yb - f.yc));
  load_area(f, xr);
  hline(f.ui.painter, xr, f.x1, f.yc + hl + 20);
  const float yr = f.yc + hl + 40;
  label(f.ui.cx, f.ui.painter, LEFT_CENTRE, "RIGS", CAPTION, xr, yr + 6);
  rigs_view(f.host, f.ui, ImRect(xr, yr + 22, f.x1, f.yb), f.track, f.state);
}

void compact_summary(const Frame& f, float lw, float yk) {
  ImDrawList* p = f.ui.painter;
  const Derived& d = f.state.derived;
  const float x0 = f.x0, yc = f.yc, pw = lw - 8;
  // Wrapped text is cut at the column's edge and above the knob row, since the paragraph heights
  // are not checked against the space.
  p->PushClipRect(ImVec2(x0, yc), ImVec2(x0 + lw, yk), true);
  label(f.ui.cx, p, LEFT_CENTRE, d.report ? "MATCH" : "STARTING RIG", CAPTION, x0, yc + 5);
  if (!d.report) {
    const std::string first = d.capture_summary ? "NAM capture" : d.voicing_label + " voicing, generic cabinet.";
    const std::string second = d.capture_summary ? *d.capture_summary : "Expand to capture a tone from a song.";
    const float h = kit::paragraph(f.ui.cx, p, first, BRIGHT, x0, yc + 22, pw, 11.5f);
    kit::paragraph(f.ui.cx, p, second, CAPTION, x0, yc + 28 + h, pw, 10.5f);
  } else {
    if (d.report->scored) {
      // The rect of the drawn number places "of 100", so one digit or three keep the same
      // distance.
      const ImRect s = kit::text_w(f.ui.cx, p, kit::TextAlign{0, 1}, whole(d.report->score), BRIGHT, x0 - 1, yc + 30, 28, 400);
      widgets::text(f.ui.cx, p, ImVec2(s.Max.x + 6, yc + 36), LEFT_CENTRE, "of 100", 10, CAPTION);
    } else {
      kit::text_w(f.ui.cx, p, kit::TextAlign{0, 1}, "Not scored", BRIGHT, x0, yc + 30, 17, 400);
    }
    const float h = kit::paragraph(f.ui.cx, p, playing(d, instrument_word(d)).first, BODY, x0, yc + 50, pw, 11);
    kit::paragraph(f.ui.cx, p, "confidence " + std::string(grade(d.report->confidence)), CAPTION, x0, yc + 54 + h, pw, 10);
  }
  p->PopClipRect();
}

void compact(const Frame& f) {
  const float w = f.x1 - f.x0;
  const float lw = std::clamp(0.34f * w, 150.0f, 230.0f);
  // The knob row starts 80 above the bottom edge but never less than 60 below yc. In a panel 150
  // high from a top of 0 that is 108 rather than 62, so the summary keeps its space and the knobs
  // run lower.
  const float yk = std::max(f.yb - 80, f.yc + 60);
  compact_summary(f, lw, yk);
  const ImRect pic(f.x0 + lw + 18, f.yc + 4, f.x1, yk);
  // With too little room left the picture is dropped rather than drawn squashed.
  if (pic.GetHeight() > 30 && pic.GetWidth() > 60) spectra(f.ui, pic, f.state.derived, true);
  hline(f.ui.painter, f.x0, f.x1, yk + 7);
  // The two arrays differ in type by their size, so both become spans to share one loop. At a
  // width of 520 six knobs get about 87 points each; just above it nine get about 58.
  const std::span<const Knob> knobs = w > 520 ? std::span<const Knob>(COMPACT_NINE) : std::span<const Knob>(COMPACT_SIX);
  const float n = static_cast<float>(knobs.size());
  for (size_t i = 0; i < knobs.size(); ++i)
    knob(f.host, f.ui, knobs[i].param, knobs[i].caption, f.x0 + (w / n) * (static_cast<float>(i) + 0.5f), yk + 30, 28);
}

}  // namespace

// One short side is enough: 1200 x 400 is compact, while exactly 800 x 460 is wide.
bool is_compact(const ImRect& rect) { return rect.GetWidth() < 800 || rect.GetHeight() < 460; }

void panel(host::PanelHost& host, ui::Ui& ui, const ImRect& rect, std::string_view track, const model::Plugin& plugin,
           TovrinUi& state, uint64_t revision) {
  // Another slot is shown, so the name typed for the former one is dropped and can't end up on a
  // save of this one. The rigs list is kept.
  if (plugin.id != state.kind) {
    state.kind = plugin.id;
    state.save_name.clear();
  }
  // Has to come before the drawing, because the views read state.derived. Taking the replies here
  // as well lets a rigs list that has just arrived show in the same frame.
  derive(state.derived, plugin, revision);
  take_replies(host, track, state);
  ui.painter->AddRectFilled(rect.Min, rect.Max, theme::to_im(BACKGROUND));
  const bool small = is_compact(rect);
  const float m = small ? 14 : 26, v = small ? 8 : 16;
  const float x0 = rect.Min.x + m, x1 = rect.Max.x - m, y0 = rect.Min.y + v, yb = rect.Max.y - v;
  const Frame f{host, ui, track, state, x0, x1, y0, yb, y0 + (small ? 40 : 52)};
  top_bar(host, ui, ImRect(x0, y0, x1, y0 + 30), track, state, small);
  hline(ui.painter, rect.Min.x, rect.Max.x, y0 + (small ? 35 : 41));
  if (small)
    compact(f);
  else
    wide(f, rect.Max.y);
}

}  // namespace plenvor::panels::tovrin
