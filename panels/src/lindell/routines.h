// The chord instrument panel's small drawing routines: the titled card every section sits in,
// wheel scrolling of a list, a label that shrinks to fit, and the panel's colours. [main-thread]
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <imgui.h>
#include <imgui_internal.h>

#include "dsp/lindell/mod.h"
#include "dsp/param_ref.h"
#include "theme/colour.h"
#include "ui/context.h"
#include "widgets/text_paint.h"

namespace plenvor::panels::lindell {

// A parameter of the chord instrument, by a name checked when the panel compiles.
consteval dsp::ParamRef lnd(std::string_view name) { return dsp::param_ref(plenvor::lindell::LINDELL_PARAMS, name); }

namespace colours {
using theme::rgb;
inline constexpr theme::Rgba CARD = rgb(0x20, 0x23, 0x27);
inline constexpr theme::Rgba EDGE = rgb(0x0A, 0x0B, 0x0C);
inline constexpr theme::Rgba TEXT = rgb(0xD9, 0xDC, 0xE1);
inline constexpr theme::Rgba SOFT = rgb(0x9A, 0xA0, 0xA9);
inline constexpr theme::Rgba DIM = rgb(0x6E, 0x75, 0x7F);
inline constexpr theme::Rgba FILL = rgb(0x2A, 0x2E, 0x33);
inline constexpr theme::Rgba HOVER = rgb(0x36, 0x3B, 0x42);
inline constexpr theme::Rgba GOLD = rgb(0xE3, 0xA5, 0x45);
inline constexpr theme::Rgba TEAL = rgb(0x4F, 0xB3, 0xC8);
inline constexpr theme::Rgba VIOLET = rgb(0x9A, 0x7B, 0xD8);
inline constexpr theme::Rgba GREEN = rgb(0x58, 0xB9, 0x8A);
inline constexpr theme::Rgba PINK = rgb(0xD8, 0x80, 0xB0);
inline constexpr theme::Rgba WHITE = rgb(0xFF, 0xFF, 0xFF);
}  // namespace colours

// A titled section frame; answers the content rectangle (inset 8, 24 at the top, 6 at the bottom).
ImRect card(ui::Context& cx, ImDrawList* painter, const ImRect& rect, std::string_view title, theme::Rgba accent);

// Applies this frame's wheel to `offset` while the pointer is over the rectangle, then keeps it
// within 0 .. max(content height - rectangle height, 0).
void scroll(ui::Ui& ui, const ImRect& rect, float& offset, float content_height);

// One line at `size`, shrunk by half points down to `min_size` until it fits `max_width`; clipped
// with an ellipsis when it does not fit even then.
void fit_text(ui::Context& cx, ImDrawList* painter, widgets::Anchor anchor, std::string_view text,
              theme::Rgba colour, ImVec2 at, float size, float min_size, float max_width);

// A row of rounded chips from the rectangle's left, each as wide as its text at 10 points plus 14
// and 4 apart, stopping before the first that would pass the rectangle's right; answers the index
// clicked this frame.
std::optional<size_t> chip_row(ui::Ui& ui, std::span<const std::string_view> texts, const ImRect& row,
                               const std::function<bool(size_t)>& active, const std::function<ImGuiID(size_t)>& id,
                               theme::Rgba active_fill);

// ASCII letters in upper or lower case.
std::string upper(std::string_view text);
std::string lower(std::string_view text);

// The text a segmented chip row or a card's facts join with: two spaces, a middle dot, two spaces.
inline constexpr std::string_view DOT = "  \xC2\xB7  ";

}  // namespace plenvor::panels::lindell
