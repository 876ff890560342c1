// The ENVELOPES card: the filter and amp envelopes as graphs with three drag handles each, their
// values beside them and a LOOP switch where it fits.
#include <algorithm>

#include "dsp/tap.h"
#include "kavra/draw.h"
#include "kavra/envelope_shape.h"
#include "kavra/sections.h"
#include "kit/fmt.h"
#include "kit/paint.h"
#include "param/controls.h"
#include "param/drag_maps.h"

namespace plenvor::panels::kavra {

namespace {

// Draws two envelope graphs, one above the other, and lets their handles edit the parameters. A
// row of the table names the parameters, colour and meter slot of one envelope, and sf_env turns
// the current values into a scale, a curve and handle positions. The same scale then goes to the
// handles, so a drag is measured against the graph just drawn. The fill, curve and level tick are
// painted before the handles, which must stay on top.
struct EnvRow {
  std::string_view prefix, title;
  Rgba colour;
  size_t slot;
  ParamRef attack, decay, sustain, release, loop;
};

const EnvRow ROWS[2] = {
    {"fenv", "FILTER", FLAME, 3, kp("fenv_attack_ms"), kp("fenv_decay_ms"), kp("fenv_sustain"),
     kp("fenv_release_ms"), kp("fenv_loop")},
    {"aenv", "AMP", AMBER, 2, kp("aenv_attack_ms"), kp("aenv_decay_ms"), kp("aenv_sustain"),
     kp("aenv_release_ms"), kp("aenv_loop")},
};

// Fills the area between the curve and the baseline, fading towards the foot. Each gap between
// points becomes two triangles, and PrimVtx writes one index and one vertex per call, hence six of
// both. The level raises the top opacity from 0.22 to 0.52. At least one point is required, or the
// reserve count would wrap around.
void glow_fill(ImDrawList* p, std::span<const ImVec2> pts, float base, Rgba colour, float level) {
  const ImU32 top = im(kavra::alpha(colour, 0.22f + 0.3f * level)), foot = im(colour, 5);
  const ImVec2 uv = ImGui::GetFontTexUvWhitePixel();
  p->PrimReserve(static_cast<int>(6 * (pts.size() - 1)), static_cast<int>(6 * (pts.size() - 1)));
  for (size_t i = 0; i + 1 < pts.size(); ++i) {
    const ImVec2 a = pts[i], b = pts[i + 1], fa(a.x, base), fb(b.x, base);
    p->PrimVtx(a, uv, top), p->PrimVtx(fa, uv, foot), p->PrimVtx(b, uv, top);
    p->PrimVtx(fa, uv, foot), p->PrimVtx(b, uv, top), p->PrimVtx(fb, uv, foot);
  }
}

struct Handle {
  ImVec2 at;
  ParamRef time;
  // 0 is attack, 1 decay and 2 release. It is part of the widget id, and 1 switches on the
  // vertical sustain drag.
  size_t index;
};

// One handle: its drags (time sideways; the decay corner's sustain up and down), its reset and dot.
void env_handle(host::PanelHost& host, ui::Ui& ui, const EnvRow& row, const Handle& h, const EnvBox& box,
                const EnvScale& s, float top) {
  const ImRect hit(h.at.x - 9, h.at.y - 9, h.at.x + 9, h.at.y + 9);
  const ui::Response r = ui::interact(ui, hit, ui.make_id("sf_envh", row.prefix, h.index), ui::CLICK_AND_DRAG);
  const double shown = param::drag_param(
      host, ui, r, h.time,
      param::while_dragged(r, [&] { return param::sf_env_time_map(h.time.spec(), box.f, s.total); }));
  if (h.index == 1) {
    // The same gesture drives a second parameter, so the copy gets an id of its own derived from
    // the handle's.
    ui::Response level = r;
    level.id = ui::combine(r.id, "sustain");
    param::drag_param(host, ui, level, row.sustain,
                      param::while_dragged(r, [&] { return param::sf_env_level_map(box.h); }));
  }
  // Only the time is reset; a double click on the decay corner leaves sustain as it is.
  if (ui::double_clicked(ui, r)) sset(host, h.time, h.time.spec().def);
  const bool hot = r.hovered || r.dragged;
  const float radius = hot ? 6.5f : 4.5f;
  ui.painter->AddCircleFilled(h.at, radius, im(hot ? WHITE : row.colour));
  ui.painter->AddCircle(h.at, radius, im(OUTLINE), 0, 1);
  if (hot)
    widgets::num(ui.cx, ui.painter, ImVec2(h.at.x, std::max(h.at.y - 12, top + 8)), AT_CENTRE,
                 fmt_val(h.time.spec(), shown), 9.5f, BRIGHT);
}

void value_column(ui::Ui& ui, const EnvRow& row, float xv, float top, const double (&v)[4]) {
  const std::string lines[4] = {"A " + fmt_val(row.attack.spec(), v[0]), "D " + fmt_val(row.decay.spec(), v[1]),
                                "S " + kit::fixed(v[2] * 100, 0, false) + "%", "R " + fmt_val(row.release.spec(), v[3])};
  for (size_t i = 0; i < 4; ++i)
    widgets::num(ui.cx, ui.painter, ImVec2(xv, top + 8 + 13 * static_cast<float>(i)), AT_LEFT, lines[i], 9.5f,
                 TEXT);
}

void sf_env(host::PanelHost& host, ui::Ui& ui, const ImRect& c, float top, float bottom, const EnvRow& row,
            const model::Plugin& snapshot, float level) {
  const double v[4] = {host.model(row.attack), host.model(row.decay), host.model(row.sustain),
                       host.model(row.release)};
  // Limited for the graph only; the value column prints the parameter as read.
  const double sustain = std::clamp(v[2], 0.0, 1.0);
  const ImRect g(c.Min.x, top, c.Max.x - 70, bottom);
  const float base = bottom - 8;
  // Leaves 8 px at the sides and foot, and 16 px above the peak for the title. The 70 px to the
  // right of the graph belong to the value column.
  const EnvBox box{c.Min.x + 8, (c.Max.x - 70) - c.Min.x - 16, base, base - (top + 16)};
  const EnvScale s = env_scale(v[0], v[1], v[3]);
  const auto pts = env_curve(box, s, sustain);
  ImDrawList* p = ui.painter;
  kit::fill(p, g, 5, WELL);
  glow_fill(p, pts, base, row.colour, level);
  p->AddPolyline(pts.data(), static_cast<int>(pts.size()), im(row.colour), 0, 1.8f);
  if (level > 0.001f) {
    const float yl = base - box.h * level;
    p->AddLine(ImVec2(c.Min.x + 2, yl), ImVec2(c.Min.x + 6, yl), im(row.colour), 3);
  }
  widgets::caps(ui.cx, p, ImVec2(box.m, top + 9), AT_LEFT, row.title, TEXT);
  const auto at = env_handles(box, s, sustain);
  const ParamRef times[3] = {row.attack, row.decay, row.release};
  for (size_t i = 0; i < 3; ++i) env_handle(host, ui, row, Handle{at[i], times[i], i}, box, s, top);
  kit::stroke_inside(p, g, 5, 1, BORDER);
  const float xv = c.Max.x - 64;
  value_column(ui, row, xv, top, v);
  // The last value line is centred at top + 47, so the switch starts at top + 60. Rows of 80 px or
  // less leave it out.
  if (top + 80 < bottom) slamp(host, ui, ImRect(xv, top + 60, c.Max.x, top + 78), snapshot, row.loop, "LOOP", row.colour);
}

}  // namespace

void sf_envelopes(host::PanelHost& host, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot,
                  const dsp::FxTap* tap) {
  const ImRect c = card(ui, rect, "ENVELOPES", AMBER);
  // Two rows with an 8 px gap: a content height of 200 gives rows of 96, the second starting at
  // 104.
  const float h = (c.GetHeight() - 8) / 2;
  for (size_t i = 0; i < 2; ++i) {
    const float top = c.Min.y + static_cast<float>(i) * (h + 8);
    const float level = tap ? std::clamp(tap->meter(ROWS[i].slot), 0.0f, 1.0f) : 0.0f;
    sf_env(host, ui, c, top, top + h, ROWS[i], snapshot, level);
  }
}

}  // namespace plenvor::panels::kavra
