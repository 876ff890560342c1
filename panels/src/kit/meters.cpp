/*
 * Paints inset boxes and meters straight from the values passed in, keeping no state between
 * calls. Each meter lays its dark fill first, then the bar and tick marks, and strokes the frame
 * last over their ends. The box and its frame are separate calls for plain wells, so content can
 * be drawn between them.
 */
#include "kit/meters.h"

#include <algorithm>
#include <cmath>

#include "kit/fmt.h"
#include "kit/kit_colours.h"
#include "kit/paint.h"
#include "kit/pixel_grid.h"
#include "widgets/text_paint.h"

namespace plenvor::panels::kit {

void well(ImDrawList* p, const ImRect& r) { fill(p, r, 4, colours::WELL); }

void well_frame(ImDrawList* p, const ImRect& r) {
  stroke_inside(p, r, 4, 1, colours::INNER_FRAME);
  // Grown by a point, so this line lies outside the rectangle and needs that much room around it.
  stroke_inside(p, inset(r, -1), 5, 1, colours::OUTER_FRAME);
}

namespace {

// Characters, not bytes: every byte that does not continue a UTF-8 sequence starts one.
size_t char_count(std::string_view s) {
  return static_cast<size_t>(std::count_if(
      s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

}  // namespace

float readout_size(const ImRect& r, std::string_view value) {
  const float chars = static_cast<float>(std::max<size_t>(char_count(value), 4));
  // The 16 is the 8-point margin on both sides, and 0.62 of the size is allowed per character. A
  // box 80 by 40 gives 16.8 for six characters, bound by height, and 12.9 for eight, bound by
  // width. At the lower limit a long text can still outrun the box.
  return std::clamp(std::min(r.GetHeight() * 0.42f, (r.GetWidth() - 16) / (chars * 0.62f)), 9.5f, 19.0f);
}

void readout(ui::Ui& ui, const ImRect& r, std::string_view caption, std::string_view value,
             theme::Rgba colour) {
  fill(ui.painter, r, 3, colours::WELL);
  stroke_inside(ui.painter, r, 3, 1, colours::INNER_FRAME);
  const widgets::Anchor left_middle{widgets::Align::Start, widgets::Align::Centre};
  widgets::caps(ui.cx, ui.painter, ImVec2(r.Min.x + 8, r.Min.y + 10), left_middle, caption, colours::TICK);
  const float size = readout_size(r, value);
  widgets::num(ui.cx, ui.painter, ImVec2(r.Min.x + 8, r.Max.y - size * 0.5f - 5), left_middle, value, size,
               colour);
}

void bipolar_meter(ImDrawList* p, const ImRect& r, theme::Rgba negative, theme::Rgba positive, float v) {
  fill(p, r, 2, colours::WELL);
  const float centre = (r.Min.x + r.Max.x) / 2;
  // The last point on either side is left to the frame: in a width of 102, v = -0.5 ends 25 points
  // left of the centre.
  const float end = centre + std::clamp(v, -1.0f, 1.0f) * (r.GetWidth() / 2 - 1);
  p->AddRectFilled(ImVec2(std::min(centre, end), r.Min.y + 1), ImVec2(std::max(centre, end), r.Max.y - 1),
                   theme::to_im(v < 0 ? negative : positive));
  p->AddLine(ImVec2(centre, r.Min.y), ImVec2(centre, r.Max.y), theme::to_im(colours::TICK), 1.0f);
  stroke_inside(p, r, 2, 1, colours::INNER_FRAME);
}

std::vector<float> gr_ticks(const ImRect& r, float range) {
  std::vector<float> ys;
  const float inner = r.GetHeight() - 2, step = range > 18 ? 6.0f : 3.0f;
  // The range's own end gets no tick, and a range of zero or less gives none. Range 12 in a height
  // of 62 puts ticks at 16.5, 31.5 and 46.5 below a top at 0, on pixel centres as line() expects.
  for (float h = step; h < range; h += step)
    ys.push_back(static_cast<float>(round_half_away(r.Min.y + 1 + inner * h / range)) + 0.5f);
  return ys;
}

void gr_meter(ImDrawList* p, const ImRect& r, theme::Rgba colour, float reduction, float range) {
  fill(p, r, 2, colours::WELL);
  const float inner = r.GetHeight() - 2;
  const float ratio = range > 0 ? reduction / range : 0.0f;
  // std::clamp would let a NaN through, so it is turned into an empty bar first; a range of zero
  // or less also reads as empty.
  const float bar = std::clamp(std::isnan(ratio) ? 0.0f : ratio, 0.0f, 1.0f) * inner;
  if (bar > 0.5f)
    p->AddRectFilled(ImVec2(r.Min.x + 1, r.Min.y + 1), ImVec2(r.Max.x - 1, r.Min.y + 1 + bar),
                     theme::to_im(colour), 1.0f);
  // Drawn after the bar, so the ticks stay visible over it.
  for (const float y : gr_ticks(r, range))
    line(p, ImVec2(r.Min.x, y), ImVec2(r.Min.x + 3, y), theme::to_im(colours::TICK));
  stroke_inside(p, r, 2, 1, colours::INNER_FRAME);
}

}  // namespace plenvor::panels::kit
