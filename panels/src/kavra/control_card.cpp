// The full layout's CONTROL and OUTPUT cards: glide, mod wheel, bend, age and voice choices; drive,
// level, the two effects and the envelope meters.
#include <algorithm>
#include <cmath>

#include "dsp/tap.h"
#include "kavra/draw.h"
#include "kavra/full_layout.h"
#include "kit/paint.h"
#include "param/controls.h"
#include "param/drag_maps.h"

namespace plenvor::panels::kavra {

namespace {

// Lays out two cards of parameter controls and passes the host and plugin snapshot to each knob,
// switch and lamp. Upper controls are placed from the card's top and the last rows from its
// bottom, so spare height goes to the mod wheel or decides whether the spring knobs appear. The
// mod wheel and envelope meters are painted here by hand, the meters from a live tap that may be
// absent.
constexpr std::string_view GLIDE_MODES[] = {"Always", "Legato"};
constexpr std::string_view GLIDE_CURVES[] = {"Lin", "Exp"};
constexpr std::string_view PRIORITIES[] = {"Last", "Low", "High"};
constexpr std::string_view TRIGGERS[] = {"Retrig", "Legato"};
constexpr ParamRef WHEEL = kp("modwheel");

// Paints a ribbed drum seen from the side, for v from 0 to 1.
void wheel_picture(ImDrawList* p, const ImRect& s, float v, bool hot) {
  kit::fill(p, s, 5, WELL);
  const float h = s.GetHeight();
  for (int i = 0; i < 14; ++i) {
    const float turn = 3 * v;
    // The fraction of the turn slides the 14 ribs by part of one gap: v = 0.5 gives turn 1.5, so
    // the first rib sits at 0.5 / 14 of the height. Full travel passes three gaps and ends looking
    // as it began.
    const float q = (turn - std::floor(turn) + static_cast<float>(i)) / 14;
    // Brightness is 1 at mid-height and falls to 0 at both ends, which makes the flat strip look
    // round. q stays within 0 to 1, so pow never gets a negative base.
    const float b = std::pow(1 - std::fabs(2 * q - 1), 0.6f);
    const Rgba c = theme::rgb(static_cast<uint8_t>(std::lround(32 + 58 * b)),
                              static_cast<uint8_t>(std::lround(26 + 48 * b)),
                              static_cast<uint8_t>(std::lround(22 + 41 * b)));
    const float y = s.Min.y + 3 + (h - 6) * q;
    p->AddLine(ImVec2(s.Min.x + 4, y), ImVec2(s.Max.x - 4, y), im(c), 1.2f);
  }
  // A thin bar beside the wheel grows from the bottom with the value, since the ribs alone can't
  // show it.
  kit::fill(p, ImRect(s.Max.x + 4, s.Max.y - (h - 4) * v, s.Max.x + 7, s.Max.y), 1, COPPER);
  kit::stroke_inside(p, s, 5, 1, hot ? mixc(BORDER, COPPER, 0.5f) : BORDER);
}

void mod_wheel(host::PanelHost& host, ui::Ui& ui, const ImRect& s, const model::Plugin& snapshot) {
  const ui::Response r = ui::interact(ui, s, ui.make_id("sf_wheel", snapshot.id), ui::CLICK_AND_DRAG);
  const float h = s.GetHeight();
  // The drag map is built from the wheel's height, so the travel follows the size drawn.
  const double v = param::drag_param(host, ui, r, WHEEL,
                                     param::while_dragged(r, [&] { return param::sf_controllers_map(h); }));
  if (ui::double_clicked(ui, r)) sset(host, WHEEL, 0);
  // The picture needs a value from 0 to 1, so it is clamped for drawing only.
  wheel_picture(ui.painter, s, static_cast<float>(std::clamp(v, 0.0, 1.0)), r.hovered || r.dragged);
  widgets::caps(ui.cx, ui.painter, ImVec2(s.GetCenter().x, s.Max.y + 10), AT_CENTRE, "MOD", TEXT);
  if (r.hovered) ui::tooltip(ui, r, "Mod wheel: scales every matrix row marked W (the played wheel adds to it)");
}

}  // namespace

void control_card(host::PanelHost& host, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot) {
  const ImRect c = card(ui, rect, "CONTROL", COPPER);
  const float x0 = c.Min.x, y0 = c.Min.y, x1 = c.Max.x, y1 = c.Max.y;
  skn(host, ui, snapshot, kp("glide_ms"), "GLIDE", COPPER, ImVec2((x0 + x1) / 2, y0 + 30), 46);
  sseg(host, ui, ImRect(x0, y0 + 77, x1, y0 + 97), snapshot, kp("glide_mode"), GLIDE_MODES, COPPER);
  sseg(host, ui, ImRect(x0, y0 + 101, x1, y0 + 121), snapshot, kp("glide_curve"), GLIDE_CURVES, COPPER);
  // Takes the height left between the switches above and below: 400 points give 205, so the wheel
  // ends at 338, its caption sits at 348 and the next switch starts at 356.
  const float h = std::clamp(y1 - y0 - 195, 60.0f, 220.0f);
  mod_wheel(host, ui, ImRect(x0 + 6, y0 + 133, x0 + 32, y0 + 133 + h), snapshot);
  // Sets the knobs a little right of the middle of the space beside the wheel: a card 132 wide
  // puts them at 32 + 55 = 87.
  const float kx = (x0 + 32) + 0.55f * (x1 - x0 - 32);
  skn(host, ui, snapshot, kp("bend_range"), "BEND", COPPER, ImVec2(kx, y0 + 155), 34);
  skn(host, ui, snapshot, kp("age"), "AGE", COPPER, ImVec2(kx, y0 + 217), 34);
  sseg(host, ui, ImRect(x0, y1 - 44, x1, y1 - 24), snapshot, kp("priority"), PRIORITIES, COPPER);
  sseg(host, ui, ImRect(x0, y1 - 20, x1, y1), snapshot, kp("env_trigger"), TRIGGERS, COPPER);
}

void output_card(host::PanelHost& host, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot,
                 const dsp::FxTap* tap) {
  const ImRect c = card(ui, rect, "OUTPUT", RED);
  const float x0 = c.Min.x, y0 = c.Min.y, x1 = c.Max.x, y1 = c.Max.y, mid = (x0 + x1) / 2;
  skn(host, ui, snapshot, kp("out_drive"), "DRIVE", RED, ImVec2(mid - 30, y0 + 28), 40);
  skn(host, ui, snapshot, kp("level_db"), "LEVEL", BRIGHT, ImVec2(mid + 30, y0 + 28), 40);
  // Two lamps of equal width with 6 points between them: 126 points give 60 each.
  const float lw = (c.GetWidth() - 6) / 2;
  slamp(host, ui, ImRect(x0, y0 + 78, x0 + lw, y0 + 98), snapshot, kp("delay_on"), "TAPE", AMBER);
  slamp(host, ui, ImRect(x1 - lw, y0 + 78, x1, y0 + 98), snapshot, kp("spring_on"), "SPRING", PINK);
  // With the effect off its knobs turn grey but are still drawn.
  const Rgba echo = host.model(kp("delay_on")) > 0.5 ? AMBER : MUTED;
  skn(host, ui, snapshot, kp("delay_mix"), "ECHO", echo, ImVec2(mid - 30, y0 + 124), 32);
  skn(host, ui, snapshot, kp("delay_feedback"), "REPEAT", echo, ImVec2(mid + 30, y0 + 124), 32);
  // Needs more than 270 points of height, so that the spring knobs stay clear of the meters at the
  // bottom.
  if (y0 + 200 < y1 - 70) {
    const Rgba spring = host.model(kp("spring_on")) > 0.5 ? PINK : MUTED;
    skn(host, ui, snapshot, kp("spring_mix"), "SPRING", spring, ImVec2(mid - 30, y0 + 180), 32);
    skn(host, ui, snapshot, kp("spring_decay"), "LENGTH", spring, ImVec2(mid + 30, y0 + 180), 32);
  }
  ImDrawList* p = ui.painter;
  kit::fill(p, ImRect(x0, y1 - 52, x1, y1), 5, WELL);
  const struct {
    std::string_view caption;
    size_t slot;
    Rgba colour;
    float y;
  } meters[2] = {{"AMP", 2, BRIGHT, y1 - 38}, {"FILTER", 3, FLAME, y1 - 18}};
  for (const auto& m : meters) {
    widgets::caps(ui.cx, p, ImVec2(x0 + 8, m.y), AT_LEFT, m.caption, MUTED);
    const ImRect track(x0 + 54, m.y - 3, x1 - 8, m.y + 3);
    kit::fill(p, track, 2, theme::rgb(0x1A, 0x14, 0x11));
    // Without a tap the meter reads 0 and only its empty track is drawn; readings above 1 stop at
    // the track's end.
    const float level = tap ? std::clamp(tap->meter(m.slot), 0.0f, 1.0f) : 0.0f;
    if (level > 0)
      kit::fill(p, ImRect(track.Min.x, track.Min.y, track.Min.x + track.GetWidth() * level, track.Max.y), 2, m.colour);
  }
}

}  // namespace plenvor::panels::kavra
