/*
 * Lays out short texts and paints them at a point or inside a rectangle. The public painters build
 * a format and pass it to line, which tries the one-line layout first and falls back to the full
 * one. text_clipped follows the same two steps itself, because it has to compare the width before
 * it paints.
 */
#include "widgets/text_paint.h"

#include <algorithm>
#include <optional>

#include "theme/text_format.h"
#include "ui/galley.h"

namespace plenvor::panels::widgets {

namespace {

// Both routes place the text by its measured size and return the same kind of rectangle, so
// callers can't tell which one was taken.
ImRect line(ui::Context& cx, ImDrawList* painter, ImVec2 pos, Anchor anchor, std::string_view s,
            const theme::TextFormat& format) {
  if (const std::optional<ui::Line> l = ui::layout_line(cx, s, format)) {
    const ImVec2 at = anchored(pos, anchor, l->size);
    ui::paint(painter, at, *l);
    return ImRect(at, ImVec2(at.x + l->size.x, at.y + l->size.y));
  }
  const ui::Galley g = ui::layout(cx, s, format);
  const ImVec2 at = anchored(pos, anchor, g.size);
  ui::paint(painter, at, g);
  return ImRect(at, ImVec2(at.x + g.size.x, at.y + g.size.y));
}

theme::TextFormat format(theme::Family family, float size, theme::Rgba colour) {
  theme::TextFormat f;
  f.family = family;
  f.size = size;
  f.colour = colour;
  return f;
}

}  // namespace

// Moves back from pos by none, half or all of the size on each axis: a 40 by 10 box centred on
// (100, 50) starts at (80, 45).
ImVec2 anchored(ImVec2 pos, Anchor anchor, ImVec2 size) {
  const auto offset = [](Align a, float extent) {
    return a == Align::Start ? 0.0f : a == Align::Centre ? extent / 2 : extent;
  };
  return ImVec2(pos.x - offset(anchor.h, size.x), pos.y - offset(anchor.v, size.y));
}

ImRect num(ui::Context& cx, ImDrawList* p, ImVec2 pos, Anchor a, std::string_view s, float size,
           theme::Rgba c) {
  return line(cx, p, pos, a, s, format(theme::Family::Monospace, size, c));
}
// Counts are turned into decimal digits and drawn by the overload above, so both look alike.
ImRect num(ui::Context& cx, ImDrawList* p, ImVec2 pos, Anchor a, uint64_t n, float size, theme::Rgba c) {
  return num(cx, p, pos, a, std::to_string(n), size, c);
}
ImRect text(ui::Context& cx, ImDrawList* p, ImVec2 pos, Anchor a, std::string_view s, float size,
            theme::Rgba c) {
  return line(cx, p, pos, a, s, format(theme::Family::Proportional, size, c));
}
ImRect text(ui::Context& cx, ImDrawList* p, ImVec2 pos, Anchor a, uint64_t n, float size, theme::Rgba c) {
  return text(cx, p, pos, a, std::to_string(n), size, c);
}

void text_clipped(ui::Context& cx, ImDrawList* painter, const ImRect& rect, std::string_view s,
                  theme::Rgba colour, float size) {
  ui::Wrap wrap;
  // A rectangle with no width, or a negative one, still gives the layout a positive width to work
  // with.
  wrap.width = std::max(rect.GetWidth(), 1.0f);
  wrap.max_rows = 1;
  // Lets the row be cut inside a word, so one long word still fills the width.
  wrap.break_anywhere = true;
  const theme::TextFormat f = format(theme::Family::Proportional, size, colour);
  // Text that fits, without trailing spaces (which a row broken anywhere keeps), is one line.
  if (s.empty() || (s.back() != ' ' && s.back() != '\t'))
    if (const std::optional<ui::Line> l = ui::layout_line(cx, s, f); l && l->size.x <= wrap.width) {
      // Centres by the text's own height: 12 points of text between y = 10 and 30 start at 14. The
      // fallback below does the same, so a text doesn't jump when it begins to be cut.
      ui::paint(painter, ImVec2(rect.Min.x, (rect.Min.y + rect.Max.y) / 2 - l->size.y / 2), *l);
      return;
    }
  const ui::Galley g = ui::layout(cx, s, f, wrap);
  ui::paint(painter, ImVec2(rect.Min.x, (rect.Min.y + rect.Max.y) / 2 - g.size.y / 2), g);
}

ImRect caps(ui::Context& cx, ImDrawList* painter, ImVec2 pos, Anchor anchor, std::string_view s,
            theme::Rgba colour) {
  theme::TextFormat f = format(theme::Family::Proportional, 9.5f, colour);
  // Set after the call because the format helper takes no spacing; the other painters keep the
  // default.
  f.letter_spacing = 0.9f;
  return line(cx, painter, pos, anchor, s, f);
}

}  // namespace plenvor::panels::widgets
