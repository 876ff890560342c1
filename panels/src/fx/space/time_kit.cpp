/*
 * Supplies the layout, header, value text, knob scaling and note arithmetic that the reverb panel
 * draws with. lay computes the rectangles through layout_of and paints the knob background, so it
 * has to run before anything is drawn in those rows. norm and denorm are inverses within a
 * parameter's range, and note_values and split_note share the same plain, dotted and triplet
 * factors. Nothing here holds state between calls.
 */
#include "fx/space/time_kit.h"

#include <algorithm>
#include <cmath>

#include "kit/buttons.h"
#include "kit/fmt.h"
#include "kit/paint.h"
#include "kit/pixel_grid.h"
#include "widgets/text_paint.h"

namespace plenvor::panels::fx::space {

namespace {

using theme::rgb;
using widgets::Align;

constexpr theme::Rgba WELL_FILL = rgb(0x20, 0x23, 0x27);
constexpr theme::Rgba WELL_EDGE = rgb(0x0A, 0x0B, 0x0C);
constexpr theme::Rgba RULE = rgb(0x2C, 0x30, 0x35);
constexpr theme::Rgba HEAD_RULE = rgb(0x25, 0x28, 0x2D);
constexpr theme::Rgba TITLE = rgb(0x6E, 0x75, 0x7F);

// The number of decimals chosen from the unrounded value, then fixed notation.
std::string with_unit(double v, int decimals, std::string_view unit) {
  // NaN and infinity are spelled out here and never reach the number formatter.
  if (std::isnan(v)) return "NaN" + std::string(unit);
  if (std::isinf(v)) return (v < 0 ? "-inf" : "inf") + std::string(unit);
  return kit::fixed(v, decimals) + std::string(unit);
}

// Counts UTF-8 characters by skipping continuation bytes, so the two-byte degree sign counts as
// one.
size_t scalars(std::string_view s) {
  size_t n = 0;
  for (const char c : s)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

}  // namespace

TimeLayout layout_of(const ImRect& body) {
  TimeLayout l;
  l.wide = body.GetWidth() >= 780;
  const float p = l.wide ? 12 : 8;
  l.knob = l.wide ? 54 : 34;
  l.small_knob = l.wide ? 34 : 23;
  const float left = body.Min.x + p, right = body.Max.x - p, top = body.Min.y + p, bottom = body.Max.y - p;
  // The layout is built from the bottom up and the picture gets the height that remains. In the
  // wide form the rows take 90 and 67 pixels, so the well starts 169 above the bottom; lay's well
  // then ends exactly on the bottom edge.
  const float well_top = bottom - (l.knob + 36) - (l.small_knob + 33) - 12;
  l.row = ImRect(left, well_top + 6, right, well_top + 6 + l.knob + 36);
  l.small = ImRect(left, l.row.Max.y + 4, right, l.row.Max.y + 4 + l.small_knob + 33);
  l.picture = ImRect(left, top, right, well_top - 8);
  return l;
}

TimeLayout lay(ImDrawList* p, const ImRect& body) {
  const TimeLayout l = layout_of(body);
  const ImRect well(l.row.Min.x, l.row.Min.y - 6, l.row.Max.x, l.small.Max.y + 2);
  kit::fill(p, well, 4, WELL_FILL);
  kit::stroke_inside(p, well, 4, 1, WELL_EDGE);
  const float y = l.row.Max.y + 1.5f;
  kit::line(p, ImVec2(l.row.Min.x + 10, y), ImVec2(l.row.Max.x - 10, y), theme::to_im(RULE));
  return l;
}

// Returns how many chips were drawn and whether the readout was. The readout has priority: its
// width plus 12 pixels is set aside before the chips are placed.
std::pair<size_t, bool> head(ui::Context& cx, ImDrawList* p, const ImRect& rect, std::string_view title,
                             std::span<const HeadChip> chips, std::string_view readout,
                             theme::Rgba readout_colour) {
  const float x0 = rect.Min.x, y0 = rect.Min.y, x1 = rect.Max.x, cy = y0 + 10;
  const ImRect t = widgets::caps(cx, p, ImVec2(x0 + 8, cy), {Align::Start, Align::Centre}, title, TITLE);
  const float w = readout.empty() ? 0 : text_w(cx, readout, 9, 0);
  const float r = readout.empty() ? 0 : w + 12;
  float pen = t.Max.x + 14;
  size_t drawn = 0;
  for (const HeadChip& chip : chips) {
    // The first chip that does not fit ends the row, so a shorter one after it is not drawn
    // either.
    if (pen + text_w(cx, chip.text, 9.5f, 0.9f) > (x1 - 8) - r) break;
    const ImRect c = widgets::caps(cx, p, ImVec2(pen, cy), {Align::Start, Align::Centre}, chip.text, chip.colour);
    pen = c.Max.x + 12;
    ++drawn;
  }
  const bool shown = !readout.empty() && pen + w <= x1 - 8;
  if (shown) widgets::num(cx, p, ImVec2(x1 - 8, cy), {Align::End, Align::Centre}, readout, 9, readout_colour);
  kit::line(p, ImVec2(x0, y0 + 20.5f), ImVec2(x1, y0 + 20.5f), theme::to_im(HEAD_RULE));
  return {drawn, shown};
}

std::string hz(double v) { return kit::fmt_hz(v); }

std::string ms(double v) {
  const double a = std::fabs(v);
  // The unrounded size picks the decimals, so 9.996 gives "10.00 ms" while 10 gives "10.0 ms".
  return with_unit(v, a < 10 ? 2 : a < 100 ? 1 : 0, " ms");
}

std::string deg(double v) { return with_unit(v, 0, "\xC2\xB0"); }

std::string pct(double v) { return with_unit(v * 100, 0, " %"); }

std::string secs(double v) { return with_unit(v, std::fabs(v) < 10 ? 1 : 0, " s"); }

// Maps a value to a knob position from 0 to 1. Log needs a minimum above 0 and a larger maximum:
// from 20 to 20000, 200 sits at a third. Square gives low values more travel: from 0 to 500, 125
// sits at the middle.
double norm(const dsp::ParamSpec& spec, Taper taper, double v) {
  const double lo = spec.min, hi = spec.max;
  v = std::clamp(v, lo, hi);
  switch (taper) {
    case Taper::Log:
      return std::log(v / lo) / std::log(hi / lo);
    case Taper::Square:
      return std::sqrt((v - lo) / std::max(hi - lo, 1e-12));
    case Taper::Linear:
      break;
  }
  return (v - lo) / std::max(hi - lo, 1e-12);
}

// Positions outside 0 to 1 are clamped first, so the result stays within the parameter's range.
double denorm(const dsp::ParamSpec& spec, Taper taper, double t) {
  const double lo = spec.min, hi = spec.max;
  t = std::clamp(t, 0.0, 1.0);
  switch (taper) {
    case Taper::Log:
      return lo * std::pow(hi / lo, t);
    case Taper::Square:
      return lo + t * t * (hi - lo);
    case Taper::Linear:
      break;
  }
  return lo + t * (hi - lo);
}

// The spacing is added once per character, the last one included.
float text_w(ui::Context& cx, std::string_view text, float size, float spacing) {
  return kit::text_width(cx, text, size) + spacing * static_cast<float>(scalars(text));
}

// Picks the first step that is at least s. Anything above 100 gets 120, and so does NaN, which
// fails each comparison.
float nice_span(float s) {
  static constexpr float LADDER[] = {0.5f, 0.75f, 1,  1.25f, 1.5f, 2,  2.5f, 3,  4,  5,  6,  8,
                                      10,   12,    15, 20,    25,   30, 40,   50, 60, 80, 100};
  for (const float v : LADDER)
    if (v >= s) return v;
  return 120;
}

// Gives each note plain, dotted and as a triplet, in rising order; entries of 0, such as "Free",
// are skipped. With max 1, a note of 1 keeps 1 and 0.667 but loses 1.5. The tiny tolerance keeps a
// value equal to max in spite of rounding.
std::vector<double> note_values(NoteList list, double max) {
  std::vector<double> all;
  for (const auto& [b, label] : list) {
    if (!(b > 0)) continue;
    for (const double v : {b, b * 1.5, 2 * b / 3})
      if (v <= max + 1e-9) all.push_back(v);
  }
  std::sort(all.begin(), all.end());
  std::vector<double> kept;
  for (const double v : all)
    if (kept.empty() || std::fabs(v - kept.back()) >= 1e-6) kept.push_back(v);
  return kept;
}

// Returns the list index and 0 for plain, 1 for dotted or 2 for triplet; the first match wins. The
// tolerance accepts rounded values: with PREDELAY_NOTES, 0.333 is found as the triplet of "1/8". A
// value of 0 or one that fits no note gives none.
std::optional<std::pair<size_t, int>> split_note(NoteList list, double x) {
  for (size_t i = 0; i < list.size(); ++i) {
    const double b = list[i].first;
    if (b <= 0) continue;
    if (std::fabs(b - x) < 0.004) return std::pair<size_t, int>{i, 0};
    if (std::fabs(1.5 * b - x) < 0.004) return std::pair<size_t, int>{i, 1};
    if (std::fabs(b * 2 / 3 - x) < 0.004) return std::pair<size_t, int>{i, 2};
  }
  return std::nullopt;
}

theme::Rgba light55(theme::Rgba c) { return theme::toward(c, rgb(255, 255, 255), 0.55f); }

}  // namespace plenvor::panels::fx::space
