/*
 * Supplies the shared pieces from which the vocal panels are drawn: the split of a panel into
 * graph, side column and strip, title rows, text labels, history buffers and two kinds of knob. A
 * panel typically calls layout first, then draws its well, rule and title inside the main area.
 * The knobs follow one path: hit test, drag through the host, then drawing with the value the drag
 * returned. The only state held here is the scratch buffers, kept in the context's memory under an
 * id and meant to be taken and put back within the same frame.
 */
#include "fx/vocal_rhythm/kit.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>

#include "fx/dynamics/kit.h"
#include "kit/fmt.h"
#include "kit/knob.h"
#include "kit/pixel_grid.h"
#include "param/drag_maps.h"
#include "param/position.h"
#include "ui/response.h"
#include "widgets/text_paint.h"

namespace plenvor::panels::fx::vocal_rhythm {

namespace {

using widgets::Align;
constexpr widgets::Anchor CENTRE{Align::Centre, Align::Centre};
constexpr widgets::Anchor LEFT_CENTRE{Align::Start, Align::Centre};
constexpr widgets::Anchor RIGHT_CENTRE{Align::End, Align::Centre};

constexpr std::string_view PITCH_CLASSES[12] = {"C",  "C#", "D",  "D#", "E",  "F",
                                                "F#", "G",  "G#", "A",  "A#", "B"};

// Measures text for title_key before anything is drawn, so the choice of title and legend can be
// made from widths alone.
float caption_w(ui::Context& cx, std::string_view text) {
  return dynamics::text_w(cx, text, theme::Family::Proportional, 9.5f, 0.9f).first;
}

// The tolerance lets quotients that miss a whole number by rounding error still count, as 4 / b
// can for a length like a third of a beat.
bool whole(double x) { return std::fabs(x - std::round(x)) <= 1e-6; }

// What the panel keeps between frames under a scratch id.
using Kept = std::shared_ptr<Scratch>;

}  // namespace

// The cast is defined only for results within the range of int. Callers that need a narrower range
// clamp afterwards.
int round_int(double x) { return static_cast<int>(kit::round_half_away(x)); }

std::string signed1(double v, std::string_view unit) {
  return kit::fixed(v, 1, true) + " " + std::string(unit);
}

// Works from the bottom up: the strip takes its fixed height, the side column stands above it at
// the right, and the graph gets the remainder, with gaps of 8. In the wide form an 800 by 400 rect
// at the origin with a side width of 170 gives a strip from y = 306 to 388, a side from x = 618 to
// 788 and a main area from x = 12 to 610.
VocalLayout layout_of(const ImRect& rect, float side_width) {
  VocalLayout l;
  l.wide = rect.GetWidth() >= dynamics::WIDE_FROM;
  const float p = l.wide ? 12.0f : 8.0f;
  l.row_h = l.wide ? 40.0f : 30.0f;
  // The narrow form keeps 72% of the column's width, so 170 becomes about 122.
  const float s = l.wide ? side_width : 0.72f * side_width;
  const float left = rect.Min.x + p, top = rect.Min.y + p, right = rect.Max.x - p, bottom = rect.Max.y - p;
  l.strip = ImRect(left, bottom - (l.row_h + 42), right, bottom);
  l.side = ImRect(right - s, top, right, l.strip.Min.y - 8);
  l.main = ImRect(left, top, l.side.Min.x - 8, l.strip.Min.y - 8);
  l.knob = std::min(std::max(s * 0.52f, 46.0f), l.wide ? 112.0f : 64.0f);
  return l;
}

VocalLayout layout(ui::Ui& ui, const ImRect& rect, float side_width) {
  const VocalLayout l = layout_of(rect, side_width);
  // Only the strip and side are painted here; the main area is left to the caller, whose graph
  // well has its own fill and frame.
  for (const ImRect& r : {l.strip, l.side}) {
    ui.painter->AddRectFilled(r.Min, r.Max, theme::to_im(colours::WELL_FILL), 4);
    kit::outline(ui.painter, ImVec2(r.Min.x + 0.5f, r.Min.y + 0.5f), ImVec2(r.Max.x - 0.5f, r.Max.y - 0.5f),
                 theme::to_im(colours::WELL_EDGE), 3.5f);
  }
  return l;
}

void title_key(ui::Ui& ui, const ImRect& well, std::string_view title, std::string_view short_title,
               std::span<const LegendItem> legend) {
  float legend_w = 0;
  // The 18 added per item covers its colour swatch and the gaps around it, and equals the step
  // between items in the drawing loop below.
  for (const auto& item : legend) legend_w += caption_w(ui.cx, item.first) + 18;
  const float available = well.GetWidth() - 16;
  // The legend is settled first, and only if it leaves more than 60 points; the title then gets
  // what remains. In a well 300 wide, 284 are available, so a legend of 88 is shown and leaves
  // 196, enough for a title up to 186 wide.
  const bool fits = !legend.empty() && legend_w + 60 < available;
  const float title_room = fits ? available - legend_w : available;
  const float y = well.Min.y + 10;
  std::string_view shown;
  if (caption_w(ui.cx, title) + 10 <= title_room)
    shown = title;
  else if (caption_w(ui.cx, short_title) + 10 <= title_room)
    shown = short_title;
  if (!shown.empty())
    widgets::caps(ui.cx, ui.painter, ImVec2(well.Min.x + 8, y), LEFT_CENTRE, shown, colours::CAPTION);
  if (!fits) return;
  float x = well.Max.x - 8;
  // Runs backwards because each text is anchored at its right end. The last item meets the right
  // margin and the legend still reads in its given order.
  for (auto it = legend.rbegin(); it != legend.rend(); ++it) {
    const float l = widgets::caps(ui.cx, ui.painter, ImVec2(x, y), RIGHT_CENTRE, it->first, colours::LEGEND).Min.x;
    // The swatch is 8 wide and ends 3 points before the text; the next item then ends 7 points
    // before the swatch.
    const float cx = l - 7;
    ui.painter->AddRectFilled(ImVec2(cx - 4, y - 1.5f), ImVec2(cx + 4, y + 1.5f), theme::to_im(it->second), 1);
    x = l - 18;
  }
}

ImRect under_title(ui::Ui& ui, const ImRect& well) {
  const float y = well.Min.y + 20.5f;
  kit::line(ui.painter, ImVec2(well.Min.x, y), ImVec2(well.Max.x, y), theme::to_im(colours::RULE));
  return ImRect(well.Min.x, well.Min.y + 21, well.Max.x, well.Max.y);
}

void graph_well(ImDrawList* p, const ImRect& well) {
  p->AddRectFilled(well.Min, well.Max, theme::to_im(colours::GRAPH), 4);
}

void graph_frame(ImDrawList* p, const ImRect& well) {
  // The corner radii follow the well's radius of 4: half a point inside gives 3.5, and one and a
  // half outside gives 5.5, so the curves stay parallel.
  kit::outline(p, ImVec2(well.Min.x + 0.5f, well.Min.y + 0.5f), ImVec2(well.Max.x - 0.5f, well.Max.y - 0.5f),
               theme::to_im(colours::WELL_EDGE), 3.5f);
  kit::outline(p, ImVec2(well.Min.x - 1.5f, well.Min.y - 1.5f), ImVec2(well.Max.x + 1.5f, well.Max.y + 1.5f),
               theme::to_im(colours::RING), 5.5f);
}

void hist_into(const dsp::TapRing& ring, size_t n, std::vector<float>& out) {
  out.resize(n);
  // resize leaves the elements already present as they were, and a reused buffer holds the last
  // frame's values, so it must be cleared before the ring is copied in.
  std::fill(out.begin(), out.end(), 0.0f);
  if (ring.capacity() == 0) return;
  ring.latest(out);
}

// Tries whole bars, then plain fractions of a bar, then dotted notes, and the first match wins, so
// 4 beats is "1 bar" and not "1/1". 0.5 gives 4 / 0.5 = 8 and "1/8"; 0.75 fails there, but 6 /
// 0.75 = 8 makes it "1/8.". 1.2 gives 6 / 1.2 = 5, no power of two, and prints "1.20 beats". Zero
// and negative lengths skip the divisions.
std::string beats_label(double b) {
  char text[32];
  if (b >= 4 && whole(b / 4)) {
    const long k = std::lround(b / 4);
    return k == 1 ? std::string("1 bar") : std::to_string(k) + " bars";
  }
  if (b > 0 && whole(4 / b)) return "1/" + std::to_string(std::lround(4 / b));
  // Dotted lengths are one and a half times a power-of-two note: 6 / b must be a power of two.
  if (b > 0 && whole(6 / b)) {
    const long d = std::lround(6 / b);
    if (d > 0 && std::has_single_bit(static_cast<unsigned long>(d))) return "1/" + std::to_string(d) + ".";
  }
  std::snprintf(text, sizeof text, "%.2f beats", b);
  return text;
}

std::string note_name(float note) {
  const int n = round_int(note);
  // The remainder of a negative number is negative or zero in C++, so 12 is added before the
  // second one. For -1 this gives 11, which is B.
  const int pc = ((n % 12) + 12) % 12;
  // Floors a real quotient because integer division would round towards zero and put the notes
  // just below 0 an octave too high.
  const int octave = static_cast<int>(std::floor(n / 12.0)) - 1;
  return std::string(PITCH_CLASSES[pc]) + std::to_string(octave);
}

int self_robot_note(const model::Plugin& snapshot) {
  const auto it = snapshot.params.find("robot_note");
  // 9 is A in PITCH_CLASSES.
  if (it == snapshot.params.end()) return 9;
  return std::clamp(round_int(it->second), 0, 11);
}

// Moves the buffers out and leaves an empty set in memory, so a second take under the same id
// before scratch_put gets empty buffers.
Scratch scratch_take(ui::Context& cx, ImGuiID id) {
  // The buffers live behind a shared pointer so that a steady frame moves them without allocating.
  Kept kept = cx.memory.get<Kept>(id).value_or(nullptr);
  if (!kept) {
    kept = std::make_shared<Scratch>();
    cx.memory.put(id, kept);
  }
  Scratch out = std::move(*kept);
  *kept = Scratch{};
  return out;
}

void scratch_put(ui::Context& cx, ImGuiID id, Scratch&& scratch) {
  // The usual path moves the buffers back into the object scratch_take left in memory. The
  // fallback below creates one if there is no entry under the id.
  if (const auto kept = cx.memory.get<Kept>(id); kept && *kept) {
    **kept = std::move(scratch);
    return;
  }
  cx.memory.put(id, std::make_shared<Scratch>(std::move(scratch)));
}

float hero_knob(const Fx& fx, ui::Ui& ui, const ImRect& cell, const model::Plugin& snapshot,
                dsp::ParamRef param, std::string_view caption, float diameter,
                const param::Formatter& formatter, theme::Rgba accent) {
  const std::string_view name = param.name();
  const double v = fx.host.model(param);
  const float cx = cell.GetCenter().x;
  widgets::caps(ui.cx, ui.painter, ImVec2(cx, cell.Min.y + 10), CENTRE, caption, colours::CAPTION);
  const float bottom = cell.Min.y + 46 + diameter;
  const dsp::ParamSpec* spec = &param.spec();
  const auto value_text = [&](double shown) {
    widgets::num(ui.cx, ui.painter, ImVec2(cx, cell.Min.y + 30), CENTRE, formatter ? formatter(shown) : "",
                 diameter > 60 ? 18.0f : 14.0f, snapshot.dim ? colours::CAPTION : colours::VALUE);
  };
  const ImRect square(cx - diameter / 2, cell.Min.y + 46, cx + diameter / 2, bottom);
  ImRect area = square;
  // Only the hit area is cut to the visible region. Drawing uses the full square, so a partly
  // hidden knob keeps its centre and size.
  area.ClipWith(ImRect(ui.painter->GetClipRectMin(), ui.painter->GetClipRectMax()));
  const ui::Response r = ui::interact(ui, area, ui.make_id("hero", snapshot.id, name), ui::CLICK_AND_DRAG);
  const double shown = param::drag_param(
      fx.host, ui, r, param, param::while_dragged(r, [&] { return param::knob_map(*spec, 260, 1200); }));
  param::reset_on_double_click(fx.host, ui, r, param, v);
  // Drawn after the drag has been handled, so the text and the knob show the same value in this
  // frame.
  value_text(shown);
  // When the range spans zero the knob's arc starts from zero's position, so positive and negative
  // values grow in opposite directions; otherwise it starts from the minimum.
  const float origin = spec->min < 0 && spec->max > 0 ? static_cast<float>(param::norm_of(*spec, 0.0)) : 0.0f;
  kit::knob_draw(ui.painter, snapshot.dim ? colours::CAPTION : accent, r.hovered || r.dragged,
                 square.GetCenter(), diameter, static_cast<float>(param::norm_of(*spec, shown)), origin);
  if (r.hovered)  // the text is made only when it can show
    ui::tooltip(ui, r, std::string(spec->help) + "\n" + std::string(param::KNOB_HINT));
  return bottom;
}

namespace {
// The strict comparison keeps the earlier entry on a tie, so 5 between 4 and 6 picks 4. An empty
// list gives 0, which must not be used as an index.
size_t nearest(std::span<const double> values, double v) {
  size_t best = 0;
  for (size_t i = 1; i < values.size(); ++i)
    if (std::fabs(values[i] - v) < std::fabs(values[best] - v)) best = i;
  return best;
}
}  // namespace

void step_knob(const Fx& fx, ui::Ui& ui, const model::Plugin& snapshot, dsp::ParamRef param,
               std::string_view caption, std::span<const double> values, theme::Rgba accent, ImVec2 centre,
               float diameter) {
  const float h = diameter / 2;
  ImRect area(centre.x - h, centre.y - h, centre.x + h, centre.y + h);
  area.ClipWith(ImRect(ui.painter->GetClipRectMin(), ui.painter->GetClipRectMax()));
  const ui::Response r =
      ui::interact(ui, area, ui.make_id("sknob", snapshot.id, param.name()), ui::CLICK_AND_DRAG);
  const double shown = param::drag_param(
      fx.host, ui, r, param, param::while_dragged(r, [&] { return param::list_map(values, 22); }));
  // The pointer goes by index and not by value, which spaces the steps evenly: the third of nine
  // entries sits at 2 / 8 = 0.25. A list of one would divide by zero and is placed at 0.
  const float pos = values.size() > 1 ? static_cast<float>(nearest(values, shown)) /
                                            static_cast<float>(values.size() - 1)
                                      : 0.0f;
  const bool hot = r.hovered || r.dragged;
  kit::knob_draw(ui.painter, snapshot.dim ? colours::CAPTION : accent, hot, centre, diameter, pos, 0);
  widgets::caps(ui.cx, ui.painter, ImVec2(centre.x, centre.y + h + 9), CENTRE, caption,
                hot ? colours::VALUE : colours::LEGEND);
  // The label prints the value itself, so a length missing from the list is still shown exactly
  // while the pointer rests on its nearest entry.
  widgets::num(ui.cx, ui.painter, ImVec2(centre.x, centre.y + h + 22), CENTRE, beats_label(shown), 9.5f,
               hot ? colours::WHITE : colours::VALUE);
  if (r.hovered) ui::tooltip(ui, r, std::string(param.spec().help) + "\nDrag up/down to step");
}

}  // namespace plenvor::panels::fx::vocal_rhythm
