// The kit of the four classic compressor panels: two side wells for the large knobs around a
// middle column, the gain-reduction strip at the top of that column with the level history
// below it, the caption under a control, the row meter of the knob well, and the choice a
// stepped value lights. Nothing here keeps state between frames.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "dsp/tap.h"
#include "fx/context.h"
#include "fx/dynamics/kit.h"
#include "fx/sidechain/key_strip.h"
#include "theme/colour.h"
#include "ui/context.h"

namespace plenvor::panels::fx::classic {

// The kit's own colours; captions, readouts, wells and gain reduction share the dynamics kit's.
namespace colours {
inline constexpr theme::Rgba STRIP = theme::rgb(0x0D, 0x0E, 0x10);
inline constexpr theme::Rgba RING = theme::rgb(0x26, 0x29, 0x2E);
inline constexpr theme::Rgba TRACK = theme::rgb(0x12, 0x13, 0x15);
inline constexpr theme::Rgba INPUT = theme::rgb(0x6F, 0x78, 0x86);
inline constexpr theme::Rgba OUTPUT = theme::rgb(0x4F, 0xB3, 0xC8);
using dynamics::colours::CAPTION;
using dynamics::colours::REDUCTION;
inline constexpr theme::Rgba WELL = dynamics::colours::KNOB_WELL;
inline constexpr theme::Rgba EDGE = dynamics::colours::KNOB_WELL_EDGE;
inline constexpr theme::Rgba IDLE = dynamics::colours::LEGEND;
inline constexpr theme::Rgba KEY = sidechain::KEY_ACCENT;
}  // namespace colours

struct HeroRects {
  ImRect left, middle, right;
  float dial;  // size of the two large knobs
};

// Splits the picture area; `hero` also paints the two side wells.
HeroRects hero_rects(const dynamics::FrameRects& f);
HeroRects hero(ImDrawList* painter, const dynamics::FrameRects& f);

struct SubLabel {
  std::string_view text;
  theme::Rgba colour;
};

// The readout of a reduction and its colour: "0.0 dB" under 0.05, else "-" and one decimal.
std::pair<std::string, theme::Rgba> gr_readout(float reduction_db);
// Where the bar's ticks stand, in dB: every 6 above a full scale of 18, else every 3.
std::vector<float> gr_ticks(float full_scale_db);
// The reduction shown: none unless live, and a value that is not a number counts as none.
float shown_reduction(bool live, float reduction_db);

// The header strip with title, readout, optional sub-label and bar; answers the area below it.
ImRect gr_bar(ui::Ui& ui, const ImRect& rect, std::string_view title, bool live, std::optional<SubLabel> sub,
              float reduction_db, float full_scale_db);

// Input, output and reduction of the tap's first three rings (and the key of the fourth when
// keyed) from `lo_db` to +6 dB, under a caption row with its legend.
void gr_history(ui::Ui& ui, const ImRect& rect, const dsp::FxTap* tap, bool keyed, float lo_db);

// The caption under a control's rectangle.
void under(ui::Ui& ui, const ImRect& control, std::string_view text);

// The index of the allowed value nearest to `value` in log distance (ties to the earlier).
size_t nearest_choice(std::span<const double> allowed, double value);

// The meter at the right end of the knob well, `width` wide, with its caption and word; filled
// only while live.
void row_meter(ui::Ui& ui, const ImRect& knobs, float width, std::string_view caption, bool live, float value,
               theme::Rgba fill, std::string_view word);

// The colour at an opacity given as a byte, premultiplied.
theme::Rgba at_opacity(theme::Rgba c, int a);

// A meter of the tap, 0 without one.
inline float meter_of(const dsp::FxTap* tap, size_t slot, float none = 0) {
  return tap ? tap->meter(slot) : none;
}

// What every classic panel starts from: the frame (already painted), accent, liveness and the
// hero areas (painted here).
struct Skeleton {
  dynamics::FrameRects f;
  theme::Rgba accent;
  bool live;
  HeroRects h;
  float row_y;  // the control row's centre line
};
Skeleton skeleton(const Fx& fx, ui::Ui& ui, const model::Plugin& snapshot, theme::Rgba accent,
                  const dynamics::FrameRects& f);

// The two large knobs with their well captions; `formatter` of the first knob's text when given.
void hero_knobs(const Fx& fx, ui::Ui& ui, const Skeleton& s, std::pair<dsp::ParamRef, std::string_view> left,
                std::pair<dsp::ParamRef, std::string_view> right, std::string_view left_caption,
                std::string_view right_caption);

// The segmented choice of the control row at x, with its caption under it; answers the clicked
// index other than `selected`.
std::optional<size_t> row_choice(ui::Ui& ui, const Skeleton& s, float x, float width, std::string_view salt,
                                 std::string_view kind, std::span<const std::string_view> labels, size_t selected,
                                 std::string_view caption);

}  // namespace plenvor::panels::fx::classic
