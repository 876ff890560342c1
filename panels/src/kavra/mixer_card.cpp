// The full layout's MIXER card: six level faders and the sub-oscillator and noise choices.
#include <algorithm>
#include <cmath>

#include "kavra/draw.h"
#include "kavra/full_layout.h"
#include "kit/fmt.h"
#include "kit/paint.h"
#include "param/controls.h"
#include "param/drag_maps.h"

namespace plenvor::panels::kavra {

namespace {

struct Fader {
  ParamRef param;
  std::string_view caption;
  Rgba colour;
};

// Array order is the order of the rows, and `fader` recognises the feedback row by its caption, so
// changing that text also changes its caption colour.
const Fader FADERS[6] = {
    {kp("mix_osc1"), "OSC 1", ORANGE}, {kp("mix_osc2"), "OSC 2", AMBER}, {kp("mix_osc3"), "OSC 3", RED},
    {kp("mix_sub"), "SUB", COPPER},    {kp("mix_noise"), "NOISE", TEXT}, {kp("feedback"), "FEEDBACK", FLAME},
};
constexpr std::string_view SUB_OCTAVES[] = {"-1", "-2"};
constexpr std::string_view SUB_WAVES[] = {"Sq", "Sin"};
constexpr std::string_view NOISES[] = {"White", "Pink"};

void fader(host::PanelHost& host, ui::Ui& ui, const ImRect& c, float y, float r, const Fader& f) {
  const float m = y + r / 2, cw = c.GetWidth();
  const bool feedback = f.caption == "FEEDBACK";
  widgets::caps(ui.cx, ui.painter, ImVec2(c.Min.x, m - 8), AT_LEFT, f.caption, feedback ? FLAME : TEXT);
  // The whole row takes the drag, less 2 points at the top and bottom, so neighbouring rows never
  // share a point.
  const ui::Response resp = ui::interact(ui, ImRect(c.Min.x, y + 2, c.Max.x, y + r - 2),
                                         ui.make_id("sf_mix", f.param.name()), ui::CLICK_AND_DRAG);
  // The clamp keeps the fill and the handle on the track whatever the drag returns.
  const double v = std::clamp(
      param::drag_param(host, ui, resp, f.param, param::while_dragged(resp, [&] { return param::sf_mixer_map(cw); })),
      0.0, 1.0);
  // v has already been read, so this frame still paints the value from before the reset.
  if (ui::double_clicked(ui, resp)) sset(host, f.param, f.param.spec().def);
  if (resp.hovered) ui::tooltip(ui, resp, f.param.spec().help);
  const bool hot = resp.hovered || resp.dragged;
  ImDrawList* p = ui.painter;
  kit::fill(p, ImRect(c.Min.x, m + 1, c.Max.x, m + 7), 3, WELL);
  const float fw = cw * static_cast<float>(v);
  // A fill of half a point or less is skipped, halo included; on a track 200 wide that is up to
  // 0.0025.
  if (fw > 0.5f) {
    kit::fill(p, ImRect(c.Min.x - 1.5f, m - 0.5f, c.Min.x + fw + 1.5f, m + 8.5f), 4, kavra::alpha(f.colour, 35 / 255.0f));
    kit::fill(p, ImRect(c.Min.x, m + 1, c.Min.x + fw, m + 7), 3, hot ? mixc(f.colour, WHITE, 0.2f) : f.colour);
  }
  // The handle is centred on the track, which spans m + 1 to m + 7, and is painted last to cover
  // the end of the fill.
  const ImVec2 knob(c.Min.x + fw, m + 4);
  p->AddCircleFilled(knob, 5, im(hot ? BRIGHT : HANDLE));
  p->AddCircle(knob, 5, im(OUTLINE), 0, 1);
  widgets::num(ui.cx, p, ImVec2(c.Max.x, m - 8), AT_RIGHT, kit::fixed(v * 100, 0, false), 9.5f, hot ? BRIGHT : MUTED);
}

}  // namespace

void mixer_card(host::PanelHost& host, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot) {
  const ImRect c = card(ui, rect, "MIXER", AMBER);
  // The 44 points kept free hold two chooser rows of 18 and a gap of 4 above each. A content
  // height of 284 leaves 40 for each fader.
  const float r = (c.GetHeight() - 44) / 6;
  for (size_t i = 0; i < 6; ++i) fader(host, ui, c, c.Min.y + r * static_cast<float>(i), r, FADERS[i]);
  // Two equal halves with 4 points between them: a width of 124 gives 60 each.
  const float half = (c.GetWidth() - 4) / 2, y1 = c.Max.y;
  sseg(host, ui, ImRect(c.Min.x, y1 - 40, c.Min.x + half, y1 - 22), snapshot, kp("sub_octave"), SUB_OCTAVES, COPPER);
  sseg(host, ui, ImRect(c.Min.x + half + 4, y1 - 40, c.Max.x, y1 - 22), snapshot, kp("sub_wave"), SUB_WAVES, COPPER);
  sseg(host, ui, ImRect(c.Min.x, y1 - 18, c.Max.x, y1), snapshot, kp("noise_type"), NOISES, TEXT);
}

}  // namespace plenvor::panels::kavra
