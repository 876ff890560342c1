// The PROGRESSIONS card: the built-in progressions filtered by genre chips and a search, each
// shown in the panel's key with a button that plays it through the instrument and a link to the
// companion DAW, where a progression becomes a clip.
#include <algorithm>
#include <cmath>

#include "dsp/lindell/mod.h"
#include "host/open_url.h"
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
namespace theory = plenvor::lindell::theory;
using widgets::Align;
using namespace colours;

// The difference of 4 is the gap between rows.
constexpr float ITEM_PITCH = 44, ITEM_HEIGHT = 40;

std::string chord_line(const std::vector<std::pair<theory::ChordSym, double>>& chords) {
  std::string out;
  for (const auto& [chord, beats] : chords) out += (out.empty() ? "" : "  ") + chord.name();
  return out;
}

// The library's texts that do not depend on the key: made once, as the library never changes.
const std::vector<std::string>& chip_names() {
  // A local static is filled on the first call and kept, so references and views into it stay
  // valid for the rest of the run.
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out{"all"};
    for (std::string& g : library::genres()) out.push_back(std::move(g));
    return out;
  }();
  return names;
}
// Lines are in the order of library::progressions(), so a position from prog_listed finds the
// right one.
const std::vector<std::string>& details() {
  static const std::vector<std::string> lines = [] {
    std::vector<std::string> out;
    for (const library::ProgDef& prog : library::progressions())
      out.push_back(prog.numerals() + std::string(DOT) + lower(prog.rhythm->label));
    return out;
  }();
  return lines;
}

// The chips' texts and their normal forms, made once.
const std::vector<std::string_view>& chip_texts() {
  // These views point into the strings held by chip_names(), which must therefore never be changed
  // or rebuilt.
  static const std::vector<std::string_view> texts(chip_names().begin(), chip_names().end());
  return texts;
}
const std::vector<std::string>& chip_norms() {
  static const std::vector<std::string> norms = [] {
    std::vector<std::string> out;
    for (std::string_view t : chip_texts()) out.push_back(library::norm(t));
    return out;
  }();
  return norms;
}

// The progressions shown for a genre and the search text: the filter is applied again only when
// either differs from the one it was last applied for.
void filter_progressions(LindellUi& m, std::string_view g) {
  // The flag covers the first call: an empty genre and search would equal the starting values
  // although nothing has been listed yet.
  if (m.prog_filter_made && m.prog_filter_genre == g && m.prog_filter_query == m.prog_search) return;
  m.prog_filter_made = true;
  // The second call in a frame passes a view of prog_filter_genre itself. The texts are then
  // equal, so this branch is skipped and the string is not overwritten through its own view.
  if (m.prog_filter_genre != g) {
    m.prog_filter_genre = std::string(g);
    m.prog_filter_wanted = library::norm(g);
  }
  m.prog_filter_query = m.prog_search;
  const std::optional<std::string_view> query = query_of(m.prog_search);
  std::optional<std::string_view> genre;
  // A search looks through every genre: the genre limits the list only when there is no query and
  // the chosen one is not "all".
  if (m.prog_filter_wanted != "all" && !query) genre = m.prog_filter_genre;
  const auto& all = library::progressions();
  m.prog_listed.clear();
  // Positions in the library are kept rather than copies, and the same position indexes the chord
  // lines, name widths and details.
  for (size_t i = 0; i < all.size(); ++i)
    if (all[i].matches(genre, std::nullopt, query)) m.prog_listed.push_back(i);
}

// Every progression's name width at the list's size, measured once for the text metrics in use.
const std::vector<float>& name_widths(ui::Context& cx, LindellUi& m) {
  // The probe is measured on each call and stands for the whole list; if its width differs, the
  // font or scale has changed and every name is measured again.
  const float probe = kit::text_width(cx, "Mg", 11.5f);
  if (m.prog_name_widths.empty() || probe != m.prog_width_probe) {
    m.prog_name_widths.clear();
    for (const library::ProgDef& prog : library::progressions())
      m.prog_name_widths.push_back(kit::text_width(cx, prog.name, 11.5f));
    m.prog_width_probe = probe;
  }
  return m.prog_name_widths;
}

// Every progression's chords named in the key it plays in from the panel's key, made again only
// when that key changes.
const std::vector<std::string>& chord_lines(LindellUi& m, const theory::Key& key) {
  // Scale and pitch class are enough to identify the key, because panel_key derives the tonic's
  // spelling from these two.
  const std::pair<size_t, int> made{key.scale, key.tonic.pc()};
  if (m.prog_lines.empty() || m.prog_lines_key != made) {
    m.prog_lines.clear();
    for (const library::ProgDef& prog : library::progressions())
      m.prog_lines.push_back(chord_line(prog.in_key(plenvor::lindell::fit_key(prog.key.scale, key))));
    m.prog_lines_key = made;
  }
  return m.prog_lines;
}

// With a name the command starts that progression; with none it carries "stop" instead.
void play(host::PanelHost& host, std::string_view track, const std::optional<std::string>& name) {
  json::Value args = json::Value::object();
  args["track"] = std::string(track);
  if (name)
    args["progression"] = *name;
  else
    args["stop"] = true;
  host.command("lindell_audition", args);
}

}  // namespace

// Accepts out-of-range input: the scale is capped at 11, and the tonic is folded into 0 to 11 with
// a second remainder for negatives, so -1 gives 11 and 14 gives 2. The scale is set first because
// the spelling depends on it.
theory::Key panel_key(size_t scale, int tonic) {
  theory::Key key;
  key.scale = std::min<size_t>(scale, 11);
  key.tonic = theory::spell_tonic(((tonic % 12) + 12) % 12, key.scale);
  return key;
}

// One column per full 420 points, held to 1 to 3: 300 gives 1, 900 gives 2 and 2000 gives 3. It is
// never 0, which matters because the caller divides by it.
size_t progression_columns(float width) {
  return static_cast<size_t>(std::clamp(std::floor(width / 420), 1.0f, 3.0f));
}

// Filters, takes chip and search input, filters again, then draws only the rows in view. The
// caches in LindellUi are refreshed on the way, each by its own key.
void lnd_progressions(host::PanelHost& host, ui::Ui& ui, const ImRect& rect, std::string_view track, LindellUi& m) {
  ImDrawList* p = ui.painter;
  const ImRect c = card(ui.cx, p, rect, "PROGRESSIONS", GREEN);
  const float left = rect.Min.x, top = rect.Min.y, right = rect.Max.x;

  const std::vector<std::string>& names = chip_names();
  const std::vector<std::string_view>& texts = chip_texts();
  // The genre shown when the frame began holds for the whole frame, even when a chip is picked.
  filter_progressions(m, m.prog_genre ? std::string_view(*m.prog_genre) : std::string_view(m.derived.genre));
  if (const auto pick = chip_row(
          ui, texts, ImRect(left + 130, top + 4, right - 200 - 8, top + 20),
          [&](size_t i) { return chip_norms()[i] == m.prog_filter_wanted; },
          [&](size_t i) { return ui.make_id("lnd_pg", texts[i]); }, rgb(0x3C, 0x66, 0x56))) {
    // The pick is only stored here and reaches the filter on the next frame; the scroll returns to
    // the top because the new list may be shorter.
    m.prog_genre = names[*pick];
    m.prog_scroll = 0;
  }
  kit::search_field(ui, ImRect(right - 200, top + 3, right - 8, top + 21), "lnd_prog_search", m.prog_search,
                    "Search: ii-V, royal road, sad \xE2\x80\xA6");

  // Runs again after the search field so that typed text narrows the list in the same frame, while
  // the genre stays the one the frame began with.
  filter_progressions(m, m.prog_filter_genre);
  const auto& all = library::progressions();
  const std::vector<size_t>& listed = m.prog_listed;

  const size_t n = progression_columns(c.GetWidth());
  // Columns are parted by 6: a card 846 wide has two columns of (846 - 6) / 2 = 420.
  const float cw = (c.GetWidth() - 6 * static_cast<float>(n - 1)) / static_cast<float>(n);
  // Rounds up so that a part-filled last row counts: 5 entries in 2 columns make 3 rows, 132
  // points high.
  const size_t rows = (listed.size() + n - 1) / n;
  scroll(ui, c, m.prog_scroll, ITEM_PITCH * static_cast<float>(rows));
  // Leaves before the clip rectangle is pushed, so every push below still meets its pop.
  if (listed.empty()) {
    widgets::text(ui.cx, p, c.GetCenter(), {Align::Centre, Align::Centre}, "No progressions match", 11, DIM);
    return;
  }
  const std::vector<std::string>& lines = chord_lines(m, panel_key(m.derived.scale, m.derived.tonic));
  const std::vector<float>& widths = name_widths(ui.cx, m);
  p->PushClipRect(c.Min, c.Max, true);
  for (size_t k = 0; k < listed.size(); ++k) {
    const library::ProgDef& prog = all[listed[k]];
    // Entries run across and then down: with two columns, entry 3 lies in the second column of the
    // second row.
    const float x = c.Min.x + (cw + 6) * static_cast<float>(k % n);
    const float y = c.Min.y + ITEM_PITCH * static_cast<float>(k / n) - m.prog_scroll;
    if (y + ITEM_HEIGHT < c.Min.y || y > c.Max.y) continue;
    // An empty prog_playing equals no name, so nothing is marked until a progression is started
    // here.
    const bool playing = m.prog_playing == prog.name;
    kit::fill(p, ImRect(x, y, x + cw, y + ITEM_HEIGHT), 3, playing ? rgb(0x34, 0x4D, 0x46) : FILL);
    const ImRect play_box(x + cw - 78, y + 10, x + cw - 56, y + 30);
    const float text_right = play_box.Min.x - 6;
    widgets::text_clipped(ui.cx, p, ImRect(x + 8, y + 18, text_right, y + 40), lines[listed[k]],
                          rgb(0x92, 0xC9, 0xB1), 11);
    widgets::text_clipped(ui.cx, p, ImRect(x + 8, y, text_right, y + 18), prog.name, TEXT, 11.5f);
    const float name_w = widths[listed[k]];
    // The details follow the name only if about 70 points remain beside it; otherwise the name has
    // the line to itself.
    if (name_w + 70 < text_right - (x + 8))
      widgets::text_clipped(ui.cx, p, ImRect(x + 8 + name_w + 8, y + 1, text_right, y + 18),
                            details()[listed[k]], DIM, 9.5f);
    // Both buttons exist only while the play button's centre is inside the card, so a row scrolled
    // mostly out shows its text but takes no clicks.
    if (c.Contains(play_box.GetCenter())) {
      const ui::Response r = ui::interact(ui, play_box, ui.make_id("lnd_ppl", prog.name), ui::CLICK);
      kit::tbtn_at(ui, play_box, r, playing ? "\xE2\x96\xA0" : "\xE2\x96\xB6", playing, GREEN);
      ui::tooltip(ui, r, "Hear it through the track's instrument");
      if (r.clicked) {
        // The mark follows the clicks made here, not a report from the host. Starting another
        // progression sends just its name, with no stop before it, and moves the mark.
        if (playing) {
          play(host, track, std::nullopt);
          m.prog_playing.reset();
        } else {
          play(host, track, prog.name);
          m.prog_playing = prog.name;
        }
      }
      const ImRect link_box(x + cw - 52, y + 10, x + cw - 6, y + 30);
      const ui::Response l = ui::interact(ui, link_box, ui.make_id("lnd_pclip", prog.name), ui::CLICK);
      kit::tbtn_at(ui, link_box, l, "Clip", false, GREEN);
      ui::tooltip(ui, l, "Write it to a clip in Plenvor DAW");
      if (l.clicked) host::open_url(COMPANION_ADDRESS);
    }
  }
  p->PopClipRect();
}

}  // namespace plenvor::panels::lindell
