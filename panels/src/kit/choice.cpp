/*
 * Paints on/off chips and rows of joined choices from the state passed in, once per frame. Hover
 * and clicks come from ui::interact, and the accent look of the chosen state takes precedence over
 * the hover look. No state is kept here, so a click shows as a new choice once the caller passes
 * it back.
 */
#include "kit/choice.h"

#include "kit/paint.h"
#include "widgets/text_paint.h"

namespace plenvor::panels::kit {

namespace {

using namespace theme::palette;
using widgets::Align;

void centred_label(ui::Ui& ui, ImVec2 centre, std::string_view label, float height, theme::Rgba colour) {
  widgets::text(ui.cx, ui.painter, centre, {Align::Centre, Align::Centre}, label, label_size(height), colour);
}

}  // namespace

ui::Response toggle(ui::Ui& ui, const ImRect& rect, ImGuiID id, std::string_view label, bool on,
                    theme::Rgba accent) {
  const ui::Response r = ui::interact(ui, rect, id, ui::CLICK);
  fill(ui.painter, rect, 3, on ? accent_fill(accent) : r.hovered ? HOVER : IDLE);
  stroke_inside(ui.painter, rect, 3, 1, on ? accent_border(accent) : EDGE);
  centred_label(ui, rect.GetCenter(), label, rect.GetHeight(),
                on          ? accent_text(accent)
                : r.hovered ? TEXT
                            : TEXT_DIM);
  return r;
}

std::optional<size_t> segmented(ui::Ui& ui, const ImRect& rect, ImGuiID id,
                                std::span<const std::string_view> labels, size_t selected,
                                theme::Rgba accent) {
  fill(ui.painter, rect, 3, DEEP);
  const size_t n = labels.size();
  // The divisor is at least 1, so an empty list paints a bare trough instead of dividing by zero.
  // Three labels in 300 points give w = 100.
  const float w = rect.GetWidth() / static_cast<float>(std::max<size_t>(n, 1));
  std::optional<size_t> pick;
  for (size_t i = 0; i < n; ++i) {
    const float x0 = rect.Min.x + static_cast<float>(i) * w;
    const ImRect seg(x0, rect.Min.y, x0 + w, rect.Max.y);
    // The index is mixed into the id so that segments do not share one press.
    const ui::Response r = ui::interact(ui, seg, ui::combine(id, i), ui::CLICK);
    theme::Rgba colour = TEXT_DIM;
    if (i == selected) {
      fill(ui.painter, inset(seg, 1), 2, accent_fill(accent));
      stroke_inside(ui.painter, inset(seg, 1), 2, 1, accent_border(accent));
      colour = accent_text(accent);
    } else if (r.hovered) {
      fill(ui.painter, inset(seg, 1), 2, IDLE);
      colour = TEXT;
    }
    centred_label(ui, ImVec2(seg.GetCenter().x, rect.GetCenter().y), labels[i], rect.GetHeight(), colour);
    if (r.clicked && i != selected) pick = i;
  }
  // Drawn last, so that the outline lies over the segment fills.
  stroke_inside(ui.painter, rect, 3, 1, EDGE);
  return pick;
}

}  // namespace plenvor::panels::kit
