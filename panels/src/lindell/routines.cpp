/*
 * Draws cards, shrinking labels and chip rows, and applies the wheel to a list's offset. Nothing
 * is kept between calls: the caller owns the offset, the active state and the widget ids. Both
 * fit_text and chip_row lay out by line_width, so a change there moves chips and resizes labels.
 */
#include "lindell/routines.h"

#include <algorithm>
#include <cctype>

#include "kit/buttons.h"
#include "kit/paint.h"
#include "theme/text_format.h"
#include "ui/galley.h"
#include "ui/input.h"
#include "ui/response.h"

namespace plenvor::panels::lindell {

// An empty title drops only the accent bar and the caps: a 100 by 80 card at the origin answers
// (8, 24) to (92, 74) either way.
ImRect card(ui::Context& cx, ImDrawList* painter, const ImRect& rect, std::string_view title, theme::Rgba accent) {
  kit::fill(painter, rect, 5, colours::CARD);
  kit::stroke_inside(painter, rect, 5, 1, colours::EDGE);
  if (!title.empty()) {
    kit::fill(painter, ImRect(rect.Min.x + 9, rect.Min.y + 8, rect.Min.x + 12, rect.Min.y + 17), 1, accent);
    widgets::caps(cx, painter, ImVec2(rect.Min.x + 17, rect.Min.y + 12.5f), {widgets::Align::Start, widgets::Align::Centre},
                  title, colours::SOFT);
  }
  return ImRect(rect.Min.x + 8, rect.Min.y + 24, rect.Max.x - 8, rect.Max.y - 6);
}

void scroll(ui::Ui& ui, const ImRect& rect, float& offset, float content_height) {
  ImRect seen = rect;
  // Only the part inside the painter's clip takes the wheel; a clip with no width is ignored.
  seen.ClipWith(ui.painter->GetClipRectMin().x < ui.painter->GetClipRectMax().x
                    ? ImRect(ui.painter->GetClipRectMin(), ui.painter->GetClipRectMax())
                    : rect);
  const ImGuiIO& io = ImGui::GetIO();
  if (seen.Contains(io.MousePos)) offset -= ui::scroll_points(io);
  // Runs without wheel movement too, so shrinking content pulls the offset back: 500 in a height
  // of 200 allows 0 to 300, 150 allows only 0.
  offset = std::clamp(offset, 0.0f, std::max(content_height - rect.GetHeight(), 0.0f));
}

namespace {

// The width of one line in the proportional family, measured without allocating where it can be.
float line_width(ui::Context& cx, std::string_view text, float size) {
  theme::TextFormat f;
  f.family = theme::Family::Proportional;
  f.size = size;
  if (const std::optional<ui::Line> l = ui::layout_line(cx, text, f)) return l->size.x;
  return kit::text_width(cx, text, size);
}

}  // namespace

void fit_text(ui::Context& cx, ImDrawList* painter, widgets::Anchor anchor, std::string_view text,
              theme::Rgba colour, ImVec2 at, float size, float min_size, float max_width) {
  while (size > min_size && line_width(cx, text, size) > max_width) size -= 0.5f;
  // The loop also ends at the size floor, so the width is measured again to tell a fit from an
  // overflow.
  if (line_width(cx, text, size) <= max_width) {
    widgets::text(cx, painter, at, anchor, text, size, colour);
    return;
  }
  // Turns the anchor into a left edge: for at.x 200 and max_width 80 it is 200, 160 or 120.
  const float left = anchor.h == widgets::Align::Start    ? at.x
                     : anchor.h == widgets::Align::Centre ? at.x - max_width / 2
                                                          : at.x - max_width;
  widgets::text_clipped(cx, painter, ImRect(left, at.y - (size + 4) / 2, left + max_width, at.y + (size + 4) / 2), text,
                        colour, size);
}

std::string upper(std::string_view text) {
  std::string out(text);
  // The unsigned char cast matters: std::toupper is undefined for negative char values.
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::optional<size_t> chip_row(ui::Ui& ui, std::span<const std::string_view> texts, const ImRect& row,
                               const std::function<bool(size_t)>& active, const std::function<ImGuiID(size_t)>& id,
                               theme::Rgba active_fill) {
  std::optional<size_t> pick;
  float x = row.Min.x;
  for (size_t i = 0; i < texts.size(); ++i) {
    const float w = line_width(ui.cx, texts[i], 10) + 14;
    // Chips past this point get no interaction, and neither callback is asked about them.
    if (x + w > row.Max.x) break;
    const ImRect chip(x, row.Min.y, x + w, row.Max.y);
    const ui::Response r = ui::interact(ui, chip, id(i), ui::CLICK);
    const bool on = active(i);
    kit::fill(ui.painter, chip, 8, on ? active_fill : r.hovered ? colours::HOVER : colours::FILL);
    widgets::text(ui.cx, ui.painter, chip.GetCenter(), {widgets::Align::Centre, widgets::Align::Centre}, texts[i], 10,
                  on ? colours::TEXT : colours::SOFT);
    if (r.clicked) pick = i;
    x += w + 4;
  }
  return pick;
}

}  // namespace plenvor::panels::lindell
