// The kit's knob: its picture and the parameter knob that drags, resets and labels it.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "kavra/kit.h"
#include "param/controls.h"
#include "param/drag_maps.h"
#include "widgets/text_paint.h"

namespace plenvor::panels::kavra {

namespace {

constexpr float PI = std::numbers::pi_v<float>;
// Angles run clockwise on screen, so the dial starts at 135 degrees (lower left), sweeps 270 and
// ends at the lower right, leaving the gap at the bottom.
constexpr float DIAL_FROM = 0.75f * PI;
constexpr float DIAL_SPAN = 1.5f * PI;
constexpr std::string_view HINT = "Drag \xC2\xB7 Shift fine \xC2\xB7 double-click resets";

ImU32 im(Rgba c) { return theme::to_im(c); }

void polyline(ImDrawList* p, const std::vector<ImVec2>& pts, Rgba c, float w) {
  p->AddPolyline(pts.data(), static_cast<int>(pts.size()), im(c), 0, w);
}

ImVec2 polar(ImVec2 c, float r, float a) { return ImVec2(c.x + r * std::cos(a), c.y + r * std::sin(a)); }

// Moves each channel a fifth of the way to 255, so 92 becomes 125, and makes the result opaque.
Rgba lighten(Rgba c) {
  const auto ch = [](uint8_t x) { return static_cast<uint8_t>(std::lround(x + (255 - x) * 0.2)); };
  return {ch(c.r), ch(c.g), ch(c.b), 255};
}

}  // namespace

void knob_draw(ImDrawList* p, ImVec2 c, float size, float position, float zero, float live, Rgba colour,
               bool active, bool show_live) {
  // The radius is drawn in by half the line width so that the stroke's outer edge stays within
  // `size`: at size 30, w is 2.55 and ra is 13.725.
  const float R = size / 2, w = std::clamp(0.085f * size, 2.2f, 4.0f), ra = R - w / 2;
  polyline(p, arc_pts(c, ra, DIAL_FROM, DIAL_FROM + DIAL_SPAN, 68), WELL, w);
  // Ordering the two ends lets the arc grow either way from `zero`: position 0.25 with zero 0.5
  // fills 0.25 to 0.5.
  const float lo = std::clamp(std::min(position, zero), 0.0f, 1.0f);
  const float hi = std::clamp(std::max(position, zero), 0.0f, 1.0f);
  const float span = DIAL_SPAN * (hi - lo);
  // Below about 0.4 % of the travel no arc is drawn, so a value at its zero point leaves no speck.
  if (span > 0.02f) {
    // Keeps each segment within 0.07 radians; the full span needs 68, the same as the track.
    const int n = std::max(2, static_cast<int>(std::ceil(span / 0.07f)));
    const auto arc = arc_pts(c, ra, DIAL_FROM + DIAL_SPAN * lo, DIAL_FROM + DIAL_SPAN * hi, n);
    // The wide faint glow goes down first, then the value line, slightly thinner than the track so
    // that the track's rim shows on both sides.
    polyline(p, arc, kavra::alpha(colour, 40 / 255.0f), w + 2.5f);
    polyline(p, arc, active ? lighten(colour) : colour, w - 0.6f);
  }
  if (show_live)
    p->AddCircleFilled(polar(c, ra, DIAL_FROM + DIAL_SPAN * std::clamp(live, 0.0f, 1.0f)), 0.55f * w,
                       im(AMBER));
  // The cap starts 3 points inside the arc's inner edge; at size 30 its radius is 9.45, which
  // gives 15 ticks.
  const float rb = ra - w / 2 - 3;
  p->AddCircleFilled(ImVec2(c.x, c.y + 2), rb + 1, im(kavra::alpha(theme::rgb(0, 0, 0), 150 / 255.0f)));
  p->AddCircleFilled(c, rb, im(active ? theme::rgb(0x3A, 0x31, 0x2B) : theme::rgb(0x2B, 0x24, 0x20)));
  const int ticks = std::clamp(static_cast<int>(std::floor(1.6f * rb)), 14, 40);
  for (int i = 0; i < ticks; ++i) {
    const float a = 2 * PI * static_cast<float>(i) / static_cast<float>(ticks);
    p->AddLine(polar(c, rb - 2.4f, a), polar(c, rb - 0.6f, a), im(theme::rgb(0x1A, 0x15, 0x12)), 1);
  }
  // This disc ends short of the ticks, whose inner ends lie at rb - 2.4, so it leaves them
  // visible.
  p->AddCircleFilled(c, rb - 3.2f, im(active ? theme::rgb(0x33, 0x2B, 0x26) : theme::rgb(0x25, 0x1F, 0x1B)));
  p->AddCircle(c, rb - 3.2f, im(theme::rgb(0x3F, 0x35, 0x2E)), 0, 1);
  const float a = DIAL_FROM + DIAL_SPAN * std::clamp(position, 0.0f, 1.0f);
  p->AddLine(polar(c, 0.2f * rb, a), polar(c, rb - 4.5f, a), im(active ? WHITE : BRIGHT),
             std::clamp(0.05f * size, 1.6f, 2.6f));
  p->AddCircleFilled(polar(c, rb - 4.5f, a), std::clamp(0.045f * size, 1.5f, 2.8f), im(colour));
}

double skn(host::PanelHost& host, ui::Ui& ui, const model::Plugin& snapshot, ParamRef param,
           std::string_view caption, Rgba colour, ImVec2 c, float size, float live, bool show_live) {
  const dsp::ParamSpec& s = param.spec();
  const float r = size / 2;
  const ui::Response resp = ui::interact(ui, ImRect(c.x - r, c.y - r, c.x + r, c.y + r),
                                         ui.make_id("skn", snapshot.id, param.name()), ui::CLICK_AND_DRAG);
  const double v = param::drag_param(host, ui, resp, param,
                                     param::while_dragged(resp, [&s] { return param::skn_map(s); }));
  // A parameter missing from the snapshot counts as being at its default, and nothing is sent when
  // the stored value is already there, so repeated double-clicks cause no needless changes.
  if (ui::double_clicked(ui, resp)) {
    const auto it = snapshot.params.find(param.name());
    const double stored = it != snapshot.params.end() ? it->second : s.def;
    if (std::fabs(stored - s.def) > 1e-9) sset(host, param, s.def);
  }
  const bool active = resp.hovered || resp.dragged;
  // A range that goes below 0 draws its arc from the place of 0: a linear -12 to 12 starts at 0.5.
  // Other ranges start at the left end.
  const float zero = s.min < 0 ? static_cast<float>(norm(s, 0)) : 0.0f;
  knob_draw(ui.painter, c, size, static_cast<float>(norm(s, v)), zero, live, colour, active, show_live);
  const ImVec2 under(c.x, c.y + r + 9);
  const widgets::Anchor centred{widgets::Align::Centre, widgets::Align::Centre};
  // The value takes the caption's place while the knob is hovered or dragged, so both share one
  // spot.
  if (active)
    widgets::num(ui.cx, ui.painter, under, centred, fmt_val(s, v), 10, WHITE);
  else
    widgets::caps(ui.cx, ui.painter, under, centred, caption, TEXT);
  if (resp.hovered) ui::tooltip(ui, resp, std::string(s.help) + "\n" + std::string(HINT));
  return v;
}

}  // namespace plenvor::panels::kavra
