// The preset browser: categories, tag chips and preset cards; loading with an audition, stars for
// favourites and saving the present sound as a user preset.
#include <algorithm>
#include <cmath>
#include <memory>

#include <imgui.h>
#include <imgui_stdlib.h>

#include "fx_presets/store.h"
#include "json/value.h"
#include "kavra/browser_rows.h"
#include "kavra/draw.h"
#include "kavra/favourites.h"
#include "kavra/sections.h"
#include "kit/buttons.h"
#include "kit/paint.h"
#include "ui/galley.h"
#include "ui/input.h"

namespace plenvor::panels::kavra {

namespace {

// Rebuilds the whole browser on each drawn frame from the KavraUi state, with only the user list
// and last frame number kept in GUI memory. kavra_browser refreshes that list and draws search and
// header before filtering, so their changes show at once. Category counts come from the filtered
// rows; chips and cards come from those rows narrowed once more to the chosen category. Loading,
// auditioning and saving leave as host commands, while a clicked star is collected and applied
// after the grid is drawn.
constexpr Rgba CAT_SELECTED = theme::rgb(0x66, 0x31, 0x22), LOADED = theme::rgb(0x59, 0x2D, 0x20);
constexpr std::string_view DOT = "  \xC2\xB7  ";

// What the browser keeps in GUI memory: the user list and the frame it was last drawn.
struct Keep {
  UserList users;
  // ImGui's frame count never falls below 0, so -2 can't pass for the previous frame and the first
  // drawing counts as a reopening.
  int last_frame = -2;
};

// Yields a view into the caller's text, so the text must outlive it. "  Bass " gives a = 2 and b =
// 5, hence 4 characters; with nothing but blanks a is npos, and b is left unused.
std::string_view trimmed(std::string_view s) {
  const size_t a = s.find_first_not_of(" \t\r\n"), b = s.find_last_not_of(" \t\r\n");
  return a == std::string_view::npos ? std::string_view() : s.substr(a, b - a + 1);
}

// The well and border are painted by hand, so ImGui's own frame is made transparent. Padding of
// half the spare height centres the 11.5 point text: 4.25 points above and below in a 20 point
// field.
void name_field(ui::Ui& ui, const ImRect& r, std::string& text) {
  kit::fill(ui.painter, r, 3, WELL);
  kit::stroke_inside(ui.painter, r, 3, 1, BORDER);
  ImGui::SetCursorScreenPos(ImVec2(r.Min.x + 6, r.Min.y));
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(0, (r.GetHeight() - 11.5f) / 2));
  ImGui::PushStyleColor(ImGuiCol_FrameBg, ImVec4(0, 0, 0, 0));
  ImGui::PushFont(ui.cx.fonts.get(theme::Family::Proportional, 11.5f));
  // ImGui reads a width of zero or less as an automatic size, hence the floor of 1 point.
  ImGui::SetNextItemWidth(std::max(r.GetWidth() - 12, 1.0f));
  ImGui::PushOverrideID(ui.make_id("sf_save_name"));
  ImGui::InputTextWithHint("##name", "Name your sound", &text);
  ImGui::PopID();
  ImGui::PopFont();
  ImGui::PopStyleColor();
  ImGui::PopStyleVar();
}

// The header's lamps and fields, over the card's title band.
void header(host::PanelHost& host, ui::Ui& ui, const ImRect& R, std::string_view slot, KavraUi& state) {
  // Everything but the search field hangs off the right edge, so the lamps stay in place as the
  // card widens.
  const float L = R.Min.x, T = R.Min.y, RR = R.Max.x;
  if (lamp(ui, ImRect(RR - 72, T + 4, RR - 10, T + 24), "sf_close", "Close", false, FLAME).clicked)
    state.browser_open = false;
  const ui::Response aud = lamp(ui, ImRect(RR - 176, T + 4, RR - 80, T + 24), "sf_aud", "AUDITION", state.auto_audition == 1, AMBER);
  if (aud.hovered) ui::tooltip(ui, aud, "Play a short phrase of each preset as you pick it");
  if (aud.clicked) state.auto_audition = state.auto_audition == 1 ? 0 : 1;
  if (lamp(ui, ImRect(RR - 274, T + 4, RR - 184, T + 24), "sf_onlyfav", "\xE2\x98\x85 ONLY", state.only_favs, AMBER).clicked)
    state.only_favs = !state.only_favs;
  // The name field starts 524 points from the right edge. On a 980 point card that is 456 from the
  // left, just clear of the search field and the SHOWN count that begins at 348; narrower cards go
  // without saving.
  if (RR - L <= 980) return;
  name_field(ui, ImRect(RR - 524, T + 4, RR - 354, T + 24), state.save_text);
  const ui::Response save = lamp(ui, ImRect(RR - 350, T + 4, RR - 284, T + 24), "sf_save", "SAVE", false, GREEN);
  if (save.hovered) ui::tooltip(ui, save, "Save the current sound as a user preset, available in every project");
  const std::string_view name = trimmed(state.save_text);
  // A name of blanks alone sends nothing and leaves the field as it was. Otherwise the trimmed
  // name is copied into the command before the field it views is cleared.
  if (save.clicked && !name.empty()) {
    json::Value args = json::Value::object();
    args["track"] = std::string(slot);
    args["name"] = std::string(name);
    host.command("kavra_preset_save", args);
    state.save_text.clear();
    // Where the new preset is listed: among the user's presets.
    state.browser_cat = static_cast<uint32_t>(std::find(CATEGORIES.begin(), CATEGORIES.end(), "user") - CATEGORIES.begin());
  }
}

// Counts are taken over rows that already passed search, tag and favourites, so each number tells
// how many cards a click on that category would show under the present tag.
void categories(ui::Ui& ui, const ImRect& c, std::span<const Row> rows, KavraUi& state) {
  const auto& favs = *state.favs;
  // Shares the height among the 14 entries within 16 to 28 points: 340 points give (340 - 4) / 14
  // = 24 each, of which 3 are the gap below.
  const float h = std::clamp((c.GetHeight() - 4) / static_cast<float>(CATEGORIES.size()), 16.0f, 28.0f);
  for (size_t i = 0; i < CATEGORIES.size(); ++i) {
    const float y = c.Min.y + h * static_cast<float>(i);
    const ImRect b(c.Min.x, y, c.Min.x + 150, y + h - 3);
    const ui::Response r = ui::interact(ui, b, ui.make_id("sf_cat", i), ui::CLICK);
    const size_t count = i == 0 ? rows.size()
                                : static_cast<size_t>(std::count_if(rows.begin(), rows.end(), [&](const Row& row) {
                                    return in_category(row, i, favs);
                                  }));
    const bool selected = i == state.browser_cat;
    if (selected || r.hovered) kit::fill(ui.painter, b, 4, selected ? CAT_SELECTED : HOVER);
    if (selected) kit::fill(ui.painter, ImRect(b.Min.x, b.Min.y, b.Min.x + 3, b.Max.y), 1, FLAME);
    const float cy = b.GetCenter().y;
    widgets::caps(ui.cx, ui.painter, ImVec2(b.Min.x + 10, cy), AT_LEFT, CATEGORIES[i],
                  selected ? BRIGHT : count == 0 ? MUTED : TEXT);
    widgets::num(ui.cx, ui.painter, ImVec2(b.Min.x + 142, cy), AT_RIGHT, count, 9.5f, MUTED);
    // A tag picked in one category may not occur in the next, so it is dropped along with the
    // scroll position. The rows of this frame were filtered before the click, so they widen on the
    // next one.
    if (r.clicked) {
      state.browser_cat = static_cast<uint32_t>(i);
      state.list_scroll = 0;
      state.tag_filter.reset();
    }
  }
}

// The width of a chip's label, proportional 10.5 points.
float text_width(ui::Ui& ui, std::string_view text) {
  const auto line = ui::layout_line(ui.cx, text, theme::TextFormat{theme::Family::Proportional, 10.5f});
  // Without a layout the width counts as 0 and the chip shrinks to its padding.
  return line ? line->size.x : 0.0f;
}

// Fills a single line to the right of the 150 point category column: first the active tag with its
// cross, then the commonest tags of the visible rows.
void chips(ui::Ui& ui, const ImRect& c, std::span<const Row> visible, KavraUi& state) {
  float x = c.Min.x + 162;
  const float y = c.Min.y;
  if (state.tag_filter) {
    const std::string label = *state.tag_filter + "  \xC3\x97";
    // Only the bare tag is measured; the extra 30 points hold the cross and the margins.
    const float w = text_width(ui, *state.tag_filter) + 30;
    if (lamp(ui, ImRect(x, y, x + w, y + 20), "sf_tag_on", label, true, FLAME).clicked) state.tag_filter.reset();
    x += w + 6;
  }
  size_t drawn = 0;
  for (const auto& [tag, n] : tag_counts(visible)) {
    if (drawn == 24) break;
    // The active tag already stands at the front of the line, so it isn't offered twice.
    if (state.tag_filter && tag == *state.tag_filter) continue;
    const float cw = text_width(ui, tag) + 16;
    // Stops at the first chip that doesn't fit instead of trying shorter ones, so a rarer tag
    // never takes the place of a commoner one.
    if (x + cw > c.Max.x) break;
    const ImRect chip(x, y, x + cw, y + 20);
    const ui::Response r = ui::interact(ui, chip, ui.make_id("sf_tag", tag), ui::CLICK);
    kit::fill(ui.painter, chip, 10, r.hovered ? HOVER : WELL);
    kit::stroke_inside(ui.painter, chip, 10, 1, BORDER);
    widgets::text(ui.cx, ui.painter, chip.GetCenter(), AT_CENTRE, tag, 10.5f, r.hovered ? BRIGHT : TEXT);
    if (r.clicked) {
      // The tag is a view into preset data that may be listed anew, so the state takes its own
      // copy. It narrows the rows from the next frame on.
      state.tag_filter = std::string(tag);
      state.list_scroll = 0;
    }
    x += cw + 5;
    ++drawn;
  }
}

// Carries the starred name out of the grid, so that the favourites stay unchanged while the
// remaining cards are drawn from them.
struct CardClick {
  std::optional<std::string> star;
};

// Sends the load first and then, only with auditioning on, a second command for the phrase.
void send_load(host::PanelHost& host, std::string_view slot, std::string_view name, const KavraUi& state) {
  json::Value args = json::Value::object();
  args["track"] = std::string(slot);
  args["preset"] = std::string(name);
  args["from"] = "panel";
  host.command("kavra_patch", args);
  if (state.auto_audition != 1) return;
  json::Value audition = json::Value::object();
  audition["preset"] = std::string(name);
  host.command("kavra_audition", audition);
}

void preset_card(host::PanelHost& host, ui::Ui& ui, const ImRect& card_rect, const ImRect& area, const Row& row,
                 std::string_view slot, std::string_view loaded, KavraUi& state, CardClick& click) {
  const float x = card_rect.Min.x, y = card_rect.Min.y, x1 = card_rect.Max.x;
  // The star first: the card under it then takes no click meant for the star.
  ImRect star_rect(x1 - 24, y + 4, x1 - 4, y + 22);
  // The star is drawn at its full place even when its card is partly scrolled away; only the
  // clickable copy is cut to the grid.
  const ImRect star_shown = star_rect;
  star_rect.ClipWithFull(area);
  const ui::Response star = ui::interact(ui, star_rect, ui.make_id("sf_star", row.name), ui::CLICK);
  ImRect hit = card_rect;
  // Painter clipping cuts pixels, not clicks, so hit areas are clipped separately. ClipWithFull
  // clamps both corners, so a part outside the grid collapses to an empty rectangle instead of an
  // inverted one.
  hit.ClipWithFull(area);
  // The user flag in the id keeps a user preset and a factory preset of the same name apart.
  const ui::Response r = ui::interact(ui, hit, ui.make_id("sf_pre", row.name, row.user), ui::CLICK);
  const bool is_loaded = row.name == loaded;
  ImDrawList* p = ui.painter;
  kit::fill(p, card_rect, 5, is_loaded ? LOADED : r.hovered || star.hovered ? HOVER : WELL);
  kit::stroke_inside(p, card_rect, 5, 1, is_loaded ? FLAME : BORDER);
  const bool fav = is_fav(*state.favs, row.name);
  widgets::text(ui.cx, p, star_shown.GetCenter(), AT_CENTRE, fav ? "\xE2\x98\x85" : "\xE2\x98\x86", 12,
                fav ? AMBER : star.hovered ? TEXT : MUTED);
  if (star.clicked) click.star = std::string(row.name);
  widgets::text_clipped(ui.cx, p, ImRect(x + 10, y + 3, x1 - 28, y + 20), row.name, BRIGHT, 12);
  const std::string_view about = row.user && row.about.empty() ? "your preset" : row.about;
  widgets::text_clipped(ui.cx, p, ImRect(x + 10, y + 19, x1 - 8, y + 32), about, row.user ? GREEN : TEXT, 9.5f);
  // Joins the category with up to four tags: "bass" with tags "warm" and "sub" reads "bass  ·
  // warm · sub".
  std::string third(row.category);
  third += DOT;
  for (size_t i = 0; i < std::min<size_t>(row.tags.size(), 4); ++i) (i ? third += " \xC2\xB7 " : third) += row.tags[i];
  widgets::text_clipped(ui.cx, p, ImRect(x + 10, y + 31, x1 - 8, y + 43), third, MUTED, 8.5f);
  if (r.clicked && !star.clicked) send_load(host, slot, row.name, state);
  // The first click of the pair has already sent the load, so the second only has to close the
  // browser.
  if (ui::double_clicked(ui, r)) state.browser_open = false;
}

// Lays cards out row by row on a 48 point pitch, each 43 high, and hands only those touching the
// view to preset_card.
void card_grid(host::PanelHost& host, ui::Ui& ui, const ImRect& A, std::span<const Row> visible, std::string_view slot,
               std::string_view loaded, KavraUi& state, CardClick& click) {
  // One column per full 250 points, so 770 points give 3. The minimum of 1 also keeps the
  // divisions below from dividing by zero.
  const size_t cols = std::max<size_t>(1, static_cast<size_t>(A.GetWidth() / 250));
  // Rounds up, so a part-filled last row counts: 10 cards in 3 columns make 4 rows.
  const size_t card_rows = (visible.size() + cols - 1) / cols;
  const ImGuiIO& io = ImGui::GetIO();
  if (A.Contains(io.MousePos)) state.list_scroll -= ui::scroll_points(io);
  // How far the cards outrun the view: 4 rows in 150 points give 192 - 150 = 42, the furthest
  // scroll. Clamping on each frame also pulls the position back when a filter shortens the list.
  const float m = static_cast<float>(card_rows) * 48 - A.GetHeight();
  state.list_scroll = std::clamp(state.list_scroll, std::min(0.0f, m), std::max(0.0f, m));
  // Each card is 6 points narrower than its pitch: 756 points in 3 columns give a pitch of 250 and
  // cards 244 wide.
  const float pitch = (A.GetWidth() - 6) / static_cast<float>(cols);
  ui.painter->PushClipRect(A.Min, A.Max, true);
  for (size_t k = 0; k < visible.size(); ++k) {
    const float x = A.Min.x + static_cast<float>(k % cols) * pitch;
    const float y = A.Min.y + 48 * static_cast<float>(k / cols) - state.list_scroll;
    if (y > A.Max.y || y + 43 < A.Min.y) continue;
    preset_card(host, ui, ImRect(x, y, x + pitch - 6, y + 43), A, visible[k], slot, loaded, state, click);
  }
  ui.painter->PopClipRect();
}

// GUI memory holds a shared pointer, so changes made through the returned one last into the next
// frame.
std::shared_ptr<Keep> keep_of(ui::Ui& ui) {
  const ImGuiID key = ui.make_id("sf_browser_keep");
  auto keep = ui.cx.memory.get<std::shared_ptr<Keep>>(key).value_or(nullptr);
  if (!keep) {
    keep = std::make_shared<Keep>();
    ui.cx.memory.put(key, keep);
  }
  return keep;
}

}  // namespace

void kavra_browser(host::PanelHost& host, ui::Ui& ui, const ImRect& body, std::string_view slot, KavraUi& state,
                   std::string_view preset) {
  const ImRect c = card(ui, body, "PRESETS", FLAME);
  // A value of 2 counts as on and is settled to 1 here, before the header and send_load, which
  // test for 1 alone.
  if (state.auto_audition == 2) state.auto_audition = 1;
  const std::shared_ptr<Keep> keep = keep_of(ui);
  const int frame = ImGui::GetFrameCount();
  // A gap in the frame numbers means the browser was closed meanwhile: last drawn at 100 and now
  // at 140, 100 differs from 139 and the folder is listed again.
  refresh_user_list(keep->users, fx_presets::dir("kavra"), keep->last_frame != frame - 1, ui.cx.time());
  keep->last_frame = frame;
  const std::string before = state.search_text;
  kit::search_field(ui, ImRect(body.Min.x + 96, body.Min.y + 4, body.Min.x + 336, body.Min.y + 24), "sf_search",
                    state.search_text, "Search names, tags, sounds");
  header(host, ui, body, slot, state);
  const std::vector<std::string>& favs = sf_favs(state);
  const std::vector<std::string> fav_copy = favs;
  // Rows are views into the user list held by `keep`, so that list must not be refreshed again
  // until this frame's drawing is done.
  const std::vector<Row> rows = browser_rows(keep->users.rows, {state.search_text, &state.tag_filter, &fav_copy, state.only_favs});
  categories(ui, c, rows, state);
  // Compared with the text from before the field was drawn, so typing returns the list to its top.
  if (state.search_text != before) state.list_scroll = 0;
  // Gathered after categories() has handled its click, so a newly chosen category shows in this
  // same frame.
  std::vector<Row> visible;
  for (const Row& r : rows)
    if (in_category(r, state.browser_cat, fav_copy)) visible.push_back(r);
  chips(ui, c, visible, state);
  CardClick click;
  card_grid(host, ui, ImRect(c.Min.x + 162, c.Min.y + 28, c.Max.x, c.Max.y), visible, slot, preset, state, click);
  // Toggles the name: a listed favourite is removed, another is appended, and the list is saved at
  // once.
  if (click.star) {
    std::vector<std::string>& list = sf_favs(state);
    if (const auto it = std::find(list.begin(), list.end(), *click.star); it != list.end())
      list.erase(it);
    else
      list.push_back(*click.star);
    sf_save_favs(state);
  }
  widgets::caps(ui.cx, ui.painter, ImVec2(body.Min.x + 348, body.Min.y + 14), AT_LEFT,
                std::to_string(visible.size()) + " SHOWN", MUTED);
}

}  // namespace plenvor::panels::kavra
