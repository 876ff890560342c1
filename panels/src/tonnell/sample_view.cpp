/*
 * Shows one hit of a pad as a waveform with its envelope, start handle and ruler, above a strip of
 * cells laid out by velocity layer and hit. The hit is resolved once per call and handed to both
 * halves, so a click in the strip changes the waveform on the next call. sample_span turns the
 * pad's values into one set of times and fractions, which the waveform, envelope line, handle and
 * ruler all share to stay aligned. Edits go out through pad_set_one, and the selection in the
 * panel state is the one thing written directly here.
 */
#include "tonnell/sample_view.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <span>
#include <vector>

#include "kit/choice.h"
#include "kit/fmt.h"
#include "kit/paint.h"
#include "kit/shapes.h"
#include "param/controls.h"
#include "param/drag_maps.h"
#include "text/utf8.h"
#include "tonnell/pad_edit.h"
#include "tonnell/paint.h"
#include "ui/response.h"
#include "widgets/drag.h"
#include "widgets/text_paint.h"

namespace plenvor::panels::tonnell {
namespace {

using widgets::Align;
namespace drum = dsp::tonnell::kit;
using Peaks = std::span<const std::pair<float, float>>;

constexpr theme::Rgba MIDLINE = theme::rgb(0x25, 0x28, 0x2D);
constexpr theme::Rgba WAVE_GHOST{0x26, 0x1C, 0x0B, 0x28};
constexpr theme::Rgba WAVE_SHAPED{0xC2, 0x91, 0x36, 0xCC};
constexpr theme::Rgba STRIP_FILL = theme::rgb(0x10, 0x12, 0x15);
constexpr theme::Rgba WHITE_EDGE = theme::rgb(0xF2, 0xF3, 0xF5);
constexpr theme::Rgba INK = theme::rgb(0x17, 0x14, 0x0E);

// The light line lies one pixel outside the box, so the caller must leave that much room around
// it.
void frame(ImDrawList* p, const ImRect& box) {
  kit::stroke_inside(p, box, 4, 1, FRAME_DARK);
  kit::stroke_inside(p, ImRect(box.Min.x - 1, box.Min.y - 1, box.Max.x + 1, box.Max.y + 1), 5, 1, FRAME_LIGHT);
}

// Moves each channel towards the accent: 0 gives the base, 1 the accent, and from 20 to 200 at
// 0.75 gives 155. There is no clamp, so t must stay within 0 to 1.
theme::Rgba blend(theme::Rgba base, double t) {
  const auto ch = [&](uint8_t b, uint8_t a) {
    return static_cast<uint8_t>(std::lround(static_cast<double>(b) + t * (static_cast<double>(a) - b)));
  };
  return theme::rgb(ch(base.r, ACCENT.r), ch(base.g, ACCENT.g), ch(base.b, ACCENT.b));
}

// Gives the bare file name of the hit's first file entry, or an empty string when the layer, hit
// or file is absent. The conversion replaces invalid bytes so the painter gets valid UTF-8.
std::string first_file(const drum::PadDef& pad, size_t layer, size_t hit) {
  if (layer >= pad.layers.size() || hit >= pad.layers[layer].rr.size()) return {};
  const auto& files = pad.layers[layer].rr[hit].files;
  if (files.empty()) return {};
  return text::lossy_utf8(std::filesystem::path(files.begin()->second).filename().string());
}

// Ticks lie strictly between the two ends. For 0.42 s the step is 0.05, giving eight ticks from 50
// to 400 ms.
void ruler(ui::Ui& ui, const ImRect& box, const ImRect& plot, double shown) {
  const double step = ruler_step(shown);
  if (!(shown > step)) return;
  for (int k = 1;; ++k) {
    // Multiplying afresh keeps rounding errors from adding up along the ruler.
    const double tick = step * k;
    if (tick >= shown) break;
    const float x = std::floor(plot.Min.x + static_cast<float>(tick / shown) * plot.GetWidth());
    ui.painter->AddRectFilled(ImVec2(x, box.Max.y - 6), ImVec2(x + 1, box.Max.y - 2), theme::to_im(MUTED));
    widgets::text(ui.cx, ui.painter, ImVec2(x + 3, box.Max.y - 9), {Align::Start, Align::Centre}, tick_label(tick, step), 8.5f,
                  MUTED);
  }
}

void start_handle(host::PanelHost& host, ui::Ui& ui, const SampleView& v, const ImRect& plot, const SampleSpan& s) {
  ImDrawList* p = ui.painter;
  const ImRect& box = v.box;
  const float x = plot.Min.x + static_cast<float>(s.startfrac) * plot.GetWidth();
  p->AddLine(ImVec2(x, box.Min.y + 4), ImVec2(x, box.Max.y - 4), theme::to_im(ACCENT), 1.5f);
  p->AddTriangleFilled(ImVec2(x, box.Min.y + 4), ImVec2(x + 7, box.Min.y + 4), ImVec2(x, box.Min.y + 11), theme::to_im(ACCENT));
  // The grab area reaches 7 pixels to each side, as the line alone is too thin to catch.
  const ui::Response r = ui::interact(ui, ImRect(x - 7, box.Min.y, x + 7, box.Max.y), ui.make_id("tn_start", v.pad.note), ui::DRAG);
  const widgets::Dragged d = widgets::drag_state(
      ui, r, v.values[state::START_MS],
      param::while_dragged(r, [&] { return param::tn_start_map(plot.GetWidth(), s.shown); }));
  if (const auto send = d.send()) pad_set_one(host, v.track, v.pad.note, state::START_MS, send->first, send->second);
  if (r.hovered || d.dragging) ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeEW);
}

// Painting order matters: the waveform goes under the envelope line, then come handle, ruler and
// captions, and the frame goes last over the edges. The early exit for a hit that is not loaded
// draws the frame itself.
void wave_box(host::PanelHost& host, ui::Ui& ui, const TonnellState& st, const SampleView& v, std::pair<size_t, size_t> hit) {
  ImDrawList* p = ui.painter;
  const ImRect& box = v.box;
  kit::fill(p, box, 4, WELL_FILL);
  const ImRect plot(box.Min.x + 10, box.Min.y + 16, box.Max.x - 10, box.Max.y - 16);
  const float mid = std::floor(plot.GetCenter().y);
  p->AddRectFilled(ImVec2(plot.Min.x, mid), ImVec2(plot.Max.x, mid + 1), theme::to_im(MIDLINE));
  const drum::Rr* rr = loaded_hit(v.kit, v.pad.note, hit.first, hit.second);
  if (!rr) {
    widgets::text(ui.cx, p, box.GetCenter(), {Align::Centre, Align::Centre},
                  st.derived.view->load_key ? "Loading samples\u2026" : "No sample", 12, MUTED);
    frame(p, box);
    return;
  }
  const SampleSpan s = sample_span(v.values, rr->seconds, rr->overview.size());
  const Peaks all(rr->overview);
  const bool reverse = v.values[state::REVERSE] > 0.5;
  // A span's first and last must not be asked for more elements than it has, hence the cap.
  const Peaks peaks = reverse ? all.last(std::min(s.count, all.size())) : all.first(std::min(s.count, all.size()));
  // Scales the hit's peak to full height, so a peak of 0.25 gives a gain of 4. The floor limits
  // the gain to 10000 and avoids dividing by zero on silence.
  const float gain = 1.0f / std::max(rr->peak, 0.0001f);
  // The curve takes milliseconds where the span holds seconds, and an infinite decay stands for
  // none.
  const EnvCurve env{static_cast<float>(s.startfrac), static_cast<float>(s.shown * 1000), static_cast<float>(s.ratio),
                     static_cast<float>(s.attack * 1000), static_cast<float>(s.hold * 1000),
                     s.decay ? static_cast<float>(*s.decay * 1000) : std::numeric_limits<float>::infinity()};
  // Drawn twice on the same scale: the unshaped wave as a faint ghost, then the enveloped one over
  // it, so what the envelope removes stays visible.
  wave(p, plot, peaks, false, flat_curve, WAVE_GHOST, gain);
  wave(p, plot, peaks, false, env, WAVE_SHAPED, gain);
  // 240 equal steps need 241 points to include both ends.
  std::array<ImVec2, 241> line;
  for (size_t i = 0; i < line.size(); ++i) {
    const double f = static_cast<double>(i) / 240;
    // Level 1 lies at the top of the plot and level 0 at 47% of its height, just above the
    // midline. With a height of 100, a level of 0.5 is drawn 23.5 down.
    line[i] = ImVec2(plot.Min.x + static_cast<float>(f) * plot.GetWidth(),
                     plot.Min.y + static_cast<float>(1 - envelope_at(s, f)) * plot.GetHeight() * 0.47f);
  }
  kit::stroke(p, line.data(), static_cast<int>(line.size()), theme::to_im(ACCENT), ImDrawFlags_None, 1.6f);
  start_handle(host, ui, v, plot, s);
  ruler(ui, box, plot, s.shown);
  const size_t layers = v.pad.layers.size();
  // The layer index is valid whenever the pad has layers, because shown_hit checked it against
  // this same pad.
  const size_t hits = layers ? v.pad.layers[hit.first].rr.size() : 0;
  widgets::caps(ui.cx, p, ImVec2(box.Min.x + 22, box.Min.y + 10), {Align::Start, Align::Centre},
                "LAYER " + std::to_string(hit.first + 1) + " OF " + std::to_string(layers) + "  \u00B7  HIT " +
                    std::to_string(hit.second + 1) + " OF " + std::to_string(hits),
                CAPTION);
  widgets::text(ui.cx, p, ImVec2(box.Max.x - 10, box.Min.y + 10), {Align::End, Align::Centre},
                first_file(v.pad, hit.first, hit.second) + "  \u00B7  sounds " + sounding_text(s), 9, MUTED);
  frame(p, box);
}

// The strip's hit-mode switch, when a layer has two hits or more.
void hit_mode(host::PanelHost& host, ui::Ui& ui, TonnellState& st, const SampleView& v, size_t widest, size_t selected_hit) {
  const ImRect& strip = v.strip;
  // The setting is 0 for cycling and otherwise a hit number counted from 1. It is held as a
  // double, so it is rounded before the test.
  const bool one = kit::round_half_away(v.values[state::HIT]) != 0;
  const ImRect sw(strip.Max.x - 178, strip.Min.y + 3, strip.Max.x - 8, strip.Min.y + 21);
  constexpr std::string_view MODES[] = {"Cycle hits", "One hit"};
  const auto pick = kit::segmented(ui, sw, ui.make_id("tn_hitmode", v.pad.note), MODES, one ? 1 : 0, ACCENT);
  const ui::Response tip = ui::interact(ui, sw, ui.make_id("tn_hitmode_tip", v.pad.note), ui::HOVER);
  if (tip.hovered)
    ui::tooltip(ui, tip,
                "Cycle hits: the pad plays its round robins in turn, like a drummer. One hit: it always plays the hit "
                "you pick below (programmed beats, EDM, trap and hip-hop repeat one sample). Click a hit to hear it.");
  widgets::caps(ui.cx, ui.painter, ImVec2(sw.Min.x - 8, sw.GetCenter().y), {Align::End, Align::Centre},
                one ? "CLICK A HIT TO PICK IT" : "CLICK A HIT TO HEAR IT", MUTED);
  if (!pick) return;
  if (*pick == 0) {
    pad_set_one(host, v.track, v.pad.note, state::HIT, 0);
    return;
  }
  // Index 2 is stored as 3, because 0 already means cycling. The setting goes out before the
  // audition, which names no hit itself.
  pad_set_one(host, v.track, v.pad.note, state::HIT, static_cast<double>(std::min(selected_hit + 1, widest)));
  audition(host, st, v.track, v.pad.note, PLAY_VELOCITY, std::nullopt, v.now);
}

// Lays cells out with velocity across and hits downwards. The strip tells apart the selected hit,
// which the waveform shows, and the picked hit, which the pad's setting names; they can be
// different cells.
void strip_view(host::PanelHost& host, ui::Ui& ui, TonnellState& st, const SampleView& v, std::pair<size_t, size_t> hit) {
  ImDrawList* p = ui.painter;
  const ImRect& strip = v.strip;
  kit::fill(p, strip, 3, STRIP_FILL);
  kit::stroke_inside(p, strip, 3, 1, EDGE);
  const float left = strip.Min.x + 8, right = strip.Max.x - 8, width = right - left;
  // Velocity 1 falls on the left edge, 64 in the middle and 127 on the right edge.
  const auto x_of = [&](double vel) { return left + static_cast<float>((vel - 1) / 126) * width; };
  const auto& layers = v.pad.layers;
  size_t widest = 0;
  for (const auto& l : layers) widest = std::max(widest, l.rr.size());
  label(ui.cx, p, LEFT_MIDDLE,
        "VELOCITY LAYERS  \u00B7  " + std::to_string(layers.size()) + " \u00D7 " + std::to_string(widest) + " HITS", MUTED,
        ImVec2(strip.Min.x + 10, strip.Min.y + 12.5f));
  if (widest >= 2) hit_mode(host, ui, st, v, widest, hit.second);
  const bool one = kit::round_half_away(v.values[state::HIT]) != 0;
  // Turns the setting into an index from 0. Cycling would give -1, and converting a negative
  // double to size_t is undefined, so it is raised to 0 first.
  const double picked_hit = std::max(kit::round_half_away(v.values[state::HIT]) - 1, 0.0);
  const float top = strip.Min.y + 26, A = (strip.Max.y - 18) - top;
  for (size_t li = 0; li < layers.size(); ++li) {
    const auto [lo, hi] = layers[li].vel;
    // A layer without hits still gets one cell, which also keeps the height division valid.
    const size_t k = std::max<size_t>(layers[li].rr.size(), 1);
    // Velocity bounds are inclusive, so each side is widened by half a step to make neighbours
    // meet: layers 1–63 and 64–127 share the edge at 63.5. The one pixel taken off each side then
    // leaves a gap of two.
    const float c0 = std::clamp(x_of(lo - 0.5), left, right) + 1, c1 = std::clamp(x_of(hi + 0.5), left, right) - 1;
    // Cells share the height left after the 2 pixel gaps: 100 pixels and four hits give 23.5 each.
    const float h = (A - static_cast<float>(k - 1) * 2) / static_cast<float>(k);
    // Later layers get a stronger tint. With four layers this runs from 0.305 to 0.68, which also
    // keeps the blend below 1.
    const double q = static_cast<double>(li + 1) / (2.0 * static_cast<double>(layers.size())) + 0.18;
    // One setting serves all layers, so a layer with fewer hits marks its last: hit 5 in a layer
    // of three marks the third.
    const size_t picked = std::min(static_cast<size_t>(picked_hit), k - 1);
    for (size_t j = 0; j < k; ++j) {
      const float y = top + static_cast<float>(j) * (h + 2);
      const ImRect cell(c0, y, c1, y + h);
      const ui::Response r = ui::interact(ui, cell, ui.make_id("tn_cell", v.pad.note, li, j), ui::CLICK);
      const bool selected = hit == std::pair{li, j};
      const double d = one && j != picked ? 0.35 : 1.0;
      // Selection wins over hover, and hover over the dimming of hits that are not picked.
      const theme::Rgba fill = selected ? blend(IDLE_FILL, 0.75) : r.hovered ? blend(HOVER_FILL, q * 0.6) : blend(IDLE_FILL, q * 0.5 * d);
      kit::fill(p, cell, 2, fill);
      if (selected) kit::stroke_inside(p, cell, 2, 1, WHITE_EDGE);
      else if (one && j == picked) kit::stroke_inside(p, cell, 2, 1, ACCENT);
      // The velocity range is written once per layer, in the top cell, and only where the cell has
      // room for it.
      if (j == 0 && h >= 11 && c1 - c0 > 54)
        widgets::text(ui.cx, p, ImVec2(cell.Min.x + 5, cell.GetCenter().y), {Align::Start, Align::Centre},
                      std::to_string(lo) + "\u2013" + std::to_string(hi), 8.5f, selected ? INK : CAPTION);
      if (r.hovered)
        ui::tooltip(ui, r, "Layer " + std::to_string(li + 1) + " (velocity " + std::to_string(lo) + "\u2013" + std::to_string(hi) +
                               "), hit " + std::to_string(j + 1) + " of " + std::to_string(k) + ": click to " +
                               (one ? "pick and hear" : "hear and show") + " it");
      if (!r.clicked) continue;
      // Kept in either mode, but hit is a copy, so cells and waveform follow on the next call.
      st.hit_selection = std::pair{li, j};
      if (one) pad_set_one(host, v.track, v.pad.note, state::HIT, static_cast<double>(j + 1));
      // Plays at the top velocity of the clicked layer so that the sound comes from that layer,
      // capped at the MIDI maximum of 127.
      audition(host, st, v.track, v.pad.note, std::min<int>(hi, 127), j + 1, v.now);
    }
  }
  const float y = strip.Max.y - 10;
  widgets::text(ui.cx, p, ImVec2(x_of(1), y), {Align::Start, Align::Centre}, "1", 8, MUTED);
  for (const int vel : {32, 64, 96})
    widgets::text(ui.cx, p, ImVec2(x_of(vel), y), {Align::Centre, Align::Centre}, std::to_string(vel), 8, MUTED);
  widgets::text(ui.cx, p, ImVec2(x_of(127), y), {Align::End, Align::Centre}, "127", 8, MUTED);
}

}  // namespace

// Start, end and shown are in seconds of the sample file, while attack, hold and decay are in
// seconds as heard. The speed ratio links the two: 12 semitones up gives 2, so one heard second
// uses two seconds of file.
SampleSpan sample_span(const state::PadValues& v, double duration, size_t n) {
  SampleSpan s;
  s.ratio = std::pow(2.0, (v[state::TUNE_ST] + v[state::CENTS] / 100) / 12);
  s.start = v[state::START_MS] / 1000;
  s.attack = v[state::ATTACK_MS] / 1000;
  s.hold = v[state::HOLD_MS] / 1000;
  // A decay at the top of its range leaves the optional empty, meaning the sound runs to the end
  // of the file.
  if (v[state::DECAY_MS] < 9999.5) s.decay = v[state::DECAY_MS] / 1000;
  // The extra 15% of decay keeps the quiet tail in view. Start 0.1 s, decay 0.2 s, no attack or
  // hold and ratio 1 end at 0.33 s.
  s.end = s.decay ? std::min(s.start + (s.attack + s.hold + 1.15 * *s.decay) * s.ratio, duration) : duration;
  // At least a twentieth of the file is shown, and a file of zero length avoids the division.
  const double frac = duration > 0 ? std::clamp(s.end / duration, 0.05, 1.0) : 1.0;
  const size_t lo = std::min<size_t>(n, 2), hi = std::max<size_t>(n, 2);
  // Keeps two peaks or more where the overview has them. An end of 0.33 s in a 2 s file with 500
  // peaks needs 82.5, rounded up to 83.
  s.count = std::clamp(static_cast<size_t>(std::ceil(frac * static_cast<double>(n))), lo, hi);
  // Taken from the whole number of peaks, not from the end time, so the time axis matches the
  // peaks drawn: 83 of 500 over 2 s is 0.332 s.
  s.shown = n ? duration * static_cast<double>(s.count) / static_cast<double>(n) : duration;
  s.startfrac = s.shown > 0 ? std::clamp(s.start / s.shown, 0.0, 1.0) : 0.0;
  return s;
}

// Takes a fraction of the plot's width and returns a gain from 0 to 1. The gain is 0 before the
// start, rises in a straight line through the attack, stays at 1 through the hold, then decays.
double envelope_at(const SampleSpan& s, double f) {
  if (f < s.startfrac) return 0;
  // Dividing by the ratio turns file time into heard time, the unit of the envelope's stages.
  const double t = (f - s.startfrac) * s.shown / s.ratio;
  double g = s.attack > 0 ? std::min(t / s.attack, 1.0) : 1.0;
  const double rest = t - s.attack - s.hold;
  // The factor is the natural logarithm of 1000, so the level falls by 60 dB over one decay time
  // and by 30 dB after half of it.
  if (s.decay && rest > 0) g *= std::exp(-6.9078 * rest / *s.decay);
  return g;
}

// Converts the span to heard time: 0.3 s of file at ratio 2 reads "150 ms". A start past the end
// counts as zero.
std::string sounding_text(const SampleSpan& s) {
  const double ms = std::max(s.end - s.start, 0.0) / s.ratio * 1000;
  if (ms >= 1000) return kit::fixed(ms / 1000, 2) + " s";
  if (ms >= 100) return kit::fixed(ms, 0) + " ms";
  return kit::fixed(ms, 1) + " ms";
}

// Picks the smallest step that divides the span into nine parts or fewer: 3 s gives 12 parts at
// 0.25 but 6 at 0.5, so 0.5 is used. Spans over 45 s fall back to 5 and get more ticks.
double ruler_step(double shown) {
  for (const double step : {0.01, 0.025, 0.05, 0.1, 0.25, 0.5, 1.0, 2.0, 5.0})
    if (shown / step <= 9) return step;
  return 5;
}

// The unit follows the step, not the tick, so one ruler never mixes units: with a step of 0.5, the
// third tick reads "1500 ms".
std::string tick_label(double tick, double step) {
  return step < 1 ? kit::fixed(tick * 1000, 0) + " ms" : kit::fixed(tick, 0) + " s";
}

// A selection left over from another pad or kit may not fit this one, in which case the first hit
// of the last layer is shown. The result can still point at nothing when the pad has no layers or
// that layer no hits, so users of it check again.
std::pair<size_t, size_t> shown_hit(const std::optional<std::pair<size_t, size_t>>& selection, const drum::PadDef& pad) {
  if (selection && selection->first < pad.layers.size() && selection->second < pad.layers[selection->first].rr.size())
    return *selection;
  return {pad.layers.empty() ? 0 : pad.layers.size() - 1, 0};
}

// Goes from note to pad index to layer and hit, checking each against the loaded kit itself, since
// the pad definition passed to the view is a separate object. The pointer refers into the kit and
// must not outlive it.
const drum::Rr* loaded_hit(const drum::Kit* kit, uint8_t note, size_t layer, size_t hit) {
  if (!kit || note >= kit->note_map.size()) return nullptr;
  const uint16_t index = kit->note_map[note];
  if (index == drum::NO_PAD || index >= kit->pads.size()) return nullptr;
  const drum::Pad& pad = kit->pads[index];
  if (layer >= pad.layers.size() || hit >= pad.layers[layer].rrs.size()) return nullptr;
  return &pad.layers[layer].rrs[hit];
}

void tn_sample_view(host::PanelHost& host, ui::Ui& ui, TonnellState& st, const SampleView& view) {
  const std::pair<size_t, size_t> hit = shown_hit(st.hit_selection, view.pad);
  wave_box(host, ui, st, view, hit);
  strip_view(host, ui, st, view, hit);
}

}  // namespace plenvor::panels::tonnell
