/*
 * Turns the panel's looks into draw-list geometry. Curved shapes are first computed as points by
 * the angle and arc helpers, then stroked through the polyline painter, while the star's fill and
 * the gradient write vertices and indices straight into the list. Text goes through one routine
 * that lays it out, aligns it and answers its box, which lets a card place its subtitle after its
 * title. Nothing is kept between calls, so later calls simply paint over earlier ones.
 */
#include "ulvo/style/paint.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "kit/paint.h"
#include "kit/pixel_grid.h"
#include "theme/text_format.h"
#include "ui/galley.h"

namespace plenvor::panels::ulvo::style {

namespace {

constexpr float PI = std::numbers::pi_v<float>;

ImU32 im(Rgba c) { return theme::to_im(c); }

}  // namespace

Rgba a(Rgba colour, float alpha) { return theme::alpha(colour, alpha); }

// Numbers outside the three ranges, such as 0 or 9 to 14, get the plain text colour.
Rgba src_col(uint32_t source) {
  if (source >= 1 && source <= 4) return ENV;
  if (source >= 5 && source <= 8) return LFO;
  if (source >= 15 && source <= 18) return MACRO;
  return TEXT;
}

// Screen y grows downwards, so growing angles turn clockwise. Position 0.5 gives 270 degrees,
// which points straight up. Positions outside 0..1 stop at the ends of the sweep.
float ang(float t) { return 3 * PI / 4 + std::clamp(t, 0.0f, 1.0f) * 3 * PI / 2; }

std::vector<ImVec2> arc(ImVec2 center, float radius, float a0, float a1) {
  // The full knob sweep of about 4.71 rad gives 68 segments and 69 points. The minimum of two also
  // keeps the division below away from zero when both angles are equal.
  const int n = std::max(static_cast<int>(std::ceil(std::fabs(a1 - a0) / 0.07f)), 2);
  std::vector<ImVec2> points;
  points.reserve(static_cast<size_t>(n) + 1);
  for (int i = 0; i <= n; ++i) {
    const float t = a0 + (a1 - a0) * static_cast<float>(i) / static_cast<float>(n);
    points.emplace_back(center.x + radius * std::cos(t), center.y + radius * std::sin(t));
  }
  return points;
}

void polyline(ImDrawList* painter, std::span<const ImVec2> points, Rgba colour, float width) {
  if (points.size() < 2 || colour.a == 0) return;
  painter->AddPolyline(points.data(), static_cast<int>(points.size()), im(colour), ImDrawFlags_None, width);
}

void mesh(ImDrawList* painter, std::span<const ImVec2> points, std::span<const Rgba> colours,
          std::span<const uint16_t> indices) {
  if (points.empty() || indices.size() < 3) return;
  const ImVec2 uv = painter->_Data->TexUvWhitePixel;
  // The reserved counts must match exactly what is written below, as ImGui has already grown its
  // buffers by them.
  painter->PrimReserve(static_cast<int>(indices.size()), static_cast<int>(points.size()));
  // Read after the reservation, because PrimReserve may start a new vertex offset and set the
  // current index back to 0.
  const ImDrawIdx base = static_cast<ImDrawIdx>(painter->_VtxCurrentIdx);
  // Reads one colour for each point, so the caller must pass at least as many colours as points.
  for (size_t i = 0; i < points.size(); ++i) painter->PrimWriteVtx(points[i], uv, im(colours[i]));
  for (uint16_t k : indices) painter->PrimWriteIdx(static_cast<ImDrawIdx>(base + k));
}

void well(ImDrawList* painter, const ImRect& rect) { kit::fill(painter, rect, RADIUS, WELL); }

void well_frame(ImDrawList* painter, const ImRect& rect) { kit::stroke_inside(painter, rect, RADIUS, 1, LINE); }

void ground(ImDrawList* painter, const ImRect& rect) {
  // ImGui takes the corners clockwise from the upper left, so the two top corners come first and
  // the two bottom ones after.
  painter->AddRectFilledMultiColor(rect.Min, rect.Max, im(GROUND_TOP), im(GROUND_TOP), im(GROUND_BOTTOM),
                                   im(GROUND_BOTTOM));
}

ImRect section(ui::Context& cx, ImDrawList* painter, const ImRect& rect, std::string_view title,
               std::string_view subtitle, Rgba accent) {
  kit::fill(painter, rect, SECTION_RADIUS, CARD);
  kit::stroke_inside(painter, rect, SECTION_RADIUS, 1, LINE);
  // A faint accent highlight over the top edge. It is inset by 6 points, the card's corner radius,
  // so it stays on the straight part, and half a point down it covers one pixel row.
  const ImVec2 top[] = {ImVec2(rect.Min.x + 6, rect.Min.y + 0.5f), ImVec2(rect.Max.x - 6, rect.Min.y + 0.5f)};
  polyline(painter, top, a(accent, 25 / 255.0f), 1);
  float x = rect.Min.x + 12;
  // A title moves x to 8 points past its right edge. Without one the subtitle starts where the
  // title would have.
  if (!title.empty())
    x = spaced(cx, painter, LEFT_MIDDLE, title, a(accent, 216 / 255.0f), ImVec2(x, rect.Min.y + 14), CAPS_SIZE, 1.0f)
            .Max.x +
        8;
  if (!subtitle.empty())
    spaced(cx, painter, LEFT_MIDDLE, subtitle, DIM, ImVec2(x, rect.Min.y + 14), CAPS_SIZE, CAPS_SPACING);
  return section_inner(rect);
}

ImRect section_inner(const ImRect& rect) {
  return ImRect(rect.Min.x + 10, rect.Min.y + 28, rect.Max.x - 10, rect.Max.y - 8);
}

void hline(ImDrawList* painter, Rgba colour, float x0, float x1, float y) {
  // The centre of a pixel row: y = 10.4 becomes 10.5, so a 1-point stroke fills the row from 10 to
  // 11 instead of blurring over two.
  const float row = std::round(y) + 0.5f;
  kit::line(painter, ImVec2(x0, row), ImVec2(x1, row), im(colour));
}

void flow(ImDrawList* painter, Rgba colour, ImVec2 c) {
  const ImVec2 p[] = {ImVec2(c.x - 3, c.y - 4), ImVec2(c.x + 1.5f, c.y), ImVec2(c.x - 3, c.y + 4)};
  polyline(painter, p, colour, 1.3f);
}

void flow_down(ImDrawList* painter, Rgba colour, ImVec2 c) {
  const ImVec2 p[] = {ImVec2(c.x - 4, c.y - 3), ImVec2(c.x, c.y + 1.5f), ImVec2(c.x + 4, c.y - 3)};
  polyline(painter, p, colour, 1.3f);
}

void activity(ImDrawList* painter, const ImRect& rect, Rgba colour, float level) {
  kit::fill(painter, rect, 1, WELL);
  const float h = std::min(std::fabs(level), 1.0f) * rect.GetHeight();
  // A bar of half a point or less is left out, so a near-silent level shows the empty well.
  if (h > 0.5f) kit::fill(painter, ImRect(rect.Min.x, rect.Max.y - h, rect.Max.x, rect.Max.y), 1, colour);
}

void star(ImDrawList* painter, bool filled, Rgba colour, ImVec2 c, float radius) {
  ImVec2 p[11];
  // Ten corners 36 degrees apart, alternating between the tips and the inner notches at 0.45 of
  // the radius. The quarter turn back puts corner 0 at the top.
  for (int i = 0; i < 10; ++i) {
    const float t = static_cast<float>(i) * PI / 5 - PI / 2;
    const float r = i % 2 == 0 ? radius : 0.45f * radius;
    p[i] = ImVec2(c.x + r * std::cos(t), c.y + r * std::sin(t));
  }
  if (!filled) {
    // The polyline is open, so the first corner is repeated to close the outline.
    p[10] = p[0];
    polyline(painter, p, colour, 1);
    return;
  }
  // A star is concave, so it is filled as a fan of ten triangles around its centre, which sees
  // every corner.
  ImVec2 points[11];
  Rgba colours[11];
  uint16_t indices[30];
  points[0] = c;
  for (int i = 0; i < 10; ++i) points[i + 1] = p[i];
  std::fill(std::begin(colours), std::end(colours), colour);
  for (uint16_t i = 0; i < 10; ++i) {
    indices[3 * i] = 0;
    // Corner i sits at vertex i + 1, since vertex 0 is the centre. The last triangle wraps round
    // to vertex 1.
    indices[3 * i + 1] = static_cast<uint16_t>(i + 1);
    indices[3 * i + 2] = static_cast<uint16_t>(i == 9 ? 1 : i + 2);
  }
  mesh(painter, points, colours, indices);
}

void knob(ImDrawList* painter, bool active, Rgba colour, ImVec2 c, float size, float position, float origin) {
  const bool big = size >= 44;
  const float R = size / 2 - 1.5f, w = big ? 3.0f : 2.0f;
  polyline(painter, arc(c, R, 3 * PI / 4, 9 * PI / 4), active ? EDGE_HOT : TRACK, w);
  // The value arc runs between the origin and the position whichever is larger. Position 0.3 with
  // origin 0.5 fills from 216 to 270 degrees.
  const float lo = ang(std::min(position, origin)), hi = ang(std::max(position, origin));
  // Below 0.015 rad, about 0.3 % of the sweep, no value arc is drawn, so a knob at its origin
  // shows the bare track.
  if (hi - lo > 0.015f) {
    const std::vector<ImVec2> value = arc(c, R, lo, hi);
    if (big) polyline(painter, value, a(colour, 17 / 255.0f), 9.6f);
    polyline(painter, value, active ? mix(colour, PALE, 0.3f) : colour, w);
  }
  const float r = R - w - (big ? 4.0f : 3.0f);
  painter->AddCircleFilled(c, r, im(active ? FACE_HOT : FACE));
  // The highlight spans about 207 to 333 degrees, an arc centred on the top of the face.
  const std::vector<ImVec2> rim = arc(c, r - 0.5f, 3.6128316f, 5.811947f);
  polyline(painter, rim, a(PALE, (active ? 76 : 40) / 255.0f), 1);
  const float t = ang(position);
  const ImVec2 dir(std::cos(t), std::sin(t));
  // The pointer starts a quarter of the way out from the centre and stops 2 points inside the
  // face.
  const ImVec2 pointer[] = {ImVec2(c.x + 0.25f * r * dir.x, c.y + 0.25f * r * dir.y),
                            ImVec2(c.x + (r - 2) * dir.x, c.y + (r - 2) * dir.y)};
  polyline(painter, pointer, active ? PALE : BRIGHT, big ? 2.0f : 1.5f);
}

ImRect spaced(ui::Context& cx, ImDrawList* painter, uint16_t align, std::string_view text, Rgba colour,
              ImVec2 pos, float size, float spacing) {
  theme::TextFormat f;
  f.family = theme::Family::Proportional;
  f.size = size;
  f.colour = colour;
  f.letter_spacing = spacing;
  // The single-line layout is tried first and the general layout is used when it gives no result.
  // Exactly one of the two is measured and later painted.
  std::optional<ui::Line> line = ui::layout_line(cx, text, f);
  ui::Galley galley;
  ImVec2 box(0, 0);
  if (line) {
    box = line->size;
  } else {
    galley = ui::layout(cx, text, f);
    box = galley.size;
  }
  // The alignment is unpacked here: 0x0102 gives h = 2 and v = 1, so the text ends at pos.x and is
  // centred on pos.y.
  const uint8_t h = align & 0xFF, v = align >> 8;
  const float x = h == 0 ? pos.x : h == 1 ? pos.x - box.x / 2 : pos.x - box.x;
  const float y = v == 0 ? pos.y : v == 2 ? pos.y - box.y : pos.y - box.y / 2;
  const ImVec2 corner(x, y);
  if (line) {
    if (!line->text.empty()) ui::paint(painter, corner, *line);
  } else {
    ui::paint(painter, corner, galley);
  }
  return ImRect(corner, ImVec2(corner.x + box.x, corner.y + box.y));
}

ImRect label(ui::Context& cx, ImDrawList* painter, uint16_t align, std::string_view text, Rgba colour, ImVec2 pos) {
  return spaced(cx, painter, align, text, colour, pos, CAPS_SIZE, CAPS_SPACING);
}

void glow(ImDrawList* shapes, std::span<const ImVec2> points, Rgba colour, float width) {
  if (points.size() < 2) return;
  polyline(shapes, points, a(colour, 17 / 255.0f), width * 4);
  polyline(shapes, points, colour, width);
}

void grad(ImDrawList* shapes, std::span<const ImVec2> points, Rgba top, Rgba bottom, float bottom_y) {
  // A strip needs two points. With fewer, the index count below would be zero or negative.
  if (points.size() < 2) return;
  const ImVec2 uv = shapes->_Data->TexUvWhitePixel;
  const int n = static_cast<int>(points.size());
  shapes->PrimReserve(6 * (n - 1), 2 * n);
  const ImDrawIdx base = static_cast<ImDrawIdx>(shapes->_VtxCurrentIdx);
  for (const ImVec2& p : points) {
    // Vertices go in pairs, the curve point at an even offset and its foot on bottom_y at the odd
    // one after it. The index arithmetic below relies on this order.
    shapes->PrimWriteVtx(p, uv, im(top));
    shapes->PrimWriteVtx(ImVec2(p.x, bottom_y), uv, im(bottom));
  }
  for (int i = 0; i + 1 < n; ++i) {
    // Each pair of neighbouring points makes a quad of two triangles that share the diagonal t0 to
    // b1. Three points give 6 vertices and 12 indices.
    const ImDrawIdx t0 = static_cast<ImDrawIdx>(base + 2 * i), b0 = t0 + 1, t1 = t0 + 2, b1 = t0 + 3;
    shapes->PrimWriteIdx(t0);
    shapes->PrimWriteIdx(t1);
    shapes->PrimWriteIdx(b1);
    shapes->PrimWriteIdx(t0);
    shapes->PrimWriteIdx(b1);
    shapes->PrimWriteIdx(b0);
  }
}

}  // namespace plenvor::panels::ulvo::style
