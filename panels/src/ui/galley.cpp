/*
 * Breaks text into rows that fit a width, measures them and paints them through a draw list.
 * `layout` decodes the text into glyphs, cuts these into spans, and turns the spans into rows of
 * copied text, the last of which may end in an overflow mark. `layout_line` does the single-row
 * case in one pass and keeps only a view of the text. Both measure with the same advances that
 * `paint_row` steps by when letters are spaced, so a change to one side must be made to the other.
 */
#include "ui/galley.h"

#include <algorithm>

#include <imgui_internal.h>

namespace plenvor::panels::ui {

namespace {

// `bytes` views the text given to `layout`, so a glyph is good only as long as that text lives.
struct Glyph {
  std::string_view bytes;
  char32_t c;
  float advance;
};

// UTF-8 decoding of one character; bytes that are not valid UTF-8 count as U+FFFD, one each.
char32_t next_char(std::string_view s, size_t& i) {
  unsigned int c = 0;
  const int n = ImTextCharFromUtf8(&c, s.data() + i, s.data() + s.size());
  // Moving on by at least one byte keeps the loops over `i` from standing still.
  i += std::max(n, 1);
  return c;
}

struct Measure {
  ImFont* font;
  float scale;
  float spacing;
  float advance(char32_t c) const {
    // Characters above U+FFFF are measured as the replacement character, as `paint_row` does.
    // Without a font every width is 0.
    return font ? font->GetCharAdvance(static_cast<ImWchar>(c <= 0xFFFF ? c : 0xFFFD)) * scale : 0.0f;
  }
};

// Spacing lies between glyphs only: three glyphs of 10 with spacing 2 measure 34. An empty span
// answers 0, which also keeps `to - from - 1` from wrapping round.
float width_of(const std::vector<Glyph>& glyphs, size_t from, size_t to, float spacing) {
  float w = 0;
  for (size_t i = from; i < to; ++i) w += glyphs[i].advance;
  return to > from ? w + spacing * static_cast<float>(to - from - 1) : 0.0f;
}

std::string join(const std::vector<Glyph>& glyphs, size_t from, size_t to) {
  std::string s;
  for (size_t i = from; i < to; ++i) s += glyphs[i].bytes;
  return s;
}

// Rows may break after these two only; a no-break space holds its words together.
bool is_space(char32_t c) { return c == U' ' || c == U'\t'; }

}  // namespace

Galley layout(Context& cx, std::string_view text, const theme::TextFormat& format, const Wrap& wrap) {
  Galley g;
  g.format = format;
  g.font = cx.fonts.get(format.family, format.size, format.weight);
  g.row_height = format.line_height > 0 ? format.line_height : format.size;
  const Measure m{g.font, g.font ? format.size / g.font->FontSize : 0.0f, format.letter_spacing};
  // A negative width counts as 0, which still gives one glyph to a row.
  const float limit = std::max(wrap.width, 0.0f);

  // Kept from call to call, so that laying text out each frame does not allocate for them.
  thread_local std::vector<Glyph> glyphs;
  // Glyphs left from the last call view a text that may be gone, so they are dropped before
  // anything reads them.
  glyphs.clear();
  for (size_t i = 0; i < text.size();) {
    const size_t at = i;
    const char32_t c = next_char(text, i);
    glyphs.push_back({text.substr(at, i - at), c, c == U'\n' ? 0.0f : m.advance(c)});
  }

  // Rows as glyph spans [from, to) and whether a newline or a wrap ended them.
  struct Span {
    size_t from, to;
  };
  thread_local std::vector<Span> spans;
  spans.clear();
  size_t start = 0;
  while (start <= glyphs.size()) {
    size_t end = start;
    size_t last_break = start;  // after the last space seen in this row
    while (end < glyphs.size() && glyphs[end].c != U'\n') {
      // With glyphs of 10, no spacing and a limit of 60, "one two" overflows at its last letter;
      // `last_break` is 4, so the rows are "one " and "two". Asking for `end > start` gives each
      // such row at least one glyph, without which the loop would never advance.
      if (width_of(glyphs, start, end + 1, m.spacing) > limit && end > start) {
        if (!wrap.break_anywhere && last_break > start) end = last_break;
        break;
      }
      if (is_space(glyphs[end].c)) last_break = end + 1;
      ++end;
    }
    spans.push_back({start, end});
    if (end >= glyphs.size()) break;
    // A newline belongs to no row and is skipped; after a wrap the next row starts at the very
    // glyph that did not fit.
    start = glyphs[end].c == U'\n' ? end + 1 : end;
    // Text that ends in a newline gets one more, empty row: "a\n" makes two.
    if (start == glyphs.size() && glyphs[end].c == U'\n') {
      spans.push_back({start, start});
      break;
    }
  }

  const bool cut = spans.size() > wrap.max_rows;
  if (cut) spans.resize(wrap.max_rows);
  for (const Span& s : spans) {
    Row row{join(glyphs, s.from, s.to), width_of(glyphs, s.from, s.to, m.spacing)};
    if (!wrap.break_anywhere) {  // a row broken between words does not end in the spaces
      size_t to = s.to;
      while (to > s.from && is_space(glyphs[to - 1].c)) --to;
      row = {join(glyphs, s.from, to), width_of(glyphs, s.from, to, m.spacing)};
    }
    g.rows.push_back(std::move(row));
  }
  if (cut && !g.rows.empty()) {
    // Make room for the overflow mark at the end of the last row kept.
    const Span& s = spans.back();
    const float mark = m.advance(wrap.overflow);
    size_t to = s.to;
    while (to > s.from && width_of(glyphs, s.from, to, m.spacing) + m.spacing + mark > limit) --to;
    char buf[5];
    const std::string mark_utf8 = ImTextCharToUtf8(buf, static_cast<unsigned>(wrap.overflow));
    Row& last = g.rows.back();
    // When the mark alone is wider than the limit the last row goes blank, yet it still counts in
    // the height.
    if (mark <= limit) {
      last.text = join(glyphs, s.from, to) + mark_utf8;
      last.width = width_of(glyphs, s.from, to, m.spacing) + (to > s.from ? m.spacing : 0.0f) + mark;
    } else {
      last = Row{};
    }
    g.elided = true;
  }
  float w = 0;
  for (const Row& r : g.rows) w = std::max(w, r.width);
  g.size = ImVec2(w, g.row_height * static_cast<float>(g.rows.size()));
  return g;
}

// The line's text is a view into `text`, which must outlive the painting.
std::optional<Line> layout_line(Context& cx, std::string_view text, const theme::TextFormat& format) {
  if (text.find('\n') != std::string_view::npos) return std::nullopt;
  Line line;
  line.format = format;
  line.font = cx.fonts.get(format.family, format.size, format.weight);
  line.row_height = format.line_height > 0 ? format.line_height : format.size;
  const Measure m{line.font, line.font ? format.size / line.font->FontSize : 0.0f, format.letter_spacing};
  // As `layout` does: a row not broken anywhere does not end in spaces.
  float sum = 0, w = 0;
  size_t count = 0, kept = 0, end = 0;
  for (size_t i = 0; i < text.size();) {
    const char32_t c = next_char(text, i);
    sum += m.advance(c);
    ++count;
    if (!is_space(c)) w = sum, kept = count, end = i;
  }
  line.text = text.substr(0, end);
  // Only the kept glyphs count: "ab" and two spaces, at 10 a glyph and spacing 1, measure 21. Text
  // of spaces alone has width 0 but keeps its row height.
  line.size = ImVec2(kept > 0 ? w + m.spacing * static_cast<float>(kept - 1) : 0.0f, line.row_height);
  return line;
}

namespace {

void paint_row(ImDrawList* painter, ImFont* font, const theme::TextFormat& format, ImVec2 at, std::string_view t) {
  const ImU32 col = theme::to_im(format.colour);
  const float size = format.size;
  if (format.letter_spacing == 0) {
    painter->AddText(font, size, at, col, t.data(), t.data() + t.size());
    return;
  }
  float x = at.x;
  const float scale = size / font->FontSize;
  for (size_t i = 0; i < t.size();) {
    const size_t from = i;
    const char32_t c = next_char(t, i);
    // Dear ImGui has no letter spacing, so each character is drawn by itself at its own x.
    painter->AddText(font, size, ImVec2(x, at.y), col, t.data() + from, t.data() + i);
    x += font->GetCharAdvance(static_cast<ImWchar>(c <= 0xFFFF ? c : 0xFFFD)) * scale + format.letter_spacing;
  }
}

}  // namespace

void paint(ImDrawList* painter, ImVec2 top_left, const Galley& g) {
  // `paint_row` reads the font's size without a check, so a missing font has to stop here.
  if (!g.font || g.empty()) return;
  // Rows are placed at their row height; the glyphs sit centred in it when it exceeds the size.
  const float lead = (g.row_height - g.format.size) * 0.5f;
  for (size_t r = 0; r < g.rows.size(); ++r) {
    const float y = top_left.y + g.row_height * static_cast<float>(r) + lead;
    paint_row(painter, g.font, g.format, ImVec2(top_left.x, y), g.rows[r].text);
  }
}

void paint(ImDrawList* painter, ImVec2 top_left, const Line& line) {
  if (!line.font || line.text.empty()) return;
  const float lead = (line.row_height - line.format.size) * 0.5f;
  paint_row(painter, line.font, line.format, ImVec2(top_left.x, top_left.y + 0.0f + lead), line.text);
}

}  // namespace plenvor::panels::ui
