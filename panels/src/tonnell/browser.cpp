/*
 * Draws the kit browser and handles its input in one pass per frame, over two lists from the same
 * JSON answer: installed kits and packs to download. The pass polls while packs install, copies
 * and filters the current tab's list, draws the rows in view and then the details of one entry; a
 * double-clicked row and the details button both end in act. What lasts between frames lives in
 * TonnellState, where the selection is an id that is looked up again each frame. Refreshes are
 * requests, and the pass carries on with the kits it already has.
 */
#include "tonnell/browser.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <imgui_stdlib.h>

#include "kit/buttons.h"
#include "kit/choice.h"
#include "kit/fmt.h"
#include "kit/paint.h"
#include "kit/pixel_grid.h"
#include "text/case.h"
#include "text/trim.h"
#include "tonnell/filter.h"
#include "tonnell/paint.h"
#include "ui/input.h"
#include "ui/response.h"
#include "widgets/text_paint.h"

namespace plenvor::panels::tonnell {
namespace {

using theme::rgb;
using widgets::Align;

// DIM, BRIGHT, MUTED, INNER and FAILED have the same values as the palette's HINT, TEXT, TEXT_DIM,
// EDGE and ERROR but are separate constants, so a change to the palette does not reach them.
constexpr theme::Rgba AMBER = rgb(0xF2, 0xB5, 0x44);
constexpr theme::Rgba DIM = rgb(0x6E, 0x75, 0x7F);
constexpr theme::Rgba BRIGHT = rgb(0xD9, 0xDC, 0xE1);
constexpr theme::Rgba MUTED = rgb(0x9A, 0xA0, 0xA9);
constexpr theme::Rgba SELECTED = rgb(0x33, 0x2C, 0x1F);
constexpr theme::Rgba HOVERED = rgb(0x23, 0x26, 0x2A);
constexpr theme::Rgba WELL = rgb(0x0D, 0x0E, 0x10);
constexpr theme::Rgba SEPARATOR = rgb(0x10, 0x12, 0x15);
constexpr theme::Rgba TRACK = rgb(0x17, 0x19, 0x1D);
constexpr theme::Rgba THUMB = rgb(0x21, 0x24, 0x29);
constexpr theme::Rgba INNER = rgb(0x0A, 0x0B, 0x0C);
constexpr theme::Rgba OUTER = rgb(0x26, 0x29, 0x2E);
constexpr theme::Rgba FAILED = rgb(0xE0, 0x6A, 0x5E);
// Row height in points. Scrolling and culling multiply by it, while row places its text and bars
// at fixed offsets that assume 44, so change them together.
constexpr float ROW = 44;

// The position in this table is what st.category stores and what filter_entries is given, so
// reordering the labels changes which filter each one picks.
constexpr std::string_view CATEGORIES[] = {"All kits", "Acoustic", "Electronic", "Percussion", "Lo-fi", "Hybrid", "Yours"};

// Null for a null value, a value that is not an object or an absent key, so callers can pass on a
// lookup that may have failed. The pointer leads into v and lasts only as long as v is left
// unchanged.
const json::Value* member(const json::Value* v, std::string_view key) {
  if (!v || !v->is_object()) return nullptr;
  const auto it = v->find(key);
  return it == v->end() ? nullptr : &*it;
}

// A missing or non-numeric member reads as 0.
double number(const json::Value& entry, std::string_view key) {
  const json::Value* v = member(&entry, key);
  return v && v->is_number() ? v->get<double>() : 0.0;
}

// A running or failed installation of the row's pack.
struct Install {
  double fraction = 0;
  std::string_view error;  // non-empty once it failed
};

// The fraction stays within 0..1 whatever the entry holds: 30 bytes of 120 give 0.25, and a total
// of 0 is raised to 1 so that nothing divides by zero. A failed stage without a message gets a
// stock one, which lets callers test for failure by a non-empty error alone.
std::optional<Install> install_for(const json::Value* kits, std::string_view id) {
  const json::Value* s = install_of(kits, id);
  if (!s) return std::nullopt;
  Install in;
  const double total = member(s, "total") && member(s, "total")->is_number() ? number(*s, "total") : 1.0;
  in.fraction = std::clamp(number(*s, "bytes") / std::max(total, 1.0), 0.0, 1.0);
  in.error = entry_text(*s, "error");
  if (in.error.empty() && entry_text(*s, "stage") == "failed") in.error = "the download failed";
  return in;
}

// Gives for example "16 pads  ·  240 MB". The pad count is left out unless it is an unsigned
// integer, and a missing size shows as 0 MB.
std::string size_text(const json::Value& entry, bool download) {
  std::string pads;
  if (const json::Value* p = member(&entry, "pads"); p && p->is_number_unsigned()) {
    const uint64_t n = p->get<uint64_t>();
    pads = std::to_string(n) + " pad" + (n == 1 ? "" : "s") + "  \u00B7  ";
  }
  return pads + kit::fixed(number(entry, download ? "download_mb" : "disk_mb"), 0) + " MB";
}

std::string credits_line(const json::Value& entry) {
  const std::string_view credit = entry_text(entry, "credit"), licence = entry_text(entry, "license");
  if (!credit.empty() && !licence.empty()) return std::string(credit) + "  \u00B7  Licence " + std::string(licence);
  if (!credit.empty()) return std::string(credit);
  if (!licence.empty()) return "Licence " + std::string(licence) + "  \u00B7  made for Plenvor";
  return "Made for Plenvor";
}

// The row's action: load an installed kit (closing the browser) or install a pack.
void act(host::PanelHost& host, TonnellState& st, const json::Value& entry, std::string_view track, double now) {
  // True on the Download tab. Installing is told not to wait, and the refresh that follows brings
  // the new entry into the "installing" list, whose presence starts the polling in tn_browser. If
  // a refresh is already out, this one is dropped.
  if (st.tab) {
    host.command("tonnell_pack_install", json::Value{{"id", std::string(entry_text(entry, "id"))}, {"wait", false}});
    tn_refresh_kits(host, st, false, now);
    return;
  }
  host.command("tonnell_kit_load", json::Value{{"kit", std::string(entry_text(entry, "path"))}, {"track", std::string(track)}});
  st.browser_open = false;
}

// A one-line text field editing `text`, with a hint while empty.
void name_field(ui::Ui& ui, const ImRect& rect, std::string& text, std::string_view hint) {
  kit::fill(ui.painter, rect, 3, WELL);
  kit::stroke_inside(ui.painter, rect, 3, 1, OUTER);
  ImGui::SetCursorScreenPos(ImVec2(rect.Min.x + 6, rect.Min.y));
  // Vertical padding centres the 11 point text: a field 22 points high gets 5.5 above and below.
  // The pushes here and below are popped in reverse order.
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(0, (rect.GetHeight() - 11) / 2));
  ImGui::PushStyleColor(ImGuiCol_FrameBg, ImVec4(0, 0, 0, 0));
  ImGui::PushFont(ui.cx.fonts.get(theme::Family::Proportional, 11));
  // Dear ImGui reads a zero or negative item width as something other than a width, hence the
  // floor of 1.
  ImGui::SetNextItemWidth(std::max(rect.GetWidth() - 12, 1.0f));
  // The id is fixed rather than derived from the rectangle or hint, so a second field drawn in the
  // same frame would need its own.
  ImGui::PushOverrideID(ui.make_id("tn_save_name"));
  ImGui::InputTextWithHint("##name", std::string(hint).c_str(), &text);
  ImGui::PopID();
  ImGui::PopFont();
  ImGui::PopStyleColor();
  ImGui::PopStyleVar();
}

void row(host::PanelHost& host, ui::Ui& ui, TonnellState& st, const ImRect& r, const json::Value& entry,
         std::string_view track, std::string_view loaded, double now) {
  ImDrawList* p = ui.painter;
  const std::string id(entry_text(entry, "id"));
  // The tab is part of the id, so a pack that appears in both lists does not carry interaction
  // state from one tab to the other.
  const ui::Response resp = ui::interact(ui, r, ui.make_id("tn_row", id, static_cast<int>(st.tab)), ui::CLICK);
  const bool selected = st.selected_kit && *st.selected_kit == id;
  if (selected || resp.hovered) kit::fill(p, r, 0, selected ? SELECTED : HOVERED);
  kit::line(p, ImVec2(r.Min.x, r.Max.y - 0.5f), ImVec2(r.Max.x, r.Max.y - 0.5f), theme::to_im(SEPARATOR));
  // The caller insets rows by a point on each side; undoing that here lets the offsets below be
  // measured from the well itself.
  const float left = r.Min.x - 1, right = r.Max.x + 1;  // the list well's edges
  p->AddRectFilled(ImVec2(left + 9, r.Min.y + 10), ImVec2(left + 12, r.Min.y + 34), theme::to_im(AMBER), 1);
  const ImRect name = widgets::text(ui.cx, p, ImVec2(left + 21, r.Min.y + 14), {Align::Start, Align::Centre},
                                    entry_text(entry, "name"), 12.5f, BRIGHT);
  // A running x: the category follows the name, and LOADED follows whichever came last, each after
  // a gap of 10 points.
  float x = name.Max.x + 10;
  if (const std::string_view cat = entry_text(entry, "category"); !cat.empty())
    x = widgets::caps(ui.cx, p, ImVec2(x, r.Min.y + 14), {Align::Start, Align::Centre}, text::to_upper(cat), AMBER)
            .Max.x + 10;
  if (!st.tab && !loaded.empty() && id == loaded)
    widgets::caps(ui.cx, p, ImVec2(x, r.Min.y + 14), {Align::Start, Align::Centre}, "LOADED", AMBER);
  const std::vector<std::string_view> tags = entry_tags(entry);
  std::string second;
  for (const std::string_view t : tags) second += (second.empty() ? "" : " \u00B7 ") + std::string(t);
  const std::string_view about = entry_text(entry, "about");
  second = tags.empty() ? std::string(about) : second + "  \u2014  " + std::string(about);
  // The clip ends 131 points from the right edge, which leaves 8 clear before the progress bar or
  // error text that begins at 123.
  widgets::text_clipped(ui.cx, p, ImRect(left + 21, r.Min.y + 24, right - 131, r.Max.y - 4), second, MUTED, 10.5f);
  widgets::num(ui.cx, p, ImVec2(right - 13, r.Min.y + 14), {Align::End, Align::Centre}, size_text(entry, st.tab), 9.5f,
               DIM);
  // The bar is 110 points wide, so a fraction of 0.25 fills 27.5. An installation with an error
  // shows its message in the same place instead.
  if (const auto in = install_for(st.kits ? &*st.kits : nullptr, id)) {
    if (in->error.empty()) {
      const ImRect track_r(right - 123, r.Min.y + 26, right - 13, r.Min.y + 31);
      kit::fill(p, track_r, 2, TRACK);
      p->AddRectFilled(track_r.Min, ImVec2(track_r.Min.x + 110 * static_cast<float>(in->fraction), track_r.Max.y),
                       theme::to_im(AMBER), 2);
    } else {
      widgets::text_clipped(ui.cx, p, ImRect(right - 123, r.Min.y + 24, right - 13, r.Min.y + 34),
                            "Failed: " + std::string(in->error), FAILED, 9.5f);
    }
  }
  if (resp.clicked) st.selected_kit = id;
  // The first click of the pair has already selected the row, so a double click both selects and
  // acts. The action is taken on the entry under the pointer, not on st.selected_kit.
  if (resp.hovered && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) act(host, st, entry, track, now);
}

// Fills the 80 points below the list. The texts stop 148 points from the right edge and the button
// starts at 134, so a long description is clipped before reaching it.
void details(host::PanelHost& host, ui::Ui& ui, TonnellState& st, const ImRect& rect, const ImRect& list,
             const std::vector<json::Value>& rows, std::string_view track, std::string_view loaded, double now) {
  ImDrawList* p = ui.painter;
  const float top = list.Max.y + 8;
  // Searches the filtered rows only, so a selection hidden by the search or category is not found.
  // The result points into rows, which the caller must keep unchanged during this call.
  const auto find = [&](std::string_view id) -> const json::Value* {
    for (const json::Value& e : rows)
      if (entry_text(e, "id") == id) return &e;
    return nullptr;
  };
  const json::Value* entry = st.selected_kit ? find(*st.selected_kit) : nullptr;
  // On the Installed tab the loaded kit stands in when the selection is absent or filtered out.
  // The button below then acts on that kit, since it uses the entry shown.
  if (!entry && !st.tab && !rows.empty() && !loaded.empty()) entry = find(loaded);
  if (!entry) {
    widgets::text(ui.cx, p, ImVec2(list.Min.x, top + 14), {Align::Start, Align::Centre},
                  "Double-click a kit to load it. Credits and licences show here.", 11, DIM);
    return;
  }
  widgets::text(ui.cx, p, ImVec2(list.Min.x, top + 9), {Align::Start, Align::Centre}, entry_text(*entry, "name"), 12.5f,
                BRIGHT);
  widgets::text_clipped(ui.cx, p, ImRect(list.Min.x, top + 19, rect.Max.x - 148, top + 37), entry_text(*entry, "about"),
                        MUTED, 11);
  widgets::text_clipped(ui.cx, p, ImRect(list.Min.x, top + 38, rect.Max.x - 148, top + 56), credits_line(*entry), DIM,
                        10.5f);
  const std::string id(entry_text(*entry, "id"));
  std::string caption = !st.tab ? (id == loaded ? "Reload kit" : "Load kit") : "Download";
  bool enabled = true;
  if (st.tab)
    if (const auto in = install_for(st.kits ? &*st.kits : nullptr, id)) {
      // A failed installation offers to try again rather than seeming to download for ever.
      enabled = !in->error.empty();
      caption = enabled ? "Retry download" : "Downloading\u2026";
    }
  const ImRect button(rect.Max.x - 134, top + 14, rect.Max.x - 8, top + 42);
  // The entry's id is part of the button's id, so a press begun on one entry is not carried over
  // to another when the selection changes.
  if (kit::button_at(ui, button, std::pair<std::string_view, std::string_view>{"tn_act", id}, caption, kit::NO_ICON, 1,
                     enabled)
          .clicked)
    act(host, st, *entry, track, now);
}

}  // namespace

// An online request goes out even while another is pending. A dropped plain refresh leaves
// kits_asked_at alone, so the polling in tn_browser tries again on the next frame instead of
// waiting out another interval.
void tn_refresh_kits(host::PanelHost& host, TonnellState& st, bool online, double now) {
  // A plain refresh while one is out would tell nothing new; the online list would, so it is queued.
  if (st.kits_pending && !online) return;
  st.kits_pending = true;
  st.kits_asked_at = now;
  host.request("tn_kits", "tonnell_kits", json::Value{{"online", online}});
}

// Uses the same test for failure as install_for: a "failed" stage or a non-empty error. Anything
// else in the list counts as running, including an entry with no stage. Null kits give false.
bool installs_running(const json::Value* kits) {
  const json::Value* list = member(kits, "installing");
  if (!list || !list->is_array()) return false;
  return std::any_of(list->begin(), list->end(), [](const json::Value& s) {
    return entry_text(s, "stage") != "failed" && entry_text(s, "error").empty();
  });
}

// The first entry with this id, or null when there is none. It points into kits, so it must not be
// kept once they are replaced.
const json::Value* install_of(const json::Value* kits, std::string_view id) {
  const json::Value* list = member(kits, "installing");
  if (!list || !list->is_array()) return nullptr;
  for (const json::Value& s : *list)
    if (entry_text(s, "id") == id) return &s;
  return nullptr;
}

void tn_browser(host::PanelHost& host, ui::Ui& ui, TonnellState& st, const ImRect& rect, std::string_view track,
                std::string_view loaded, double now) {
  ImDrawList* p = ui.painter;
  const float x0 = rect.Min.x, y0 = rect.Min.y, x1 = rect.Max.x, y1 = rect.Max.y;
  card(ui.cx, p, rect, "KITS");

  // Packs installing: the list follows them without input. A failed installation stands still, so
  // it alone keeps no frames coming.
  const json::Value* kits = st.kits ? &*st.kits : nullptr;
  // Frames are requested only while something is installing; without them the poll below would not
  // be reached until the next input. The interval counts from the last request sent, not from its
  // answer.
  if (installs_running(kits)) {
    if (now - st.kits_asked_at > POLL_SECONDS) tn_refresh_kits(host, st, false, now);
    ui.cx.request_repaint();
  }

  const ImRect close(x1 - 64, y0 + 4, x1 - 8, y0 + 22);
  const ui::Response close_r = ui::interact(ui, close, ui.make_id("tn_browser_close"), ui::CLICK);
  kit::tbtn_at(ui, close, close_r, "Close", false, AMBER);
  // The button is drawn either way but works only once a kit is loaded; until then the browser
  // stays open.
  if (close_r.clicked && !loaded.empty()) st.browser_open = false;

  constexpr std::string_view TABS[] = {"Installed", "Download"};
  if (const auto pick = kit::segmented(ui, ImRect(x0 + 158, y0 + 24, x0 + 378, y0 + 46), ui.make_id("tn_tabs"), TABS,
                                       st.tab ? 1 : 0, AMBER)) {
    st.tab = *pick == 1;
    // The selection belongs to the list being left, so the other tab starts without one.
    st.selected_kit.reset();
    // Only the first switch to the Download tab asks for the online list. Later switches show what
    // st.kits already holds.
    if (st.tab && !st.online_asked) {
      st.online_asked = true;
      tn_refresh_kits(host, st, true, now);
    }
  }
  kit::search_field(ui, ImRect(x0 + 388, y0 + 24, x1 - 8, y0 + 46), "tn_search", st.search, "Search kits, tags\u2026");

  for (size_t i = 0; i < std::size(CATEGORIES); ++i) {
    const float top = y0 + 54 + 26 * static_cast<float>(i);
    const ImRect r(x0 + 8, top, x0 + 148, top + 24);
    const ui::Response resp = ui::interact(ui, r, ui.make_id("tn_cat", i), ui::CLICK);
    const bool selected = st.category == i;
    if (selected || resp.hovered) kit::fill(p, r, 3, selected ? SELECTED : HOVERED);
    if (selected) p->AddRectFilled(r.Min, ImVec2(r.Min.x + 2, r.Max.y), theme::to_im(AMBER));
    widgets::text(ui.cx, p, ImVec2(x0 + 18, r.GetCenter().y), {Align::Start, Align::Centre}, CATEGORIES[i], 11.5f,
                  selected ? BRIGHT : MUTED);
    if (resp.clicked) st.category = i;
  }

  const ImRect list(x0 + 158, y0 + 54, x1 - 8, y1 - 80);
  kit::fill(p, list, 4, WELL);
  // A copy, because filter_entries narrows it in place and st.kits has to stay whole for the next
  // frame's search. The list is read from "downloadable" or "installed" according to the tab, and
  // stays empty if that member is absent or not an array.
  std::vector<json::Value> rows;
  if (const json::Value* all = member(kits, st.tab ? "downloadable" : "installed"); all && all->is_array())
    rows.assign(all->begin(), all->end());
  filter_entries(rows, std::min(st.category, TAB_COUNT - 1), query_words(st.search));

  const float content = ROW * static_cast<float>(rows.size());
  // Ten rows make 440 points; in a list 300 high that leaves 140 to scroll. The offset is clamped
  // again every frame, so when a search or tab change shortens the list the view is pulled back to
  // its end.
  const float overflow = std::max(0.0f, content - list.GetHeight());
  if (list.Contains(ImGui::GetIO().MousePos)) st.list_scroll -= ui::scroll_points(ImGui::GetIO());
  st.list_scroll = std::clamp(st.list_scroll, 0.0f, overflow);
  p->PushClipRect(list.Min, list.Max, true);
  for (size_t i = 0; i < rows.size(); ++i) {
    const float top = list.Min.y + ROW * static_cast<float>(i) - st.list_scroll;
    // Rows wholly outside the well are neither drawn nor given interaction. Those partly inside
    // are drawn in full and cut by the clip rectangle.
    if (top + ROW <= list.Min.y || top >= list.Max.y) continue;
    row(host, ui, st, ImRect(list.Min.x + 1, top, list.Max.x - 1, top + ROW), rows[i], track, loaded, now);
  }
  p->PopClipRect();
  if (rows.empty()) {
    const std::string_view empty = st.kits_pending ? "Looking\u2026"
                                   : st.tab        ? "Nothing to download right now. Packs appear here when the library is online."
                                                   : "No kits here yet. The Download tab lists packs.";
    widgets::text(ui.cx, p, list.GetCenter(), {Align::Centre, Align::Centre}, empty, 11.5f, DIM);
  }
  if (overflow > 0) {
    const float h = list.GetHeight();
    // The thumb takes the visible share of the height: 300 of 440 points gives about 205, and
    // scrolling halfway puts it 48 points down. The floor of 24 keeps it visible in long lists. It
    // only shows the position and takes no input. The overflow test above also keeps both divisors
    // from being zero.
    const float thumb = std::max(h * h / content, 24.0f);
    const float top = list.Min.y + (h - thumb) * st.list_scroll / overflow;
    p->AddRectFilled(ImVec2(list.Max.x - 4, top), ImVec2(list.Max.x, top + thumb), theme::to_im(THUMB), 2);
  }
  // Stroked after the rows so that their fills do not cover the well's edge.
  kit::stroke_inside(p, list, 4, 1, INNER);
  kit::stroke_inside(p, kit::inset(list, -1), 5, 1, OUTER);

  // Comes after the rows, so a click made in this frame already shows its entry here.
  details(host, ui, st, rect, list, rows, track, loaded, now);

  if (!st.tab && !loaded.empty()) {
    const float y = y1 - 60;
    widgets::caps(ui.cx, p, ImVec2(x0 + 10, y - 7), {Align::Start, Align::Centre}, "SAVE AS A KIT", DIM);
    name_field(ui, ImRect(x0 + 8, y, x0 + 148, y + 22), st.save_name, "Name");
    // Trimmed after the field has run, so text typed in this frame counts at once. A name of
    // spaces alone leaves the button disabled.
    const std::string_view name = text::trim(st.save_name);
    if (kit::button_at(ui, ImRect(x0 + 8, y + 28, x0 + 148, y + 50), "tn_save", "Save kit", kit::NO_ICON, 0,
                       !name.empty())
            .clicked) {
      // The trimmed name may be a view into st.save_name, so it is copied into the request before
      // the field is cleared. Clearing happens on sending, whatever the answer turns out to be.
      host.request("tn_save", "tonnell_kit_save", json::Value{{"name", std::string(name)}, {"track", std::string(track)}});
      st.save_name.clear();
    }
  }
}

}  // namespace plenvor::panels::tonnell
