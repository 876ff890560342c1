#include "ulvo/views/bound.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "dsp/ulvo/describe.h"
#include "dsp/ulvo/vocabulary.h"
#include "json/value.h"
#include "kit/fmt.h"
#include "kit/paint.h"
#include "param/controls.h"
#include "param/drag_maps.h"
#include "param/position.h"
#include "ui/response.h"
#include "ulvo/style/controls.h"
#include "ulvo/style/paint.h"
#include "widgets/text_paint.h"

namespace plenvor::panels::ulvo::bound {

namespace {

using namespace style;
namespace u = dsp::ulvo;

constexpr std::string_view HINT = "Drag up/down \u00B7 Shift for fine \u00B7 double-click to reset";
constexpr widgets::Anchor MIDDLE{widgets::Align::Centre, widgets::Align::Centre};

ImRect clipped(const ui::Ui& ui, ImRect r) {
  r.ClipWithFull(ImRect(ui.painter->GetClipRectMin(), ui.painter->GetClipRectMax()));
  return r;
}

// The display position of an engine position p of the row (the scale modulation depths add in).
float display_of(size_t row, float p) {
  const double value = u::voice::from_norm(u::voice::meta()[row], p);
  return static_cast<float>(param::norm_of(ref(row).spec(), value));
}

void modulation_ring(const ViewArgs& v, size_t row, ImVec2 c, float R, double value) {
  const std::optional<Reach> reach = v.live.reach(row);
  if (!reach) return;
  const float n = u::to_norm(row, static_cast<float>(value));
  const float a0 = ang(display_of(row, std::clamp(n + reach->lo, 0.0f, 1.0f)));
  const float a1 = ang(display_of(row, std::clamp(n + reach->hi, 0.0f, 1.0f)));
  const std::vector<ImVec2> pts = arc(c, R + 4, std::min(a0, a1), std::max(a0, a1));
  polyline(v.ui.painter, pts, a(reach->colour, 158.0f / 255), 2.5f);
  if (reach->now == 0) return;
  const float t = ang(display_of(row, std::clamp(n + reach->now, 0.0f, 1.0f)));
  const ImVec2 dot(c.x + (R + 4) * std::cos(t), c.y + (R + 4) * std::sin(t));
  v.ui.painter->AddCircleFilled(dot, 4.5f, theme::to_im(a(PALE, 45.0f / 255)));
  v.ui.painter->AddCircleFilled(dot, 2.4f, theme::to_im(PALE));
}

// While a source chip is dragged: the ring of a destination knob, and the route made on release.
void drop_target(const ViewArgs& v, size_t row, const ImRect& box, ImVec2 c, float R) {
  const std::optional<uint32_t> s = v.state.src_drag;
  if (!s || !u::dest_id(row)) return;
  ImRect grown = box;
  grown.Expand(8);
  const bool over = clipped(v.ui, grown).Contains(ImGui::GetIO().MousePos);
  const Rgba col = src_col(*s);
  v.ui.painter->AddCircle(c, R + 7, theme::to_im(a(col, (over ? 242.0f : 102.0f) / 255)), 0, over ? 2.0f : 1.0f);
  if (!over || !ImGui::IsMouseReleased(ImGuiMouseButton_Left)) return;
  for (const Route& r : v.live.rows)
    if (r.source == *s && r.dest == row) return;
  const double amount = *s >= 5 && *s <= 8 ? 0.2 : 0.3;
  json::Value mod{{"from", std::string(u::SOURCES[*s])}, {"to", std::string(ref(row).name())}, {"amount", amount}};
  v.host.command("synth_patch", json::Value{{"track", std::string(v.track)}, {"mods", json::Value::array({mod})}});
}

}  // namespace

void set(host::PanelHost& host, size_t row, double value) {
  if (std::isfinite(value)) host.send(ref(row), value, std::nullopt);
}

double knob(const ViewArgs& v, size_t row, ImVec2 c, float d, std::string_view caption, Rgba accent) {
  const dsp::ParamRef p = ref(row);
  const dsp::ParamSpec& spec = p.spec();
  const float R = d / 2;
  const ImRect box(c.x - R - 3, c.y - R - 3, c.x + R + 3, c.y + R + 3);
  const ui::Response r = ui::interact(v.ui, clipped(v.ui, box), v.ui.make_id("ukn", v.snapshot.id, row), ui::CLICK_AND_DRAG);
  const double start = v.host.model(p);
  const double shown = param::drag_param(v.host, v.ui, r, p, param::while_dragged(r, [&] { return param::knob_map(spec); }));
  param::reset_on_double_click(v.host, v.ui, r, p, start);
  const bool active = r.hovered || r.dragged;
  const float origin = spec.min < 0 && spec.max > 0 ? static_cast<float>(param::norm_of(spec, 0.0)) : 0.0f;
  modulation_ring(v, row, c, R, shown);
  style::knob(v.ui.painter, active, accent, c, d, static_cast<float>(param::norm_of(spec, shown)), origin);
  drop_target(v, row, box, c, R);
  const bool big = d >= 44;
  const float text_y = c.y + R + (big ? 11.0f : 9.0f);
  const std::string text = u::patch::text(row, shown);
  const Rgba text_col = active ? PALE : std::fabs(shown - spec.def) > 1e-6 ? BRIGHT : TEXT;
  widgets::num(v.ui.cx, v.ui.painter, ImVec2(c.x, text_y), MIDDLE, text, big ? 11.0f : 9.5f, text_col);
  if (!caption.empty())
    spaced(v.ui.cx, v.ui.painter, CENTRED, caption, active ? TEXT : DIM, ImVec2(c.x, text_y + (big ? 14.0f : 12.5f)),
           CAPS_SIZE, CAPS_SPACING);
  if (r.hovered) ui::tooltip(v.ui, r, std::string(spec.help) + "\n" + text + "\n" + std::string(HINT));
  return shown;
}

void knob_row(const ViewArgs& v, float x0, float x1, float y0, float d,
              std::span<const std::pair<size_t, std::string_view>> items, Rgba accent) {
  const float n = static_cast<float>(items.size());
  const float cell = std::min((x1 - x0) / std::max(n, 1.0f), d + 46);
  const float start = (x0 + x1) / 2 - cell * n / 2;
  for (size_t i = 0; i < items.size(); ++i)
    knob(v, items[i].first, ImVec2(start + cell * (static_cast<float>(i) + 0.5f), y0 + d / 2 + 5), d, items[i].second,
         accent);
}

void drop(const ViewArgs& v, const ImRect& rect, size_t row, Rgba colour) {
  const auto names = u::enum_names(row);
  std::span<const std::string_view> list = names ? *names : std::span<const std::string_view>();
  const dsp::ParamSpec& spec = ref(row).spec();
  const size_t m = std::min(spec.min > 0 ? static_cast<size_t>(spec.min) : size_t{0}, list.size());
  list = list.subspan(m);
  const double value = kit::round_half_away(v.host.model(ref(row)));
  const size_t selected = value >= static_cast<double>(m) ? static_cast<size_t>(value) - m : 0;
  if (const auto pick = dropdown(v.ui, rect, v.ui.make_id("udrop", v.snapshot.id, row), list, selected, colour))
    set(v.host, row, static_cast<double>(m + *pick));
}

bool lamp(const ViewArgs& v, const ImRect& rect, size_t row, Rgba colour) {
  const bool on = v.host.model(ref(row)) > 0.5;
  const ui::Response r = style::lamp(v.ui, rect, v.ui.make_id("ulamp", v.snapshot.id, row), on, colour);
  ui::tooltip(v.ui, r, on ? "On: click to switch it off" : "Off: click to switch it on");
  if (r.clicked) set(v.host, row, on ? 0.0 : 1.0);
  return on;
}

bool latch(const ViewArgs& v, const ImRect& rect, size_t row, std::string_view caption, Rgba colour) {
  const bool on = v.host.model(ref(row)) > 0.5;
  const ui::Response r = style::latch(v.ui, rect, v.ui.make_id("ulatch", v.snapshot.id, row), caption, on, colour);
  ui::tooltip(v.ui, r, ref(row).spec().help);
  if (r.clicked) set(v.host, row, on ? 0.0 : 1.0);
  return on;
}

namespace {

void field(const ViewArgs& v, const ImRect& rect, size_t row, bool percent) {
  const dsp::ParamRef p = ref(row);
  const dsp::ParamSpec& spec = p.spec();
  const ui::Response r = ui::interact(v.ui, clipped(v.ui, rect), v.ui.make_id(percent ? "upct" : "unum", v.snapshot.id, row),
                                      ui::CLICK_AND_DRAG);
  const std::string_view unit = spec.unit;
  const bool integral = unit == "oct" || unit == "bool" || unit == "enum" || unit == "slot" || unit == "steps" ||
                        unit == "voices";
  const double shown = param::drag_param(v.host, v.ui, r, p, param::while_dragged(r, [&] {
    return percent ? param::vertical_map(150, 150.0 / 600.0) : param::unum_map(spec.max - spec.min, integral);
  }));
  if (ui::double_clicked(v.ui, r)) set(v.host, row, spec.def);
  const bool hot = r.hovered || r.dragged;
  kit::fill(v.ui.painter, rect, RADIUS, hot ? FACE_HOT : WELL);
  kit::stroke_inside(v.ui.painter, rect, RADIUS, 1, hot && !percent ? EDGE_HOT : LINE);
  std::string text;
  Rgba colour = BRIGHT;
  if (percent) {
    text = std::to_string(static_cast<long>(std::lround(shown * 100))) + "%";
  } else if (std::fabs(shown) < 0.5) {
    text = "0";
    colour = DIM;
  } else {
    const long n = std::lround(shown);
    text = (n > 0 ? "+" : "") + std::to_string(n);
  }
  widgets::num(v.ui.cx, v.ui.painter, rect.GetCenter(), MIDDLE, text, 10, colour);
  ui::tooltip(v.ui, r, std::string(spec.help) + (percent ? "\nDrag up/down \u00B7 double-click to reset" : "\n" + std::string(HINT)));
}

}  // namespace

void num(const ViewArgs& v, const ImRect& rect, size_t row) { field(v, rect, row, false); }
void num_pct(const ViewArgs& v, const ImRect& rect, size_t row) { field(v, rect, row, true); }

}  // namespace plenvor::panels::ulvo::bound
