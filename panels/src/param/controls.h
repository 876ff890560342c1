// Controls bound to one plug-in parameter: a knob with caption and value text, a drag binding for
// controls that panels draw themselves, a numeric field, a segmented choice, a toggle, and a bulk
// setter from a JSON object. Each frame they read the value from the host, draw it and send
// changes back; they keep no value of their own. Panels bind by reference (`ParamRef`, made at
// compile time from the processor's list), which costs no look-up by name; the name forms serve
// parameters named at run time (commands, JSON).
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "host/panel_host.h"
#include "json/value.h"
#include "kit/fmt.h"
#include "theme/colour.h"
#include "ui/context.h"
#include "ui/response.h"
#include "widgets/drag.h"

namespace plenvor::panels::param {

// How a control treats a parameter: the kind its drags are quantised to, its range and whether
// its positions are logarithmic. A name the registry lacks gives Plain over every finite value.
struct Binding {
  kit::Fmt kind = kit::Fmt::Plain;
  double min = 0, max = 0;
  bool log = false;
};
Binding binding_of(const dsp::ParamSpec* spec);

using dsp::ParamRef;

// Binds a drag of the caller's response to the parameter; answers the value to show this frame.
double drag_param(host::PanelHost& host, ui::Ui& ui, const ui::Response& response, std::string_view name,
                  const widgets::Mapping& map);
double drag_param(host::PanelHost& host, ui::Ui& ui, const ui::Response& response, ParamRef param,
                  const widgets::Mapping& map);

// A double click on the response sets the parameter back to its default, unless it is there
// already (`start`: the value before this frame's drag) or the default is not a number.
void reset_on_double_click(host::PanelHost& host, ui::Ui& ui, const ui::Response& response, ParamRef param,
                           double start);
void reset_on_double_click(host::PanelHost& host, ui::Ui& ui, const ui::Response& response,
                           std::string_view name, const dsp::ParamSpec& spec, double start);

// The mapping `make` answers, made only while the response is dragged: a drag reads its mapping
// only then, and a steady frame then allocates nothing for it.
template <class Make>
widgets::Mapping while_dragged(const ui::Response& response, Make&& make) {
  return response.dragged ? widgets::Mapping(make()) : widgets::Mapping();
}

using Formatter = std::function<std::string(double)>;

// The second line of a knob's tooltip.
inline constexpr std::string_view KNOB_HINT =
    "Drag up/down \xC2\xB7 Shift for fine \xC2\xB7 double-click to reset";

// A knob centred on (x, y) in a square of `size`, with its caption and value text below;
// 0 without drawing when the name is not a parameter of the plug-in.
double knob_fmt(host::PanelHost& host, ui::Ui& ui, std::string_view name, std::string_view label,
                theme::Rgba accent, const Formatter& formatter, float x, float y, float size);
double knob(host::PanelHost& host, ui::Ui& ui, std::string_view name, std::string_view label,
            theme::Rgba accent, float x, float y, float size);
double knob_fmt(host::PanelHost& host, ui::Ui& ui, ParamRef param, std::string_view label, theme::Rgba accent,
                const Formatter& formatter, float x, float y, float size);
double knob(host::PanelHost& host, ui::Ui& ui, ParamRef param, std::string_view label, theme::Rgba accent,
            float x, float y, float size);
// Centres of a row of n knobs of `size` across the rectangle: cells of min(width / n, size + 62)
// centred on the rectangle, knobs 2 points below its top.
std::vector<ImVec2> knob_row_centres(const ImRect& rect, size_t n, float size);
// Knobs for (name, label) pairs, centred across the rectangle.
void knob_row(host::PanelHost& host, ui::Ui& ui, const ImRect& rect,
              std::span<const std::pair<std::string_view, std::string_view>> items, theme::Rgba accent,
              float size);
void knob_row(host::PanelHost& host, ui::Ui& ui, const ImRect& rect,
              std::span<const std::pair<ParamRef, std::string_view>> items, theme::Rgba accent, float size);

// A numeric field with an optional caption above it (which moves the rectangle's top down by
// 12); answers the value read at the start, or 0 when the name is not a parameter.
double field_param(host::PanelHost& host, ui::Ui& ui, ImRect& rect, std::string_view name,
                   std::string_view caption, kit::Fmt fmt);
double field_param(host::PanelHost& host, ui::Ui& ui, ImRect& rect, ParamRef param, std::string_view caption,
                   kit::Fmt fmt);
// A segmented choice; answers the index shown before any pick this frame.
size_t choice_param(host::PanelHost& host, ui::Ui& ui, const ImRect& rect, std::string_view name,
                    std::span<const std::string_view> labels, theme::Rgba accent);
size_t choice_param(host::PanelHost& host, ui::Ui& ui, const ImRect& rect, ParamRef param,
                    std::span<const std::string_view> labels, theme::Rgba accent);
// An on/off toggle (on above 0.5); answers the state shown before any click this frame.
bool toggle_param(host::PanelHost& host, ui::Ui& ui, const ImRect& rect, std::string_view name,
                  std::string_view label, theme::Rgba accent);
bool toggle_param(host::PanelHost& host, ui::Ui& ui, const ImRect& rect, ParamRef param,
                  std::string_view label, theme::Rgba accent);

// Sends every numeric entry of a JSON object, in byte order of the names, in one call.
void send_json(host::PanelHost& host, const json::Value& object, std::optional<std::string_view> tag);
// The same for values by reference: the finite ones, in byte order of their names, in one call.
void send_values(host::PanelHost& host, std::vector<dsp::RefValue> values,
                 std::optional<std::string_view> tag);

}  // namespace plenvor::panels::param
