/*
 * Ties the panel's knobs, number fields, menus, lamps and latches to the synthesizer's parameters.
 * A control reads the value from the host, lets ImGui input change it, and sends the change back
 * through the host, so no value is stored here. Knobs also show modulation: the frame's live
 * routes feed the ring, tooltip and menu, while dropping a source chip or picking a removal sends
 * a patch command for the track. Values live on two scales, the engine's normalised position and
 * the knob's display position, and modulation has to be converted from the first to the second
 * before it is drawn.
 */
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "dsp/param_ref.h"
#include "dsp/ulvo/describe.h"
#include "dsp/ulvo/ulvo_params.h"
#include "dsp/ulvo/vocabulary.h"
#include "kit/fmt.h"
#include "kit/paint.h"
#include "param/controls.h"
#include "param/drag_maps.h"
#include "param/position.h"
#include "theme/fonts.h"
#include "theme/theme.h"
#include "ulvo/style/controls.h"
#include "ulvo/style/paint.h"
#include "widgets/text_paint.h"

namespace plenvor::panels::ulvo {

namespace {

using namespace style;
using widgets::Align;
using widgets::Anchor;

constexpr Anchor MIDDLE{Align::Centre, Align::Centre};
constexpr std::string_view FINE_HINT =
    "\nDrag up/down \xC2\xB7 Shift for fine \xC2\xB7 double-click to reset";
constexpr std::string_view MOD_HINT = " \xC2\xB7 right-click for modulation";
constexpr std::string_view NO_MODULATION =
    "No modulation yet: drag a source (an LFO, an envelope, a macro) onto this knob.";

dsp::ParamRef ref_of(size_t index) { return dsp::ParamRef{dsp::ulvo::ULVO_PARAMS, index}; }

Rgba alpha8(Rgba c, int n) { return a(c, static_cast<float>(n) / 255.0f); }

// Whether the plug-in's registry row lists the parameter: the synthesizer's own row always does.
bool listed(const host::PanelHost& host, size_t index) {
  // For another plug-in the parameter must be found by name in its registry row. A knob that is
  // not listed is not drawn at all, while a number field falls back to dragging by name.
  return host.plugin_id() == "ulvo" || host.spec(ref_of(index).name()) != nullptr;
}

ImRect clipped(const ui::Ui& ui, ImRect r) {
  // Full clipping also clamps a rectangle that lies wholly outside, leaving it with no area, so it
  // contains no mouse position.
  r.ClipWithFull(ImRect(ui.painter->GetClipRectMin(), ui.painter->GetClipRectMax()));
  return r;
}

// The range check guards the table lookup, as route and drag sources arrive here as plain numbers.
std::string_view source_name(uint32_t s) {
  return s < dsp::ulvo::SOURCE_COUNT ? dsp::ulvo::SOURCES[s] : std::string_view("none");
}

// Sends a single route, with source and destination by name. The knob menu removes a route by
// sending it with amount 0, and a drop adds one with a positive amount.
void patch_mod(host::PanelHost& host, std::string_view track, uint32_t source, std::string_view to,
               double amount) {
  json::Value mod{{"amount", amount}, {"from", std::string(source_name(source))}, {"to", std::string(to)}};
  host.command("synth_patch",
               json::Value{{"mods", json::Value::array({mod})}, {"track", std::string(track)}});
}

void send_default(host::PanelHost& host, size_t index) {
  param::send_values(host, {dsp::RefValue{ref_of(index), ref_of(index).spec().def}}, std::nullopt);
}

// The routes of this frame that reach the parameter, in row order.
std::vector<Route> routes_to(const Live& live, size_t index) {
  std::vector<Route> out;
  for (const Route& r : live.rows)
    if (r.dest == index) out.push_back(r);
  return out;
}

// The arc of the modulation's reach around the knob and the dot of where it is now.
void ring(ImDrawList* p, size_t index, double v, const Reach& reach, ImVec2 c, float radius) {
  // The reach is an offset on the engine's scale, so it is added to the engine position first and
  // each sum is then converted to the knob's scale. Adding it to the display position would
  // misplace the arc on curved parameters. The conversion clamps, so the arc stops at the ends of
  // the sweep.
  const double n = dsp::ulvo::to_norm(index, static_cast<float>(v));
  const float a0 = ang(static_cast<float>(display_of_engine(index, n + reach.lo)));
  const float a1 = ang(static_cast<float>(display_of_engine(index, n + reach.hi)));
  const std::vector<ImVec2> arc_points = arc(c, radius, std::min(a0, a1), std::max(a0, a1));
  polyline(p, arc_points, alpha8(reach.colour, 158), 2.5f);
  // The dot is left out when the present offset is exactly zero, and the arc alone shows the
  // possible reach.
  if (reach.now == 0) return;
  const float at = ang(static_cast<float>(display_of_engine(index, n + reach.now)));
  const ImVec2 dot(c.x + radius * std::cos(at), c.y + radius * std::sin(at));
  p->AddCircleFilled(dot, 4.5f, theme::to_im(alpha8(PALE, 45)));
  p->AddCircleFilled(dot, 2.4f, theme::to_im(PALE));
}

// The drop target while a source chip is dragged over a modulation destination.
void drop_target(host::PanelHost& host, ui::Ui& ui, const UlvoState& state, const Live& live,
                 std::string_view track, size_t index, ImVec2 c, float R) {
  // The drag must still be set in the frame the button is released, so whatever clears it has to
  // run after the knobs, or the drop is lost.
  if (!state.src_drag) return;
  const auto dests = dsp::ulvo::dests();
  if (std::find(dests.begin(), dests.end(), index) == dests.end()) return;
  const uint32_t s = *state.src_drag;
  // The zone reaches 11 points past the knob and is cut to the visible area, so a knob scrolled
  // out of view takes no drop.
  const ImRect zone = clipped(ui, ImRect(c.x - R - 11, c.y - R - 11, c.x + R + 11, c.y + R + 11));
  const bool over = zone.Contains(ImGui::GetIO().MousePos);
  ui.painter->AddCircle(c, R + 7, theme::to_im(alpha8(src_col(s), over ? 242 : 102)), 0, over ? 2.0f : 1.0f);
  bool released = false;
  for (int b = 0; b < ImGuiMouseButton_COUNT; ++b) released |= ImGui::IsMouseReleased(b);
  if (!over || !released) return;
  // A route that already joins this source and knob is left alone, so a repeated drop does not
  // reset its depth.
  const bool routed = std::any_of(live.rows.begin(), live.rows.end(),
                                  [&](const Route& r) { return r.dest == index && r.source == s; });
  // LFO sources, 5 to 8, start at a depth of 0.2 and the others at 0.3.
  if (!routed) patch_mod(host, track, s, ref_of(index).name(), s >= 5 && s <= 8 ? 0.2 : 0.3);
}

// The secondary-click menu: one removal per route, then the reset.
void knob_menu(host::PanelHost& host, ui::Ui& ui, const ui::Response& r, const Live& live,
               std::string_view track, size_t index) {
  // Derived from the knob's own id, so each knob opens its own menu.
  const ImGuiID popup = ui::combine(r.id, "menu");
  if (r.hovered && ImGui::IsMouseReleased(ImGuiMouseButton_Right))
    ImGui::OpenPopupEx(popup, ImGuiPopupFlags_None);
  // When the popup is closed nothing more may be called: EndPopup belongs only to a begin that
  // returned true.
  if (!ImGui::BeginPopupEx(popup, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar |
                                      ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove))
    return;
  const std::string_view name = ref_of(index).name();
  // The choices are noted while the menu is drawn and sent after it has ended, so the commands run
  // outside the popup and its pushed font.
  std::optional<uint32_t> remove;
  bool reset = false;
  ImGui::PushFont(ui.cx.fonts.get(theme::Family::Proportional, theme::BUTTON));
  const std::vector<Route> routes = routes_to(live, index);
  for (size_t i = 0; i < routes.size(); ++i) {
    const std::string label = "Remove " + std::string(source_name(routes[i].source)) + " \xE2\x86\x92 " +
                              std::string(name) + "  (" +
                              dsp::ulvo::patch::depth_text(index, routes[i].amount) + ")";
    // The row number goes into the id so that two rows with the same label stay separate items.
    ImGui::PushID(static_cast<int>(i));
    if (ImGui::Selectable(label.c_str())) remove = routes[i].source;
    ImGui::PopID();
  }
  if (routes.empty())
    ImGui::TextUnformatted(NO_MODULATION.data(), NO_MODULATION.data() + NO_MODULATION.size());
  if (ImGui::Selectable("Reset to default")) reset = true;
  ImGui::PopFont();
  ImGui::EndPopup();
  if (remove) patch_mod(host, track, *remove, name, 0.0);
  if (reset) send_default(host, index);
}

std::string knob_tooltip(const Live& live, size_t index, const std::string& value, bool modulated) {
  std::string help(ref_of(index).spec().help);
  // Without modulation the help, value and drag hint suffice. Otherwise the routes are listed with
  // their depths and the right-click hint is added.
  if (!modulated) return help + "\n" + value + std::string(FINE_HINT);
  std::string list;
  for (const Route& r : routes_to(live, index)) {
    if (!list.empty()) list += ", ";
    list += std::string(source_name(r.source)) + " " + dsp::ulvo::patch::depth_text(index, r.amount);
  }
  return help + "\n" + value + "  \xC2\xB7  modulated by " + list + std::string(FINE_HINT) +
         std::string(MOD_HINT);
}

// The value text and caption under a knob.
void knob_texts(ui::Ui& ui, size_t index, double v, ImVec2 c, float d, std::string_view caption, bool active,
                const std::string& value) {
  const float R = d / 2;
  const bool big = d >= 44;
  const float text_y = c.y + R + (big ? 11.0f : 9.0f);
  // The tolerance keeps rounding noise from marking a value as moved. A hovered or dragged knob
  // shows its value palest, a moved one bright and one at its default in the plain text colour.
  const bool moved = std::fabs(v - ref_of(index).spec().def) > 1e-6;
  widgets::num(ui.cx, ui.painter, ImVec2(c.x, text_y), MIDDLE, value, big ? 11.0f : 9.5f,
               active  ? PALE
               : moved ? BRIGHT
                       : TEXT);
  if (!caption.empty())
    spaced(ui.cx, ui.painter, CENTRED, caption, active ? TEXT : DIM,
           ImVec2(c.x, text_y + (big ? 14.0f : 12.5f)), CAPS_SIZE, CAPS_SPACING);
}

// The drag, double-click and drawing shared by the two number fields.
struct FieldLook {
  // Held by reference, so the mapping must outlive the call. The callers keep it in a local
  // variable.
  const widgets::Mapping& map;
  // Shows the value as a percentage, and also picks the shorter hint and a plain outline on hover.
  bool pct;
};

void number_field(host::PanelHost& host, ui::Ui& ui, const ImRect& rect, size_t index, const FieldLook& look,
                  ImGuiID id) {
  const dsp::ParamRef ref = ref_of(index);
  const ui::Response r = ui::interact(ui, rect, id, ui::CLICK_AND_DRAG);
  // Handles the drag and yields the value to draw. A parameter that is not listed goes by its bare
  // name instead of its reference.
  const double v = listed(host, index) ? param::drag_param(host, ui, r, ref, look.map)
                                       : param::drag_param(host, ui, r, ref.name(), look.map);
  // The reset is sent after v was taken, so this frame still draws the earlier value.
  if (ui::double_clicked(ui, r)) uset(host, index, ref.spec().def);
  const bool hot = r.hovered || r.dragged;
  kit::fill(ui.painter, rect, RADIUS, hot ? FACE_HOT : WELL);
  kit::stroke_inside(ui.painter, rect, RADIUS, 1, hot && !look.pct ? EDGE_HOT : LINE);
  std::string text;
  Rgba colour = BRIGHT;
  if (look.pct) {
    // A value of 0.374 becomes 37.4, rounds to 37 and shows as 37%.
    text = kit::fixed(kit::round_half_away(v * 100), 0) + "%";
  } else if (std::fabs(v) < 0.5) {
    // Anything that would round to zero is shown as a dim, plain 0, so -0.3 never appears with a
    // sign.
    text = "0";
    colour = DIM;
  } else {
    text = kit::fixed(kit::round_half_away(v), 0, true);
  }
  widgets::num(ui.cx, ui.painter, rect.GetCenter(), MIDDLE, text, 10, colour);
  const std::string_view hint = look.pct
                                    ? "\nDrag up/down \xC2\xB7 double-click to reset"
                                    : "\nDrag up/down \xC2\xB7 Shift for fine \xC2\xB7 double-click to reset";
  if (r.hovered) ui::tooltip(ui, r, std::string(ref.spec().help) + std::string(hint));
}

// The units whose values count or select whole things. The answer is handed to the drag map of the
// signed number field.
bool integer_unit(std::string_view u) {
  return u == "oct" || u == "bool" || u == "enum" || u == "slot" || u == "steps" || u == "voices";
}

}  // namespace

// Finds the value the engine has at a position and answers where that value sits on the knob.
// Frequencies and the one named decay rise geometrically: from 20 to 20000, position 0.5 is about
// 632. Milliseconds follow a cube: from 0 to 1000, position 0.5 is 125. The rest are linear. The
// geometric curve needs a minimum above zero, since it divides by it, and other ranges fall
// through.
double display_of_engine(size_t index, double position) {
  const dsp::ParamSpec& s = ref_of(index).spec();
  const double p = std::clamp(position, 0.0, 1.0);
  double v;
  if ((s.unit == std::string_view("Hz") || s.name == std::string_view("fx_shimmer_decay_s")) && s.min > 0)
    v = s.min * std::pow(s.max / s.min, p);
  else if (s.unit == std::string_view("ms"))
    v = s.min + p * p * p * (s.max - s.min);
  else
    v = s.min + p * (s.max - s.min);
  return param::norm_of(s, v);
}

double uvl(host::PanelHost& host, const model::Plugin&, size_t index) { return host.model(ref_of(index)); }

void uset(host::PanelHost& host, size_t index, double value) {
  // Infinities and NaN are dropped here, before they can reach the host.
  if (!std::isfinite(value)) return;
  param::send_values(host, {dsp::RefValue{ref_of(index), value}}, std::nullopt);
}

// One complete knob: input first, then ring, knob, drop target and texts, then menu and tooltip.
// The answer is the value after this frame's drag, or 0 for a parameter that is not listed.
double ukn(host::PanelHost& host, ui::Ui& ui, UlvoState& state, const Live& live, std::string_view track,
           const model::Plugin& snapshot, size_t index, float x, float y, float d, std::string_view caption,
           Rgba accent) {
  if (!listed(host, index)) return 0.0;
  const dsp::ParamRef ref = ref_of(index);
  const dsp::ParamSpec& spec = ref.spec();
  const float R = d / 2;
  const ImVec2 c(x, y);
  // The mouse area reaches 3 points past the knob on each side, which makes small knobs easier to
  // grab.
  const ImRect square(x - R - 3, y - R - 3, x + R + 3, y + R + 3);
  const ui::Response r = ui::interact(ui, square, ui.make_id("ukn", snapshot.id, index), ui::CLICK_AND_DRAG);
  const double v =
      param::drag_param(host, ui, r, ref, param::while_dragged(r, [&] { return param::knob_map(spec); }));
  if (ui::double_clicked(ui, r)) {
    // The reset compares with the value in the snapshot, where a missing entry counts as the
    // default. A parameter already at its default therefore sends nothing.
    const auto stored = snapshot.params.find(spec.name);
    const double before = stored == snapshot.params.end() ? spec.def : stored->second;
    if (std::fabs(before - spec.def) > 1e-9) send_default(host, index);
  }
  // A range that crosses zero fills from where zero lies, so negative and positive values grow in
  // opposite directions. Other ranges fill from the left end.
  const double origin = spec.min < 0 && spec.max > 0 ? param::norm_of(spec, 0.0) : 0.0;
  const std::optional<Reach> reach = live.reach(index);
  // At 4 points beyond the knob's radius the ring stays clear of the knob's own track.
  if (reach) ring(ui.painter, index, v, *reach, c, R + 4);
  const bool active = r.hovered || r.dragged;
  knob(ui.painter, active, accent, c, d, static_cast<float>(param::norm_of(spec, v)),
       static_cast<float>(origin));
  drop_target(host, ui, state, live, track, index, c, R);
  const std::string value = dsp::ulvo::patch::text(index, v);
  knob_texts(ui, index, v, c, d, caption, active, value);
  knob_menu(host, ui, r, live, track, index);
  if (r.hovered) ui::tooltip(ui, r, knob_tooltip(live, index, value, reach.has_value()));
  return v;
}

double ukn_row(host::PanelHost& host, ui::Ui& ui, UlvoState& state, const Live& live, const ImRect& rect,
               std::string_view track, const model::Plugin& snapshot, float d,
               std::span<const KnobItem> items, Rgba accent) {
  const float n = static_cast<float>(items.size());
  // Cells share the width but grow no wider than the knob plus 46 points, and the row is centred.
  // Four knobs of 36 in a width of 400 get cells of 82, not 100, and the first centre lies 123
  // points left of the middle. The lower bound of 1 avoids dividing by zero for an empty row.
  const float cell = std::min(rect.GetWidth() / std::max(n, 1.0f), d + 46);
  const float start = rect.GetCenter().x - cell * n / 2;
  double last = 0.0;
  for (size_t i = 0; i < items.size(); ++i)
    last = ukn(host, ui, state, live, track, snapshot, items[i].first,
               start + cell * (static_cast<float>(i) + 0.5f), rect.Min.y + d / 2 + 5, d, items[i].second,
               accent);
  // The value of the last knob in the row, or 0 when the row is empty.
  return last;
}

void unum(host::PanelHost& host, ui::Ui& ui, const ImRect& rect, std::string_view,
          const model::Plugin& snapshot, size_t index) {
  const dsp::ParamSpec& spec = ref_of(index).spec();
  const widgets::Mapping map = param::unum_map(spec.max - spec.min, integer_unit(spec.unit));
  // The id prefix differs from the percentage field's, so both kinds can show the same parameter
  // without sharing drag state.
  number_field(host, ui, rect, index, FieldLook{map, false}, ui.make_id("unum", snapshot.id, index));
}

void unum_pct(host::PanelHost& host, ui::Ui& ui, const ImRect& rect, std::string_view,
              const model::Plugin& snapshot, size_t index) {
  const widgets::Mapping map = param::vertical_map(150, 150.0 / 600.0);
  number_field(host, ui, rect, index, FieldLook{map, true}, ui.make_id("unum_pct", snapshot.id, index));
}

void udrop(host::PanelHost& host, ui::Ui& ui, const ImRect& rect, std::string_view,
           const model::Plugin& snapshot, size_t index, Rgba colour) {
  const dsp::ParamSpec& spec = ref_of(index).spec();
  const auto names = dsp::ulvo::enum_names(index);
  const std::span<const std::string_view> all = names ? *names : std::span<const std::string_view>();
  const double lowest = kit::round_half_away(spec.min);
  // The number of leading names to skip when the range starts above zero. It is capped at the
  // list's length, so the subspan below stays in range even with no names.
  const size_t m = std::min(lowest > 0 ? static_cast<size_t>(lowest) : size_t{0}, all.size());
  const double v = kit::round_half_away(host.model(ref_of(index)));
  // The list starts at value m, so values and rows differ by it. With a minimum of 1, value 3
  // selects row 2, and picking row 2 sends 3 again. A value below m selects the first row.
  const size_t selected = v >= static_cast<double>(m) ? static_cast<size_t>(v) - m : 0;
  if (const auto pick = style::dropdown(ui, rect, ui.make_id("udrop", snapshot.id, index), all.subspan(m),
                                        selected, colour))
    uset(host, index, static_cast<double>(m + *pick));
}

bool ulamp(host::PanelHost& host, ui::Ui& ui, const ImRect& rect, std::string_view,
           const model::Plugin& snapshot, size_t index, Rgba colour) {
  const bool on = host.model(ref_of(index)) > 0.5;
  const ui::Response r = style::lamp(ui, rect, ui.make_id("ulamp", snapshot.id, index), on, colour);
  ui::tooltip(ui, r, on ? "On: click to switch it off" : "Off: click to switch it on");
  // The click only sends the new value. The answer stays the state read before it, so callers see
  // the old state in this frame.
  if (r.clicked) uset(host, index, on ? 0.0 : 1.0);
  return on;
}

bool ulatch(host::PanelHost& host, ui::Ui& ui, const ImRect& rect, std::string_view,
            const model::Plugin& snapshot, size_t index, std::string_view caption, Rgba colour) {
  // A switch is stored as a number, and anything above 0.5 counts as on. Clicking sends exactly 0
  // or 1.
  const bool on = host.model(ref_of(index)) > 0.5;
  const ui::Response r =
      style::latch(ui, rect, ui.make_id("ulatch", snapshot.id, index), caption, on, colour);
  ui::tooltip(ui, r, ref_of(index).spec().help);
  if (r.clicked) uset(host, index, on ? 0.0 : 1.0);
  return on;
}

}  // namespace plenvor::panels::ulvo
