// The amp rig panel's own small widget kit: a text button, a segmented choice, a parameter knob
// and its picture, spaced captions, hairlines, a progress bar, two line effects for the response
// plots and the brand mark. Everything paints through the area's painter; only the knob reaches
// the plug-in, and only the mark keeps anything (its texture, in the GUI's memory). Widget ids are
// the area's id, the widget's own kind and the caller's key, so a button and a choice of equal
// keys never share one. [main-thread]
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include <imgui.h>
#include <imgui_internal.h>

#include "dsp/param_ref.h"
#include "host/panel_host.h"
#include "theme/colour.h"
#include "ui/context.h"
#include "ui/response.h"
#include "widgets/text_paint.h"

namespace plenvor::panels::zozoziv {

using theme::Rgba;
using theme::rgb;

inline constexpr Rgba BACKGROUND = rgb(0x08, 0x09, 0x0B);
inline constexpr Rgba HAIRLINE = rgb(0x1A, 0x1D, 0x22);
inline constexpr Rgba TRACK = rgb(0x22, 0x26, 0x2D);
inline constexpr Rgba TRACK_HOT = rgb(0x2A, 0x2F, 0x37);
inline constexpr Rgba DISABLED = rgb(0x34, 0x39, 0x41);
inline constexpr Rgba CAPTION = rgb(0x58, 0x5F, 0x69);
inline constexpr Rgba BODY = rgb(0x8B, 0x93, 0x9D);
inline constexpr Rgba ACCENT = rgb(0x9C, 0xE6, 0xEE);
inline constexpr Rgba BRIGHT = rgb(0xE4, 0xE9, 0xEE);
inline constexpr Rgba WHITE = rgb(0xFF, 0xFF, 0xFF);

using Anchor = widgets::Anchor;
inline constexpr Anchor LEFT_CENTRE{widgets::Align::Start, widgets::Align::Centre};
inline constexpr Anchor CENTRE{widgets::Align::Centre, widgets::Align::Centre};
inline constexpr Anchor RIGHT_CENTRE{widgets::Align::End, widgets::Align::Centre};

// The colour at alpha trunc(opacity x 255), clamped to 0..255, channels scaled to match (rounded).
Rgba a(Rgba c, float opacity);
// v rounded halves away from zero, plus 0.5: the centre of a pixel row or column.
float snap(float v);

void hline(ImDrawList* painter, float x0, float x1, float y);
void vline(ImDrawList* painter, float x, float y0, float y1);

// One line of 8.8-point caption text with 1.6 points between letters; its rectangle. An empty
// text paints nothing.
ImRect label(ui::Context& cx, ImDrawList* painter, Anchor anchor, std::string_view text, Rgba colour, float x,
             float y);
// A titled block: the title 6 points below the top; answers the rest, 22 points down.
ImRect section(ui::Context& cx, ImDrawList* painter, const ImRect& rect, std::string_view title);

// A text button; callers act on its click and add their hover texts to its response.
ui::Response btn(ui::Ui& ui, const ImRect& rect, std::string_view key, std::string_view text, bool selected);
ui::Response btn(ui::Ui& ui, const ImRect& rect, std::string_view key, size_t index, std::string_view text,
                 bool selected);

// Equal segments over the rectangle; the segment clicked this frame unless it is the selected one.
std::optional<size_t> seg(ui::Ui& ui, const ImRect& rect, std::string_view key,
                          std::span<const std::string_view> labels, size_t selected, bool enabled);

// A knob bound to the parameter: dragged up and down, reset by a double click, value and caption
// below. Draws nothing when the plug-in lacks the parameter.
void knob(host::PanelHost& host, ui::Ui& ui, dsp::ParamRef param, std::string_view caption, float x, float y,
          float size);
// The knob's picture: track, value arc from `origin`, dot and pointer (positions 0..1).
void knob_draw(ImDrawList* painter, float x, float y, float size, float value, float origin, bool hot);

// A thin bar filled to the fraction (0..1), with a glowing head.
void progress(ImDrawList* painter, const ImRect& rect, Rgba colour, float fraction);
// A polyline with a soft glow, stroked three times.
void glow_line(ImDrawList* painter, std::span<const ImVec2> points, Rgba colour, float width);
// `count` fading copies of the polyline raised `step` points apart, the farthest first.
void ghost_echo(ImDrawList* painter, std::span<const ImVec2> points, Rgba colour, int count, float step);

// The brand mark picture over the rectangle, or the drawn mark when the picture cannot be used.
void mark(ui::Ui& ui, const ImRect& rect);
void vector_mark(ImDrawList* painter, const ImRect& rect);

// The picture's bytes, compiled in.
std::span<const uint8_t> png_bytes();

}  // namespace plenvor::panels::zozoziv
