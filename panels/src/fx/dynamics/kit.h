// The drawing kit nearly every effect panel is built from: the layout of a picture area above a
// well of knobs, caption rows, the gain-reduction column and the round handle of a draggable
// point. Nothing here keeps state between frames.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <utility>

#include <imgui.h>
#include <imgui_internal.h>

#include "theme/colour.h"
#include "theme/fonts.h"
#include "ui/context.h"

namespace plenvor::panels::fx::dynamics {

namespace colours {
inline constexpr theme::Rgba CAPTION = theme::rgb(0x6E, 0x75, 0x7F);
inline constexpr theme::Rgba LEGEND = theme::rgb(0x9A, 0xA0, 0xA9);
inline constexpr theme::Rgba REDUCTION = theme::rgb(0xE0, 0x6A, 0x4A);
inline constexpr theme::Rgba KNOB_WELL = theme::rgb(0x20, 0x23, 0x27);
inline constexpr theme::Rgba KNOB_WELL_EDGE = theme::rgb(0x0A, 0x0B, 0x0C);
inline constexpr theme::Rgba RULE = theme::rgb(0x25, 0x28, 0x2D);
inline constexpr theme::Rgba DOT_CENTRE = theme::rgb(0x0D, 0x0E, 0x10);
}  // namespace colours

// Panels switch to their wide layout from this width (points).
inline constexpr float WIDE_FROM = 780;

struct FrameRects {
  ImRect top;    // the picture area
  ImRect knobs;  // the knob well
  float knob;    // knob size: 44 wide, else 30
  float pitch;   // height of one knob row
  bool wide;
};

// Lays the panel out into a picture area and a well of `rows` knob rows at the bottom, and
// paints the well; `frame_rects` only lays it out.
FrameRects frame_rects(const ImRect& rect, int rows);
FrameRects frame(ui::Ui& ui, const ImRect& rect, int rows);

// The panel title at the top left of a picture.
void title(ui::Ui& ui, const ImRect& rect, std::string_view text);
// The rule under a title; answers the area below it (`below_title` without drawing).
ImRect under_title(ui::Ui& ui, const ImRect& rect);
ImRect below_title(const ImRect& rect);

using Item = std::pair<std::string_view, theme::Rgba>;

// A caption row: the title, coloured captions while they fit, then a right-aligned value (left
// out, like every caption after the first that does not fit, when the row is full).
void head(ui::Ui& ui, const ImRect& rect, std::string_view title, std::span<const Item> items,
          std::string_view value, theme::Rgba value_colour);
// A caption row with a right-aligned legend of colour swatches; the long title where it fits,
// else the short one, else none.
void head_key(ui::Ui& ui, const ImRect& rect, std::string_view long_title, std::string_view short_title,
              std::span<const Item> legend);

// The width of the text on one line plus `spacing` per character, and the spacing part alone.
std::pair<float, float> text_w(ui::Context& cx, std::string_view text, theme::Family family, float size,
                               float spacing);

// "GR" over a gain-reduction meter with the reduction's value below it.
void gr_column(ui::Ui& ui, const ImRect& rect, float reduction_db, float full_scale_db);

// The round handle of a draggable point: larger with a white ring while active.
void handle_dot(ui::Ui& ui, theme::Rgba colour, bool active, ImVec2 centre);

// The text of a reduction under a meter: "0.0" below 0.05 dB, else "-" and one decimal.
std::string reduction_text(float reduction_db);

}  // namespace plenvor::panels::fx::dynamics
