// The toolkit's small text painters: one anchored line in either family, one line clipped to a
// rectangle with an ellipsis, and the spaced captions under knobs and fields.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <imgui.h>
#include <imgui_internal.h>

#include "theme/colour.h"
#include "ui/context.h"

namespace plenvor::panels::widgets {

enum class Align : uint8_t { Start, Centre, End };
struct Anchor {
  Align h = Align::Start, v = Align::Start;
};

// The top-left corner that puts a box of `size` with its anchor point on `pos`.
ImVec2 anchored(ImVec2 pos, Anchor anchor, ImVec2 size);

// One line in the monospace (`num`) or proportional (`text`) family; returns its rectangle, also
// for empty text, which paints nothing.
ImRect num(ui::Context& cx, ImDrawList* painter, ImVec2 pos, Anchor anchor, std::string_view text, float size,
           theme::Rgba colour);
ImRect num(ui::Context& cx, ImDrawList* painter, ImVec2 pos, Anchor anchor, uint64_t count, float size,
           theme::Rgba colour);
ImRect text(ui::Context& cx, ImDrawList* painter, ImVec2 pos, Anchor anchor, std::string_view text,
            float size, theme::Rgba colour);
ImRect text(ui::Context& cx, ImDrawList* painter, ImVec2 pos, Anchor anchor, uint64_t count, float size,
            theme::Rgba colour);

// One row cut to the rectangle's width (at least 1 point), ending in an ellipsis when cut; left
// aligned and vertically centred.
void text_clipped(ui::Context& cx, ImDrawList* painter, const ImRect& rect, std::string_view text,
                  theme::Rgba colour, float size);

// A caption: 9.5 points with 0.9 points between letters, drawn as passed; returns its rectangle.
ImRect caps(ui::Context& cx, ImDrawList* painter, ImVec2 pos, Anchor anchor, std::string_view text,
            theme::Rgba colour);

}  // namespace plenvor::panels::widgets
