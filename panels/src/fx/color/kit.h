// What the colour panels (saturator, lo-fi colour box, tube EQ, bass enhancer) share: a captioned
// segmented choice and an on/off switch bound to one parameter each, the percentage text of 0..1
// knobs, and a per-thread cache of computed picture curves keyed by editor and picture.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "host/panel_host.h"
#include "theme/colour.h"
#include "ui/context.h"

namespace plenvor::panels::fx::color {

inline constexpr theme::Rgba CAPTION = theme::rgb(0x6E, 0x75, 0x7F);
inline constexpr theme::Rgba READOUT = theme::rgb(0x9A, 0xA0, 0xA9);
inline constexpr theme::Rgba PANEL_FILL = theme::rgb(0x0D, 0x0E, 0x10);
inline constexpr theme::Rgba RULE = theme::rgb(0x25, 0x28, 0x2D);
inline constexpr theme::Rgba GRID = theme::rgb(0x1A, 0x1C, 0x20);
inline constexpr theme::Rgba ZERO_LINE = theme::rgb(0x3A, 0x3E, 0x45);
inline constexpr theme::Rgba DIVIDER = theme::rgb(0x2C, 0x30, 0x35);
inline constexpr theme::Rgba WHITE = theme::rgb(0xFF, 0xFF, 0xFF);

// The colour at opacity a (0..255), premultiplied.
theme::Rgba op(theme::Rgba c, int a);

// A box of a colour panel: filled with the panel colour (corner radius 4), its contents clipped
// to it less a point; `box_end` pops the clip and draws the two outlines.
void box_begin(ImDrawList* p, const ImRect& r);
void box_end(ImDrawList* p, const ImRect& r);

// The stepped choice shown for a value: rounded half away from zero, NaN and negatives 0.
size_t choice_index(double value);

// A caption above a segmented choice bound to `name`; a pick sends its index as one change.
void choice_cap(host::PanelHost& host, ui::Ui& ui, const ImRect& rect, dsp::ParamRef param,
                std::string_view caption, std::span<const std::string_view> options, theme::Rgba accent);

// An on/off toggle bound to `name`; a click sends the inverted state as one change.
void switch_param(host::PanelHost& host, ui::Ui& ui, const ImRect& rect, std::string_view slot_id,
                  std::string_view name, std::string_view label, bool on, theme::Rgba accent,
                  std::string_view hover);

// "{:.0} %" of value x 100.
std::string pct(double value);

// SipHash-1-3 (keys 0) over the words' little-endian bytes: the signature of a cached picture.
uint64_t hkey(std::span<const float> words);
// The same hasher over the id's bytes, a 0xFF byte and the number: the key of a picture.
uint64_t slot(std::string_view id, uint8_t n);

using Points = std::vector<ImVec2>;

// The points cached for (editor, key) when their signature matches, else the builder's, stored.
// `editor` tells the open editors of one thread apart (their snapshots share the slot id); the
// whole map is emptied on a miss while it holds more than 512 entries.
Points cached(uintptr_t editor, uint64_t key, uint64_t signature, const std::function<Points()>& build);

// How often builders ran on this thread, and the entries the cache holds (for tests).
uint64_t cache_builds();
size_t cache_size();
void cache_clear();

}  // namespace plenvor::panels::fx::color
