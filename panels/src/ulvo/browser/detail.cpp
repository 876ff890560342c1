// The detail pane of the PRESETS view: the chosen preset told in full, Load and Audition, and the
// form that saves the present sound as a user preset; with the view's shared actions.
#include <algorithm>
#include <cmath>

#include <imgui.h>
#include <imgui_stdlib.h>

#include "dsp/ulvo/describe.h"
#include "dsp/ulvo/presets/presets.h"
#include "dsp/ulvo/tables.h"
#include "kit/buttons.h"
#include "kit/paint.h"
#include "text/case.h"
#include "text/trim.h"
#include "ulvo/browser/favourites.h"
#include "ulvo/browser/view.h"
#include "ulvo/derived.h"
#include "ulvo/style/controls.h"
#include "ulvo/style/paint.h"
#include "ulvo/style/swells.h"
#include "widgets/text_paint.h"

namespace plenvor::panels::ulvo::browser {

namespace {

using namespace style;
using widgets::Align;
using widgets::Anchor;

constexpr Anchor LEFT{Align::Start, Align::Centre};
// `table_box` clamps higher table indices to this one before it looks up the picture and the
// caption.
constexpr size_t LAST_FACTORY_TABLE = 159;

// Lays a frameless text field over a box the caller has drawn, with 8 points free on either side.
// The vertical padding centres the text: a box 26 high with size 11.5 gets 7.25 above and below.
// Each push here needs its pop, or the style leaks into later widgets.
void input_text(ui::Ui& ui, const ImRect& rect, ImGuiID id, std::string& text, const char* hint, float size) {
  ImGui::SetCursorScreenPos(ImVec2(rect.Min.x + 8, rect.Min.y));
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(0, (rect.GetHeight() - size) / 2));
  ImGui::PushStyleColor(ImGuiCol_FrameBg, ImVec4(0, 0, 0, 0));
  ImGui::PushStyleColor(ImGuiCol_Text, ImGui::ColorConvertU32ToFloat4(theme::to_im(BRIGHT)));
  ImGui::PushFont(ui.cx.fonts.get(theme::Family::Proportional, size));
  // Dear ImGui gives widths of zero and below meanings of their own, so a narrow box still asks
  // for 1.
  ImGui::SetNextItemWidth(std::max(rect.GetWidth() - 16, 1.0f));
  // The fixed "##t" label is hashed from this identity, which keeps several such fields apart.
  ImGui::PushOverrideID(id);
  ImGui::InputTextWithHint("##t", hint, &text);
  ImGui::PopID();
  ImGui::PopFont();
  ImGui::PopStyleColor(2);
  ImGui::PopStyleVar();
}

// Everything hangs from the bottom edge: the rule 68 points above it, the field from 44 to 18.
// `details` places its buttons to end 8 points above the rule, so the two must move together.
void save_form(host::PanelHost& host, ui::Ui& ui, UlvoState& state, const ImRect& inner, std::string_view track) {
  hline(ui.painter, LINE, inner.Min.x, inner.Max.x, inner.Max.y - 68);
  label(ui.cx, ui.painter, LEFT_MIDDLE, "SAVE THIS SOUND", DIM, ImVec2(inner.Min.x, inner.Max.y - 56));
  const ImRect field(inner.Min.x, inner.Max.y - 44, inner.Max.x - 78, inner.Max.y - 18);
  kit::fill(ui.painter, field, 5, WELL);
  kit::stroke_inside(ui.painter, field, 5, 1, EDGE_HOT);
  input_text(ui, field, ui.make_id("ulvo_save_name"), state.save_name, "Name for your preset", 11.5f);
  const std::string name(text::trim(state.save_name));
  const ImRect button(field.Max.x + 8, field.Min.y, field.Max.x + 78, field.Max.y);
  const ui::Response r = btn(ui, button, ui.make_id("ulvo_save"), "Save", !name.empty());
  ui::tooltip(ui, r, "Save the current sound as a user preset, available in every project");
  // A name of nothing but spaces is empty once trimmed and sends no command.
  if (!r.clicked || name.empty()) return;
  host.command("synth_preset_save", json::Value{{"name", name}, {"track", std::string(track)}});
  // `name` is a copy, so the field can be emptied here. The view then turns to the user category,
  // where the new preset belongs.
  state.save_name.clear();
  state.browser.built = false;
  state.browser.cat = Cat{Cat::User, 0};
}

// The wavetable picture box with its caption; answers the box's bottom.
float table_box(ui::Ui& ui, UlvoState& state, const ImRect& inner, float top, uint32_t table) {
  // About a third of the pane, within bounds: an inner height of 474 gives 0.34 × 400 = 136
  // points, while very low or tall panes stop at 90 and 170.
  const float h = std::clamp(0.34f * (inner.GetHeight() - 74), 90.0f, 170.0f);
  const ImRect box(inner.Min.x, top, inner.Max.x, top + h);
  kit::fill(ui.painter, box, 4, WELL);
  const unsigned index = static_cast<unsigned>(std::min<size_t>(table, LAST_FACTORY_TABLE));
  const auto shown = dsp::ulvo::tables::display(index);
  const ImRect pic(box.Min.x + 1, box.Min.y + 1, box.Max.x - 1, box.Max.y - 1);
  if (shown) {
    // The key is made of the table index and the box, the two things that vary in this drawing.
    // Anything else that comes to vary in it has to join the key.
    const Shape shape = state.layers.get(slot("pdetail", 0), Key("pick").u(index).rect(box).done(),
                                         [&](ImDrawList& list) { swells(&list, pic, *shown, 0, ACCENT, true); });
    paint(ui.painter, shape);
  }
  kit::stroke_inside(ui.painter, box, 4, 1, LINE);
  // A table without a picture still gets its box and caption, and counts as one frame.
  const uint32_t frames = std::max<uint32_t>(shown ? shown->frames : 1, 1);
  const std::string caption = "OSC 1  \xC2\xB7  " + text::to_upper(table_name(state, index)) + "  \xC2\xB7  " +
                              std::to_string(frames) + " FRAMES";
  label(ui.cx, ui.painter, LEFT_MIDDLE, caption, DIM, ImVec2(box.Min.x + 8, box.Max.y - 10));
  return box.Max.y;
}

// MACROS and tags of a factory preset below y; answers the y after them.
float factory_extras(ui::Ui& ui, const ImRect& inner, float y, const dsp::ulvo::presets::Preset& preset) {
  // From y = 200 the heading is centred at 216 and the four rows at 230, 247, 264 and 281, leaving
  // y at 298 for the tags.
  y += 12;
  label(ui.cx, ui.painter, LEFT_MIDDLE, "MACROS", DIM, ImVec2(inner.Min.x, y + 4));
  y += 4 + 14;
  for (size_t k = 0; k < 4; ++k, y += 17) {
    widgets::num(ui.cx, ui.painter, ImVec2(inner.Min.x, y), LEFT, static_cast<uint64_t>(k + 1), 10, MACRO);
    const std::string what = dsp::ulvo::patch::macro_label(preset.params, k);
    widgets::text_clipped(ui.cx, ui.painter, ImRect(inner.Min.x + 16, y - 8, inner.Max.x, y + 8),
                          what.empty() ? std::string_view("\xE2\x80\x94") : std::string_view(what), TEXT, 11);
  }
  // Tags are left out when they would come within 10 points of the Load and Audition buttons,
  // which begin 104 above the bottom.
  if (preset.tags.empty() || y + 18 >= inner.Max.y - 114) return y;
  std::string tags;
  // Two tags read "#warm  #pad": the first goes without the leading spaces.
  for (const std::string& t : preset.tags) tags += (tags.empty() ? "#" : "  #") + t;
  widgets::text_clipped(ui.cx, ui.painter, ImRect(inner.Min.x, y, inner.Max.x, y + 16), tags, DIM, 10.5f);
  return y + 16;
}

void details(host::PanelHost& host, ui::Ui& ui, UlvoState& state, const ImRect& inner, std::string_view track,
             const Entry& e) {
  Browser& b = state.browser;
  const ImRect name = widgets::text(ui.cx, ui.painter, ImVec2(inner.Min.x, inner.Min.y + 14), LEFT, e.name, 18, BRIGHT);
  const ImVec2 star_at(name.Max.x + 16, inner.Min.y + 14);
  // The area that takes the click is 22 points square, larger than the star drawn in it.
  const ui::Response s = ui::interact(ui, ImRect(star_at.x - 11, star_at.y - 11, star_at.x + 11, star_at.y + 11),
                                      ui.make_id("ulvo_dfav"), ui::CLICK);
  const bool fav = b.is_fav(e.name);
  star(ui.painter, fav, fav ? MACRO : s.hovered ? TEXT : DIM, star_at, 7.5f);
  label(ui.cx, ui.painter, LEFT_MIDDLE, text::to_upper(e.category), e.user ? MACRO : ACCENT,
        ImVec2(inner.Min.x, inner.Min.y + 32));
  const float para_top = inner.Min.y + 32 + 14;
  const float para = kit::paragraph(ui.cx, ui.painter, e.about.empty() ? std::string_view("Your own preset.") : e.about,
                                    TEXT, inner.Min.x, para_top, inner.GetWidth(), 12);
  float y = table_box(ui, state, inner, para_top + para + 10, e.table);
  // Macros and tags come from the factory presets, found by name; an entry with no match there
  // goes without them.
  for (const auto& p : dsp::ulvo::presets::all())
    if (p.name == e.name) {
      factory_extras(ui, inner, y, p);
      break;
    }
  // Two equal buttons share the width around a gap of 8: 308 points give 150 each.
  const float w = (inner.GetWidth() - 8) / 2;
  const ImRect load(inner.Min.x, inner.Max.y - 104, inner.Min.x + w, inner.Max.y - 76);
  const ImRect play(load.Max.x + 8, load.Min.y, inner.Max.x, load.Max.y);
  const ui::Response l = btn(ui, load, ui.make_id("ulvo_dload"), "Load", false);
  ui::tooltip(ui, l, "Put it on the track (Enter or double-click). One undo step.");
  const ui::Response p = btn(ui, play, ui.make_id("ulvo_dplay"), "\xE2\x96\xB6  Audition", false);
  ui::tooltip(ui, p, "Hear it through the preview output; the track does not change");
  const std::string chosen = e.name;  // the row may go when the favourites change
  // Clicks are acted on only after the pane is drawn, so the whole frame shows one state.
  if (s.clicked) set_fav(host, b, chosen, !fav);
  if (l.clicked) ulvo_load(host, state, track, chosen);
  // Due at once: `send_audition` sends it on its next call unless an earlier request is still
  // busy.
  if (p.clicked) b.audition = Audition{chosen, ui.cx.time()};
}

}  // namespace

// Answers an index into `rows`, whereas `selected` counts within `shown` and is translated through
// it. A selection past the end of a list that has become shorter is passed over, and the preset
// now loaded stands in for it; without either there is no row.
std::optional<size_t> detail_row(const UlvoState& state) {
  const Browser& b = state.browser;
  if (b.selected && *b.selected < b.shown.size()) return b.shown[*b.selected];
  for (size_t i = 0; i < b.rows.size(); ++i)
    if (b.rows[i].name == state.derived.preset) return i;
  return std::nullopt;
}

void ulvo_preset_detail(host::PanelHost& host, ui::Ui& ui, UlvoState& state, const ImRect& rect,
                        std::string_view track) {
  if (const auto row = detail_row(state)) {
    // A copy, because a click inside `details` may change the rows while the entry is still in
    // use.
    const Entry e = state.browser.rows[*row];
    details(host, ui, state, rect, track, e);
  }
  // Saving does not depend on a chosen preset, so the form is drawn even when there is no row.
  save_form(host, ui, state, rect, track);
}

void ulvo_load(host::PanelHost& host, UlvoState& state, std::string_view track, std::string_view name) {
  Browser& b = state.browser;
  if (b.previewing) {
    host.command("sound_preview_stop", json::Value::object());
    b.previewing = false;
  }
  // Drops an audition that has not been sent, or it would start after the load. `name` must not
  // view the audition's own string, since it is read only after this.
  b.audition.reset();
  host.command("synth_patch", json::Value{{"preset", std::string(name)}, {"track", std::string(track)}});
}

void send_audition(host::PanelHost& host, ui::Context& cx, Browser& b, double now) {
  if (!b.audition) return;
  // An audition that is not yet due, or that waits for an earlier request, stays pending. Asking
  // for a repaint brings another frame in which to try again.
  if (now < b.audition->at || b.audition_busy) {
    cx.request_repaint();
    return;
  }
  // The name is copied into the id before the reset destroys it.
  const std::string id = std::string(SOUND_PREFIX) + b.audition->name;
  b.audition.reset();
  b.audition_busy = true;
  b.previewing = true;
  host.request(AUDITION_KEY, "sound_preview", json::Value{{"id", id}, {"level_db", -8}});
}

// Answers whether a plain key was pressed and uses up a new press, so it has to run before the
// widgets that should not see it. An unmapped key or any held modifier answers false and leaves
// the key alone.
bool take_key(ImGuiKey key) {
  ImGuiIO& io = ImGui::GetIO();
  const int index = io.KeyMap[key];
  if (index < 0 || io.KeyCtrl || io.KeyShift || io.KeyAlt || io.KeySuper) return false;
  // Repeats count as well, so a held key goes on answering true at the GUI's repeat rate.
  if (!ImGui::IsKeyPressed(index, true)) return false;
  // Held down but no longer new: widgets after this see no press (repeats come later as usual).
  io.KeysDownDuration[index] = std::max(io.KeysDownDuration[index], 1e-4f);
  io.KeysDownDurationPrev[index] = io.KeysDownDuration[index];
  return true;
}

}  // namespace plenvor::panels::ulvo::browser
