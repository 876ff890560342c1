#include "param/controls.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "kit/choice.h"
#include "kit/field.h"
#include "kit/knob.h"
#include "param/drag_maps.h"
#include "param/position.h"
#include "theme/palette.h"
#include "widgets/text_paint.h"

namespace plenvor::panels::param {

namespace {

constexpr std::string_view KNOB_HINT = "Drag up/down \xC2\xB7 Shift for fine \xC2\xB7 double-click to reset";

bool log_unit(std::string_view unit) { return unit == "Q" || unit == "Hz" || unit == "ms" || unit == ":1"; }

// The value text of a knob by its parameter's unit.
std::string value_text(const dsp::ParamSpec& spec, double v) {
  const std::string_view u = spec.unit;
  if (u == "Hz") return kit::show(kit::Fmt::Hz, v);
  if (u == "dB") return kit::show(kit::Fmt::Db, v);
  if (u == "ms") return kit::show(kit::Fmt::Ms, v);
  if (u == ":1") return kit::show(kit::Fmt::Ratio, v);
  if (u == "Q") return kit::show(kit::Fmt::Plain, v);
  if (u.empty()) return kit::show(kit::Fmt::Percent, v);
  return kit::fmt_param(u, v);
}

}  // namespace

Binding binding_of(const dsp::ParamSpec* spec) {
  if (!spec)
    return {kit::Fmt::Plain, std::numeric_limits<double>::lowest(), std::numeric_limits<double>::max(),
            false};
  const std::string_view u = spec->unit;
  const kit::Fmt kind = u == "Hz"   ? kit::Fmt::Hz
                        : u == "dB" ? kit::Fmt::Db
                        : u == "ms" ? kit::Fmt::Ms
                        : u == ":1" ? kit::Fmt::Ratio
                        : u.empty() ? kit::Fmt::Percent
                                    : kit::Fmt::Plain;
  return {kind, spec->min, spec->max, spec->min > 0 && log_unit(u)};
}

double drag_param(host::PanelHost& host, ui::Ui& ui, const ui::Response& response, std::string_view name,
                  const widgets::Mapping& map) {
  const double v = host.model(name);
  const Binding b = binding_of(host.spec(name));
  if (response.drag_started) host.begin(name);
  const widgets::Mapping step = [&](double start, ImVec2 press, ImVec2 now, bool fine) {
    return std::clamp(kit::quant(b.kind, map(start, press, now, fine)), b.min, b.max);
  };
  const widgets::Dragged d = widgets::drag_state(ui, response, v, step);
  if (const auto out = d.send()) host.send(name, out->first, out->second);
  if (response.drag_stopped) host.end(name);
  return d.dragging ? host.model(name) : d.shown;
}

double knob_fmt(host::PanelHost& host, ui::Ui& ui, std::string_view name, std::string_view label,
                theme::Rgba accent, const Formatter& formatter, float x, float y, float size) {
  const dsp::ParamSpec* spec = host.spec(name);
  if (!spec) return 0.0;
  const float half = size * 0.5f;
  const ui::Response r = ui::interact(ui, ImRect(x - half, y - half, x + half, y + half),
                                      ui.make_id("knob", "plugin", name), ui::CLICK_AND_DRAG);
  const double start = host.model(name);
  const double shown = drag_param(host, ui, r, name, while_dragged(r, [&] { return param::knob_map(*spec); }));
  // The second press of a double click is marked; its release (the click) resets.
  const ImGuiID double_press = ui::combine(r.id, "double-press");
  if (r.drag_started) {
    if (ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left))
      ui.cx.memory.put(double_press, true);
    else
      ui.cx.memory.remove(double_press);
  }
  if (r.clicked && ui.cx.memory.get<bool>(double_press)) {
    ui.cx.memory.remove(double_press);
    if (std::fabs(start - spec->def) > 1e-9) host.send(name, spec->def, std::nullopt);
  }

  const float origin = spec->min < 0 && spec->max > 0 ? static_cast<float>(norm_of(*spec, 0.0)) : 0.0f;
  const bool hot = r.hovered || r.dragged;
  kit::knob_draw(ui.painter, accent, hot, ImVec2(x, y), size, static_cast<float>(norm_of(*spec, shown)),
                 origin);
  using theme::palette::TEXT;
  using theme::palette::TEXT_DIM;
  const widgets::Anchor centred{widgets::Align::Centre, widgets::Align::Centre};
  widgets::caps(ui.cx, ui.painter, ImVec2(x, y + half + 9), centred, label, hot ? TEXT : TEXT_DIM);
  const std::string text = formatter ? formatter(shown) : value_text(*spec, shown);
  widgets::num(ui.cx, ui.painter, ImVec2(x, y + half + 22), centred, text, 9.5f,
               hot ? theme::palette::WHITE : TEXT);
  if (r.hovered) ui::tooltip(ui, r, std::string(spec->help) + "\n" + std::string(KNOB_HINT));
  return shown;
}

double knob(host::PanelHost& host, ui::Ui& ui, std::string_view name, std::string_view label,
            theme::Rgba accent, float x, float y, float size) {
  return knob_fmt(host, ui, name, label, accent, nullptr, x, y, size);
}

std::vector<ImVec2> knob_row_centres(const ImRect& rect, size_t n, float size) {
  std::vector<ImVec2> centres;
  if (n == 0) return centres;
  const float count = static_cast<float>(n);
  const float cell = std::min(rect.GetWidth() / count, size + 62);
  const float start = rect.GetCenter().x - cell * count / 2;
  for (size_t i = 0; i < n; ++i)
    centres.emplace_back(start + cell * (static_cast<float>(i) + 0.5f), rect.Min.y + size / 2 + 2);
  return centres;
}

void knob_row(host::PanelHost& host, ui::Ui& ui, const ImRect& rect,
              std::span<const std::pair<std::string_view, std::string_view>> items, theme::Rgba accent,
              float size) {
  const std::vector<ImVec2> centres = knob_row_centres(rect, items.size(), size);
  for (size_t i = 0; i < items.size(); ++i)
    knob(host, ui, items[i].first, items[i].second, accent, centres[i].x, centres[i].y, size);
}

double field_param(host::PanelHost& host, ui::Ui& ui, ImRect& rect, std::string_view name,
                   std::string_view caption, kit::Fmt fmt) {
  const dsp::ParamSpec* spec = host.spec(name);
  if (!spec) return 0.0;
  const double v = host.model(name);
  if (!caption.empty()) {
    widgets::caps(ui.cx, ui.painter, ImVec2(rect.Min.x + 1, rect.Min.y + 5),
                  {widgets::Align::Start, widgets::Align::Centre}, caption, theme::palette::HINT);
    rect.Min.y += 12;
  }
  const bool log = spec->min > 0 && log_unit(spec->unit);
  if (const auto change =
          kit::field(ui, rect, ui.make_id("fld", "plugin", name), fmt, log, v, spec->min, spec->max))
    host.send(name, change->first, change->second);
  return v;
}

size_t choice_param(host::PanelHost& host, ui::Ui& ui, const ImRect& rect, std::string_view name,
                    std::span<const std::string_view> labels, theme::Rgba accent) {
  const double m = kit::round_half_away(host.model(name));
  const size_t index = m > 0 ? static_cast<size_t>(m) : 0;  // NaN and negatives give 0
  if (const auto pick = kit::segmented(ui, rect, ui.make_id("seg", "plugin", name), labels, index, accent))
    host.send(name, static_cast<double>(*pick), std::nullopt);
  return index;
}

bool toggle_param(host::PanelHost& host, ui::Ui& ui, const ImRect& rect, std::string_view name,
                  std::string_view label, theme::Rgba accent) {
  const bool on = host.model(name) > 0.5;
  const ui::Response r = kit::toggle(ui, rect, ui.make_id("tog", "plugin", name), label, on, accent);
  if (r.clicked) host.send(name, on ? 0.0 : 1.0, std::nullopt);
  if (const dsp::ParamSpec* spec = host.spec(name)) ui::tooltip(ui, r, spec->help);
  return on;
}

void send_json(host::PanelHost& host, const json::Value& object, std::optional<std::string_view> tag) {
  if (!object.is_object()) return;
  std::vector<host::NamedValue> pairs;
  for (const auto& [key, value] : object.items())
    if (value.is_number()) pairs.emplace_back(key, value.get<double>());
  if (pairs.empty()) return;
  std::sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  host.send(pairs, tag);
}

}  // namespace plenvor::panels::param
