/*
 * Paints the panel's shared pieces straight into the draw list, from the positions and colours
 * given. Cards and captions answer the rectangle they leave or fill, so callers can lay out the
 * next item from it. The waveform reduces its peak pairs to screen columns and scales each column
 * by a gain curve, for which EnvCurve supplies the pad's envelope. Only ButtonRow carries state
 * from call to call, its cursor.
 */
#include "tonnell/paint.h"

#include <algorithm>
#include <span>
#include <vector>

#include "kit/buttons.h"
#include "kit/paint.h"
#include "kit/pixel_grid.h"
#include "kit/shapes.h"
#include "marks/png_mark.h"
#include "tonnell/mark_picture.h"
#include "theme/text_format.h"
#include "ui/galley.h"
#include "ui/response.h"

namespace plenvor::panels::tonnell {
namespace {

using theme::rgb;
using theme::to_im;

constexpr theme::Rgba CARD = rgb(0x10, 0x12, 0x15);
constexpr theme::Rgba EDGE = rgb(0x1E, 0x21, 0x26);
constexpr theme::Rgba DIM = rgb(0x6E, 0x75, 0x7F);
constexpr theme::Rgba AMBER = rgb(0xF2, 0xB5, 0x44);

// The colour at alpha n (premultiplied, as the painter's colours are kept).
theme::Rgba at_alpha(theme::Rgba c, int n) { return theme::alpha(c, static_cast<float>(n) / 255.0f); }

}  // namespace

// The content starts 24 points down to clear the title line, and does so without a title too, so
// the area depends on the rectangle alone.
ImRect card(ui::Context& cx, ImDrawList* p, const ImRect& r, std::string_view title) {
  kit::fill(p, r, 3, CARD);
  kit::stroke_inside(p, r, 3, 1, EDGE);
  if (!title.empty()) label(cx, p, LEFT_MIDDLE, title, DIM, ImVec2(r.Min.x + 10, r.Min.y + 12.5f));
  return ImRect(r.Min.x + 8, r.Min.y + 24, r.Max.x - 8, r.Max.y - 6);
}

// Answers the rectangle the text covers. Text that yields no line paints nothing and gives an
// empty rectangle at pos.
ImRect label(ui::Context& cx, ImDrawList* p, unsigned align, std::string_view text, theme::Rgba colour,
             ImVec2 pos) {
  theme::TextFormat f;
  f.size = 8.8f;
  f.letter_spacing = 1.5f;
  f.colour = colour;
  const std::optional<ui::Line> l = ui::layout_line(cx, text, f);
  const ImVec2 size = l ? l->size : ImVec2(0, 0);
  // Start leaves the position alone, centre moves back by half the extent and end by all of it: a
  // 40 point caption set to end at x 100 starts at 60.
  const auto offset = [](unsigned a, float extent) { return a == 1 ? extent / 2 : a == 2 ? extent : 0.0f; };
  const ImVec2 at(pos.x - offset(align & 0xFF, size.x), pos.y - offset((align >> 8) & 0xFF, size.y));
  if (l) ui::paint(p, at, *l);
  return ImRect(at, ImVec2(at.x + size.x, at.y + size.y));
}

namespace {

// A closed outline with round joins: each side a line, each corner a disc of the line's width, so a
// sharp corner reaches half the width past its point where a mitre would run far beyond it.
void outline_round(ImDrawList* p, std::span<const ImVec2> points, ImU32 colour, float width) {
  const size_t n = points.size();
  for (size_t i = 0; i < n; ++i) {
    p->AddLine(points[i], points[(i + 1) % n], colour, width);
    p->AddCircleFilled(points[i], width / 2, colour, 8);
  }
}

}  // namespace

// The shapes are given in units of the radius from the centre, with y downwards, so they scale
// with the rectangle while the line widths stay fixed.
void mark(ImDrawList* p, const ImRect& rect, theme::Rgba colour) {
  const float cx = rect.GetCenter().x, cy = rect.GetCenter().y;
  const float r = std::min(rect.GetWidth(), rect.GetHeight()) * 0.5f;
  // Half a point less radius keeps the 1 point stroke within the rectangle.
  kit::ring(p, ImVec2(cx, cy), r - 0.5f, to_im(at_alpha(colour, 89)), 48, 1);
  const auto pt = [&](float x, float y) { return ImVec2(cx + x * r, cy + y * r); };
  const ImVec2 b[6] = {pt(0.16f, -0.78f), pt(-0.3f, 0.06f), pt(0.02f, 0.06f),
                       pt(-0.16f, 0.78f), pt(0.32f, -0.12f), pt(0.0f, -0.12f)};
  p->AddTriangleFilled(b[0], b[1], b[2], to_im(at_alpha(colour, 45)));
  if (colour != theme::Rgba{0, 0, 0, 0}) outline_round(p, b, to_im(colour), 1.3f);
  const auto spark = [&](float x, float y, float half) {
    const ImVec2 c = pt(x, y);
    const float h = half * r;
    p->AddRectFilled(ImVec2(c.x - h, c.y - h), ImVec2(c.x + h, c.y + h), to_im(at_alpha(colour, 191)));
  };
  spark(0.46f, -0.3f, 0.09f);
  spark(0.58f, -0.02f, 0.06f);
  spark(-0.5f, 0.3f, 0.07f);
}

void mark_art(ui::Ui& ui, const ImRect& rect, theme::Rgba colour) {
  const std::optional<ImTextureID> picture = marks::texture_once(ui.cx, "tonnell-mark", png_bytes());
  // The picture is drawn untinted, so it can only stand for the amber mark; other colours and
  // narrow places, such as the 30 point mark in the header, take the drawn one.
  if (picture && colour == AMBER && rect.GetWidth() >= 48)
    ui.painter->AddImage(*picture, rect.Min, rect.Max);
  else
    mark(ui.painter, rect, colour);
}

// At least 2 columns, because the position along the wave is divided by the columns less one.
int wave_columns(float width) { return std::clamp(static_cast<int>(std::trunc(width)), 2, 1600); }

void wave(ImDrawList* p, const ImRect& rect, std::span<const std::pair<float, float>> peaks, bool reverse,
          const Curve& curve, theme::Rgba colour, float gain) {
  const size_t n = peaks.size();
  if (n < 2) return;
  const int columns = wave_columns(rect.GetWidth());
  const float width = rect.GetWidth();
  // The factor 0.94 leaves a small margin: a band 100 points high gives a full peak 47 points
  // either way.
  const float mid = (rect.Min.y + rect.Max.y) / 2, half = (rect.Max.y - rect.Min.y) * 0.5f * 0.94f;
  std::vector<ImVec2> upper(static_cast<size_t>(columns)), lower(static_cast<size_t>(columns));
  for (int c = 0; c < columns; ++c) {
    const float t = static_cast<float>(c) / static_cast<float>(columns - 1);
    // The last column has t = 1, which would index one past the end without the cap.
    const size_t lo = std::min(static_cast<size_t>(t * static_cast<float>(n)), n - 1);
    size_t hi = std::min(static_cast<size_t>(static_cast<float>(c + 1) / static_cast<float>(columns) *
                                             static_cast<float>(n)),
                         n);
    // With more columns than pairs the range can come out empty, so a column takes at least one
    // pair; neighbouring columns then repeat the same pair.
    if (hi <= lo) hi = lo + 1;
    // Starting from zero keeps the middle line within the shape, even where a stretch of samples
    // lies wholly on one side of it.
    float mn = 0, mx = 0;
    for (size_t j = lo; j < hi; ++j) {
      // Only the lookup of the peaks is mirrored. The gain curve below still runs from left to
      // right, so the envelope applies to the sample as it is played.
      const auto& pair = peaks[reverse ? n - 1 - j : j];
      mn = std::min(mn, pair.first);
      mx = std::max(mx, pair.second);
    }
    const float e = curve ? curve(t) : 1.0f;
    const float x = rect.Min.x + width * t;
    upper[static_cast<size_t>(c)] = ImVec2(x, mid - half * std::min(mx * gain * e, 1.0f));
    lower[static_cast<size_t>(c)] = ImVec2(x, mid - half * std::max(mn * gain * e, -1.0f));
  }
  kit::fill_between(p, upper, lower, at_alpha(colour, 89));
  if (colour == theme::Rgba{0, 0, 0, 0}) return;
  kit::stroke(p, upper.data(), columns, to_im(colour), ImDrawFlags_None, 1);
  kit::stroke(p, lower.data(), columns, to_im(colour), ImDrawFlags_None, 1);
}

// Silent before the start, then a linear attack, a hold at 1 and an exponential decay. The decay
// falls to about 0.001, or -60 dB, after d milliseconds. With s 0.25, m / q 1000, a 10, h 0 and d
// 100, the position 0.36 is 110 ms in and has reached that level. The quotient needs a q other
// than zero.
float EnvCurve::operator()(float t) const {
  if (t < s) return 0;
  const float ms = (t - s) * m / q;
  float level = a > 0 ? std::min(ms / a, 1.0f) : 1.0f;
  const float rest = ms - a - h;
  if (rest > 0 && std::isfinite(d)) level *= std::exp(rest * -6.9078f / d);
  return level;
}

// The button called first ends up rightmost. A text 42 points wide makes a button of 60, so from x
// 300 it covers 240 to 300 and the next one ends at 234. The key forms the id, so keys within a
// row must differ.
bool ButtonRow::button(ui::Ui& ui, std::string_view text, std::string_view key) {
  const float w = kit::text_width(ui.cx, text, 11) + 18;
  const ImRect r(x - w, y + 2, x, y + 24);
  x -= w + 6;
  const ui::Response response = ui::interact(ui, r, ui.make_id("tn_btn", key), ui::CLICK);
  kit::tbtn_at(ui, r, response, text, false, AMBER);
  return response.clicked;
}

}  // namespace plenvor::panels::tonnell
