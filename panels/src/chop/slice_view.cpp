/*
 * Draws the cuts of a recording twice, as bands across its waveform and as a grid of pads, and
 * sends a click on either through pick_cut as host commands. What is drawn comes in anew with each
 * frame through CutsShown and ChopView. The waveform's columns are the exception: they stay in a
 * layer of the ui context that is keyed by wave_key. Inside the box the order is bands, columns,
 * play line, so that each lies over the one before.
 */
#include "chop/slice_view.h"


#include <algorithm>
#include <array>
#include <cmath>

#include "chop/palette.h"
#include "hash/fnv1a.h"
#include "kit/fmt.h"
#include "kit/paint.h"
#include "kit/pixel_grid.h"
#include "keela/routines.h"
#include "param/controls.h"
#include "theme/colour.h"
#include "ui/response.h"
#include "widgets/text_paint.h"

namespace plenvor::panels::chop {
namespace {

using theme::rgb;
using theme::Rgba;
using widgets::Align;

using namespace palette;
// Indexed by pitch class with C at 0, as note_name computes it.
constexpr std::array<std::string_view, 12> PITCHES{"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
constexpr const char* PAD_HINT = "Click to hear (and pick it for the keys). Right-click to reverse it.";

Rgba at(Rgba c, uint8_t a) { return keela::at_opacity(c, a); }
ImU32 im(Rgba c) { return theme::to_im(c); }

// The cut's hover text in the band.
std::string band_hint(size_t i, const dsp::chop::Slice& s) {
  std::string out = "Cut " + std::to_string(i + 1) + " · " + kit::fixed((s.e - s.s) * 1000, 0) + " ms";
  if (s.pitch) out += " · sung " + note_name(nearest(*s.pitch));
  if (s.rev) out += " · reversed";
  if (s.tune != 0) {
    // Six decimals make 1.5 into "1.500000", which is cut to "1.5". For 10 the erase stops at the
    // point, leaving "10.", so the whole part keeps its own zero once the point goes. Only the
    // plus sign is added by hand, as a negative number brings its minus.
    std::string t = kit::fixed(s.tune, 6);  // the shortest form: trailing zeros and point dropped
    t.erase(t.find_last_not_of('0') + 1);
    if (t.back() == '.') t.pop_back();
    out += " · " + std::string(s.tune > 0 ? "+" : "") + t + " st";
  }
  return out + " · click to hear";
}

// Lays time out linearly, x0 for 0 and x0 + w for d seconds, so d must be above zero; waveform_box
// sees to that. Fills are stacked per cut: the base shade, the selection tint, then the flash.
void bands(host::PanelHost& host, ui::Ui& ui, const CutsShown& cuts, float x0, float w, float top, float bottom,
           double d, const ChopView& view, std::string_view slot) {
  ImDrawList* p = ui.painter;
  const auto& slices = cuts.state.slices;
  for (size_t i = 0; i < slices.size(); ++i) {
    const dsp::chop::Slice& s = slices[i];
    const float xs = x0 + static_cast<float>(w * (s.s / d));
    // At least two pixels wide, so that a very short cut can still be seen and pointed at.
    const float xe = std::max(x0 + static_cast<float>(w * (s.e / d)), xs + 2);
    const ImVec2 a(xs, top), b(xe, bottom);
    const bool marked = cuts.marked(i);
    p->AddRectFilled(a, b, im(at(FRAME, i % 2 == 0 ? 140 : 63)));
    if (marked) p->AddRectFilled(a, b, im(at(ACCENT, 35)));
    // The flashes may be fewer than the cuts; a cut without one counts as unlit.
    const float f = i < view.flashes.size() ? view.flashes[i] : 0.0f;
    // A full flash of 1 gives trunc(56.1) = 56. The cap at 255 keeps a larger value from
    // overflowing the 8-bit opacity.
    if (f > 0.01f) p->AddRectFilled(a, b, im(at(ACCENT, static_cast<uint8_t>(std::min(std::trunc(f * 0.22f * 255), 255.0f)))));
    kit::line(p, a, ImVec2(xs, bottom), im(marked ? ACCENT : OUTLINE));
    if (xe - xs > 14) {
      const std::string name = s.name.empty() ? std::to_string(i + 1) : s.name;
      widgets::num(ui.cx, p, ImVec2(xs + 3, top + 7), {Align::Start, Align::Centre}, name, 8.5f, marked ? ACCENT : DIM);
    }
    if (xe - xs > 34 && s.pitch)
      widgets::num(ui.cx, p, ImVec2(xs + 3, bottom - 7), {Align::Start, Align::Centre}, note_name(nearest(*s.pitch)),
                   8.5f, DIM);
    const ui::Response r = ui::interact(ui, ImRect(a, b), ui.make_id("chop_cut", slot, i), ui::CLICK);
    if (r.clicked) pick_cut(host, cuts.target, cuts.plugin, i, cuts.keymap);
    if (r.hovered) ui::tooltip(ui, r, band_hint(i, s));
  }
}

void columns(ImDrawList* p, const CutsShown& cuts, const Overview& o, float x0, float w, float top, float bottom,
             double d) {
  // The small floor keeps the scale below from dividing by zero on a silent recording. Lows are
  // negated, so the peak is the largest excursion on either side.
  float peak = 0.0001f;
  for (const auto& [lo, hi] : o.columns) peak = std::max({peak, hi, -lo});
  const size_t count = static_cast<size_t>(std::trunc(std::max(w, 1.0f)));
  const size_t pairs = o.columns.size();
  // The peak reaches 46 % of the height from the middle line, which leaves 4 % free at that edge.
  const float mid = (top + bottom) / 2, scale = (bottom - top) * 0.46f / peak;
  const ImU32 inside = im(WAVE), outside = im(at(WAVE, 89));
  const auto& slices = cuts.state.slices;
  for (size_t c = 0; c < count; ++c) {
    // Spreads the pairs over the pixels in whole numbers. With 2,400 pairs on 1,200 columns,
    // column c merges pairs 2c and 2c + 1. With 600 pairs, columns 0 and 1 both read pair 0, since
    // the range is widened to one pair at least. With no pairs the range is empty and lo and hi
    // stay 0.
    const size_t first = c * pairs / count;
    const size_t last = std::min(std::max((c + 1) * pairs / count, first + 1), pairs);
    float lo = 0, hi = 0;
    for (size_t k = first; k < last; ++k) {
      lo = std::min(lo, o.columns[k].first);
      hi = std::max(hi, o.columns[k].second);
    }
    // The column's middle decides whether it lies in a cut. A cut holds its start but not its end,
    // so where two cuts touch, that instant belongs to the later one.
    const double t = d * ((static_cast<double>(c) + 0.5) / static_cast<double>(count));
    const bool cut = std::any_of(slices.begin(), slices.end(), [t](const auto& s) { return s.s <= t && t < s.e; });
    // A one-pixel column, from its whole left edge.
    const float x = x0 + static_cast<float>(c);
    p->AddRectFilled(ImVec2(x, mid - scale * hi), ImVec2(x + 1, mid - scale * lo), cut ? inside : outside);
  }
}

// What the columns are drawn from: the overview (one per source, never changed once made), the
// cuts' spans and the box, as bytes hashed with FNV-1a.
uint64_t wave_key(const Overview& o, const CutsShown& cuts, const ImRect& box) {
  // Anything further that columns() comes to draw from must be added to these bytes, or the layer
  // would go on showing the old picture.
  std::string bytes = o.source;
  const auto add = [&bytes](const auto& v) { bytes.append(reinterpret_cast<const char*>(&v), sizeof v); };
  add(o.columns.size());
  add(o.seconds);
  for (const auto& c : cuts.state.slices) add(c.s), add(c.e);
  add(box.Min), add(box.Max);
  return hash::fnv1a32(bytes);
}

}  // namespace

// The clamp comes before the cast because converting a double outside the range of int is
// undefined. Infinities give 0 too, and -2.5 gives -3.
int nearest(double v) { return std::isfinite(v) ? static_cast<int>(kit::round_half_away(std::clamp(v, -1e9, 1e9))) : 0; }

std::string note_name(int note) {
  // The remainder in C++ takes the sign of the note: -1 % 12 is -1, which the added 12 turns into
  // 11, a valid index for "B".
  const int pc = ((note % 12) + 12) % 12;
  return std::string(PITCHES[static_cast<size_t>(pc)]) + std::to_string(note / 12 - 1);
}

void pick_cut(host::PanelHost& host, std::string_view target, const model::Plugin& plugin, size_t index, int keymap) {
  // In slices mode no cut counts as selected, so only the audition is sent.
  if (keymap != 1) {
    json::Value pick = json::Value::object();
    pick["slice"] = index;
    param::send_json(host, pick, std::nullopt);
  }
  json::Value args = json::Value::object();
  args["target"] = target;
  if (keymap == 2) {
    // In keys mode the audition names a note instead of a slice: the cut's sung pitch, or the root
    // when the cut has none or the index is past the end.
    const dsp::chop::State state = dsp::chop::State::parse(plugin.state);
    const bool sung = index < state.slices.size() && state.slices[index].pitch;
    args["note"] = sung ? nearest(*state.slices[index].pitch) : static_cast<int>(std::trunc(host.model("root")));
  } else {
    args["slice"] = index;
  }
  host.command("chop_audition", args);
}

// Keeps the grid to two rows at most: 17 cuts give 12 columns and 40 give 20. The result is never
// 0, so callers may divide by it.
size_t pad_columns(size_t n) {
  if (n <= 8) return 8;
  if (n <= 16) return n;
  return std::max<size_t>((n + 1) / 2, 12);
}

void waveform_box(host::PanelHost& host, ui::Ui& ui, const ImRect& box, const ChopView& view, const CutsShown& cuts,
                  bool dragging) {
  ImDrawList* p = ui.painter;
  kit::fill(p, box, 4, BOX);
  const ImRect inner = kit::inset(box, 1);
  // Everything up to the matching pop stays inside the border, which is stroked after the pop.
  p->PushClipRect(inner.Min, inner.Max, true);
  if (view.overview) {
    const float x0 = box.Min.x + 10, w = (box.Max.x - 10) - x0, top = box.Min.y + 8, bottom = box.Max.y - 8;
    // Positions are divided by the duration, so an empty recording gets a tiny one instead of
    // zero.
    const double d = std::max(view.overview->seconds, 0.000001);
    const std::string_view slot = cuts.plugin.id;
    bands(host, ui, cuts, x0, w, top, bottom, d, view, slot);
    // The columns change only with the recording, the cuts and the box: kept drawn in a layer, so
    // that a flash or the play position moving over them draws one quad there, not 1,200 columns.
    if (ImDrawList* layer = ui.cx.layer(ui.make_id("chop_wave", slot), wave_key(*view.overview, cuts, box), p, inner))
      columns(layer, cuts, *view.overview, x0, w, top, bottom, d);
    if (cuts.play >= 0) {
      const float x = x0 + static_cast<float>(w * (cuts.play / d));
      p->AddLine(ImVec2(x, top), ImVec2(x, bottom), im(BRIGHT), 1.5f);
    }
  } else {
    // The first case that applies wins. A failure is shown only if it belongs to the present
    // source, so one left from an earlier recording gives way to the loading text.
    std::string text;
    if (view.cutting)
      text = "Cutting " + *view.cutting + "…";
    else if (view.overview_failed && cuts.state.source && view.overview_failed->first == *cuts.state.source)
      text = "Cannot draw the recording: " + view.overview_failed->second;
    else if (cuts.state.source)
      text = "Loading the recording…";
    else
      text = "Drop a vocal (or any audio file) here, or open one above";
    widgets::text(ui.cx, p, box.GetCenter(), {Align::Centre, Align::Centre}, text, 12, DIM);
    if (dragging)
      kit::outline(p, ImVec2(box.Min.x + 3, box.Min.y + 3), ImVec2(box.Max.x - 3, box.Max.y - 3), im(ACCENT), 4, 1.5f);
  }
  p->PopClipRect();
  kit::stroke_inside(p, box, 4, 1, FRAME);
}

void pads_grid(host::PanelHost& host, ui::Ui& ui, const ImRect& area, const ChopView& view, const CutsShown& cuts) {
  const size_t n = cuts.state.slices.size();
  // Without cuts there would be zero rows, and the pad height below divides by their number.
  if (n == 0) return;
  ImDrawList* p = ui.painter;
  const size_t cols = pad_columns(n), rows = (n + cols - 1) / cols;
  // Four pixels separate neighbours: 8 columns in 348 pixels leave (348 - 28) / 8 = 40 for each
  // pad.
  const float w = (area.GetWidth() - static_cast<float>(cols - 1) * 4) / static_cast<float>(cols);
  const float t = (area.GetHeight() - static_cast<float>(rows - 1) * 4) / static_cast<float>(rows);
  const std::string_view slot = cuts.plugin.id;
  for (size_t i = 0; i < n; ++i) {
    const dsp::chop::Slice& s = cuts.state.slices[i];
    const float x = area.Min.x + (w + 4) * static_cast<float>(i % cols);
    const float y = area.Min.y + (t + 4) * static_cast<float>(i / cols);
    const ImRect pad(x, y, x + w, y + t);
    const float f = i < view.flashes.size() ? view.flashes[i] : 0.0f;
    const float k = 0.85f * f;
    const auto channel = [](double v) { return static_cast<uint8_t>(std::clamp(nearest(v), 0, 255)); };
    // Blends from BOX (18, 21, 26) towards ACCENT (255, 122, 61), by 85 % at a full flash, which
    // gives (219, 107, 56). The numbers are written out here, so a change to either colour in the
    // palette must be made here as well.
    kit::fill(p, pad, 4, rgb(channel(18 + 237.0 * k), channel(21 + 101.0 * k), channel(26 + 35.0 * k)));
    const bool marked = cuts.marked(i);
    kit::stroke_inside(p, pad, 4, marked ? 1.5f : 1, marked ? ACCENT : OUTLINE);
    const bool lit = f > 0.5f;
    widgets::num(ui.cx, p, ImVec2(x + 6, y + 9), {Align::Start, Align::Centre}, i + 1, 10.5f,
                 lit ? INK : marked ? ACCENT : BRIGHT);
    // Pads are labelled upwards from note 36, so the first reads "C2". Keys mode leaves the label
    // out.
    if (w >= 46 && cuts.keymap < 2)
      widgets::num(ui.cx, p, ImVec2(x + w - 5, y + 9), {Align::End, Align::Centre}, note_name(36 + static_cast<int>(i)),
                   8.5f, lit ? INK : DIM);
    if (t > 34) {
      const std::string second = !s.name.empty() ? s.name : s.pitch ? note_name(nearest(*s.pitch)) : "·";
      widgets::text(ui.cx, p, ImVec2(x + 6, y + t - 9), {Align::Start, Align::Centre}, second, 10, lit ? INK : MID);
    }
    if (s.rev)
      widgets::num(ui.cx, p, ImVec2(x + w - 5, y + t - 9), {Align::End, Align::Centre}, "REV", 8, lit ? INK : DIM);
    const ui::Response r = ui::interact(ui, pad, ui.make_id("chop_pad", slot, i), ui::CLICK);
    if (r.clicked) pick_cut(host, cuts.target, cuts.plugin, i, cuts.keymap);
    if (r.hovered && ImGui::IsMouseReleased(ImGuiMouseButton_Right)) {
      json::Value args = json::Value::object();
      args["target"] = cuts.target;
      args["slice"] = i;
      // Sends the wanted state, not a request to toggle, so repeating the command with the same
      // value asks for the same result.
      args["reverse"] = !s.rev;
      host.command("chop_slice", args);
    }
    if (r.hovered) ui::tooltip(ui, r, PAD_HINT);
  }
}

}  // namespace plenvor::panels::chop
