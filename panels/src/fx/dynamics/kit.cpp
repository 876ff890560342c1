/*
 * Supplies the layout and small drawn parts that the dynamics panels share. frame_rects splits a
 * panel into a top area and a knob well; frame paints that well and returns the same rectangles,
 * so layout code can call the first without drawing. The header functions measure captions with
 * text_w before placing them and leave out what does not fit. gr_column and handle_dot draw the
 * reduction meter and the drag handles.
 */
#include "fx/dynamics/kit.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "kit/fmt.h"
#include "kit/meters.h"
#include "kit/paint.h"
#include "kit/pixel_grid.h"
#include "theme/text_format.h"
#include "ui/galley.h"
#include "widgets/text_paint.h"

namespace plenvor::panels::fx::dynamics {

namespace {

using widgets::Align;
constexpr widgets::Anchor LEFT_CENTRE{Align::Start, Align::Centre};
constexpr widgets::Anchor CENTRE{Align::Centre, Align::Centre};
constexpr widgets::Anchor RIGHT_CENTRE{Align::End, Align::Centre};

// Captions are 9.5-point proportional text with 0.9 points between letters.
float caps_width(ui::Context& cx, std::string_view text) {
  return text_w(cx, text, theme::Family::Proportional, 9.5f, 0.9f).first;
}

}  // namespace

// Works upward from the bottom: the knob rows get a fixed height and the top area takes the rest.
// In a wide panel 300 high, one row has a pitch of 78 and a height of 86, so the knobs run from
// 202 to 288 and the top area from 12 to 194.
FrameRects frame_rects(const ImRect& rect, int rows) {
  FrameRects f;
  f.wide = rect.GetWidth() >= WIDE_FROM;
  const float margin = f.wide ? 12.0f : 8.0f;
  f.knob = f.wide ? 44.0f : 30.0f;
  f.pitch = f.knob + 34 + (rows > 1 ? 7.0f : 0.0f);
  const float height = f.pitch * static_cast<float>(rows) + 8;
  f.knobs =
      ImRect(rect.Min.x + margin, rect.Max.y - margin - height, rect.Max.x - margin, rect.Max.y - margin);
  f.top = ImRect(rect.Min.x + margin, rect.Min.y + margin, rect.Max.x - margin, f.knobs.Min.y - 8);
  return f;
}

FrameRects frame(ui::Ui& ui, const ImRect& rect, int rows) {
  const FrameRects f = frame_rects(rect, rows);
  kit::fill(ui.painter, f.knobs, 4, colours::KNOB_WELL);
  kit::stroke_inside(ui.painter, f.knobs, 4, 1, colours::KNOB_WELL_EDGE);
  return f;
}

void title(ui::Ui& ui, const ImRect& rect, std::string_view text) {
  widgets::caps(ui.cx, ui.painter, ImVec2(rect.Min.x + 8, rect.Min.y + 10), LEFT_CENTRE, text,
                colours::CAPTION);
}

// The rule is centred on a half pixel so that a one-pixel line fills a single row, from 20 to 21;
// below_title starts the content right after it.
ImRect under_title(ui::Ui& ui, const ImRect& rect) {
  const float y = rect.Min.y + 20.5f;
  kit::line(ui.painter, ImVec2(rect.Min.x, y), ImVec2(rect.Max.x, y), theme::to_im(colours::RULE));
  return below_title(rect);
}

ImRect below_title(const ImRect& rect) { return ImRect(rect.Min.x, rect.Min.y + 21, rect.Max.x, rect.Max.y); }

// Lays out from left to right, with x as the start of the next free place including its gap. The
// value is aligned right and drawn last, if room remains.
void head(ui::Ui& ui, const ImRect& rect, std::string_view title, std::span<const Item> items,
          std::string_view value, theme::Rgba value_colour) {
  const float y = rect.Min.y + 10, right = rect.Max.x - 8;
  float x = widgets::caps(ui.cx, ui.painter, ImVec2(rect.Min.x + 8, y), LEFT_CENTRE, title, colours::CAPTION)
                .Max.x +
            14;
  for (const auto& [text, colour] : items) {
    // This leaves the whole function, so the value is dropped too once a caption has not fitted.
    if (x + caps_width(ui.cx, text) > right) return;  // a caption that does not fit ends the row
    x = widgets::caps(ui.cx, ui.painter, ImVec2(x, y), LEFT_CENTRE, text, colour).Max.x + 12;
  }
  if (value.empty()) return;
  if (x + text_w(ui.cx, value, theme::Family::Monospace, 9, 0).first <= right)
    widgets::num(ui.cx, ui.painter, ImVec2(right, y), RIGHT_CENTRE, value, 9, value_colour);
}

void head_key(ui::Ui& ui, const ImRect& rect, std::string_view long_title, std::string_view short_title,
              std::span<const Item> legend) {
  const float y = rect.Min.y + 10;
  float x = rect.Max.x - 8;
  // Placed from the right edge inward, hence the reverse walk, which leaves the entries reading in
  // their given order.
  for (auto it = legend.rbegin(); it != legend.rend(); ++it) {
    const float c =
        widgets::caps(ui.cx, ui.painter, ImVec2(x, y), RIGHT_CENTRE, it->first, colours::LEGEND).Min.x;
    ui.painter->AddRectFilled(ImVec2(c - 11, rect.Min.y + 8), ImVec2(c - 4, rect.Min.y + 12),
                              theme::to_im(it->second), 1.0f);
    // The swatch begins at c - 11, so the next caption ends 9 pixels to its left.
    x = c - 20;
  }
  // Undoes that gap of 9. With an empty legend the bound comes to one pixel past the right edge.
  const float bound = x + 9;  // the left edge of the leftmost swatch
  const float left = rect.Min.x + 8;
  // Tries the long title, then the short one, and draws none if neither leaves 10 pixels before
  // the legend.
  for (const std::string_view t : {long_title, short_title}) {
    if (left + caps_width(ui.cx, t) + 10 <= bound) {
      widgets::caps(ui.cx, ui.painter, ImVec2(left, y), LEFT_CENTRE, t, colours::CAPTION);
      return;
    }
  }
}

// Returns the full width and the part of it due to letter spacing. Text that layout_line gives no
// result for is measured by the full layout instead.
std::pair<float, float> text_w(ui::Context& cx, std::string_view text, theme::Family family, float size,
                               float spacing) {
  theme::TextFormat format;
  format.family = family;
  format.size = size;
  const std::optional<ui::Line> line = ui::layout_line(cx, text, format);
  const float width = line ? line->size.x : ui::layout(cx, text, format).size.x;
  // Skips UTF-8 continuation bytes, so a three-byte dash counts as one character. Spacing is added
  // after the last character as well: four letters at 0.9 add 3.6.
  const auto chars = std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; });
  const float extra = spacing * static_cast<float>(chars);
  return {width + extra, extra};
}

std::string reduction_text(float reduction_db) {
  // Smaller values would round to zero and appear as "-0.0".
  if (!(reduction_db >= 0.05f)) return "0.0";  // also for a value that is not a number
  return "-" + kit::fixed(reduction_db, 1);
}

// The caption takes the top 16 pixels and the number the bottom 18, with the 14-pixel meter
// centred between them. The caller chooses the full scale, so equal bars in two panels can mean
// different reductions.
void gr_column(ui::Ui& ui, const ImRect& rect, float reduction_db, float full_scale_db) {
  const float cx = (rect.Min.x + rect.Max.x) / 2;
  widgets::caps(ui.cx, ui.painter, ImVec2(cx, rect.Min.y + 6), CENTRE, "GR", colours::CAPTION);
  kit::gr_meter(ui.painter, ImRect(cx - 7, rect.Min.y + 16, cx + 7, rect.Max.y - 18), colours::REDUCTION,
                reduction_db, full_scale_db);
  widgets::num(ui.cx, ui.painter, ImVec2(cx, rect.Max.y - 7), CENTRE, reduction_text(reduction_db), 9.5f,
               reduction_db > 0.05f ? colours::REDUCTION : colours::LEGEND);
}

void handle_dot(ui::Ui& ui, theme::Rgba colour, bool active, ImVec2 centre) {
  // An active handle grows by one pixel and turns its ring white, so the grabbed one stands out
  // whatever the accent colour.
  const float radius = active ? 6.0f : 5.0f;
  ui.painter->AddCircleFilled(centre, radius, theme::to_im(colours::DOT_CENTRE));
  ui.painter->AddCircle(centre, radius, theme::to_im(active ? theme::rgb(255, 255, 255) : colour), 0, 2.0f);
}

}  // namespace plenvor::panels::fx::dynamics
