/*
 * Paints each control from the selection or on state the caller passes in and keeps nothing
 * between frames. The pointer is handled before painting, so hover colours belong to the current
 * frame, while a pick shows as selected only once the caller passes the new value back. Controls
 * with several cells derive one identity per cell from the caller's id, and the dropdown leaves
 * its press and list to the kit.
 */
#include "ulvo/style/controls.h"

#include <algorithm>
#include <cmath>

#include "kit/dropdown.h"
#include "kit/paint.h"
#include "ulvo/style/paint.h"
#include "widgets/text_paint.h"

namespace plenvor::panels::ulvo::style {

namespace {

using widgets::Align;
using widgets::Anchor;
constexpr Anchor MIDDLE{Align::Centre, Align::Centre};

// Takes alpha on the 0 to 255 scale: 153 becomes 0.6.
Rgba alpha8(Rgba c, int n) { return a(c, static_cast<float>(n) / 255.0f); }

}  // namespace

ui::Response btn(ui::Ui& ui, const ImRect& rect, ImGuiID id, std::string_view label, bool on) {
  const ui::Response r = ui::interact(ui, rect, id, ui::CLICK);
  // Held counts too, so a pressed button stays lit when the pointer slides off it.
  const bool lit = r.hovered || r.held;
  kit::fill(ui.painter, rect, RADIUS, on ? alpha8(ACCENT, lit ? 45 : 25) : (lit ? FACE_HOT : FACE));
  kit::stroke_inside(ui.painter, rect, RADIUS, 1,
                     on ? alpha8(ACCENT, lit ? 229 : 153) : (lit ? EDGE_HOT : LINE));
  widgets::text(ui.cx, ui.painter, rect.GetCenter(), MIDDLE, label, BUTTON_TEXT,
                on    ? ON_TEXT
                : lit ? BRIGHT
                      : TEXT);
  return r;
}

std::optional<size_t> seg(ui::Ui& ui, const ImRect& rect, ImGuiID id, Items items, size_t selected,
                          Rgba colour) {
  kit::fill(ui.painter, rect, RADIUS, WELL);
  kit::stroke_inside(ui.painter, rect, RADIUS, 1, LINE);
  const size_t n = items.size();
  // The floor of 1 avoids dividing by zero for an empty list, which then draws just the frame and
  // answers nothing. Three items across 168 get 56 each, painted 52 wide after the inset of 2 per
  // side.
  const float cw = rect.GetWidth() / static_cast<float>(std::max<size_t>(n, 1));
  // Text follows the height within limits: a height of 24 would give 12 and is held at 11.
  const float size = std::clamp(rect.GetHeight() / 2, 9.0f, 11.0f);
  std::optional<size_t> picked;
  for (size_t i = 0; i < n; ++i) {
    const float x = rect.Min.x + static_cast<float>(i) * cw;
    const ImRect cell(x + 2, rect.Min.y + 2, x + cw - 2, rect.Max.y - 2);
    const ui::Response r = ui::interact(ui, cell, ui::combine(id, i), ui::CLICK);
    Rgba text = TEXT;
    // A selected index past the end matches no cell, so nothing is highlighted and every cell can
    // be picked.
    if (i == selected) {
      kit::fill(ui.painter, cell, 3, alpha8(colour, 40));
      kit::stroke_inside(ui.painter, cell, 3, 1, alpha8(colour, 140));
      text = mix(colour, PALE, 0.45f);
    } else if (r.hovered) {
      kit::fill(ui.painter, cell, 3, FACE);
      text = BRIGHT;
    }
    widgets::text(ui.cx, ui.painter, cell.GetCenter(), MIDDLE, items[i], size, text);
    // A click on the selected cell answers nothing, so a caller can send each answer on without
    // repeating the present value.
    if (r.clicked && i != selected) picked = i;
  }
  return picked;
}

std::optional<size_t> tabs(ui::Ui& ui, const ImRect& rect, ImGuiID id, Items items, size_t selected,
                           std::span<const float> levels) {
  const size_t n = items.size();
  const float tw = rect.GetWidth() / static_cast<float>(std::max<size_t>(n, 1));
  std::optional<size_t> picked;
  for (size_t i = 0; i < n; ++i) {
    const float x = rect.Min.x + static_cast<float>(i) * tw;
    const ImRect tab(x, rect.Min.y, x + tw, rect.Max.y);
    const ui::Response r = ui::interact(ui, tab, ui::combine(id, i), ui::CLICK);
    // The painted text's rectangle is kept because the dot and the underline are placed from it.
    // The text sits 1 above the middle, away from the underline.
    const ImRect text = spaced(ui.cx, ui.painter, CENTRED, items[i],
                               i == selected ? BRIGHT
                               : r.hovered   ? TEXT
                                             : DIM,
                               ImVec2(tab.GetCenter().x, (rect.Min.y + rect.Max.y) / 2 - 1), 9.5f, 1.4f);
    // levels may be shorter than items or empty, as the panel header passes it; tabs without a
    // level get no dot.
    if (i < levels.size() && levels[i] > 0.01f) {
      // Even a faint level starts near 0.35 so its dot can be seen, and the result is cut to a
      // whole 255th: a level of 0.5 gives 0.675 * 255 = 172.1, so 172 / 255.
      const float alpha = std::floor((0.35f + 0.65f * std::min(levels[i], 1.0f)) * 255) / 255.0f;
      ui.painter->AddCircleFilled(ImVec2(text.Max.x + 6, text.GetCenter().y), 2.5f,
                                  theme::to_im(a(PALE, alpha)));
    }
    if (i == selected) {
      const float cx = text.GetCenter().x, half = text.GetWidth() / 2 + 2;
      const ImVec2 line[] = {ImVec2(cx - half, rect.Max.y - 1), ImVec2(cx + half, rect.Max.y - 1)};
      polyline(ui.painter, line, ACCENT, 1.5f);
    }
    if (r.clicked && i != selected) picked = i;
  }
  return picked;
}

ui::Response lamp(ui::Ui& ui, const ImRect& rect, ImGuiID id, bool on, Rgba colour) {
  // The whole rectangle takes the click, though the lamp itself is only a small circle at its
  // centre.
  const ui::Response r = ui::interact(ui, rect, id, ui::CLICK);
  const ImVec2 c = rect.GetCenter();
  if (on) {
    ui.painter->AddCircleFilled(c, 6.5f, theme::to_im(alpha8(colour, 35)));
    ui.painter->AddCircleFilled(c, 3.6f, theme::to_im(colour));
  } else {
    ui.painter->AddCircle(c, 3.6f, theme::to_im(r.hovered ? TEXT : DIM), 0, 1.2f);
  }
  return r;
}

ui::Response latch(ui::Ui& ui, const ImRect& rect, ImGuiID id, std::string_view label, bool on, Rgba colour) {
  const ui::Response r = ui::interact(ui, rect, id, ui::CLICK);
  // Hover changes the look only while the latch is off. The function does not flip the state; the
  // caller does that on the returned click.
  kit::fill(ui.painter, rect, RADIUS, on ? alpha8(colour, 40) : r.hovered ? FACE_HOT : FACE);
  kit::stroke_inside(ui.painter, rect, RADIUS, 1, on ? alpha8(colour, 153) : LINE);
  spaced(ui.cx, ui.painter, CENTRED, label,
         on          ? mix(colour, PALE, 0.4f)
         : r.hovered ? BRIGHT
                     : TEXT,
         rect.GetCenter(), CAPS_SIZE, 1.2f);
  return r;
}

std::optional<size_t> dropdown(ui::Ui& ui, const ImRect& rect, ImGuiID id, Items items, size_t selected,
                               Rgba colour) {
  const ui::Response r = kit::dropdown_press(ui, rect, id);
  kit::fill(ui.painter, rect, RADIUS, r.hovered ? FACE_HOT : FACE);
  kit::stroke_inside(ui.painter, rect, RADIUS, 1, r.hovered ? EDGE_HOT : LINE);
  // An index outside the items shows a dash instead of reading past the end.
  const std::string_view shown = selected < items.size() ? items[selected] : std::string_view("\u2014");
  // The 15 kept free on the right leave space for the arrow, which starts 11 in from the edge.
  widgets::text_clipped(ui.cx, ui.painter, ImRect(rect.Min.x + 7, rect.Min.y, rect.Max.x - 15, rect.Max.y),
                        shown, colour == BRIGHT ? BRIGHT : mix(colour, BRIGHT, 0.35f), BUTTON_TEXT);
  const float cy = rect.GetCenter().y;
  const ImVec2 arrow[] = {ImVec2(rect.Max.x - 11, cy - 1.5f), ImVec2(rect.Max.x - 8, cy + 1.5f),
                          ImVec2(rect.Max.x - 5, cy - 1.5f)};
  polyline(ui.painter, arrow, r.hovered ? BRIGHT : DIM, 1);
  // Called every frame, not just on a press, with the response from dropdown_press telling it what
  // happened to the field.
  return kit::dropdown_list(ui, rect, id, r, items, selected, 420);
}

}  // namespace plenvor::panels::ulvo::style
