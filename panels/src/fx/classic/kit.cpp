/*
 * Holds the geometry and painting the classic panels share. A panel first builds a Skeleton, which
 * paints the side wells and fixes accent, liveness and the control row's centre line; the other
 * helpers take their positions from it. The gain-reduction strip returns the area left under it,
 * which a panel can hand to the history. Text is measured before optional labels are drawn, so
 * that they give way when space is short.
 */
#include "fx/classic/kit.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "fx/dynamics/hist.h"
#include "kit/choice.h"
#include "kit/fmt.h"
#include "kit/paint.h"
#include "kit/pixel_grid.h"
#include "param/controls.h"
#include "widgets/text_paint.h"

namespace plenvor::panels::fx::classic {

namespace {

using widgets::Align;
constexpr widgets::Anchor LEFT_CENTRE{Align::Start, Align::Centre};
constexpr widgets::Anchor CENTRE{Align::Centre, Align::Centre};
constexpr widgets::Anchor RIGHT_CENTRE{Align::End, Align::Centre};

// A 1-point border inside the rectangle grown by 1 point, radius 5.
void outer_ring(ImDrawList* p, const ImRect& r) { kit::stroke_inside(p, kit::inset(r, -1), 5, 1, colours::RING); }

}  // namespace

HeroRects hero_rects(const dynamics::FrameRects& f) {
  const ImRect& top = f.top;
  const float h = top.GetHeight();
  HeroRects r;
  float side = 0;
  if (f.wide) {
    // The dial follows the height within limits and the well widens with it: a height of 250 gives
    // a dial of 75 and a side of 135, while 400 stops at 96 and 156. In the narrow frame the side
    // stays at 98.
    r.dial = std::clamp(0.3f * h, 64.0f, 96.0f);
    side = std::max(r.dial + 60, 130.0f);
  } else {
    r.dial = std::clamp(h - 46, 34.0f, 50.0f);
    side = std::max(r.dial + 26, 98.0f);
  }
  r.left = ImRect(top.Min.x, top.Min.y, top.Min.x + side, top.Max.y);
  r.right = ImRect(top.Max.x - side, top.Min.y, top.Max.x, top.Max.y);
  r.middle = ImRect(r.left.Max.x + 8, top.Min.y, r.right.Min.x - 8, top.Max.y);
  return r;
}

HeroRects hero(ImDrawList* painter, const dynamics::FrameRects& f) {
  const HeroRects r = hero_rects(f);
  for (const ImRect& well : {r.left, r.right}) {
    kit::fill(painter, well, 4, colours::WELL);
    kit::stroke_inside(painter, well, 4, 1, colours::EDGE);
  }
  return r;
}

std::pair<std::string, theme::Rgba> gr_readout(float g) {
  // Below 0.05 one decimal could round to "-0.0 dB", so the text is fixed there.
  const std::string text = g < 0.05f ? "0.0 dB" : "-" + kit::fixed(g, 1) + " dB";
  return {text, g > 0.05f ? colours::REDUCTION : colours::IDLE};
}

std::vector<float> gr_ticks(float full_scale_db) {
  const float step = full_scale_db > 18 ? 6.0f : 3.0f;
  std::vector<float> ticks;
  // The 0.01 of slack keeps a tick off the bar's right end. A scale of 12 gives 3, 6, 9 and one of
  // 24 gives 6, 12, 18.
  for (float t = step; t < full_scale_db - 0.01f; t += step) ticks.push_back(t);
  return ticks;
}

float shown_reduction(bool live, float reduction_db) {
  return live && reduction_db > 0 ? reduction_db : 0.0f;  // NaN fails the comparison
}

ImRect gr_bar(ui::Ui& ui, const ImRect& rect, std::string_view title, bool live, std::optional<SubLabel> sub,
              float reduction_db, float full_scale_db) {
  ImDrawList* p = ui.painter;
  const float x0 = rect.Min.x, y0 = rect.Min.y, x1 = rect.Max.x;
  const bool tall = rect.GetHeight() > 200;
  // clip_layout repeats this height and the gap of 6 used in the return value; change them
  // together.
  const float hs = tall ? 54.0f : 46.0f;
  const ImRect strip(x0, y0, x1, y0 + hs);
  kit::fill(p, strip, 4, colours::STRIP);
  const float g = shown_reduction(live, reduction_db);

  const ImRect t = widgets::caps(ui.cx, p, ImVec2(x0 + 8, y0 + 11), LEFT_CENTRE, title, colours::CAPTION);
  const auto [readout, readout_colour] = gr_readout(g);
  const ImRect r =
      widgets::num(ui.cx, p, ImVec2(x1 - 8, y0 + 12), RIGHT_CENTRE, readout, tall ? 17.0f : 15.0f, readout_colour);
  if (sub) {
    const float a = t.Max.x + 16;
    const float w = dynamics::text_w(ui.cx, sub->text, theme::Family::Proportional, 9.5f, 0.9f).first;
    // The readout is drawn first because its left edge decides whether the sub-label fits; a label
    // that would come within 12 points of it is skipped.
    if (a + w < r.Min.x - 12) widgets::caps(ui.cx, p, ImVec2(a, y0 + 11), LEFT_CENTRE, sub->text, sub->colour);
  }

  // Ends 9 points above the strip's bottom, which leaves room for the 3-point ticks under it.
  const ImRect bar(x0 + 8, y0 + hs - 19, x1 - 8, y0 + hs - 9);
  kit::fill(p, bar, 2, colours::TRACK);
  // Clamped so that 30 dB on a scale of 24 fills the bar and goes no further, while the readout
  // still shows the full number.
  const auto fraction = [&](float v) { return std::clamp(v / full_scale_db, 0.0f, 1.0f); };
  if (g > 0.02f)
    kit::fill(p, ImRect(bar.Min.x, bar.Min.y, bar.Min.x + bar.GetWidth() * fraction(g), bar.Max.y), 2,
              colours::REDUCTION);
  for (const float tick : gr_ticks(full_scale_db)) {
    // Rounding and then adding a half puts the line on the centre of a one-unit pixel column, so
    // it is not smeared over two.
    const float x = std::round(bar.Min.x + bar.GetWidth() * fraction(tick)) + 0.5f;
    kit::line(p, ImVec2(x, bar.Max.y), ImVec2(x, bar.Max.y + 3), theme::to_im(colours::CAPTION));
    if (tall) {
      char label[16];
      std::snprintf(label, sizeof label, "%g", static_cast<double>(tick));
      widgets::num(ui.cx, p, ImVec2(x, bar.Min.y - 7), CENTRE, label, 8, colours::CAPTION);
    }
  }
  // Borders come after the fills, which would otherwise cover them.
  kit::stroke_inside(p, bar, 2, 1, colours::EDGE);
  kit::stroke_inside(p, strip, 4, 1, colours::EDGE);
  outer_ring(p, strip);
  return ImRect(x0, y0 + hs + 6, x1, rect.Max.y);
}

void gr_history(ui::Ui& ui, const ImRect& rect, const dsp::FxTap* tap, bool keyed, float lo_db) {
  ImDrawList* p = ui.painter;
  kit::fill(p, rect, 4, colours::STRIP);
  const ImRect inner = kit::inset(rect, 1);
  p->PushClipRect(inner.Min, inner.Max, true);
  const float rule = rect.Min.y + 20.5f;
  kit::line(p, ImVec2(rect.Min.x, rule), ImVec2(rect.Max.x, rule), theme::to_im(dynamics::colours::RULE));
  // Without a tap the plot stays blank, but caption, legend and border are still drawn.
  if (tap) {
    const dynamics::Hist hist{*tap, ImRect(rect.Min.x, rect.Min.y + 21, rect.Max.x, rect.Max.y), 240, lo_db, 6};
    hist.grid(ui);
    hist.level(ui, 0, colours::INPUT, 0.3f, 0.7f);
    hist.level(ui, 1, colours::OUTPUT, 0, 0.95f);
    hist.gr(ui, 2, colours::REDUCTION);
    // The ring count is checked as well, since a keyed panel's tap may have no fourth ring.
    if (keyed && tap->rings().size() > 3) hist.level(ui, 3, colours::KEY, 0, 0.95f);
  }
  std::array<dynamics::Item, 4> legend{{{"IN", colours::INPUT},
                                        {"OUT", colours::OUTPUT},
                                        {"KEY", colours::KEY},
                                        {"GR", colours::REDUCTION}}};
  std::span<const dynamics::Item> items(legend);
  // Declared outside the `if` because `items` is a span that owns nothing; the array has to live
  // until head_key has read it.
  std::array<dynamics::Item, 3> unkeyed{legend[0], legend[1], legend[3]};
  if (!keyed) items = unkeyed;
  dynamics::head_key(ui, rect, "LEVEL \xC2\xB7 GAIN REDUCTION", "LEVEL", items);
  p->PopClipRect();
  kit::stroke_inside(p, rect, 4, 1, colours::EDGE);
  outer_ring(p, rect);
}

void under(ui::Ui& ui, const ImRect& control, std::string_view text) {
  widgets::caps(ui.cx, ui.painter, ImVec2((control.Min.x + control.Max.x) / 2, control.Max.y + 12), CENTRE, text,
                colours::IDLE);
}

size_t nearest_choice(std::span<const double> allowed, double value) {
  // The floor keeps the logarithm below away from zero and negative input.
  const double v = value > 0.000001 ? value : 0.000001;  // NaN and negatives count as the floor
  size_t best = 0;
  for (size_t i = 1; i < allowed.size(); ++i)
    if (std::fabs(std::log(v / allowed[i])) < std::fabs(std::log(v / allowed[best]))) best = i;
  return best;
}

void row_meter(ui::Ui& ui, const ImRect& knobs, float width, std::string_view caption, bool live, float value,
               theme::Rgba fill, std::string_view word) {
  ImDrawList* p = ui.painter;
  const float x0 = knobs.Max.x - width - 4;
  widgets::caps(ui.cx, p, ImVec2(x0, knobs.Min.y + 18), LEFT_CENTRE, caption, colours::CAPTION);
  const float m = (knobs.Min.y + knobs.Max.y) / 2;
  // Starts 4 points further left than `width` alone would put it and stops 10 short of the well's
  // edge, so the track is `width` - 6 long: 68 for a width of 74.
  const ImRect track(x0, m - 4, knobs.Max.x - 10, m + 4);
  kit::fill(p, track, 2, colours::TRACK);
  if (live) {
    // clamp lets a NaN through, so it is made 0 first and draws no fill.
    const float v = std::clamp(std::isnan(value) ? 0.0f : value, 0.0f, 1.0f);
    if (v > 0.01f) kit::fill(p, ImRect(x0, track.Min.y, x0 + track.GetWidth() * v, track.Max.y), 2, fill);
  }
  kit::stroke_inside(p, track, 2, 1, colours::EDGE);
  widgets::text(ui.cx, p, ImVec2(x0, knobs.Max.y - 18), LEFT_CENTRE, word, 10.5f, colours::IDLE);
}

// The half step places the fraction in the middle of the byte's step: 40 becomes 40.5 / 255, about
// 0.159.
theme::Rgba at_opacity(theme::Rgba c, int a) { return theme::alpha(c, (static_cast<float>(a) + 0.5f) / 255); }

Skeleton skeleton(const Fx& fx, ui::Ui& ui, const model::Plugin& snapshot, theme::Rgba accent,
                  const dynamics::FrameRects& f) {
  // A dimmed plugin counts as not live, which zeroes the reduction and empties the row meter. The
  // caller has built `f` by this point, so the wells go on top of whatever was painted while
  // making it.
  Skeleton s{f, accent_of(snapshot, accent), fx.live && !snapshot.dim, hero(ui.painter, f), 0};
  s.row_y = f.knobs.Min.y + 8 + f.knob / 2;
  return s;
}

void hero_knobs(const Fx& fx, ui::Ui& ui, const Skeleton& s, std::pair<dsp::ParamRef, std::string_view> left,
                std::pair<dsp::ParamRef, std::string_view> right, std::string_view left_caption,
                std::string_view right_caption) {
  const auto one = [&](const ImRect& col, std::pair<dsp::ParamRef, std::string_view> knob,
                       std::string_view caption) {
    const float x = (col.Min.x + col.Max.x) / 2, y = (col.Min.y + col.Max.y) / 2 - 14;
    param::knob(fx.host, ui, knob.first, knob.second, s.accent, x, y, s.h.dial);
    widgets::caps(ui.cx, ui.painter, ImVec2(x, col.Min.y + 12), CENTRE, caption, colours::CAPTION);
  };
  one(s.h.left, left, left_caption);
  one(s.h.right, right, right_caption);
}

std::optional<size_t> row_choice(ui::Ui& ui, const Skeleton& s, float x, float width, std::string_view salt,
                                 std::string_view kind, std::span<const std::string_view> labels, size_t selected,
                                 std::string_view caption) {
  // 22 points high and not centred on the row line: 9 above it, 13 below. `under` then puts the
  // caption 12 below the bottom edge.
  const ImRect rect(x, s.row_y - 9, x + width, s.row_y + 13);
  const auto pick = kit::segmented(ui, rect, ui.make_id(salt, kind), labels, selected, s.accent);
  under(ui, rect, caption);
  return pick;
}

}  // namespace plenvor::panels::fx::classic
