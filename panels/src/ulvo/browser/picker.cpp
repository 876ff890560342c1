// The wavetable picker: every factory table and the user slots by family, the table in use
// marked, a preview of the hovered one and Done.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "dsp/param_ref.h"
#include "dsp/ulvo/recipes.h"
#include "dsp/ulvo/tables.h"
#include "dsp/ulvo/ulvo_params.h"
#include "kit/buttons.h"
#include "kit/paint.h"
#include "param/controls.h"
#include "text/case.h"
#include "ui/frame_notes.h"
#include "ui/input.h"
#include "ulvo/browser/picker.h"
#include "ulvo/browser/view.h"
#include "ulvo/derived.h"
#include "ulvo/display.h"
#include "ulvo/style/controls.h"
#include "ulvo/style/paint.h"
#include "ulvo/style/swells.h"
#include "ulvo/views.h"
#include "widgets/text_paint.h"

namespace plenvor::panels::ulvo {

namespace {

using namespace style;
namespace u = dsp::ulvo;

constexpr Rgba OSC_COLOURS[3] = {rgb(0x38, 0xE2, 0xC4), rgb(0x58, 0xC8, 0xF0), rgb(0x9A, 0xB4, 0xFF)};
constexpr std::string_view USER_ABOUT = "a table made with synth_wavetable_make, stored with this instrument";
// These references and the ones in ON_PARAMS share the oscillator index 0 to 2 with OSC_COLOURS;
// ulvo_picker uses one index for the three arrays, so their order must agree.
constexpr dsp::ParamRef TABLE_PARAMS[3] = {dsp::param_ref(u::ULVO_PARAMS, "osc1_table"),
                                           dsp::param_ref(u::ULVO_PARAMS, "osc2_table"),
                                           dsp::param_ref(u::ULVO_PARAMS, "osc3_table")};
constexpr dsp::ParamRef ON_PARAMS[3] = {dsp::param_ref(u::ULVO_PARAMS, "osc1_on"),
                                        dsp::param_ref(u::ULVO_PARAMS, "osc2_on"),
                                        dsp::param_ref(u::ULVO_PARAMS, "osc3_on")};

// The opacity n runs from 0 to 255; 45 becomes about 0.18.
Rgba alpha8(Rgba c, int n) { return a(c, static_cast<float>(n) / 255.0f); }

// The table indices of each family, in family order; made once.
const std::array<std::vector<size_t>, browser::TABLE_FAMILIES.size()>& groups() {
  // The static is filled on the first call and reused after that. Tables keep ascending order
  // within a family, and a table whose family name is not in TABLE_FAMILIES would land in no group
  // and so not be listed.
  static const auto made = [] {
    std::array<std::vector<size_t>, browser::TABLE_FAMILIES.size()> g;
    for (size_t i = 0; i < u::TABLE_CHOICES; ++i) {
      const std::string_view family = browser::table_family(i);
      for (size_t k = 0; k < g.size(); ++k)
        if (browser::TABLE_FAMILIES[k] == family) g[k].push_back(i);
    }
    return g;
  }();
  return made;
}

// The index runs through the generated tables, then the recipes, then the user slots, the same
// split as in table_family. Recipe entries count from zero again, hence the subtraction.
std::string_view table_about(size_t i) {
  if (i < u::tables::GENERATED_TABLES) return u::tables::DEFS[i].description;
  if (i < FACTORY_TABLES) return u::recipes::RECIPES[i - u::tables::GENERATED_TABLES].description;
  return USER_ABOUT;
}

void close_picker(UlvoState& state) {
  state.picker_open = false;
  // The next opening starts at the top of the grid.
  state.picker_scroll = 0;
}

void preview(const ViewArgs& v, const ImRect& inner, size_t shown, Rgba colour) {
  ui::Ui& ui = v.ui;
  // The 300 points of width belong with the 312 that ulvo_picker takes off the grid, which leaves
  // a gap of 12.
  const ImRect box(inner.Max.x - 300, inner.Min.y, inner.Max.x, inner.Min.y + 170);
  kit::fill(ui.painter, box, 4, WELL);
  const auto table = ulvo_display(v.state, shown);
  // Without display data the box stays an empty well, and the caption below still reads one frame.
  const uint32_t frames = table ? table->frames : 1;
  if (table) {
    const ImRect pic(box.Min.x + 1, box.Min.y + 1, box.Max.x - 1, box.Max.y - 1);
    const Shape shape = v.state.layers.get(slot("pickview", 0), Key("pickview").u(shown).u(frames).rect(box).done(),
                                           [&](ImDrawList& list) { swells(&list, pic, *table, 0, colour, true); });
    paint(ui.painter, shape);
  }
  // The edge is drawn after the picture so that it lies on top.
  kit::stroke_inside(ui.painter, box, 4, 1, LINE);
  const widgets::Anchor left{widgets::Align::Start, widgets::Align::Centre};
  widgets::text(ui.cx, ui.painter, ImVec2(box.Min.x, box.Max.y + 18), left, table_name(v.state, shown), 15, BRIGHT);
  const std::string facts = text::to_upper(browser::table_family(shown)) + "  \xC2\xB7  " +
                            std::to_string(std::max<uint32_t>(frames, 1)) + " FRAMES";
  spaced(ui.cx, ui.painter, LEFT_MIDDLE, facts, alpha8(colour, 229), ImVec2(box.Min.x, box.Max.y + 38), CAPS_SIZE,
         CAPS_SPACING);
  kit::paragraph(ui.cx, ui.painter, table_about(shown), TEXT, box.Min.x, box.Max.y + 52, 300, 11.5f);
}

// What the pointer did in one pass over the grid. The entries only record it here; ulvo_picker
// acts on it once the grid is drawn. `twice` has a meaning only when `clicked` is set.
struct Pick {
  std::optional<size_t> clicked;
  bool twice = false;
  std::optional<size_t> hovered;
};

void entry(const ViewArgs& v, const ImRect& r, size_t table, size_t in_use, Rgba colour, Pick& pick) {
  ui::Ui& ui = v.ui;
  const ui::Response resp = ui::interact(ui, r, ui.make_id("ulvo_tab", table), ui::CLICK_AND_DRAG);
  const bool twice = ui::double_clicked(ui, resp);
  // The table in use keeps its own fill even under the pointer.
  if (table == in_use)
    kit::fill(ui.painter, r, 3, alpha8(colour, 45));
  else if (resp.hovered)
    kit::fill(ui.painter, r, 3, FACE_HOT);
  widgets::text_clipped(ui.cx, ui.painter, ImRect(r.Min.x + 6, r.Min.y, r.Max.x, r.Max.y), table_name(v.state, table),
                        table == in_use ? BRIGHT : TEXT, 11);
  if (resp.hovered) pick.hovered = table;
  if (resp.clicked) {
    pick.clicked = table;
    pick.twice = twice;
  }
}

// Lays the families out in rows of C columns, each row as high as its longest family, then draws
// the entries that reach into the visible area.
void grid(const ViewArgs& v, const ImRect& inner, float W, size_t in_use, Rgba colour, Pick& pick) {
  ui::Ui& ui = v.ui;
  const auto& g = groups();
  const size_t C = browser::picker_columns(W);
  // Each entry is 8 points narrower than its column, which makes the gap between columns. A width
  // of 908 gives 6 columns of 150.
  const float column = (W - 8) / static_cast<float>(C);
  std::vector<float> heights;
  for (size_t first = 0; first < g.size(); first += C) {
    size_t most = 0;
    for (size_t k = first; k < std::min(first + C, g.size()); ++k) most = std::max(most, g[k].size());
    // Title and entries take 18 points each, and 10 more separate the rows: a longest family of 12
    // tables makes a row of 244.
    heights.push_back(18 * static_cast<float>(most) + 28);
  }
  float content = 0;
  for (float h : heights) content += h;
  // The wheel counts only over the grid itself, not over the preview beside it.
  if (ImRect(inner.Min.x, inner.Min.y, inner.Min.x + W, inner.Max.y).Contains(ImGui::GetIO().MousePos))
    v.state.picker_scroll -= ui::scroll_points(ImGui::GetIO());
  // Clamping in each pass also pulls the scroll back when the panel grows. Content of 900 in a
  // height of 600 scrolls by 300 at most; content that fits does not scroll.
  v.state.picker_scroll = std::clamp(v.state.picker_scroll, 0.0f, std::max(content - inner.GetHeight(), 0.0f));
  ui.painter->PushClipRect(inner.Min, inner.Max, true);
  float row_top = inner.Min.y - v.state.picker_scroll;
  for (size_t k = 0; k < g.size(); ++k) {
    const size_t r = k / C, c = k % C;
    // A new row begins below the one before it, so the height added is that of the previous row.
    if (c == 0 && k > 0) row_top += heights[r - 1];
    const float x = inner.Min.x + column * static_cast<float>(c);
    spaced(ui.cx, ui.painter, LEFT_MIDDLE, text::to_upper(browser::TABLE_FAMILIES[k]), alpha8(colour, 229),
           ImVec2(x + 6, row_top + 8), CAPS_SIZE, CAPS_SPACING);
    for (size_t e = 0; e < g[k].size(); ++e) {
      const float top = row_top + 18 + 18 * static_cast<float>(e);
      // Entries wholly above or below the area are neither drawn nor given input; those cut by its
      // edge are drawn and clipped.
      if (top + 17 < inner.Min.y || top > inner.Max.y) continue;
      entry(v, ImRect(x, top, x + column - 8, top + 17), g[k][e], in_use, colour, pick);
    }
  }
  ui.painter->PopClipRect();
}

}  // namespace

namespace browser {

std::string_view table_family(size_t index) {
  // The name returned here is matched by its text against TABLE_FAMILIES in groups, so the
  // spelling has to agree.
  if (index < u::tables::GENERATED_TABLES) return u::tables::DEFS[index].category;
  if (index < FACTORY_TABLES) return u::recipes::RECIPES[index - u::tables::GENERATED_TABLES].category;
  return "user";
}

size_t picker_columns(float width) {
  // A width of 700 gives 4 columns, 100 gives 3 and 5000 gives 13. The minimum also keeps grid
  // from dividing by zero.
  const float c = std::floor(width / 150);
  return static_cast<size_t>(std::clamp(c, 3.0f, static_cast<float>(TABLE_FAMILIES.size())));
}

}  // namespace browser

void ulvo_picker(const ViewArgs& v, size_t osc) {
  ui::Ui& ui = v.ui;
  // An index above 2 is treated as the third oscillator.
  const size_t n = std::min<size_t>(osc, 2);
  const Rgba colour = OSC_COLOURS[n];
  const ImRect& rect = v.rect;
  const ImRect inner =
      section(ui.cx, ui.painter, rect, "01", "WAVETABLE FOR OSCILLATOR " + std::to_string(n + 1), colour);
  const ImRect done(rect.Max.x - 82, rect.Min.y + 4, rect.Max.x - 10, rect.Min.y + 26);
  const ui::Response closed = btn(ui, done, ui.make_id("ulvo_pclose"), "Done", false);
  ui::want_keys(ui.cx, ui::KeyUse::Panel);
  // While a popup has the keys, Escape is not even taken, so it stays available to the popup.
  // After closing, the rest of the pass is left out.
  if ((!ui::popup_has_keys(ui.cx) && browser::take_key(ImGuiKey_Escape)) || closed.clicked) {
    close_picker(v.state);
    return;
  }
  // The parameter is a double, so it is rounded to the nearest index; a negative value or NaN
  // falls back to table 0.
  const double v_in_use = std::round(v.host.model(TABLE_PARAMS[n]));
  const size_t in_use = v_in_use > 0 ? static_cast<size_t>(v_in_use) : 0;
  // An inner width of 1000 leaves 688 for the grid, which is 4 columns.
  const bool with_preview = inner.GetWidth() > 900;
  const float W = with_preview ? inner.GetWidth() - 312 : inner.GetWidth();
  Pick pick;
  grid(v, inner, W, in_use, colour, pick);
  // With no entry under the pointer, the details go back to the table in use.
  const size_t shown = pick.hovered.value_or(in_use);
  if (with_preview) {
    preview(v, inner, shown, colour);
  } else {
    // Without room for a preview, the description goes into the title bar, ending 10 points before
    // the Done button.
    widgets::text_clipped(ui.cx, ui.painter, ImRect(rect.Min.x + 330, rect.Min.y + 4, rect.Max.x - 92, rect.Min.y + 26),
                          table_about(shown), TEXT, 11);
  }
  if (!pick.clicked) return;
  // Table and switch go out in one call, so picking a table for a silent oscillator also turns it
  // on.
  param::send_values(v.host,
                     {dsp::RefValue{TABLE_PARAMS[n], static_cast<double>(*pick.clicked)}, dsp::RefValue{ON_PARAMS[n], 1.0}},
                     std::nullopt);
  // A single click leaves the picker open for trying further tables; a double click sends the
  // table and closes.
  if (pick.twice) close_picker(v.state);
}

}  // namespace plenvor::panels::ulvo
