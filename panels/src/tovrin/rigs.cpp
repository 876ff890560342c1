// The rigs list, its save row and the requests behind them: the list, a save, a capture file
// picked in the dialog and its load.
#include <algorithm>
#include <string>

#include <imgui.h>
#include <imgui_stdlib.h>

#include "kit/paint.h"
#include "kit/pixel_grid.h"
#include "text/case.h"
#include "tovrin/derived.h"
#include "tovrin/views.h"
#include "tovrin/zozoziv.h"
#include "ui/input.h"
#include "ui/response.h"
#include "widgets/text_paint.h"

namespace plenvor::panels::tovrin {
namespace {

using namespace zozoziv;

// ROW is the painted and clickable height, ROW_STEP the pitch, so 4 points stay free between rows.
// The offsets in row() (text centre at 17, marker from 6 to 28) are written for a height of 34 and
// have to move with it.
constexpr float ROW = 34, ROW_STEP = 38;

// A value that is no object, a missing key and a value of another type all come back as "", so a
// caller can't tell them apart and needs no check of its own.
std::string text_of(const json::Value& v, const char* key) {
  if (!v.is_object()) return "";
  const auto it = v.find(key);
  return it != v.end() && it->is_string() ? it->get<std::string>() : "";
}

// The second line takes the first case that fits: a "nam" string for either kind of rig, then for
// a user rig its "source", else its "voicing"; a starting rig falls back to "about". A user rig
// with only the voicing "warm_clean" reads "warm clean voicing".
RigRow row_of(const json::Value& v, bool user) {
  RigRow r;
  r.user = user;
  r.name = text_of(v, "name");
  r.instrument = text_of(v, "instrument");
  // Without a numeric score the optional stays empty, which row() takes as the sign to leave out
  // MATCH and its number.
  if (v.is_object())
    if (const auto s = v.find("score"); s != v.end() && s->is_number()) r.score = s->get<double>();
  const bool has_nam = v.is_object() && v.contains("nam") && v["nam"].is_string();
  if (has_nam) {
    r.detail = "NAM capture: " + text_of(v, "nam");
  } else if (user) {
    const bool has_source = v.is_object() && v.contains("source") && v["source"].is_string();
    if (has_source) {
      r.detail = "captured from " + text_of(v, "source");
    } else {
      std::string voicing = text_of(v, "voicing");
      std::replace(voicing.begin(), voicing.end(), '_', ' ');
      r.detail = voicing + " voicing";
    }
  } else {
    r.detail = text_of(v, "about");
  }
  return r;
}

// Trims the typed name and falls back to the name of the rig in use when nothing else is left. "
// Lead " gives from 2 and to 5, so substr(2, 4) is "Lead". The field is not cleared here but in
// take_replies once the save succeeded, so a failed save keeps what was typed.
void save(host::PanelHost& host, std::string_view track, TovrinUi& state) {
  const size_t from = state.save_name.find_first_not_of(" \t\r\n");
  const size_t to = state.save_name.find_last_not_of(" \t\r\n");
  const std::string name = from == std::string::npos ? state.derived.name : state.save_name.substr(from, to - from + 1);
  host.request(SAVE_KEY, "tovrin_save", json::Value{{"track", std::string(track)}, {"name", name}});
}

// A one-line field editing the name a save uses, underlined.
void name_field(ui::Ui& ui, const ImRect& rect, TovrinUi& state) {
  ImGui::SetCursorScreenPos(rect.Min);
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(0, 3));
  ImGui::PushStyleColor(ImGuiCol_FrameBg, ImVec4(0, 0, 0, 0));
  ImGui::PushStyleColor(ImGuiCol_Text, ImGui::ColorConvertU32ToFloat4(theme::to_im(BRIGHT)));
  ImGui::PushStyleColor(ImGuiCol_TextDisabled, ImGui::ColorConvertU32ToFloat4(theme::to_im(CAPTION)));
  ImGui::PushFont(ui.cx.fonts.get(theme::Family::Proportional, 11.5f));
  // ImGui reads a width of 0 as its default and a negative one as a distance from the right edge,
  // so a rect squeezed to nothing is held at 1.
  ImGui::SetNextItemWidth(std::max(rect.GetWidth(), 1.0f));
  ImGui::PushOverrideID(ui.make_id("tw_save_name"));
  // The hint shows while the field is empty and names what save() would then use.
  const std::string hint = "Save as: " + state.derived.name;
  ImGui::InputTextWithHint("##name", hint.c_str(), &state.save_name);
  ImGui::PopID();
  ImGui::PopFont();
  ImGui::PopStyleColor(3);
  ImGui::PopStyleVar();
  hline(ui.painter, rect.Min.x, rect.Max.x, rect.Max.y);
}

// Laid out from the right edge inwards: score, MATCH, instrument, and then the name and detail get
// the width that remains, clipped.
void row(host::PanelHost& host, ui::Ui& ui, const ImRect& r, const RigRow& rig, size_t index, std::string_view track,
         TovrinUi& state) {
  ImDrawList* p = ui.painter;
  // The index, not the name, sets the ID apart, since a user rig and a starting rig may share a
  // name.
  const ui::Response resp = ui::interact(ui, r, ui.make_id("tw_rig", index), ui::CLICK);
  const bool active = in_use(state, rig);
  if (active)
    kit::fill(p, r, 2, a(ACCENT, 8 / 255.0f));
  else if (resp.hovered)
    kit::fill(p, r, 2, a(BRIGHT, 6 / 255.0f));
  if (active)
    kit::line(p, ImVec2(r.Min.x + 0.5f, r.Min.y + 6), ImVec2(r.Min.x + 0.5f, r.Min.y + 28), theme::to_im(ACCENT));
  const float yc = r.Min.y + 17;
  // xe is the right edge for the next item. It stays 8 points inside the row when there is no
  // score, so the instrument word moves out to fill the place.
  float xe = r.Max.x - 8;
  if (rig.score) {
    const ImRect score =
        widgets::num(ui.cx, p, ImVec2(r.Max.x - 8, yc), RIGHT_CENTRE, whole(*rig.score), 11.5f, BODY);
    xe = label(ui.cx, p, RIGHT_CENTRE, "MATCH", DISABLED, score.Min.x - 6, yc).Min.x - 10;
  }
  const ImRect word = label(ui.cx, p, RIGHT_CENTRE, text::to_upper(rig.instrument), CAPTION, xe, yc);
  const float right = (rig.instrument.empty() ? xe : word.Min.x) - 10;
  widgets::text_clipped(ui.cx, p, ImRect(r.Min.x + 12, r.Min.y, right, r.Min.y + 19), rig.name,
                        active ? ACCENT : BRIGHT, 12);
  widgets::text_clipped(ui.cx, p, ImRect(r.Min.x + 12, r.Min.y + 16, right, r.Max.y), rig.detail, CAPTION, 10);
  ui::tooltip(ui, resp, "Click to load this rig into the device. One undo step.");
  if (resp.clicked) load_row(host, track, state, rig);
}

}  // namespace

// The name has to match first. If the last loaded row has that name, its source decides; otherwise
// a starting rig of that name wins over a user rig. With "Clean" in both lists and nothing loaded,
// starting is true, so the starting row is marked and the user row is not.
bool in_use(const TovrinUi& state, const RigRow& row) {
  if (row.name != state.derived.name) return false;
  if (state.loaded && state.loaded->name == row.name) return row.user == state.loaded->user;
  const bool starting = state.rigs && std::any_of(state.rigs->begin(), state.rigs->end(), [&](const RigRow& r) {
                          return !r.user && r.name == row.name;
                        });
  return row.user != starting;
}

// The row is remembered at once, without waiting for an answer. That does no harm to the marker,
// as in_use still asks for the name to match the derived record.
void load_row(host::PanelHost& host, std::string_view track, TovrinUi& state, const RigRow& row) {
  json::Value args{{"track", std::string(track)}, {"rig", row.name}};
  if (!row.user) args["starting"] = true;
  host.command("tovrin_load", args);
  state.loaded = row;
}

// User rigs come first, then starting rigs, in the order of the reply. A list that is missing or
// no array adds nothing, so an unexpected reply ends as an empty vector.
std::vector<RigRow> rig_rows(const json::Value& v) {
  std::vector<RigRow> rows;
  for (const auto& [key, user] : {std::pair{"user_rigs", true}, std::pair{"starting_rigs", false}})
    if (v.is_object() && v.contains(key) && v[key].is_array())
      for (const json::Value& e : v[key]) rows.push_back(row_of(e, user));
  return rows;
}

// The instrument is noted when the dialog opens, because the answer arrives in a later
// take_replies and the rig in use may have changed by then.
void pick_capture(host::PanelHost& host, TovrinUi& state) {
  state.pick_instrument = std::string(instrument_word(state.derived));
  const std::string types[] = {"nam"};
  host.pick_file(PICK_KEY, "Load a NAM capture", "NAM capture", types);
}

void take_replies(host::PanelHost& host, std::string_view track, TovrinUi& state) {
  if (auto r = host.reply(RIGS_KEY)) {
    state.rigs_asked = false;
    // A failed read stores an empty list instead of leaving the optional unset; unset would make
    // the check below ask again after every failure.
    state.rigs = r->ok() ? rig_rows(r->value()) : std::vector<RigRow>{};
  }
  // rigs_asked holds back further requests while one is on its way, as this runs once a frame.
  if (!state.rigs && !state.rigs_asked) {
    state.rigs_asked = true;
    host.request(RIGS_KEY, "tovrin_rigs", json::Value::object());
  }
  if (auto r = host.reply(SAVE_KEY)) {
    if (r->ok()) {
      // Dropping the list makes it be read anew with the saved rig in it. The check above has
      // already run, so the request goes out on the next call and the view shows its reading text
      // until then.
      state.rigs.reset();
      state.save_name.clear();
      host.status("Saved rig " + text_of(r->value(), "saved"), false);
    } else {
      host.status(r->error().message, true);
    }
  }
  // A dialog reply that failed or holds no string starts no load and shows no message.
  if (auto r = host.reply(PICK_KEY); r && r->ok() && r->value().is_string())
    host.request(LOAD_KEY, "tovrin_load",
                 json::Value{{"track", std::string(track)}, {"file", r->value()}, {"instrument", state.pick_instrument}});
  if (auto r = host.reply(LOAD_KEY)) {
    if (r->ok())
      host.status("Loaded NAM capture " + text_of(r->value(), "rig"), false);
    else
      host.status(r->error().message, true);
  }
}

void rigs_view(host::PanelHost& host, ui::Ui& ui, const ImRect& rect, std::string_view track, TovrinUi& state) {
  const float x0 = rect.Min.x, x1 = rect.Max.x, y0 = rect.Min.y;
  const ui::Response save_btn = btn(ui, ImRect(x1 - 56, y0, x1, y0 + 22), "tw_save", "Save", false);
  ui::tooltip(ui, save_btn,
              "Keep this rig, with its knob settings, for any project. Saving under an existing name replaces it. "
              "The record's audio stays with this project.");
  if (save_btn.clicked) save(host, track, state);
  name_field(ui, ImRect(x0, y0, x1 - 74, y0 + 22), state);

  const ImRect area(x0, y0 + 38, x1, rect.Max.y);
  ImDrawList* p = ui.painter;
  // Intersects with the clip already set. Both ways out of this function below have to pop it.
  p->PushClipRect(area.Min, area.Max, true);
  // Unset means not read yet; a list that was read and is empty goes on and gets its headings.
  if (!state.rigs) {
    widgets::text(ui.cx, p, area.GetCenter(), CENTRE, "Reading rigs\xE2\x80\xA6", 11, CAPTION);
    p->PopClipRect();
    return;
  }
  const std::vector<RigRow>& rows = *state.rigs;
  const bool any_user = std::any_of(rows.begin(), rows.end(), [](const RigRow& r) { return r.user; });
  // 38 a row, two headings of 24 and 26 for the note when no user rig exists. Ten rows with a user
  // rig among them make 428; the 12 added below also covers the 4 points after each section, so an
  // area 300 high scrolls by up to 140.
  const float content = static_cast<float>(std::max<size_t>(rows.size(), 1)) * ROW_STEP + 48 + (any_user ? 0 : 26);
  if (ImGui::IsMouseHoveringRect(area.Min, area.Max, false)) state.rigs_scroll -= ui::scroll_points(ImGui::GetIO());
  // Clamped on each drawn frame, so a shorter list or a taller panel pulls the scroll back. The
  // inner max keeps the upper bound from falling below 0, which std::clamp requires.
  state.rigs_scroll = std::clamp(state.rigs_scroll, 0.0f, std::max(content + 12 - area.GetHeight(), 0.0f));
  float y = area.Min.y - state.rigs_scroll;
  for (const bool user : {true, false}) {
    label(ui.cx, p, LEFT_CENTRE, user ? "YOUR RIGS" : "STARTING RIGS", DISABLED, x0, y + 9);
    y += 24;
    if (user && !any_user) {
      widgets::text(ui.cx, p, ImVec2(x0, y + 7), LEFT_CENTRE,
                    "None saved yet. A captured tone saved here loads in any project.", 10.5f, CAPTION);
      y += 26;
    }
    for (size_t i = 0; i < rows.size(); ++i) {
      if (rows[i].user != user) continue;
      // Rows outside the area are not drawn, but y still advances, so the scroll positions hold.
      // The index passed is the one in the full list, which keeps a row's ID the same while
      // scrolling.
      if (y <= area.Max.y && y + ROW >= area.Min.y) row(host, ui, ImRect(x0, y, x1, y + ROW), rows[i], i, track, state);
      y += ROW_STEP;
    }
    y += 4;
  }
  p->PopClipRect();
}

}  // namespace plenvor::panels::tovrin
