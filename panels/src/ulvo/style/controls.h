// The synthesizer panel's own controls in its palette: a push button with an on state, a
// segmented switch, a tab strip with activity dots, a lamp, a latch and a dropdown. Immediate
// mode: each call registers, paints and answers what happened this frame; the caller acts on it.
// Below them, the parameter controls every view draws its parameters with: the knob with its
// modulation ring, drop target and menu, a row of knobs, number fields, the enum dropdown, the
// switches, a setter and a reader. They bind a parameter by its row in the synthesizer's table.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include <imgui.h>
#include <imgui_internal.h>

#include "host/panel_host.h"
#include "model/plugin.h"
#include "ui/context.h"
#include "ui/response.h"
#include "ulvo/live.h"
#include "ulvo/state.h"
#include "ulvo/style/palette.h"

namespace plenvor::panels::ulvo::style {

using Items = std::span<const std::string_view>;

// `id` is the control's identity within the area (ui.make_id of the caller's id source).
ui::Response btn(ui::Ui& ui, const ImRect& rect, ImGuiID id, std::string_view label, bool on);
// The item picked this frame other than the selected one.
std::optional<size_t> seg(ui::Ui& ui, const ImRect& rect, ImGuiID id, Items items, size_t selected, Rgba colour);
std::optional<size_t> tabs(ui::Ui& ui, const ImRect& rect, ImGuiID id, Items items, size_t selected,
                           std::span<const float> levels);
ui::Response lamp(ui::Ui& ui, const ImRect& rect, ImGuiID id, bool on, Rgba colour);
ui::Response latch(ui::Ui& ui, const ImRect& rect, ImGuiID id, std::string_view label, bool on, Rgba colour);
// The entry picked this frame, the selected one included.
std::optional<size_t> dropdown(ui::Ui& ui, const ImRect& rect, ImGuiID id, Items items, size_t selected, Rgba colour);

}  // namespace plenvor::panels::ulvo::style

namespace plenvor::panels::ulvo {

using style::Rgba;

// The present value of parameter row `index` (the snapshot is not read).
double uvl(host::PanelHost& host, const model::Plugin& snapshot, size_t index);
// Sets row `index` as a gesture of its own; a value that is not a number sends nothing.
void uset(host::PanelHost& host, size_t index, double value);

// The knob centred on (x, y) of diameter `d`: drag (190 points per travel, 1000 with Shift),
// double-click reset, the live modulation ring, a drop target for a dragged source chip, the
// modulation menu on a secondary click. Answers the value shown; 0 and nothing drawn when the
// plug-in does not list the parameter.
double ukn(host::PanelHost& host, ui::Ui& ui, UlvoState& state, const Live& live, std::string_view track,
           const model::Plugin& snapshot, size_t index, float x, float y, float d, std::string_view caption,
           Rgba accent);
using KnobItem = std::pair<size_t, std::string_view>;  // (row, caption)
// Knobs for the items centred across the rectangle below its top; answers the last knob's value.
double ukn_row(host::PanelHost& host, ui::Ui& ui, UlvoState& state, const Live& live, const ImRect& rect,
               std::string_view track, const model::Plugin& snapshot, float d, std::span<const KnobItem> items,
               Rgba accent);
// Boxed number fields: whole signed numbers, and percent.
void unum(host::PanelHost& host, ui::Ui& ui, const ImRect& rect, std::string_view track,
          const model::Plugin& snapshot, size_t index);
void unum_pct(host::PanelHost& host, ui::Ui& ui, const ImRect& rect, std::string_view track,
              const model::Plugin& snapshot, size_t index);
// The value names of a choice row from its minimum on.
void udrop(host::PanelHost& host, ui::Ui& ui, const ImRect& rect, std::string_view track,
           const model::Plugin& snapshot, size_t index, Rgba colour);
// Switches; each answers whether it was on at the start of the frame.
bool ulamp(host::PanelHost& host, ui::Ui& ui, const ImRect& rect, std::string_view track,
           const model::Plugin& snapshot, size_t index, Rgba colour);
bool ulatch(host::PanelHost& host, ui::Ui& ui, const ImRect& rect, std::string_view track,
            const model::Plugin& snapshot, size_t index, std::string_view caption, Rgba colour);

// The knob's display position (0..1) of an engine position (the scale modulation depths add in).
double display_of_engine(size_t index, double position);

}  // namespace plenvor::panels::ulvo
