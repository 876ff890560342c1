// The preset browser's rows, counts and user list.
#include "kavra/browser_rows.h"

#include <algorithm>
#include <map>

#include "dsp/kavra/presets.h"
#include "fx_presets/store.h"
#include "text/case.h"
#include "ulvo/browser/model.h"

namespace plenvor::panels::kavra {

namespace {

// Turns presets into filtered rows and keeps the user list fresh. Search text is joined from a
// preset's fields and lower-cased, then tested word by word; tag and favourites narrow the result
// afterwards. Rows hold views, so the user list behind them must stay unchanged while they are in
// use.
std::string search_text(std::initializer_list<std::string_view> parts, std::span<const std::string_view> tags) {
  std::string s;
  for (std::string_view p : parts) (s.empty() ? s : s += ' ') += p;
  for (std::string_view t : tags) (s += ' ') += t;
  return text::to_lower(s);
}

// Each word may sit anywhere, even inside another word, and must be lower case to be found. No
// words match everything.
bool matches(const std::string& text, std::span<const std::string> words) {
  return std::all_of(words.begin(), words.end(), [&](const std::string& w) { return text.find(w) != std::string::npos; });
}

}  // namespace

bool is_fav(std::span<const std::string> favs, std::string_view name) {
  return std::find(favs.begin(), favs.end(), name) != favs.end();
}

std::vector<Row> browser_rows(std::span<const UserRow> user, const RowFilter& filter) {
  const std::vector<std::string> words = ulvo::browser::words_of(filter.search);
  std::vector<Row> rows;
  for (const UserRow& u : user) {
    const fx_presets::UserPreset& p = *u.preset;
    // User rows are searched by name, description and tags; factory rows by their category as
    // well.
    if (matches(search_text({p.name, p.about}, u.tags), words)) rows.push_back({p.name, p.about, "user", u.tags, true});
  }
  for (const auto& p : dsp::kavra::presets::all())
    if (matches(search_text({p.name, p.about, p.category}, p.tags), words))
      rows.push_back({p.name, p.about, p.category, p.tags, false});
  // Without a favourites list, only_favs leaves no rows.
  const std::span<const std::string> favs = filter.favs ? std::span<const std::string>(*filter.favs) : std::span<const std::string>();
  std::erase_if(rows, [&](const Row& r) {
    if (filter.tag && *filter.tag && std::find(r.tags.begin(), r.tags.end(), **filter.tag) == r.tags.end()) return true;
    return filter.only_favs && !is_fav(favs, r.name);
  });
  return rows;
}

bool in_category(const Row& row, size_t category, std::span<const std::string> favs) {
  // An index past the end falls back to the last category.
  const size_t c = std::min(category, CATEGORIES.size() - 1);
  if (c == 0) return true;
  if (c == 1) return is_fav(favs, row.name);
  return row.category == CATEGORIES[c];
}

std::vector<std::pair<std::string_view, size_t>> tag_counts(std::span<const Row> rows) {
  std::vector<std::pair<std::string_view, size_t>> counts;
  for (const Row& r : rows)
    for (std::string_view t : r.tags) {
      const auto it = std::find_if(counts.begin(), counts.end(), [&](const auto& c) { return c.first == t; });
      if (it == counts.end())
        counts.emplace_back(t, 1);
      else
        ++it->second;
    }
  // Counts pad 3, warm 5, bass 3 come out as warm, bass, pad.
  std::stable_sort(counts.begin(), counts.end(),
                   [](const auto& a, const auto& b) { return a.second != b.second ? a.second > b.second : a.first < b.first; });
  return counts;
}

void refresh_user_list(UserList& list, const std::filesystem::path& folder, bool reopened, double now) {
  // The starting time of -1 lets the first check through.
  if (!reopened && now - list.checked_at < 0.5 && list.checked_at >= 0) return;
  list.checked_at = now;
  std::error_code err;
  const auto stamp = std::filesystem::last_write_time(folder, err);
  // An unreadable folder gets a fixed time, so it isn't listed again at every check.
  const auto seen = err ? std::filesystem::file_time_type{} : stamp;
  if (!reopened && seen == list.stamp && list.listings > 0) return;
  list.stamp = seen;
  ++list.listings;
  list.rows.clear();
  for (fx_presets::UserPreset& p : fx_presets::list("kavra")) {
    // The preset moves to the heap before its tags are viewed; later only the pointer moves, so
    // the views hold.
    auto shared = std::make_shared<const fx_presets::UserPreset>(std::move(p));
    std::vector<std::string_view> tags(shared->tags.begin(), shared->tags.end());
    list.rows.push_back({std::move(shared), std::move(tags)});
  }
}

}  // namespace plenvor::panels::kavra
