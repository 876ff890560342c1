/*
 * Draws and operates a row of pad knobs straight from the derived view. The effective values are
 * the pad's own settings laid over the kit's base values, and both sets are worked out afresh on
 * each call. The same centre serves a knob's painting and its mouse square, so the two cannot
 * drift apart. Changes leave through pad_set_one and nothing is written back to the view here.
 */
#include "tonnell/row.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "kit/knob.h"
#include "kit/shapes.h"
#include "param/controls.h"
#include "param/drag_maps.h"
#include "tonnell/pad_edit.h"
#include "tonnell/values.h"
#include "widgets/drag.h"
#include "widgets/text_paint.h"

namespace plenvor::panels::tonnell {
namespace {

using widgets::Align;

dsp::ParamSpec spec_of(const state::Field& row) {
  return dsp::ParamSpec{row.name, row.unit, row.help, row.min, row.max, row.def};
}

// Tests whether the pad holds an entry for the field, not whether the value differs, so an entry
// equal to the kit's value still counts.
bool overridden(const View& v, uint8_t note, std::string_view name) {
  if (!v.base) return false;
  const auto it = v.plugin_state.pads.find(note);
  return it != v.plugin_state.pads.end() && it->second.contains(std::string(name));
}

}  // namespace

// Counting at least one item avoids dividing by zero. Four knobs of size 40 in a width of 300 get
// columns of 75, while a width of 400 stops at the cap of 80.
float row_column(const ImRect& rect, size_t n, float size) {
  return std::min(rect.GetWidth() / static_cast<float>(std::max<size_t>(n, 1)), size + 40);
}

// Spare width is split between both sides: with width 400 and four knobs of size 40, columns are
// 80 wide and centres fall 80, 160, 240 and 320 from the left edge.
ImVec2 row_centre(const ImRect& rect, size_t n, size_t i, float size) {
  const float c = row_column(rect, n, size);
  const float start = rect.Min.x + (rect.GetWidth() - static_cast<float>(std::max<size_t>(n, 1)) * c) / 2;
  return ImVec2(start + (static_cast<float>(i) + 0.5f) * c, rect.Min.y + size / 2 + 2);
}

// The result is a position on the knob's 0 to 1 travel. Fields in the first group start at
// wherever the value 0 falls in their range.
float arc_origin(size_t field) {
  switch (field) {
    case state::LEVEL_DB: case state::PAN: case state::TUNE_ST: case state::CENTS: case state::CHOKE:
    case state::EQ_LOW_DB: case state::EQ_MID1_DB: case state::EQ_MID2_DB: case state::EQ_HIGH_DB:
    case state::TRANS_ATTACK_DB: case state::TRANS_SUSTAIN_DB:
      return static_cast<float>(norm_f(state::PAD_FIELDS[field], 0));
    case state::DECAY_MS: case state::LOWPASS_HZ:
      return 1;
    default:
      return 0;
  }
}

void tn_row(host::PanelHost& host, ui::Ui& ui, const TonnellState& st, const ImRect& rect, std::string_view track,
            uint8_t note, std::span<const RowItem> items, float size, theme::Rgba accent) {
  if (items.empty()) return;
  // A derived view must exist by now unless the row is empty.
  const View& v = *st.derived.view;
  const state::PadValues base = base_values(v, note);
  const state::PadValues values = v.plugin_state.pad_over(note, base);
  ImDrawList* p = ui.painter;
  for (size_t i = 0; i < items.size(); ++i) {
    const size_t field = items[i].field;
    const state::Field& row = state::PAD_FIELDS[field];
    const double value = values[field];
    const ImVec2 c = row_centre(rect, items.size(), i, size);
    const ImRect square(c.x - size / 2, c.y - size / 2, c.x + size / 2, c.y + size / 2);
    // The id is built from note and field, not from the place in the row, so another pad's knob in
    // the same spot has its own id.
    const ui::Response r = ui::interact(ui, square, ui.make_id("tn_knob", note, field), ui::CLICK_AND_DRAG);
    const widgets::Dragged d = widgets::drag_state(
        ui, r, value, param::while_dragged(r, [&] { return param::tn_knob_map(spec_of(row), row.name); }));
    if (const auto send = d.send()) pad_set_one(host, track, note, field, send->first, send->second);
    // The tolerance keeps a double-click from sending anything when the value already matches the
    // kit's.
    if (ui::double_clicked(ui, r) && std::fabs(base[field] - value) > 1e-9) pad_set_one(host, track, note, field, base[field]);

    const bool hot = r.hovered || d.dragging;
    // Knob and number use the drag's shown value instead of the stored one, so both agree during a
    // drag.
    kit::knob_draw(p, accent, hot, c, size, static_cast<float>(norm_f(row, d.shown)), arc_origin(field));
    widgets::caps(ui.cx, p, ImVec2(c.x, rect.Min.y + size + 11), {Align::Centre, Align::Centre}, items[i].caption,
                  hot ? LIGHT : CAPTION);
    widgets::num(ui.cx, p, ImVec2(c.x, rect.Min.y + size + 24), {Align::Centre, Align::Centre}, show(field, d.shown),
                 9.5f, hot ? theme::rgb(0xFF, 0xFF, 0xFF) : LIGHT);
    if (overridden(v, note, row.name)) kit::disc(p, ImVec2(square.Max.x, square.Min.y), 2.5f, theme::to_im(ACCENT), 12);
    if (r.hovered) ui::tooltip(ui, r, std::string(row.help) + "\n" + std::string(param::KNOB_HINT));
  }
}

}  // namespace plenvor::panels::tonnell
