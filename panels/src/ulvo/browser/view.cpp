// The PRESETS view: the library column, the search row with its tags, the scrolling list and, in
// the wide layout, the detail pane.
#include "ulvo/browser/view.h"

#include <algorithm>
#include <cmath>

#include <imgui.h>
#include <imgui_stdlib.h>

#include "kit/buttons.h"
#include "kit/paint.h"
#include "text/case.h"
#include "text/trim.h"
#include "ui/frame_notes.h"
#include "ui/input.h"
#include "ulvo/browser/favourites.h"
#include "ulvo/root.h"
#include "ulvo/style/controls.h"
#include "ulvo/style/paint.h"
#include "ulvo/views.h"
#include "widgets/text_paint.h"

namespace plenvor::panels::ulvo {

namespace {

using namespace style;
using namespace browser;
using widgets::Align;
using widgets::Anchor;

constexpr Rgba SELECTED_FILL{0x07, 0x1B, 0x17, 0x1E};
constexpr Rgba SELECTED_EDGE{0x1F, 0x7C, 0x6C, 0x8C};
constexpr Rgba STAR_IDLE = rgb(0x2C, 0x45, 0x4C);
constexpr Rgba FACTORY_CATEGORY{0x27, 0x9E, 0x89, 0xB2};
constexpr Anchor LEFT{Align::Start, Align::Centre};
constexpr Anchor RIGHT{Align::End, Align::Centre};
constexpr Anchor CENTRE{Align::Centre, Align::Centre};
// The order must match Cat::Kind from All to User, because library and compact_cats turn positions
// in these lists into kinds by a cast.
constexpr std::string_view FIXED_CATS[] = {"All presets", "Favourites", "Recent", "Yours"};
constexpr std::string_view COMPACT_FIXED[] = {"All", "Favourites", "Recent", "Yours"};

Rgba alpha8(Rgba c, int n) { return a(c, static_cast<float>(n) / 255.0f); }

std::string capitalised(std::string_view id) {
  std::string s(id);
  // Only a first letter from a to z changes: "dnb" becomes "Dnb".
  if (!s.empty() && s[0] >= 'a' && s[0] <= 'z') s[0] = static_cast<char>(s[0] - 'a' + 'A');
  return s;
}

// Position and selection refer to the old list and mean nothing in the new one. The list itself is
// not rebuilt here; that is left to the next refilter.
void pick_cat(Browser& b, Cat c) {
  b.cat = c;
  b.scroll = 0;
  b.selected.reset();
}

// The first opening since a close: fresh rows, the loaded preset selected and scrolled to.
void open_browser(UlvoState& state) {
  Browser& b = state.browser;
  b.build();
  b.focus_search = true;
  // The selection below searches shown, which has to be rebuilt from the fresh rows first. The
  // section and the query are kept, so the loaded preset may be filtered out, and then nothing is
  // selected.
  b.refilter();
  b.selected.reset();
  for (size_t i = 0; i < b.shown.size(); ++i)
    if (b.rows[b.shown[i]].name == state.derived.preset) {
      b.selected = i;
      // Leaves 120 points of list above the loaded preset; for rows near the top the result would
      // be negative and is held at 0. preset_list later limits the other end.
      b.scroll = std::max(ROW * static_cast<float>(i) - 120, 0.0f);
      break;
    }
}

void library(ui::Ui& ui, Browser& b, const ImRect& inner) {
  // The 27 entries are the 4 fixed sections and the 23 categories, with 30 points set aside for
  // the caption between them. A height of 570 gives 20 points per entry.
  const float h = std::clamp((inner.GetHeight() - 30) / 27, 17.0f, 24.0f);
  const auto entry = [&](Cat c, std::string_view caption, float top) {
    const ImRect r(inner.Min.x - 4, top, inner.Max.x + 4, top + h - 2);
    // The debug text gives each category an id of its own, such as "Factory(3)".
    const ui::Response resp = ui::interact(ui, r, ui.make_id("ulvo_cat", c.debug()), ui::CLICK);
    const bool selected = b.cat == c;
    if (selected) {
      kit::fill(ui.painter, r, 4, SELECTED_FILL);
      kit::fill(ui.painter, ImRect(r.Min.x, r.Min.y, r.Min.x + 2, r.Max.y), 1, ACCENT);
    } else if (resp.hovered) {
      kit::fill(ui.painter, r, 4, FACE);
    }
    const size_t n = b.count(c);
    const float cy = r.GetCenter().y;
    widgets::text(ui.cx, ui.painter, ImVec2(inner.Min.x + 6, cy), LEFT, caption, 11.5f,
                  selected ? BRIGHT : n == 0 ? DIM : TEXT);
    widgets::num(ui.cx, ui.painter, ImVec2(inner.Max.x - 4, cy), RIGHT, static_cast<uint64_t>(n), 9.5f, DIM);
    // ulvo_browser runs library ahead of search_row, whose refilter applies the new section within
    // the same pass.
    if (resp.clicked) pick_cat(b, c);
  };
  float y = inner.Min.y;
  for (size_t i = 0; i < 4; ++i, y += h) entry(Cat{static_cast<Cat::Kind>(i), 0}, FIXED_CATS[i], y);
  label(ui.cx, ui.painter, LEFT_MIDDLE, "CATEGORIES", DIM, ImVec2(inner.Min.x, y + 12));
  y += 22;
  for (size_t i = 0; i < CATEGORY_COUNT; ++i, y += h) entry(Cat{Cat::Factory, i}, capitalised(CATEGORIES[i]), y);
}

// Arrow keys, page keys, Enter and Escape, read before the search field; answers true when the
// browser closed.
bool keyboard(const ViewArgs& v, float list_height, float pitch) {
  Browser& b = v.state.browser;
  ui::want_keys(v.ui.cx, ui::KeyUse::Panel);
  // An open popup, such as a dropdown, keeps its keys, Escape included.
  if (ui::popup_has_keys(v.ui.cx)) return false;
  if (take_key(ImGuiKey_Escape)) {
    ulvo_close_browser(v.host, v.state);
    return true;
  }
  // Keys pressed together add up: Down with Page Down moves 11 rows.
  int step = 0;
  if (take_key(ImGuiKey_DownArrow)) step += 1;
  if (take_key(ImGuiKey_UpArrow)) step -= 1;
  if (take_key(ImGuiKey_PageDown)) step += 10;
  if (take_key(ImGuiKey_PageUp)) step -= 10;
  const bool enter = take_key(ImGuiKey_Enter);
  if (step != 0 && !b.shown.empty()) {
    const long last = static_cast<long>(b.shown.size()) - 1;
    // The sum is signed so that a step above the first row goes negative and is clamped instead of
    // wrapping: position 3 with Page Up lands on 0. With nothing selected, any step selects the
    // first row, whichever its direction.
    const size_t at = b.selected ? static_cast<size_t>(std::clamp(static_cast<long>(*b.selected) + step, 0L, last)) : 0;
    b.selected = at;
    const float top = pitch * static_cast<float>(at), bottom = top + pitch;
    // Scrolls just far enough to show the whole row. With a pitch of 40 and a list 300 high, row
    // 10 ends at 440 and moves the scroll from 0 to 140.
    if (top < b.scroll) b.scroll = top;
    if (bottom > b.scroll + list_height) b.scroll = bottom - list_height;
  }
  // Enter is handled after the steps, so it loads the row they have just reached.
  if (enter && b.selected && *b.selected < b.shown.size())
    ulvo_load(v.host, v.state, v.track, b.rows[b.shown[*b.selected]].name);
  return false;
}

// The search field; answers its rectangle.
ImRect search(ui::Ui& ui, Browser& b, const ImRect& middle) {
  const float top = middle.Min.y + 6;
  // The field takes 42 percent of the width within its limits: 600 gives 252, while 300 would give
  // 126 and is raised to 160.
  const ImRect field(middle.Min.x + 10, top, middle.Min.x + 10 + std::clamp(0.42f * middle.GetWidth(), 160.0f, 360.0f),
                     top + 26);
  kit::fill(ui.painter, field, 5, WELL);
  kit::stroke_inside(ui.painter, field, 5, 1, EDGE_HOT);
  const float my = field.GetCenter().y;
  ui.painter->AddCircle(ImVec2(field.Min.x + 12, my - 1), 4.5f, theme::to_im(DIM), 0, 1.2f);
  const ImVec2 handle[] = {ImVec2(field.Min.x + 15.5f, my + 2.5f), ImVec2(field.Min.x + 19, my + 6)};
  polyline(ui.painter, handle, DIM, 1.2f);
  const ImRect edit(field.Min.x + 26, field.Min.y + 4, field.Max.x - 6, field.Max.y - 3);
  ImGui::SetCursorScreenPos(edit.Min);
  // Centres the 12 point text: the inner box is 19 high, which leaves 3.5 above and below.
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(0, (edit.GetHeight() - 12) / 2));
  // A clear background lets the well painted above show through.
  ImGui::PushStyleColor(ImGuiCol_FrameBg, ImVec4(0, 0, 0, 0));
  ImGui::PushStyleColor(ImGuiCol_Text, ImGui::ColorConvertU32ToFloat4(theme::to_im(BRIGHT)));
  ImGui::PushFont(ui.cx.fonts.get(theme::Family::Proportional, 12));
  ImGui::SetNextItemWidth(std::max(edit.GetWidth(), 1.0f));
  ImGui::PushOverrideID(ui.make_id("ulvo_search"));
  // ImGui gives the focus to the next widget submitted, so this has to precede the input field.
  // Clearing the flag makes it happen once per request; otherwise the field would take the focus
  // back in each pass.
  if (b.focus_search) {
    ImGui::SetKeyboardFocusHere();
    b.focus_search = false;
  }
  // True in the passes where the text was edited. The list is not filtered here, because
  // search_row does so right after.
  if (ImGui::InputTextWithHint("##q", "Search name, tag or sound\xE2\x80\xA6", &b.query)) {
    b.scroll = 0;
    b.selected.reset();
  }
  ImGui::PopID();
  ImGui::PopFont();
  // Two colours were pushed; the pops have to match the pushes in number, or the style would leak
  // into later widgets.
  ImGui::PopStyleColor(2);
  ImGui::PopStyleVar();
  return field;
}

void compact_cats(ui::Ui& ui, Browser& b, const ImRect& field) {
  std::vector<std::string_view> items(std::begin(COMPACT_FIXED), std::end(COMPACT_FIXED));
  items.insert(items.end(), std::begin(CATEGORIES), std::end(CATEGORIES));
  // Items 0 to 3 are the fixed sections and the categories follow, so item 7 is category 3,
  // "pluck". The same offset of 4 is undone when an item is picked.
  const size_t selected = b.cat.kind == Cat::Factory ? 4 + b.cat.index : static_cast<size_t>(b.cat.kind);
  const ImRect r(field.Max.x + 12, field.Min.y + 2, field.Max.x + 112, field.Min.y + 24);
  if (const auto k = dropdown(ui, r, ui.make_id("ulvo_ccat"), items, selected, BRIGHT)) {
    pick_cat(b, *k < 4 ? Cat{static_cast<Cat::Kind>(*k), 0} : Cat{Cat::Factory, *k - 4});
    // search_row has already filtered for this pass, so the new section needs another run before
    // the count is drawn.
    b.refilter();
  }
}

// The row right of the field: count, AUDITION latch and Done; answers true when the browser closed.
bool search_row(const ViewArgs& v, const ImRect& middle, const ImRect& field, bool compact) {
  ui::Ui& ui = v.ui;
  Browser& b = v.state.browser;
  // Placed after the search field and the library have taken their input and before the count is
  // read, so the count and the list match what was just typed or clicked. It costs little when
  // nothing changed.
  b.refilter();
  if (compact) compact_cats(ui, b, field);
  // In the compact layout the count moves past the dropdown, which is 100 wide, plus a gap of 8.
  const float count_x = compact ? field.Max.x + 12 + 108 : field.Max.x + 12;
  label(ui.cx, ui.painter, LEFT_MIDDLE, std::to_string(b.shown.size()) + " SHOWN", DIM, ImVec2(count_x, field.GetCenter().y));
  // Up to a width of 520 there is room for the count alone, and up to 620 for the latch as well;
  // without the Done button, Escape still closes the browser.
  if (middle.GetWidth() <= 520) return false;
  const ImRect latch_rect(middle.Max.x - 10 - 112, field.Min.y + 2, middle.Max.x - 10, field.Min.y + 24);
  // The stored flag is the opposite of what the latch shows: lit means audition_off is false.
  const ui::Response latched = latch(ui, latch_rect, ui.make_id("ulvo_auto"), "AUDITION", !b.audition_off, PALE);
  ui::tooltip(ui, latched, "Play each preset as you select it (click or the arrow keys). Enter or double-click loads it.");
  if (latched.clicked) b.audition_off = !b.audition_off;
  if (middle.GetWidth() <= 620) return false;
  const ImRect done(latch_rect.Min.x - 80, latch_rect.Min.y, latch_rect.Min.x - 8, latch_rect.Max.y);
  const ui::Response closed = btn(ui, done, ui.make_id("ulvo_bclose"), "Done", false);
  ui::tooltip(ui, closed, "Back to the instrument (Esc)");
  if (!closed.clicked) return false;
  ulvo_close_browser(v.host, v.state);
  return true;
}

// The suggested tags under the field; answers whether the row was drawn.
bool tag_chips(ui::Ui& ui, Browser& b, const ImRect& middle, const ImRect& field) {
  if (b.tags_top.empty()) return false;
  float x = field.Min.x;
  const float top = field.Max.y + 8;
  // The click is kept as a copy and applied after the loop, because refilter rebuilds tags_top,
  // which the loop is still walking.
  std::optional<std::string> clicked;
  for (const auto& [tag, n] : b.tags_top) {
    const std::string count = std::to_string(n);
    // The 26 points are 9 before the tag, 8 after the count and 9 between them.
    const float w = 26 + kit::text_width(ui.cx, tag, 10.5f) + kit::text_width(ui.cx, count, 8.5f);
    // The first chip that does not fit ends the row, even if a shorter one follows, so the order
    // by count has no holes.
    if (x + w > middle.Max.x - 10) break;
    const ImRect chip(x, top, x + w, top + 20);
    const ui::Response r = ui::interact(ui, chip, ui.make_id("ulvo_tag", tag), ui::CLICK);
    kit::fill(ui.painter, chip, 10, r.hovered ? FACE_HOT : FACE);
    widgets::text(ui.cx, ui.painter, ImVec2(chip.Min.x + 9, chip.GetCenter().y), LEFT, tag, 10.5f, TEXT);
    widgets::text(ui.cx, ui.painter, ImVec2(chip.Max.x - 8, chip.GetCenter().y), RIGHT, count, 8.5f, DIM);
    ui::tooltip(ui, r, "Add this tag to the search");
    if (r.clicked) clicked = tag;
    x += w + 6;
  }
  if (clicked) {
    // "warm" and a click on "pad" make "warm pad". A query of blanks alone needs no separator.
    if (!text::trim(b.query).empty()) b.query += ' ';
    b.query += *clicked;
    b.scroll = 0;
    b.selected.reset();
    // The list drawn next in this pass already follows the longer query, and the tag is gone from
    // the suggestions.
    b.refilter();
  }
  return true;
}

std::string_view empty_text(const Cat& c) {
  switch (c.kind) {
    case Cat::Fav: return "No favourites yet: click the star on a preset.";
    case Cat::Recent: return "Presets you load show up here.";
    case Cat::User: return "Save a sound below to make it yours.";
    default: return "Nothing matches. Try fewer words.";
  }
}

// Filled by the rows while they are drawn. preset_list acts on it after the loop, so the list does
// not change under rows still to come.
struct RowHit {
  std::optional<std::string> star;  // the name whose star was clicked
  std::optional<size_t> clicked;    // position in `shown`
  bool twice = false;
};

void list_row(const ViewArgs& v, const ImRect& r, size_t i, bool compact, RowHit& hit) {
  ui::Ui& ui = v.ui;
  Browser& b = v.state.browser;
  const Entry& e = b.rows[b.shown[i]];
  // The star first: of two rectangles under the pointer, the first registered takes it.
  const ImVec2 star_at(r.Min.x + 16, r.GetCenter().y);
  const ui::Response s = ui::interact(ui, ImRect(star_at.x - 11, star_at.y - 11, star_at.x + 11, star_at.y + 11),
                                      ui.make_id("ulvo_pstar", e.name), ui::CLICK);
  const ui::Response resp = ui::interact(ui, r, ui.make_id("ulvo_pre", e.name, e.user), ui::CLICK_AND_DRAG);
  const bool twice = ui::double_clicked(ui, resp);
  // An empty selection compares unequal to every position.
  const bool selected = b.selected == i;
  if (selected) {
    kit::fill(ui.painter, r, 5, alpha8(ACCENT, 33));
    kit::stroke_inside(ui.painter, r, 5, 1, SELECTED_EDGE);
  } else if (resp.hovered) {
    kit::fill(ui.painter, r, 5, FACE_HOT);
  } else if (i % 2 == 0) {
    // The stripes go by position in the list, not on the screen, so they move along with the rows
    // when scrolling.
    kit::fill(ui.painter, r, 5, alpha8(FACE, 140));
  }
  const bool fav = b.is_fav(e.name);
  star(ui.painter, fav, fav ? MACRO : s.hovered ? TEXT : STAR_IDLE, star_at, 6.5f);
  const bool loaded = e.name == v.state.derived.preset;
  // The wide layout keeps 100 points free at the right for the category and the LOADED mark; the
  // compact one draws neither.
  const float right = r.Max.x - (compact ? 10.0f : 100.0f);
  widgets::text_clipped(ui.cx, ui.painter, ImRect(r.Min.x + 32, r.Min.y + 2, right, r.Min.y + 18), e.name,
                        loaded ? ON_TEXT : BRIGHT, 12.5f);
  const std::string_view about = e.user && e.about.empty() ? std::string_view("your preset") : std::string_view(e.about);
  const float second = r.Min.y + (compact ? 18.0f : 21.0f);
  widgets::text_clipped(ui.cx, ui.painter, ImRect(r.Min.x + 32, second, right, second + 14), about,
                        e.user ? MACRO : TEXT, 10.5f);
  if (!compact) {
    spaced(ui.cx, ui.painter, RIGHT_MIDDLE, text::to_upper(e.category), e.user ? MACRO : FACTORY_CATEGORY,
           ImVec2(r.Max.x - 10, r.Min.y + 12), CAPS_SIZE, CAPS_SPACING);
    if (loaded) label(ui.cx, ui.painter, RIGHT_MIDDLE, "LOADED", PALE, ImVec2(r.Max.x - 10, r.Min.y + 29));
  }
  if (s.clicked) hit.star = e.name;
  if (resp.clicked) {
    hit.clicked = i;
    hit.twice = twice;
  }
}

void preset_list(const ViewArgs& v, const ImRect& area, bool compact) {
  ui::Ui& ui = v.ui;
  Browser& b = v.state.browser;
  const float pitch = compact ? ROW_COMPACT : ROW;
  const float rows = static_cast<float>(b.shown.size());
  if (area.Contains(ImGui::GetIO().MousePos)) b.scroll -= ui::scroll_points(ImGui::GetIO());
  // The scroll may have been set by the keys, by opening the browser or for a longer list, so it
  // is limited here before any row is placed.
  b.scroll = std::clamp(b.scroll, 0.0f, std::max(pitch * rows - area.GetHeight(), 0.0f));
  ui.painter->PushClipRect(area.Min, area.Max, true);
  RowHit hit;
  // Only rows that reach into the area are drawn and take input. With a pitch of 40, a scroll of
  // 100 and a height of 300 these are rows 2 to 9.
  const size_t first = static_cast<size_t>(std::floor(b.scroll / pitch));
  const size_t end = std::min(static_cast<size_t>(std::ceil((area.GetHeight() + b.scroll) / pitch)), b.shown.size());
  for (size_t i = first; i < end; ++i) {
    const float top = area.Min.y + pitch * static_cast<float>(i) - b.scroll;
    list_row(v, ImRect(area.Min.x, top, area.Max.x - 8, top + pitch - 3), i, compact, hit);
  }
  if (b.shown.empty())
    widgets::text(ui.cx, ui.painter, ImVec2(area.GetCenter().x, area.Min.y + 40), CENTRE, empty_text(b.cat), 11.5f, DIM);
  const float content = pitch * rows, view = area.GetHeight();
  if (content > view) {
    const ImRect track(area.Max.x - 4, area.Min.y, area.Max.x, area.Max.y);
    kit::fill(ui.painter, track, 2, WELL);
    // The thumb has the share of the track that the view has of the content, but at least 24
    // points. A view of 300 over content of 1200 gives 75, and at scroll 450 of 900 it sits 112.5
    // down, halfway along its travel.
    const float len = std::max(view * view / content, 24.0f);
    const float y = area.Min.y + (view - len) * b.scroll / (content - view);
    kit::fill(ui.painter, ImRect(track.Min.x, y, track.Max.x, y + len), 2, EDGE_HOT);
  }
  ui.painter->PopClipRect();
  // A star click comes before a row click and leaves the selection alone. set_fav drops the filter
  // key, so in the Favourites section an unmarked row leaves the list at the next refilter.
  if (hit.star) {
    set_fav(v.host, b, *hit.star, !b.is_fav(*hit.star));
  } else if (hit.clicked) {
    b.selected = hit.clicked;
    // A single click only selects; a double click selects and loads.
    if (hit.twice) ulvo_load(v.host, v.state, v.track, b.rows[b.shown[*hit.clicked]].name);
  }
}

}  // namespace

void ulvo_browser(const ViewArgs& v, bool compact) {
  Browser& b = v.state.browser;
  // build sets the flag, so the rows are not rebuilt in each pass.
  if (!b.built) open_browser(v.state);
  // Called in each pass, but favs_asked lets a single request through.
  fav_load(v.host, b);
  const ImRect& rect = v.rect;
  float left = rect.Min.x, right = rect.Max.x;
  // The compact layout has no library column; search_row offers the same sections in a dropdown
  // instead.
  if (!compact) {
    const ImRect inner = section(v.ui.cx, v.ui.painter, ImRect(left, rect.Min.y, left + 196, rect.Max.y), "LIBRARY", "", ACCENT);
    library(v.ui, b, inner);
    left += 196 + 10;
  }
  // The detail pane needs a total width above 1080, and the list gives up its 330 points plus a
  // gap of 10.
  if (!compact && rect.GetWidth() > 1080) {
    const ImRect inner = section(v.ui.cx, v.ui.painter, ImRect(right - 330, rect.Min.y, right, rect.Max.y), "PRESET", "", ACCENT);
    ulvo_preset_detail(v.host, v.ui, v.state, inner, v.track);
    right -= 330 + 10;
  }
  const ImRect card(left, rect.Min.y, right, rect.Max.y);
  const ImRect middle = section(v.ui.cx, v.ui.painter, card, "", "", ACCENT);
  // The list's height decides how far the keys scroll; it is known once the chips are placed, so
  // the keys take the height the list had without chips when there are none.
  const float field_bottom = card.Min.y + 6 + 26;
  // These are the tags of the last filtering. This pass may still change them, so the final
  // position of the list is worked out again below from what tag_chips drew.
  const bool chips = !compact && !b.tags_top.empty();
  const float list_top = chips ? field_bottom + 8 + 28 : field_bottom + 10;
  // Once the browser is closed, the rest of the pass is skipped, so neither the list nor the
  // audition works on a closed browser.
  if (keyboard(v, middle.Max.y - list_top, compact ? ROW_COMPACT : ROW)) return;
  const ImRect field = search(v.ui, b, ImRect(card.Min.x, card.Min.y, card.Max.x, card.Max.y));
  if (search_row(v, card, field, compact)) return;
  const bool drawn = !compact && tag_chips(v.ui, b, card, field);
  const float top = drawn ? field.Max.y + 8 + 28 : field.Max.y + 10;
  preset_list(v, ImRect(middle.Min.x - 2, top, middle.Max.x + 2, middle.Max.y), compact);
  // Comes last so that it sees the selection as the keys and clicks of this pass have left it.
  send_audition(v.host, v.ui.cx, b, v.ui.cx.time());
}

}  // namespace plenvor::panels::ulvo
