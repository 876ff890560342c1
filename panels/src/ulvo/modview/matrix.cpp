// The modulation matrix: one row per slot in use (source, via, destination, depth, remove), a
// scrolled list, and the ADD row that fills the lowest free slot. Also the overlay of a source
// chip being dragged toward a knob.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "dsp/ulvo/describe.h"
#include "dsp/ulvo/vocabulary.h"
#include "json/value.h"
#include "kit/fmt.h"
#include "kit/paint.h"
#include "param/controls.h"
#include "param/drag_maps.h"
#include "ui/input.h"
#include "ui/response.h"
#include "ulvo/modview/matrix.h"
#include "ulvo/style/controls.h"
#include "ulvo/style/paint.h"
#include "ulvo/views/bound.h"
#include "widgets/text_paint.h"

namespace plenvor::panels::ulvo {

namespace {

using namespace style;
namespace u = dsp::ulvo;

constexpr size_t SLOTS = 32;
constexpr Rgba STRIPE{0x08, 0x12, 0x17, 0x7F};
constexpr widgets::Anchor RIGHT_MID{widgets::Align::End, widgets::Align::Centre};
constexpr widgets::Anchor LEFT_MID{widgets::Align::Start, widgets::Align::Centre};

// Each slot takes four neighbouring rows in the order source, destination, amount, via: slot 2 has
// 242 to 245, and the 32 slots end at 361.
size_t src_row(size_t slot) { return 234 + 4 * slot; }
size_t dst_row(size_t slot) { return 235 + 4 * slot; }
size_t amt_row(size_t slot) { return 236 + 4 * slot; }
size_t via_row(size_t slot) { return 237 + 4 * slot; }

// Turns a host value into a list index by dropping the fraction. Negative, NaN and infinite values
// give 0, as casting them to size_t would be undefined.
size_t whole(double x) { return x > 0 && std::isfinite(x) ? static_cast<size_t>(x) : 0; }

// The x positions shared by the header, the rows and the ADD line. `src_right`, `vx`, `dx` and
// `ax` are edges, `vw` and `dw` widths, and `rr` the room kept for the depth text.
struct Columns {
  float x0, x1, W;
  bool wide;
  float src_right, vx, vw, dx, dw, ax, rr;
};

// Above 520 points the via column and the depth text appear; below that the destination moves up
// beside the source. From x0 = 0, a width of 610 gives via at 121, destination at 212 and depth at
// 384; a width of 410 gives destination at 104 and depth at 243.
Columns columns(const ImRect& in) {
  Columns c{};
  c.x0 = in.Min.x;
  c.x1 = in.Max.x;
  c.W = in.GetWidth();
  c.wide = c.W > 520;
  const float f_src = c.wide ? 0.19f : 0.24f, f_dst = c.wide ? 0.27f : 0.32f;
  c.src_right = c.x0 + std::trunc(c.W * f_src);
  c.vx = c.x0 + std::trunc(c.W * 0.19f) + 6;
  c.vw = std::trunc(c.W * 0.14f);
  c.dx = c.wide ? c.vx + c.vw + 6 : c.x0 + std::trunc(c.W * 0.24f) + 6;
  c.dw = std::trunc(c.W * f_dst);
  c.ax = c.dx + c.dw + 8;
  c.rr = c.wide ? 82.0f : 0.0f;
  return c;
}

// Asks for the removal as a patch command with an amount of 0. The route is named by its source
// and destination, not by its slot or via.
void remove_route(const ViewArgs& v, uint32_t source, uint32_t dest) {
  json::Value mod{{"from", std::string(u::SOURCES[std::min<size_t>(source, u::SOURCE_COUNT - 1)])},
                  {"to", std::string(bound::ref(dest).name())},
                  {"amount", 0.0}};
  v.host.command("synth_patch", json::Value{{"track", std::string(v.track)}, {"mods", json::Value::array({mod})}});
}

void depth_cell(const ViewArgs& v, ui::Ui& area, const Columns& c, const Route& row, float yc) {
  const size_t k = row.slot;
  // Right of the bar are 20 points for the remove cross, the depth text's room when wide, and a
  // gap of 8.
  const float br = c.x1 - 20 - c.rr - 8, bw = br - c.ax, cx = (c.ax + br) / 2;
  const ui::Response r = ui::interact(area, ImRect(c.ax, yc - 11, br, yc + 11), area.make_id("mx_amt", k), ui::CLICK_AND_DRAG);
  // The bar shows -1..1, a span of 2, over bw points, and the map is given the same two numbers.
  const double u_val = param::drag_param(v.host, area, r, bound::ref(amt_row(k)),
                                         param::while_dragged(r, [&] { return param::horizontal_map(2, bw, 0.2); }));
  if (ui::double_clicked(area, r)) bound::set(v.host, amt_row(k), 0.25);
  ImDrawList* p = area.painter;
  kit::fill(p, ImRect(c.ax, yc - 5, br, yc + 5), 3, WELL);
  // Depth grows from the centre to either side: with bw = 116, a depth of 0.5 ends 29 points right
  // of cx.
  const float end = cx + bw * std::clamp(static_cast<float>(u_val), -1.0f, 1.0f) / 2;
  const Rgba col = src_col(row.source);
  const Rgba bar = r.hovered || r.dragged ? col : a(col, 178.0f / 255);
  if (std::fabs(end - cx) > 0.01f) kit::fill(p, ImRect(std::min(cx, end), yc - 4, std::max(cx, end), yc + 4), 2, bar);
  const ImVec2 tick[] = {ImVec2(cx, yc - 7), ImVec2(cx, yc + 7)};
  polyline(p, tick, DIM, 1);
  // Via 0 means no via and leaves the source level unscaled; an index beyond the live levels
  // counts as 0.
  float live = row.source < SOURCES ? v.live.src[row.source] : 0.0f;
  if (row.via != 0) live *= row.via < SOURCES ? v.live.src[row.via] : 0.0f;
  // The dot shows the modulation arriving now: source 0.5, via 0.5 and amount 0.8 give 0.2, which
  // is 11.6 points right of centre on a 116-point bar.
  p->AddCircleFilled(ImVec2(cx + bw * std::clamp(live * static_cast<float>(row.amount), -1.0f, 1.0f) / 2, yc), 3,
                     theme::to_im(PALE));
  const std::string depth = u::patch::depth_text(row.dest, u_val);
  if (c.wide) widgets::num(area.cx, p, ImVec2(c.x1 - 20, yc), RIGHT_MID, depth, 10, TEXT);
  char value[32];
  std::snprintf(value, sizeof value, "%.2f", u_val);
  ui::tooltip(area, r, depth + "  (" + value + ")\nDrag to change the depth \u00B7 Shift for fine \u00B7 double-click for 0.25");
}

// Widget ids use the slot, not the position `i`, so a drag stays with its route when rows above it
// come or go. `i` only decides the stripe.
void matrix_row(const ViewArgs& v, ui::Ui& area, const Columns& c, const Route& row, size_t i, float yt) {
  const size_t k = row.slot;
  const float yc = yt + 12;
  ImDrawList* p = area.painter;
  if (i % 2 == 0) kit::fill(p, ImRect(c.x0 - 4, yt - 1, c.x1 + 4, yt + 25), 3, STRIPE);
  const Rgba col = src_col(row.source);
  p->AddCircleFilled(ImVec2(c.x0 + 5, yc), 3, theme::to_im(col));
  const std::span<const std::string_view> sources(u::SOURCES);
  // Entry 0 is ignored here and for the destination, so a row cannot lose either end through its
  // lists. The via list does accept 0, which clears the via.
  if (const auto pick = dropdown(area, ImRect(c.x0 + 12, yt + 1, c.src_right, yt + 23), area.make_id("mx_src", k), sources,
                                 row.source, col);
      pick && *pick != 0)
    bound::set(v.host, src_row(k), static_cast<double>(*pick));
  if (c.wide) {
    if (const auto pick = dropdown(area, ImRect(c.vx, yt + 1, c.vx + c.vw, yt + 23), area.make_id("mx_via", k), sources,
                                   row.via, row.via == 0 ? DIM : src_col(row.via)))
      bound::set(v.host, via_row(k), static_cast<double>(*pick));
  }
  const std::span<const std::string_view> dests(u::DEST_NAMES);
  const size_t selected = whole(v.host.model(bound::ref(dst_row(k))));
  if (const auto pick = dropdown(area, ImRect(c.dx, yt + 1, c.dx + c.dw, yt + 23), area.make_id("mx_dst", k), dests,
                                 selected, BRIGHT);
      pick && *pick != 0)
    bound::set(v.host, dst_row(k), static_cast<double>(*pick));
  depth_cell(v, area, c, row, yc);
  const ui::Response rm = ui::interact(area, ImRect(c.x1 - 16, yc - 8, c.x1, yc + 8), area.make_id("mx_rm", k), ui::CLICK);
  const Rgba x_col = rm.hovered ? RED : DIM;
  const ImVec2 a1[] = {ImVec2(c.x1 - 12, yc - 4), ImVec2(c.x1 - 4, yc + 4)};
  const ImVec2 a2[] = {ImVec2(c.x1 - 12, yc + 4), ImVec2(c.x1 - 4, yc - 4)};
  polyline(p, a1, x_col, 1.2f);
  polyline(p, a2, x_col, 1.2f);
  ui::tooltip(area, rm, "Remove this modulation");
  // The cross acts on the source and destination the row had when this frame's data was taken, not
  // on a pick made just above.
  if (rm.clicked) remove_route(v, row.source, row.dest);
}

void add_row(const ViewArgs& v, const Columns& c, float y1) {
  ui::Ui& ui = v.ui;
  const float ya = y1 - 14;
  std::array<bool, SLOTS> used{};
  // The bound check protects the array from a slot number outside the 32. With slots 0, 1 and 3 in
  // use, the search below finds 2.
  for (const Route& r : v.live.rows)
    if (r.slot < SLOTS) used[r.slot] = true;
  const auto free = std::find(used.begin(), used.end(), false);
  if (free == used.end()) {
    widgets::text(ui.cx, ui.painter, ImVec2(c.x0 + 2, ya), LEFT_MID, "All 32 slots are in use: remove a row to add another.", 11, DIM);
    return;
  }
  const size_t f = static_cast<size_t>(free - used.begin());
  const float half = (c.W - 44) / 2;
  spaced(ui.cx, ui.painter, LEFT_MIDDLE, "ADD", ACCENT, ImVec2(c.x0 + 2, ya), CAPS_SIZE, CAPS_SPACING);
  // The source is written straight to the free slot's row, so it can be chosen before the
  // destination.
  bound::drop(v, ImRect(c.x0 + 40, y1 - 26, c.x0 + 36 + half, y1 - 2), src_row(f), BRIGHT);
  const std::span<const std::string_view> dests(u::DEST_NAMES);
  const size_t selected = whole(v.host.model(bound::ref(dst_row(f))));
  if (const auto pick = dropdown(ui, ImRect(c.x0 + 40 + half, y1 - 26, c.x0 + 40 + 2 * half, y1 - 2),
                                 ui.make_id("ulvo_dst", f), dests, selected, BRIGHT)) {
    // Destination and amount are sent in one call. An amount of 0 becomes 0.25, since a new route
    // at zero would do nothing; an amount already stored in the slot is kept.
    const double amount = v.host.model(bound::ref(amt_row(f)));
    const dsp::RefValue values[] = {{bound::ref(dst_row(f)), static_cast<double>(*pick)},
                                    {bound::ref(amt_row(f)), amount == 0 ? 0.25 : amount}};
    param::send_values(v.host, {std::begin(values), std::end(values)}, std::nullopt);
  }
}

}  // namespace

// For 20 rows in a list 280 high, the content is 560 and max is 280. A scroll of 300 is held to
// 280, the thumb is 140 high, and its top at 140 puts it at the very bottom.
MatrixScroll matrix_scroll(size_t rows, float list_height, float scroll) {
  // A card too short for any row has a list of no height, not a negative one.
  list_height = std::max(list_height, 0.0f);
  MatrixScroll s;
  s.max = std::max(0.0f, static_cast<float>(rows) * 28 - list_height);
  s.offset = std::clamp(scroll, 0.0f, s.max);
  // When all rows fit, max is 0 and the division below must not run; the thumb then stays at 0.
  if (s.max > 0) {
    // The thumb takes the visible share of the content but at least 24 points, so it can still be
    // seen in a long list.
    s.thumb = std::max(list_height * list_height / (static_cast<float>(rows) * 28), 24.0f);
    s.thumb_top = (list_height - s.thumb) * s.offset / s.max;
  }
  return s;
}

void ulvo_matrix(const ViewArgs& v) {
  ui::Ui& ui = v.ui;
  const std::vector<Route>& rows = v.live.rows;
  const std::string title = "MODULATION MATRIX  \u00B7  " + std::to_string(rows.size()) + " OF 32";
  const ImRect in = section(ui.cx, ui.painter, v.rect, title, "", LFO);
  const Columns c = columns(in);
  const float y0 = in.Min.y, y1 = in.Max.y;
  spaced(ui.cx, ui.painter, LEFT_MIDDLE, "SOURCE", DIM, ImVec2(c.x0 + 2, y0 + 8), CAPS_SIZE, CAPS_SPACING);
  if (c.wide) spaced(ui.cx, ui.painter, LEFT_MIDDLE, "\u00D7 VIA", DIM, ImVec2(c.vx + 2, y0 + 8), CAPS_SIZE, CAPS_SPACING);
  spaced(ui.cx, ui.painter, LEFT_MIDDLE, "DESTINATION", DIM, ImVec2(c.dx + 2, y0 + 8), CAPS_SIZE, CAPS_SPACING);
  spaced(ui.cx, ui.painter, LEFT_MIDDLE, "DEPTH", DIM, ImVec2(c.ax + 2, y0 + 8), CAPS_SIZE, CAPS_SPACING);

  const ImRect list(c.x0, y0 + 20, c.x1, y1 - 34);
  const float lh = list.GetHeight();
  ImRect visible = list;
  // Cut to the painter's current clip too, so the wheel does nothing over a part of the list that
  // is hidden.
  visible.ClipWithFull(ImRect(ui.painter->GetClipRectMin(), ui.painter->GetClipRectMax()));
  if (visible.Contains(ImGui::GetIO().MousePos)) v.state.matrix_scroll -= ui::scroll_points(ImGui::GetIO());
  const MatrixScroll s = matrix_scroll(rows.size(), lh, v.state.matrix_scroll);
  // The held offset is stored back, otherwise scrolling past an end would pile up and have to be
  // undone before the list moved again.
  v.state.matrix_scroll = s.offset;

  ui.painter->PushClipRect(visible.Min, visible.Max, true);
  // The rows get an id scope of their own but draw with the same painter, so the clip pushed above
  // applies to them.
  ui::Ui area{ui.cx, ui.painter, ui.make_id("ulvo_mx")};
  for (size_t i = 0; i < rows.size(); ++i) {
    const float yt = list.Min.y + 28 * static_cast<float>(i) - s.offset;
    // Rows wholly outside the list are skipped and take no input; those cut by an edge are drawn
    // and clipped.
    if (yt + 24 < list.Min.y || yt > list.Max.y) continue;
    matrix_row(v, area, c, rows[i], i, yt);
  }
  ui.painter->PopClipRect();
  if (rows.empty())
    widgets::text(ui.cx, ui.painter, ImVec2(c.x0 + 4, y0 + 34), LEFT_MID,
                  "No modulation yet. Add a row below, or drag a source onto a knob.", 11, DIM);
  if (s.max > 0) {
    kit::fill(ui.painter, ImRect(c.x1 + 3, list.Min.y, c.x1 + 6, list.Max.y), 2, WELL);
    kit::fill(ui.painter, ImRect(c.x1 + 3, list.Min.y + s.thumb_top, c.x1 + 6, list.Min.y + s.thumb_top + s.thumb), 2, DARK_DOT);
  }
  hline(ui.painter, LINE, c.x0, c.x1, std::trunc(y1 - 30));
  // Comes after the clip is popped, because the ADD line lies below the list.
  add_row(v, c, y1);
}

void source_drag_overlay(ui::Ui& ui, const UlvoState& state) {
  // A start point of exactly 0, 0 counts as not set yet, so no line is drawn from the corner.
  if (!state.src_drag || (state.src_drag_from.x == 0 && state.src_drag_from.y == 0)) return;
  const ImVec2 p = ImGui::GetIO().MousePos;
  // ImGui reports a far-off position when there is no mouse, and a line to it would cross the
  // panel.
  if (!ImGui::IsMousePosValid(&p)) return;
  const uint32_t s = *state.src_drag;
  const Rgba col = src_col(s);
  ImDrawList* d = ui.painter;
  const ImVec2 line[] = {state.src_drag_from, p};
  polyline(d, line, a(col, 204.0f / 255), 1.5f);
  d->AddCircleFilled(p, 9, theme::to_im(a(col, 45.0f / 255)));
  spaced(ui.cx, d, LEFT_MIDDLE, src_short(s), col, ImVec2(p.x + 12, p.y - 10), CAPS_SIZE, 1.0f);
}

}  // namespace plenvor::panels::ulvo
