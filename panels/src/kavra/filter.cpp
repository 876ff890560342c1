// The LADDER FILTER card: the ladder's response over a log-frequency graph that glows with the
// filter envelope, dragged sideways for cutoff and up and down for resonance, with the filter's
// knobs and choosers below in a compact or a full form.
#include "kavra/filter.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <string>

#include "dsp/kavra/ladder.h"
#include "dsp/kavra/synth.h"
#include "dsp/tap.h"
#include "kavra/kit.h"
#include "kavra/sections.h"
#include "kit/paint.h"
#include "param/controls.h"
#include "param/drag_maps.h"
#include "widgets/text_paint.h"

namespace plenvor::panels::kavra {

namespace {

namespace slots = dsp::kavra::synth;
using widgets::Align;
using widgets::Anchor;

// Paints the filter's response and turns drags on the graph into cutoff and resonance changes. For
// a frame, values_shown first advances the glide and glow kept in KavraUi, and its result feeds
// the curve, the marker and the controls. The curve follows the gliding values through a cache in
// the same state, while the marker stays at the set parameters. GraphAxes places grid, curve and
// marker alike, so they line up. Input is read after the curve is painted, and the readouts print
// what the drags returned.
constexpr ParamRef CUTOFF = kp("cutoff"), RESONANCE = kp("resonance"), SLOPE = kp("slope");
constexpr ParamRef BASS_COMP = kp("bass_comp"), DRIVE = kp("drive");
constexpr Rgba GRID = theme::rgb(0x1A, 0x14, 0x11);
constexpr Rgba ZERO_LINE = theme::rgb(0x2A, 0x21, 0x1C);
constexpr Rgba CHIP_EDGE = theme::rgb(0xC1, 0x4C, 0x2F);
// The position in the list is the parameter's value: index 3 is stored for 24 dB.
constexpr std::string_view SLOPES[] = {"6", "12", "18", "24"};
constexpr std::string_view KEYTRACKS[] = {"0", "\u2153", "\u2154", "1"};
constexpr float GRID_HZ[] = {50, 100, 200, 500, 1000, 2000, 5000, 10000};
constexpr float GRID_DB[] = {12, 0, -12, -24, -36};
constexpr Anchor LEFT_CENTRE{Align::Start, Align::Centre};

ImU32 im(Rgba c) { return theme::to_im(c); }

// The float's raw bit pattern, so that cache keys compare as integers.
uint32_t bits(float v) { return std::bit_cast<uint32_t>(v); }

// What one frame of the card shows and works with.
struct Shown {
  float cutoff = 0, resonance = 0, glow = 0;
  int slope = 3;
  bool moving = false;  // the glide or the glow still moves
  double cutoff_param = 0, resonance_param = 0;
};

// Advances the glide and the glow by one step per call, so it must run once a frame; a second call
// would make both move faster.
Shown values_shown(host::PanelHost& host, KavraUi& state, const dsp::FxTap* tap, bool live) {
  Shown s;
  s.cutoff_param = host.model(CUTOFF);
  s.resonance_param = host.model(RESONANCE);
  // Capped at 3 because the slope indexes SLOPES further down.
  s.slope = static_cast<int>(std::min<size_t>(seg_index(host.model(SLOPE)), 3));
  const float tapped = live && tap ? tap->meter(slots::SLOT_CUTOFF) : 0.0f;
  // A meter reading of 0 means there is no cutoff to follow, and the parameter takes its place.
  const float target = tapped > 0 ? tapped : static_cast<float>(s.cutoff_param);
  const float before = state.shown_cutoff;
  // Covers 45% of the remaining distance in octaves each frame: from 1000 towards 2000 Hz the
  // first step lands near 1366. Working with the ratio makes the glide look even on the log axis.
  // With nothing shown yet it jumps straight to the target, which also avoids dividing by zero.
  state.shown_cutoff = before > 0 ? before * std::pow(target / before, 0.45f) : target;
  const float env = live && tap ? tap->meter(slots::SLOT_FILTER_ENV) : 0.0f;
  const float glow_before = state.env_glow;
  // While live, the glow rises at once with the envelope and falls by at most a tenth per frame.
  // Otherwise the envelope is ignored and the glow fades to 0.85 of itself each frame, passing
  // below 0.001 from full after 43 frames.
  state.env_glow = live ? std::max(env, 0.9f * glow_before) : 0.85f * glow_before;
  s.cutoff = std::clamp(state.shown_cutoff, 20.0f, 20000.0f);
  s.resonance =
      live ? (tap ? tap->meter(slots::SLOT_RESONANCE) : 0.0f) : static_cast<float>(s.resonance_param);
  s.glow = std::min(state.env_glow, 1.0f);
  // The glide only approaches its target, so these thresholds are what ends the repaint requests
  // in sf_filter.
  s.moving = std::fabs(state.shown_cutoff / std::max(target, 1.0f) - 1) > 1e-4f || state.env_glow > 1e-3f;
  return s;
}

void grid(ui::Ui& ui, const GraphAxes& a, bool full) {
  const ImRect& g = a.g;
  for (float hz : GRID_HZ) {
    // Rounding and adding a half puts the line on a pixel centre, which keeps it sharp.
    const float x = std::round(a.x(hz)) + 0.5f;
    kit::line(ui.painter, ImVec2(x, g.Min.y + 4), ImVec2(x, g.Max.y - 4), im(GRID));
    if (!full) continue;
    char label[8];
    if (hz < 1000)
      std::snprintf(label, sizeof label, "%.0f", static_cast<double>(hz));
    else
      std::snprintf(label, sizeof label, "%.0fk", static_cast<double>(hz / 1000));
    widgets::text(ui.cx, ui.painter, ImVec2(x + 3, g.Max.y - 9), LEFT_CENTRE, label, 8.5f, MUTED);
  }
  for (float db : GRID_DB) {
    const float y = std::round(a.y(db)) + 0.5f;
    kit::line(ui.painter, ImVec2(g.Min.x + 4, y), ImVec2(g.Max.x - 4, y), im(db == 0 ? ZERO_LINE : GRID));
  }
}

const std::vector<CurvePoint>& cached_curve(KavraUi& state, const Shown& s, float bass_comp,
                                            const ImRect& g) {
  // Dropping the lowest 8 bits lets tiny changes share a curve. Near 1000 Hz a step is 1/64 Hz, so
  // the last moments of a glide do not recompute the points.
  const CurveKey key{bits(s.cutoff) >> 8,
                     bits(s.resonance) >> 8,
                     static_cast<uint32_t>(s.slope),
                     bits(bass_comp),
                     static_cast<uint32_t>(g.GetWidth()),
                     static_cast<uint32_t>(g.GetHeight())};
  if (!state.curve_cache.points || !(state.curve_cache.key == key)) {
    state.curve_cache.points = filter_curve(s.slope, s.cutoff, s.resonance, bass_comp);
    state.curve_cache.key = key;
  }
  // The reference points into the state and holds until the next call with another key replaces
  // the points.
  return *state.curve_cache.points;
}

void curve(ui::Ui& ui, const GraphAxes& a, const std::vector<CurvePoint>& points, const Shown& s, bool live) {
  ImDrawList* p = ui.painter;
  std::array<ImVec2, CURVE_POINTS> xy;
  const size_t n = std::min(points.size(), xy.size());
  for (size_t i = 0; i < n; ++i) xy[i] = ImVec2(a.x(points[i].hz), a.y(points[i].db));
  p->PushClipRect(ImVec2(a.g.Min.x + 1, a.g.Min.y + 1), ImVec2(a.g.Max.x - 1, a.g.Max.y - 1), true);
  const float base = a.g.Max.y - 2;
  const float fill_alpha = std::clamp(0.22f + 0.5f * s.glow, 0.0f, 1.0f);
  // Two vertices per point, one on the curve and one on the base, are shared by neighbouring
  // strips, with six indices per gap. This needs at least one point, which filter_curve provides.
  p->PrimReserve(static_cast<int>(6 * (n - 1)), static_cast<int>(2 * n));
  const ImVec2 uv = p->_Data->TexUvWhitePixel;
  // Read after PrimReserve, which may start a new vertex offset and reset the index, and before
  // the writes below, which advance it.
  const auto first = static_cast<ImDrawIdx>(p->_VtxCurrentIdx);
  for (size_t i = 0; i < n; ++i) {
    const Rgba c =
        kavra::alpha(mixc(FLAME, AMBER, 0.6f * static_cast<float>(i) / static_cast<float>(n)), fill_alpha);
    p->PrimWriteVtx(xy[i], uv, im(c));
    // Colour 0 is fully transparent, so the fill fades out towards the base.
    p->PrimWriteVtx(ImVec2(xy[i].x, base), uv, 0);
  }
  for (size_t i = 0; i + 1 < n; ++i) {
    // Even indices are on the curve and odd ones on the base. The first strip uses 0, 1, 2 and 1,
    // 3, 2.
    const auto v = static_cast<ImDrawIdx>(first + 2 * i);
    for (ImDrawIdx k :
         {v, static_cast<ImDrawIdx>(v + 1), static_cast<ImDrawIdx>(v + 2), static_cast<ImDrawIdx>(v + 1),
          static_cast<ImDrawIdx>(v + 3), static_cast<ImDrawIdx>(v + 2)})
      p->PrimWriteIdx(k);
  }
  p->AddPolyline(xy.data(), static_cast<int>(n),
                 im(kavra::alpha(FLAME, std::clamp(0.12f + 0.2f * s.glow, 0.0f, 1.0f))), 0, 6);
  p->AddPolyline(xy.data(), static_cast<int>(n), im(mixc(ORANGE, AMBER, 0.25f + 0.4f * s.glow)), 0, 2);
  // The upright line marks the moving cutoff only once it is more than 2% from the parameter: at
  // 1000 Hz set, 1030 shows it and 1010 does not.
  if (live && std::fabs(s.cutoff / static_cast<float>(s.cutoff_param) - 1) > 0.02f) {
    const float x = a.x(s.cutoff);
    kit::line(p, ImVec2(x, a.g.Min.y + 6), ImVec2(x, a.g.Max.y - 6), im(kavra::alpha(AMBER, 153 / 255.0f)));
  }
  // Pairs with the push above; without it the marker, readouts and knobs would be clipped to the
  // graph.
  p->PopClipRect();
}

struct Dragged {
  double cutoff, resonance;
};

// The graph's two drags and its marker.
Dragged graph_input(host::PanelHost& host, ui::Ui& ui, const model::Plugin& snapshot, const GraphAxes& a,
                    const Shown& s) {
  const ui::Response cut = ui::interact(ui, a.g, ui.make_id("sf_graph", snapshot.id), ui::CLICK_AND_DRAG);
  // One gesture moves two parameters: sideways for cutoff under the graph's own id, up and down
  // for resonance under a derived one.
  ui::Response res = cut;
  res.id = ui::combine(cut.id, "resonance");
  const float gw = a.g.GetWidth(), gh = a.g.GetHeight();
  const Dragged d{
      param::drag_param(host, ui, cut, CUTOFF,
                        param::while_dragged(cut, [&] { return param::sf_filter_x_map(CUTOFF.spec(), gw); })),
      param::drag_param(host, ui, res, RESONANCE, param::while_dragged(res, [&] {
                          return param::sf_filter_y_map(RESONANCE.spec(), gh);
                        }))};
  if (cut.hovered)
    ui::tooltip(ui, cut, "Drag across for cutoff, up and down for resonance \xC2\xB7 Shift for fine");
  const bool active = cut.hovered || cut.dragged;
  const float fc = static_cast<float>(s.cutoff_param);
  // The height is the response at the cutoff itself, computed from the set parameters. The marker
  // therefore lies on the curve when the glide has settled, and may stand off it while the filter
  // is modulated.
  const ImVec2 m(a.x(std::clamp(fc, 20.0f, 20000.0f)),
                 a.y(ladder_db(s.slope, fc, fc, static_cast<float>(s.resonance_param),
                               static_cast<float>(host.model(BASS_COMP)))));
  ui.painter->AddCircleFilled(m, active ? 11.0f : 9.0f, im(kavra::alpha(FLAME, 63 / 255.0f)));
  ui.painter->AddCircleFilled(m, 5.5f, im(active ? WHITE : AMBER));
  ui.painter->AddCircle(m, 5.5f, im(OUTLINE), 0, 1.2f);
  return d;
}

void readouts(ui::Ui& ui, const GraphAxes& a, const Dragged& d, int slope, double drive, bool full) {
  const float y = a.g.Min.y + 14;
  widgets::text(ui.cx, ui.painter, ImVec2(a.g.Min.x + 10, y), LEFT_CENTRE, fmt_val(CUTOFF.spec(), d.cutoff),
                full ? 16.0f : 13.0f, BRIGHT);
  widgets::text(ui.cx, ui.painter, ImVec2(a.g.Min.x + 10, y + (full ? 18.0f : 15.0f)), LEFT_CENTRE,
                resonance_readout(d.resonance, slope), 10, d.resonance >= SELF_OSCILLATING ? AMBER : TEXT);
  // Up to 2% the drive label stays hidden; 0.35 prints as DRIVE 35, tinted further towards FLAME
  // as drive grows.
  if (drive > 0.02) {
    char text[24];
    std::snprintf(text, sizeof text, "DRIVE %.0f", drive * 100);
    widgets::caps(ui.cx, ui.painter, ImVec2(a.g.Max.x - 10, y), {Align::End, Align::Centre}, text,
                  mixc(TEXT, FLAME, static_cast<float>(drive)));
  }
}

void compact_controls(host::PanelHost& host, ui::Ui& ui, const model::Plugin& snapshot, const ImRect& g,
                      int slope) {
  const float y = g.Max.y + 30, c = g.GetWidth() / 5;
  const ParamRef knobs[] = {CUTOFF, RESONANCE, kp("env_amount"), DRIVE};
  const std::string_view captions[] = {"CUTOFF", "RES", "ENV", "DRIVE"};
  for (size_t i = 0; i < 4; ++i)
    skn(host, ui, snapshot, knobs[i], captions[i], FLAME,
        ImVec2(g.Min.x + (static_cast<float>(i) + 0.5f) * c, y), 38);
  const ImRect chip(g.Min.x + 4 * c + 4, y - 11, g.Min.x + 5 * c, y + 11);
  // The chip is a fifth of the graph's width less 4, so the four-cell chooser appears from a width
  // of 570. Narrower cards get one button that steps through the slopes.
  if (chip.GetWidth() >= 110) {
    sseg(host, ui, chip, snapshot, SLOPE, SLOPES, FLAME);
    return;
  }
  const ui::Response r = ui::interact(ui, chip, ui.make_id("sf_slope", snapshot.id), ui::CLICK);
  kit::fill(ui.painter, chip, 4, r.hovered ? HOVER : WELL);
  kit::stroke_inside(ui.painter, chip, 4, 1, CHIP_EDGE);
  const ImVec2 dot(chip.Min.x + 9, (chip.Min.y + chip.Max.y) / 2);
  ui.painter->AddCircleFilled(dot, 5, im(kavra::alpha(FLAME, 63 / 255.0f)));
  ui.painter->AddCircleFilled(dot, 2.8f, im(FLAME));
  widgets::text(ui.cx, ui.painter, ImVec2(chip.Min.x + 17, dot.y), LEFT_CENTRE,
                std::string(SLOPES[slope]) + " dB", 10.5f, BRIGHT);
  if (r.hovered) ui::tooltip(ui, r, "Filter slope: click for the next (6, 12, 18, 24 dB per octave)");
  // The remainder wraps the last slope to the first: index 3, 24 dB, goes to 0, 6 dB.
  if (r.clicked) sset(host, SLOPE, static_cast<double>((slope + 1) % 4));
}

void full_controls(host::PanelHost& host, ui::Ui& ui, const model::Plugin& snapshot, const ImRect& g,
                   const Shown& s, bool live) {
  // The knobs share the left 68% in five columns and the choosers take the rest. A graph 500 wide
  // has columns of 68 and choosers from 348.
  const float y = g.Max.y + 40, c = 0.68f * g.GetWidth() / 5;
  const auto at = [&](float col, float dy) { return ImVec2(g.Min.x + col * c, y + dy); };
  // Only this knob is also given the gliding cutoff, as a normalised position, together with the
  // live flag.
  skn(host, ui, snapshot, CUTOFF, "CUTOFF", FLAME, at(0.5f, 0), 54,
      static_cast<float>(norm(CUTOFF.spec(), s.cutoff)), live);
  skn(host, ui, snapshot, RESONANCE, "RESONANCE", FLAME, at(1.5f, 0), 54);
  skn(host, ui, snapshot, kp("env_amount"), "ENV AMT", ORANGE, at(2.5f, 6), 40);
  skn(host, ui, snapshot, DRIVE, "DRIVE", ORANGE, at(3.5f, 6), 40);
  skn(host, ui, snapshot, kp("filter_velocity"), "VEL", ORANGE, at(4.5f, 6), 40);
  const float xr = g.Min.x + 0.68f * g.GetWidth() + 8;
  widgets::caps(ui.cx, ui.painter, ImVec2(xr, y - 30), LEFT_CENTRE, "SLOPE dB/OCT", MUTED);
  sseg(host, ui, ImRect(xr, y - 22, g.Max.x, y - 2), snapshot, SLOPE, SLOPES, FLAME);
  widgets::caps(ui.cx, ui.painter, ImVec2(xr, y + 8), LEFT_CENTRE, "KEY TRACK", MUTED);
  sseg(host, ui, ImRect(xr, y + 16, g.Max.x, y + 36), snapshot, kp("keytrack"), KEYTRACKS, FLAME);
  // The lowest control ends 102 px below the graph, within the 112 px that sf_filter reserves for
  // the full form.
  slamp(host, ui, ImRect(xr, y + 42, g.Max.x, y + 62), snapshot, BASS_COMP, "KEEP BASS", AMBER);
}

}  // namespace

// Spreads the three decades from 20 Hz to 20 kHz between 6 px margins. On a graph 312 wide, 200 Hz
// is one decade up and lies 106 px from the left.
float GraphAxes::x(float hz) const { return g.Min.x + 6 + (std::log10(hz / 20) / 3) * (g.GetWidth() - 12); }

float GraphAxes::y(float db) const {
  // Puts 24 dB at the top and -48 dB at the bottom between 8 px margins, with levels outside held
  // at the edge. At a height of 160, 0 dB lies 56 px down.
  return g.Min.y + 8 + (24 - std::clamp(db, -48.0f, 24.0f)) / 72 * (g.GetHeight() - 16);
}

float ladder_db(int slope, float hz, float cutoff, float resonance, float bass_comp) {
  const float k = 4.5f * std::clamp(resonance, 0.0f, 1.0f);
  const float gain = dsp::kavra::ladder::Ladder::response(slope, hz, cutoff, CURVE_RATE, k, bass_comp);
  // The floor keeps the logarithm away from zero and limits the result to -120 dB at the lowest.
  return 20 * std::log10(std::max(gain, 0.000001f));
}

std::vector<CurvePoint> filter_curve(int slope, float cutoff, float resonance, float bass_comp) {
  std::vector<CurvePoint> points(CURVE_POINTS);
  for (size_t i = 0; i < CURVE_POINTS; ++i) {
    // Equal ratios give equal steps on the log axis: the first point is 20 Hz, the last 20 kHz,
    // and halfway lies about 632 Hz.
    const float hz = 20 * std::pow(1000.0f, static_cast<float>(i) / (CURVE_POINTS - 1));
    points[i] = {hz, ladder_db(slope, hz, cutoff, resonance, bass_comp)};
  }
  return points;
}

std::string resonance_readout(double resonance, int slope) {
  char text[64];
  std::snprintf(text, sizeof text, "res %.0f%%  \xC2\xB7  %s dB", resonance * 100,
                SLOPES[std::clamp(slope, 0, 3)].data());
  std::string out = text;
  if (resonance >= SELF_OSCILLATING) out += "  \xC2\xB7  self-oscillating";
  return out;
}

void sf_filter(host::PanelHost& host, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot,
               KavraUi& state, const dsp::FxTap* tap, bool live, bool full) {
  const ImRect in = card(ui, rect, "LADDER FILTER", FLAME);
  // The graph gets what the controls leave: 112 px are kept below it in the full form and 70 in
  // the compact one.
  const GraphAxes a{ImRect(in.Min.x, in.Min.y, in.Max.x, in.Max.y - (full ? 112.0f : 70.0f))};
  const Shown s = values_shown(host, state, tap, live);
  // Frames are asked for only while the glide or the glow moves.
  if (s.moving) ui.cx.request_repaint();
  kit::fill(ui.painter, a.g, 6, WELL);
  grid(ui, a, full);
  const float comp = static_cast<float>(host.model(BASS_COMP));
  curve(ui, a, cached_curve(state, s, comp, a.g), s, live);
  const Dragged d = graph_input(host, ui, snapshot, a, s);
  readouts(ui, a, d, s.slope, host.model(DRIVE), full);
  // Stroked after the fill and curve so that the border stays unbroken.
  kit::stroke_inside(ui.painter, a.g, 6, 1, BORDER);
  if (full)
    full_controls(host, ui, snapshot, a.g, s, live);
  else
    compact_controls(host, ui, snapshot, a.g, s.slope);
}

}  // namespace plenvor::panels::kavra
