/*
 * Turns factory and user presets into searchable rows and works out which of them the browser
 * lists. build_from fills the rows and drops the filter key; refilter then applies the section and
 * the query, writes row indexes to shown and counts the tags of those rows for the suggestions.
 * Since shown refers to rows by index, refilter has to run after a build before shown is read.
 * refilter returns early while its key is unchanged, and that key holds counts of names rather
 * than the names.
 */
#include "ulvo/browser/model.h"

#include <algorithm>
#include <cmath>

#include "fx_presets/store.h"
#include "text/case.h"
#include "text/trim.h"
#include "text/utf8.h"

namespace plenvor::panels::ulvo::browser {

namespace {

std::string joined(std::span<const std::string> parts) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out += ' ';
    out += parts[i];
  }
  return out;
}

// The code point of a well-formed sequence of `n` bytes.
char32_t decode(std::string_view s, int n) {
  // Going through unsigned char keeps bytes from 0x80 up from being sign-extended where char is
  // signed. The bytes C2 A0, for example, give 2 << 6 | 0x20 = 160, the no-break space.
  const auto b = [&](int i) { return static_cast<char32_t>(static_cast<unsigned char>(s[static_cast<size_t>(i)])); };
  switch (n) {
    case 1: return b(0);
    case 2: return (b(0) & 0x1F) << 6 | (b(1) & 0x3F);
    case 3: return (b(0) & 0x0F) << 12 | (b(1) & 0x3F) << 6 | (b(2) & 0x3F);
    default: return (b(0) & 0x07) << 18 | (b(1) & 0x3F) << 12 | (b(2) & 0x3F) << 6 | (b(3) & 0x3F);
  }
}

// Pieces of `text` between runs of Unicode white space (bytes that are not UTF-8 stay in pieces).
std::vector<std::string_view> split_space(std::string_view text) {
  // The pieces are views into `text` and last no longer than it does. A byte that starts no valid
  // sequence advances the scan by one and never separates; runs of white space yield no empty
  // pieces.
  std::vector<std::string_view> pieces;
  size_t start = 0, i = 0;
  while (i < text.size()) {
    const int n = text::utf8_sequence(text.substr(i));
    const size_t len = n > 0 ? static_cast<size_t>(n) : 1;
    if (n > 0 && text::is_white_space(decode(text.substr(i), n))) {
      if (i > start) pieces.push_back(text.substr(start, i - start));
      start = i + len;
    }
    i += len;
  }
  if (start < text.size()) pieces.push_back(text.substr(start));
  return pieces;
}

bool in_list(const std::vector<std::string>& list, std::string_view name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

}  // namespace

std::string Cat::debug() const {
  switch (kind) {
    case All: return "All";
    case Fav: return "Fav";
    case Recent: return "Recent";
    case User: return "User";
    case Factory: return "Factory(" + std::to_string(index) + ")";
  }
  return "All";
}

uint32_t table_of(const dsp::ParamMap& params) {
  const auto it = params.find("osc1_table");
  // Written as a negated comparison so that NaN, which compares false with everything, also gives
  // 0.
  if (it == params.end() || !(it->second > 0)) return 0;
  // The upper bound comes before the cast because converting a double beyond the range of uint32_t
  // is undefined. 3.9 gives 3.
  return static_cast<uint32_t>(std::min(std::trunc(it->second), 4294967295.0));
}

std::vector<std::string> words_of(std::string_view query) {
  std::vector<std::string> words;
  for (std::string_view piece : split_space(query)) words.push_back(text::to_lower(piece));
  return words;
}

void Browser::build() {
  build_from(dsp::ulvo::presets::all(), fx_presets::list("ulvo"));
}

void Browser::build_from(std::span<const dsp::ulvo::presets::Preset> factory,
                         std::span<const fx_presets::UserPreset> user) {
  rows.clear();
  rows.reserve(factory.size() + user.size());
  for (const auto& p : factory) {
    Entry e;
    e.name = p.name;
    e.about = p.description;
    e.category = p.category;
    e.tags = joined(p.tags);
    // The blanks between the fields stop a search word, which holds no white space itself, from
    // matching across two of them.
    e.hay = text::to_lower(p.name + " " + p.category + " " + e.tags + " " + p.description);
    e.table = table_of(p.params);
    rows.push_back(std::move(e));
  }
  for (const auto& p : user) {
    Entry e;
    e.name = p.name;
    e.about = p.about;
    e.category = p.category.empty() ? "user" : p.category;
    e.tags = joined(p.tags);
    // The added "user" lets a search for that word find these presets even when they have a
    // category of their own.
    e.hay = text::to_lower(p.name + " " + p.category + " " + e.tags + " " + p.about + " user");
    e.table = table_of(p.params);
    e.user = true;
    rows.push_back(std::move(e));
  }
  built = true;
  // A rebuild may yield as many rows as before, which the key could not tell apart, so it is
  // dropped.
  key.reset();
}

void Browser::refilter() {
  // 500 rows and 12 recents give version 500012. Code that changes names but keeps the counts must
  // reset the key itself.
  FilterKey k{cat, query, favs.size(), rows.size() * 1000 + recents.size()};
  if (key && *key == k) return;
  const std::vector<std::string> words = words_of(query);
  const auto passes = [&](const Entry& e) {
    // Each word has to occur somewhere in the text, in any order and also inside longer words:
    // "ba" finds "bass". An empty query has no words and lets everything through.
    return std::all_of(words.begin(), words.end(),
                       [&](const std::string& w) { return e.hay.find(w) != std::string::npos; });
  };
  shown.clear();
  if (cat.kind == Cat::Recent) {
    // Walking the recent names keeps their order, newest first. A name without a row is skipped,
    // and for a name shared by both kinds the factory row wins, as it comes first in rows.
    for (const std::string& name : recents) {
      const auto it = std::find_if(rows.begin(), rows.end(), [&](const Entry& e) { return e.name == name; });
      if (it != rows.end() && passes(*it)) shown.push_back(static_cast<size_t>(it - rows.begin()));
    }
  } else {
    const std::string_view factory_id = CATEGORIES[std::min(cat.index, CATEGORY_COUNT - 1)];
    for (size_t i = 0; i < rows.size(); ++i) {
      const Entry& e = rows[i];
      bool section = true;
      switch (cat.kind) {
        case Cat::Fav: section = in_list(favs, e.name); break;
        case Cat::User: section = e.user; break;
        case Cat::Factory: section = !e.user && e.category == factory_id; break;
        default: break;
      }
      if (section && passes(e)) shown.push_back(i);
    }
  }
  tags_top.clear();
  for (size_t i : shown)
    for (std::string_view tag : split_space(rows[i].tags)) {
      const auto it = std::find_if(tags_top.begin(), tags_top.end(), [&](const auto& t) { return t.first == tag; });
      if (it != tags_top.end())
        ++it->second;
      else
        tags_top.emplace_back(std::string(tag), 1);
    }
  // Words already in the query are not suggested again.
  std::erase_if(tags_top, [&](const auto& t) { return in_list(words, text::to_lower(t.first)); });
  std::stable_sort(tags_top.begin(), tags_top.end(), [](const auto& x, const auto& y) {
    // Higher counts come first and ties go by name: soft 7, warm 5, dark 5 becomes soft, dark,
    // warm.
    return x.second != y.second ? x.second > y.second : x.first < y.first;
  });
  if (tags_top.size() > MAX_TAGS) tags_top.resize(MAX_TAGS);
  // The selection is a position in shown, not a row index. It is kept while in range, so code that
  // changes the section or the query clears it.
  if (selected && *selected >= shown.size()) selected.reset();
  key = std::move(k);
}

// The search plays no part here. Favourites and recents count the stored names, whether or not a
// row bears them, and a Factory index must be below CATEGORY_COUNT.
size_t Browser::count(const Cat& c) const {
  switch (c.kind) {
    case Cat::All: return rows.size();
    case Cat::Fav: return favs.size();
    case Cat::Recent: return recents.size();
    case Cat::User: return static_cast<size_t>(std::count_if(rows.begin(), rows.end(), [](const Entry& e) { return e.user; }));
    case Cat::Factory:
      return static_cast<size_t>(std::count_if(rows.begin(), rows.end(), [&](const Entry& e) {
        return !e.user && e.category == CATEGORIES[c.index];
      }));
  }
  return 0;
}

bool Browser::is_fav(std::string_view name) const { return in_list(favs, name); }

}  // namespace plenvor::panels::ulvo::browser
