// The CHORD SETS browser: a genre column, mood chips, a search field and a grid of set cards
// from the built-in library. A click on a card makes it the instrument's set; a double-click also
// closes the browser.
#include <algorithm>
#include <cctype>
#include <cmath>

#include "json/value.h"
#include "kit/buttons.h"
#include "kit/paint.h"
#include "lindell/library.h"
#include "lindell/routines.h"
#include "lindell/views.h"
#include "widgets/text_paint.h"

namespace plenvor::panels::lindell {
namespace {

namespace library = plenvor::lindell::library;
using widgets::Align;
using namespace colours;

constexpr float CARD_PITCH = 70, CARD_HEIGHT = 64;

std::string words(const std::vector<std::string>& list, std::string_view between) {
  std::string out;
  for (const std::string& w : list) out += (out.empty() ? "" : std::string(between)) + w;
  return out;
}

// Each built-in set's main chords in its own key, named: made once, as the library never changes.
const std::vector<std::string>& set_chords() {
  static const std::vector<std::string> lines = [] {
    std::vector<std::string> out;
    for (const library::SetDef& set : library::sets()) {
      std::string chords;
      for (const auto& chord : set.chords().main) chords += (chords.empty() ? "" : "  ") + chord.name();
      out.push_back(std::move(chords));
    }
    return out;
  }();
  return lines;
}

// k is the card's place in the filtered list and goes into the control's id; index is the set's
// place in the whole library and picks the data. Swapping them would show the right cards only
// while no filter is active.
void set_card(host::PanelHost& host, ui::Ui& ui, const ImRect& box, size_t k, size_t index,
              std::string_view track, LindellUi& m) {
  const library::SetDef& set = library::sets()[index];
  ImDrawList* p = ui.painter;
  const ui::Response r = ui::interact(ui, box, ui.make_id("lnd_set", k, set.name), ui::CLICK);
  // m.derived.slug comes from the display cache, so the highlight follows the instrument's actual
  // set and moves once derive() has seen the new state, not at the click itself.
  const bool active = set_slugs()[index] == m.derived.slug;
  kit::fill(p, box, 4, active ? rgb(0x58, 0x4C, 0x38) : r.hovered ? HOVER : FILL);
  if (active) kit::stroke_inside(p, box, 4, 1, GOLD);
  const float x = box.Min.x, y = box.Min.y, cw = box.GetWidth();
  const ImRect name = kit::text_w(ui.cx, p, {0, 1}, set.name, TEXT, x + 9, y + 12, 12.5f, 510);
  // The genre, key and moods start 8 past the right end of the name, so a long name leaves them
  // less room and they are clipped at the card's edge.
  widgets::text_clipped(ui.cx, p, ImRect(name.Max.x + 8, y + 4, x + cw - 6, y + 20),
                        set.genre + std::string(DOT) + set.key.name() + std::string(DOT) + words(set.moods, " "), DIM,
                        9.5f);
  widgets::text_clipped(ui.cx, p, ImRect(x + 9, y + 21, x + cw - 6, y + 38), set.about, SOFT, 10.5f);
  widgets::text_clipped(ui.cx, p, ImRect(x + 9, y + 39, x + cw - 6, y + 64), set_chords()[index], rgb(0x86, 0xC3, 0xD2),
                        11);
  // ImGui reports a double-click in the frame of the second press, which need not be the frame in
  // which r.clicked is set. Either one enters here, but the command goes out only on r.clicked, so
  // a double-click frame without it just closes the browser.
  if (r.clicked || (r.hovered && ImGui::IsMouseDoubleClicked(0))) {
    json::Value args = json::Value::object();
    args["track"] = std::string(track);
    args["set"] = set.name;
    if (r.clicked) host.command("lindell_set", args);
    if (ImGui::IsMouseDoubleClicked(0)) m.browser_open = false;
  }
}

}  // namespace

// Sorting comes first because std::unique removes only neighbouring duplicates. "all" goes in
// after the sort so that it stays at row 0, the row lnd_browser treats as no genre filter.
const std::vector<std::string>& genre_rows() {
  static const std::vector<std::string> rows = [] {
    std::vector<std::string> out;
    for (const library::SetDef& s : library::sets()) out.push_back(s.genre);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    out.insert(out.begin(), "all");
    return out;
  }();
  return rows;
}

// Made once, in the order of library::sets(): entry i is the slug of set i.
const std::vector<std::string>& set_slugs() {
  static const std::vector<std::string> slugs = [] {
    std::vector<std::string> out;
    for (const library::SetDef& s : library::sets()) out.push_back(library::slug(s.name));
    return out;
  }();
  return slugs;
}

// One column for each full 300 of width: 912 gives 3, 640 gives 2. The minimum of 1 matters
// because lnd_browser divides by the result.
size_t browser_columns(float width) { return static_cast<size_t>(std::max(1.0f, std::floor(width / 300))); }

std::optional<std::string_view> query_of(const std::string& text) {
  // Empty or blank text means no query, as all_of is true for an empty range. The cast is needed
  // because isspace is undefined for negative char values. Other text is passed on with its outer
  // spaces.
  if (std::all_of(text.begin(), text.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)); }))
    return std::nullopt;
  return std::string_view(text);
}

// The card list is built from the filters before the controls below are handled, so a genre or
// mood picked in this frame changes the cards in the next one. The scroll offset is reset at once.
void lnd_browser(host::PanelHost& host, ui::Ui& ui, const ImRect& rect, std::string_view track, LindellUi& m) {
  ImDrawList* p = ui.painter;
  const ImRect c = card(ui.cx, p, rect, "CHORD SETS", GOLD);
  const float left = rect.Min.x, right = rect.Max.x, b = rect.Min.y;
  const auto& sets = library::sets();
  // An index past the end of MOODS counts as no mood.
  const std::optional<std::string_view> mood = m.mood && *m.mood < MOODS.size() ? std::optional(MOODS[*m.mood]) : std::nullopt;
  const std::optional<std::string_view> query = query_of(m.set_search);
  const std::vector<std::string>& rows = genre_rows();

  std::vector<size_t> listed;
  for (size_t i = 0; i < sets.size(); ++i) {
    // Row 0 is "all"; a row number beyond the list also lets every genre through instead of
    // reading past the end.
    const bool genre_ok = m.genre_row == 0 || m.genre_row >= rows.size() || sets[i].genre == rows[m.genre_row];
    if (genre_ok && sets[i].matches(std::nullopt, mood, query)) listed.push_back(i);
  }

  widgets::caps(ui.cx, p, ImVec2(left + 97, b + 12.5f), {Align::End, Align::Centre}, std::to_string(listed.size()), DIM);
  kit::search_field(ui, ImRect(left + 110, b + 3, left + 330, b + 21), "lnd_set_search", m.set_search,
                    "Search name, genre, mood");
  const ImRect close(right - 66, b + 3, right - 8, b + 21);
  const ui::Response cr = ui::interact(ui, close, ui.make_id("lnd_close"), ui::CLICK);
  kit::tbtn_at(ui, close, cr, "Close", false, GOLD);
  if (cr.clicked) m.browser_open = false;
  if (const auto pick = chip_row(
          ui, MOODS, ImRect(left + 344, b + 4, right - 76, b + 20), [&](size_t i) { return m.mood == i; },
          [&](size_t i) { return ui.make_id("lnd_mood", i); }, rgb(0x7D, 0x64, 0x3B))) {
    // A click on the chosen chip clears the mood, so no separate "any mood" chip is needed.
    if (m.mood == *pick)
      m.mood.reset();
    else
      m.mood = *pick;
    // The new list may be shorter, and an old offset could point beyond its end.
    m.browser_scroll = 0;
  }

  // Genre column.
  const float h = std::clamp((c.GetHeight() - 4) / static_cast<float>(rows.size()), 14.0f, 22.0f);
  for (size_t k = 0; k < rows.size(); ++k) {
    const float y = c.Min.y + h * static_cast<float>(k);
    const ImRect row(c.Min.x, y, c.Min.x + 120, y + h - 2);
    // The count applies mood and query but not the selected genre, so it tells how many cards a
    // click on this row would list.
    size_t count = 0;
    for (const library::SetDef& s : sets)
      count += (k == 0 || s.genre == rows[k]) && s.matches(std::nullopt, mood, query);
    const ui::Response r = ui::interact(ui, row, ui.make_id("lnd_gen", k), ui::CLICK);
    const bool selected = m.genre_row == k;
    if (selected || r.hovered) kit::fill(p, row, 3, selected ? rgb(98, 82, 56) : FILL);
    const float mid = row.GetCenter().y;
    widgets::caps(ui.cx, p, ImVec2(c.Min.x + 8, mid), {Align::Start, Align::Centre}, upper(rows[k]),
                  selected ? TEXT : count > 0 ? SOFT : DIM);
    widgets::num(ui.cx, p, ImVec2(c.Min.x + 112, mid), {Align::End, Align::Centre}, count, 9.5f, DIM);
    if (r.clicked) {
      m.genre_row = k;
      m.browser_scroll = 0;
    }
  }

  // Card grid.
  const ImRect grid(c.Min.x + 130, c.Min.y, c.Max.x, c.Max.y);
  const size_t n = browser_columns(grid.GetWidth());
  // The columns share what the gaps of 6 leave: a width of 912 has 3 columns and two gaps, so each
  // card is 300 wide.
  const float cw = (grid.GetWidth() - 6 * static_cast<float>(n - 1)) / static_cast<float>(n);
  // Rounded up so that a part-filled last row counts: 7 cards in 3 columns make 3 rows and a
  // scroll height of 210.
  const size_t grid_rows = (listed.size() + n - 1) / n;
  scroll(ui, grid, m.browser_scroll, CARD_PITCH * static_cast<float>(grid_rows));
  p->PushClipRect(grid.Min, grid.Max, true);
  for (size_t k = 0; k < listed.size(); ++k) {
    const float x = grid.Min.x + (cw + 6) * static_cast<float>(k % n);
    const float y = grid.Min.y + CARD_PITCH * static_cast<float>(k / n) - m.browser_scroll;
    // Cards wholly outside the grid are neither drawn nor given a control; the clip rectangle
    // trims those partly inside.
    if (y + CARD_HEIGHT < grid.Min.y || y > grid.Max.y) continue;
    set_card(host, ui, ImRect(x, y, x + cw, y + CARD_HEIGHT), k, listed[k], track, m);
  }
  p->PopClipRect();
}

}  // namespace plenvor::panels::lindell
