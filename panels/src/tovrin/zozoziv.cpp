/*
 * Draws the controls of the amp rig panel straight into a draw list and turns pointer input into
 * clicks, picks and parameter changes. Colours pass through `a` when they need an alpha, hairlines
 * through `snap`, and curves through `polyline`, which moves their points to GUI positions. The
 * button, the segments and the knob ask `ui::interact` before they paint, because the response
 * chooses the colours. Selections live with the caller and parameter values with the host, so each
 * call draws from what it is given that frame.
 */
#include "tovrin/zozoziv.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "kit/fmt.h"
#include "kit/paint.h"
#include "kit/pixel_grid.h"
#include "kit/shapes.h"
#include "marks/png_mark.h"
#include "param/controls.h"
#include "param/drag_maps.h"
#include "param/position.h"
#include "theme/text_format.h"
#include "ui/galley.h"

namespace plenvor::panels::zozoziv {
namespace {

constexpr float PI = std::numbers::pi_v<float>;

ImU32 im(Rgba c) { return theme::to_im(c); }

// Screen y grows downwards, so a growing angle runs clockwise. The middle knob position gives 3 PI
// / 2, whose sine is -1, and the point lands r above the centre.
ImVec2 on_circle(float x, float y, float r, float angle) { return ImVec2(x + r * std::cos(angle), y + r * std::sin(angle)); }

// Screen angle of a knob position: 0 lower left, 0.5 straight up, 1 lower right.
float angle_of(float t) { return 3 * PI / 4 + t * 3 * PI / 2; }

// Strokes an open line. Fewer than two points, no width or a fully transparent colour paint
// nothing, so callers need no checks of their own.
void polyline(ImDrawList* painter, std::span<const ImVec2> points, Rgba colour, float width) {
  if (points.size() < 2 || width <= 0 || colour.a == 0) return;
  // The points are shifted in a copy: `glow_line` and `knob_draw` stroke the same points several
  // times, and shifting them in place would add up.
  std::vector<ImVec2> shifted(points.begin(), points.end());
  for (ImVec2& p : shifted) p = kit::to_gui(p);
  kit::stroke(painter, shifted.data(), static_cast<int>(shifted.size()), im(colour), ImDrawFlags_None, width);
}

// The value text of a knob: by the parameter's unit as the toolkit writes it.
std::string value_text(const dsp::ParamSpec& spec, double v) {
  // An empty unit is shown in the percent format. A unit that matches none of these goes to
  // `fmt_param` together with its own text.
  const std::string_view u = spec.unit;
  if (u == "Hz") return kit::show(kit::Fmt::Hz, v);
  if (u == "dB") return kit::show(kit::Fmt::Db, v);
  if (u == "Q") return kit::show(kit::Fmt::Plain, v);
  if (u.empty()) return kit::show(kit::Fmt::Percent, v);
  if (u == "ms") return kit::show(kit::Fmt::Ms, v);
  if (u == ":1") return kit::show(kit::Fmt::Ratio, v);
  return kit::fmt_param(u, v);
}

}  // namespace

Rgba a(Rgba c, float opacity) {
  // For opacity 0.5 this gives 127, and a channel of 156 becomes (156 * 127 + 127) / 255 = 78. The
  // alpha of `c` is not read, so a second call on a result does not combine the two opacities.
  const float raw = std::trunc(opacity * 255.0f);
  // NaN is caught first because `clamp` would pass it on, and converting it to int is undefined.
  const int k = std::isnan(raw) ? 0 : static_cast<int>(std::clamp(raw, 0.0f, 255.0f));
  const auto ch = [k](uint8_t v) { return static_cast<uint8_t>((v * k + 127) / 255); };
  return Rgba{ch(c.r), ch(c.g), ch(c.b), static_cast<uint8_t>(k)};
}

// For example, 10.4 gives 10.5 and 10.6 gives 11.5.
float snap(float v) { return std::round(v) + 0.5f; }

// Only y is snapped; the ends stay where the caller puts them.
void hline(ImDrawList* painter, float x0, float x1, float y) {
  kit::line(painter, ImVec2(x0, snap(y)), ImVec2(x1, snap(y)), im(HAIRLINE));
}

void vline(ImDrawList* painter, float x, float y0, float y1) {
  kit::line(painter, ImVec2(snap(x), y0), ImVec2(snap(x), y1), im(HAIRLINE));
}

ImRect label(ui::Context& cx, ImDrawList* painter, Anchor anchor, std::string_view text, Rgba colour, float x,
             float y) {
  // The empty rectangle still sits at the given point, so a caller can place things beside it.
  if (text.empty()) return ImRect(x, y, x, y);
  theme::TextFormat f = theme::weighted(colour, 8.8f, 0);
  f.letter_spacing = 1.6f;
  // The single-line layout is tried first and the full galley below is the fallback. Both are
  // anchored by their own measured size, so the answer is the painted text's rectangle either way.
  if (const std::optional<ui::Line> l = ui::layout_line(cx, text, f)) {
    const ImVec2 at = widgets::anchored(ImVec2(x, y), anchor, l->size);
    ui::paint(painter, at, *l);
    return ImRect(at, ImVec2(at.x + l->size.x, at.y + l->size.y));
  }
  const ui::Galley g = ui::layout(cx, text, f);
  const ImVec2 at = widgets::anchored(ImVec2(x, y), anchor, g.size);
  ui::paint(painter, at, g);
  return ImRect(at, ImVec2(at.x + g.size.x, at.y + g.size.y));
}

// An empty title still takes its 22 points, so blocks side by side start their contents at the
// same height. The rectangle must be taller than that, or the answer has its top below its bottom.
ImRect section(ui::Context& cx, ImDrawList* painter, const ImRect& rect, std::string_view title) {
  if (!title.empty()) label(cx, painter, LEFT_CENTRE, title, CAPTION, rect.Min.x, rect.Min.y + 6);
  return ImRect(rect.Min.x, rect.Min.y + 22, rect.Max.x, rect.Max.y);
}

namespace {

// Both `btn` forms end here and differ only in the id they build.
ui::Response button(ui::Ui& ui, const ImRect& rect, ImGuiID id, std::string_view text, bool selected) {
  const ui::Response r = ui::interact(ui, rect, id, ui::CLICK);
  // `held` keeps the lit look while the button is pressed, even without hover.
  const bool hot = r.hovered || r.held;
  std::optional<Rgba> fill;
  Rgba border = HAIRLINE, ink = BODY;
  // Selection is tested before hover, so a selected button keeps the accent colour and hovering
  // only strengthens it: the fill goes from alpha 10 to 25, the border from 140 to 216.
  if (selected) {
    fill = a(ACCENT, (hot ? 25 : 10) / 255.0f);
    border = a(ACCENT, (hot ? 216 : 140) / 255.0f);
    ink = ACCENT;
  } else if (hot) {
    fill = a(BRIGHT, 7 / 255.0f);
    border = TRACK_HOT;
    ink = BRIGHT;
  }
  if (fill) kit::fill(ui.painter, rect, 2, *fill);
  kit::stroke_inside(ui.painter, rect, 2, 1, border);
  widgets::text(ui.cx, ui.painter, rect.GetCenter(), CENTRE, text, selected ? 11.5f : 10.5f, ink);
  return r;
}

}  // namespace

ui::Response btn(ui::Ui& ui, const ImRect& rect, std::string_view key, std::string_view text, bool selected) {
  return button(ui, rect, ui.make_id("tw_btn", key), text, selected);
}

// The index is hashed after the key, so a row of buttons can share one key and still have separate
// ids.
ui::Response btn(ui::Ui& ui, const ImRect& rect, std::string_view key, size_t index, std::string_view text,
                 bool selected) {
  return button(ui, rect, ui.make_id("tw_btn", key, index), text, selected);
}

std::optional<size_t> seg(ui::Ui& ui, const ImRect& rect, std::string_view key,
                          std::span<const std::string_view> labels, size_t selected, bool enabled) {
  // Drawn before the cells so that the accent underline of the selected one covers it.
  hline(ui.painter, rect.Min.x, rect.Max.x, rect.Max.y - 1);
  // At least one cell is assumed, which avoids a division by zero for an empty list. Two labels
  // over 200 points get 100 each.
  const float cell = rect.GetWidth() / static_cast<float>(std::max<size_t>(labels.size(), 1));
  std::optional<size_t> picked;
  for (size_t i = 0; i < labels.size(); ++i) {
    const float left = rect.Min.x + static_cast<float>(i) * cell;
    const ImRect r(left, rect.Min.y, left + cell, rect.Max.y);
    // A disabled control senses hover only, so it cannot report a click.
    const ui::Response resp = ui::interact(ui, r, ui.make_id("tw_seg", key, i), enabled ? ui::CLICK : ui::HOVER);
    const Rgba ink = !enabled ? DISABLED : i == selected ? BRIGHT : resp.hovered ? BODY : CAPTION;
    widgets::text(ui.cx, ui.painter, ImVec2(r.GetCenter().x, (rect.Min.y + rect.Max.y) / 2 - 1), CENTRE, labels[i], 11,
                  ink);
    if (enabled && i == selected)
      kit::line(ui.painter, ImVec2(left + 6, rect.Max.y - 1), ImVec2(left + cell - 6, rect.Max.y - 1), im(ACCENT));
    // The pick is only reported. The caller must store it and pass it back as `selected`, or the
    // highlight stays where it was.
    if (enabled && resp.clicked && i != selected) picked = i;
  }
  return picked;
}

void knob(host::PanelHost& host, ui::Ui& ui, dsp::ParamRef param, std::string_view caption, float x, float y,
          float size) {
  const dsp::ParamSpec& spec = param.spec();
  const float half = size / 2;
  // The pointer area is the square around the dial, without the texts below. The id rests on the
  // parameter's name, so two knobs for one parameter in the same area would share it.
  const ui::Response r = ui::interact(ui, ImRect(x - half, y - half, x + half, y + half),
                                      ui.make_id("ph_knob", "plugin", spec.name), ui::CLICK_AND_DRAG);
  // Read before the drag is applied, so the double-click reset receives the value from before this
  // frame's change.
  const double start = host.model(param);
  const double shown =
      param::drag_param(host, ui, r, param, param::while_dragged(r, [&] { return param::knob_map(spec); }));
  param::reset_on_double_click(host, ui, r, param, start);
  const bool hot = r.hovered || r.dragged;
  // A range that crosses zero, such as -12 to 12, grows its arc from the position of 0 in both
  // directions. A range such as 0 to 10 grows it from the left end.
  const float origin = spec.min < 0 && spec.max > 0 ? static_cast<float>(param::norm_of(spec, 0.0)) : 0.0f;
  knob_draw(ui.painter, x, y, size, static_cast<float>(param::norm_of(spec, shown)), origin, hot);
  // A value away from its default is brighter at rest; the tolerance absorbs rounding from
  // conversions.
  const Rgba ink = hot ? WHITE : std::fabs(shown - spec.def) > 1e-6 ? BRIGHT : BODY;
  widgets::num(ui.cx, ui.painter, ImVec2(x, y + half + 9), CENTRE, value_text(spec, shown), 9.5f, ink);
  label(ui.cx, ui.painter, CENTRE, caption, hot ? BODY : CAPTION, x, y + half + 23);
  if (r.hovered) ui::tooltip(ui, r, std::string(spec.help) + "\n" + std::string(param::KNOB_HINT));
}

void knob_draw(ImDrawList* painter, float x, float y, float size, float value, float origin, bool hot) {
  const float r = size / 2 - 2;
  ImVec2 track[60];
  // Dividing by 59 puts the last of the 60 points exactly at position 1.
  for (int i = 0; i < 60; ++i) track[i] = on_circle(x, y, r, angle_of(static_cast<float>(i) / 59));
  polyline(painter, track, hot ? TRACK_HOT : TRACK, 1);
  // The arc runs from the smaller to the larger position, whichever side the value is on. A NaN on
  // one side collapses it to the other; if both are NaN, the span fails the test below and no arc
  // is drawn.
  float lo = std::min(value, origin), hi = std::max(value, origin);
  if (std::isnan(value)) lo = hi = origin;
  if (std::isnan(origin)) lo = hi = value;
  lo = std::clamp(lo, 0.0f, 1.0f);
  hi = std::clamp(hi, 0.0f, 1.0f);
  const float span = (hi - lo) * 3 * PI / 2;
  if (span > 0.015f) {
    // One step per 0.08 radians at most. From origin 0.5 to value 0.75 the span is about 1.18,
    // which gives 15 steps and 16 points.
    const int n = std::max(2, static_cast<int>(std::ceil(span / 0.08f)));
    std::vector<ImVec2> arc;
    arc.reserve(static_cast<size_t>(n) + 1);
    for (int i = 0; i <= n; ++i) arc.push_back(on_circle(x, y, r, angle_of(lo) + span * static_cast<float>(i) / static_cast<float>(n)));
    polyline(painter, arc, a(ACCENT, 17 / 255.0f), 4);
    polyline(painter, arc, ACCENT, 1.5f);
  }
  // A NaN value puts the dot and the pointer at the left end.
  const float at = angle_of(std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f));
  kit::disc(painter, on_circle(x, y, r, at), hot ? 3.2f : 2.4f, im(hot ? WHITE : ACCENT), 12);
  kit::line(painter, on_circle(x, y, 0.18f * r, at), on_circle(x, y, 0.62f * r, at), im(hot ? BRIGHT : CAPTION));
}

void progress(ImDrawList* painter, const ImRect& rect, Rgba colour, float fraction) {
  const float y = snap((rect.Min.y + rect.Max.y) / 2);
  kit::line(painter, ImVec2(rect.Min.x, y), ImVec2(rect.Max.x, y), im(TRACK_HOT));
  // An unknown fraction leaves just the empty track.
  if (std::isnan(fraction)) return;
  const float x = rect.Min.x + std::clamp(fraction, 0.0f, 1.0f) * rect.GetWidth();
  // Within half a point of the start neither fill nor head is drawn: on a 200-point bar, 0.002 is
  // 0.4 points and shows nothing.
  if (x <= rect.Min.x + 0.5f) return;
  kit::line(painter, ImVec2(rect.Min.x, y), ImVec2(x, y), im(colour), 1.5f);
  kit::disc(painter, ImVec2(x, y), 4.5f, im(a(colour, 30 / 255.0f)), 16);
  kit::disc(painter, ImVec2(x, y), 1.8f, im(colour), 10);
}

// The widest and faintest stroke goes first so that the full-colour line ends up on top. A width
// of 1.5 gives strokes of 7.5, 3.6 and 1.5.
void glow_line(ImDrawList* painter, std::span<const ImVec2> points, Rgba colour, float width) {
  if (points.size() < 2) return;
  polyline(painter, points, a(colour, 11 / 255.0f), 5 * width);
  polyline(painter, points, a(colour, 25 / 255.0f), 2.4f * width);
  polyline(painter, points, colour, width);
}

void ghost_echo(ImDrawList* painter, std::span<const ImVec2> points, Rgba colour, int count, float step) {
  std::vector<ImVec2> raised(points.begin(), points.end());
  for (int k = count; k >= 1; --k) {
    // Opacity falls with the square of the distance: 33/255 for the nearest copy, 8/255 for the
    // second, and 0 from the sixth on, which the test below skips.
    const float opacity = std::trunc(0.13f / static_cast<float>(k * k) * 255.0f) / 255.0f;
    const Rgba c = a(colour, opacity);
    if (c.a == 0) continue;
    // Each copy is computed from the original points, so the offsets do not accumulate in the
    // reused buffer.
    for (size_t i = 0; i < points.size(); ++i) raised[i] = ImVec2(points[i].x, points[i].y - static_cast<float>(k) * step);
    polyline(painter, raised, c, 1);
  }
}

void mark(ui::Ui& ui, const ImRect& rect) {
  if (const auto texture = marks::texture_once(ui.cx, "zozoziv-mark", png_bytes()))
    ui.painter->AddImage(*texture, rect.Min, rect.Max, ImVec2(0, 0), ImVec2(1, 1), IM_COL32_WHITE);
  else
    vector_mark(ui.painter, rect);
}

void vector_mark(ImDrawList* painter, const ImRect& rect) {
  const ImVec2 c = rect.GetCenter();
  // The radius comes from the width alone, so the rectangle should be square. The half point keeps
  // the ring's stroke inside it.
  const float R = rect.GetWidth() / 2 - 0.5f;
  kit::ring(painter, c, R, im(a(ACCENT, 81 / 255.0f)), 48, 1);
  ImVec2 wave[29], raised[29];
  // The wave spans 0.62 R to either side of the centre and makes one and a half swings, the first
  // upwards. `min(6 * h, 1)` ramps it up over the first sixth, and the power term shrinks it to
  // nothing at the right end.
  for (int i = 0; i < 29; ++i) {
    const float h = static_cast<float>(i) / 28;
    wave[i] = ImVec2(c.x - 0.62f * R + 1.24f * R * h,
                     c.y + 1.5f + 0.48f * R * std::pow(1 - h, 0.7f) * std::min(6 * h, 1.0f) * std::sin(-3 * PI * h));
    raised[i] = ImVec2(wave[i].x, wave[i].y - 3);
  }
  polyline(painter, raised, a(ACCENT, 71 / 255.0f), 1);
  polyline(painter, wave, ACCENT, 1.3f);
}

}  // namespace plenvor::panels::zozoziv
