// The data behind the synthesizer's preset browser: every preset the user can load (factory
// presets, then the user's own), favourites and recent names, the active section and search, the
// filtered list in display order and suggested tags. Pure logic on the GUI thread; the view draws
// it and the favourites and recent-list operations edit its name lists.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dsp/ulvo/presets/presets.h"
#include "fx_presets/user_preset.h"

namespace plenvor::panels::ulvo::browser {

inline constexpr size_t CATEGORY_COUNT = 23;
// The factory categories in the order the browser lists them.
inline constexpr std::string_view CATEGORIES[CATEGORY_COUNT] = {
    "bass",  "lead",    "supersaw", "pluck", "keys",    "pad",     "strings", "brass", "bell", "arp",   "fx",
    "drums", "vocal",   "texture",  "huge",  "funk",    "house",   "electro", "dubstep", "dnb", "drone", "edm",
    "synthwave"};
inline constexpr size_t MAX_TAGS = 14;
inline constexpr size_t MAX_RECENTS = 30;

// The section the list is filtered by.
struct Cat {
  enum Kind : uint8_t { All, Fav, Recent, User, Factory };
  Kind kind = All;
  size_t index = 0;  // the category, for Factory only
  // Equal kinds, and equal indexes when both are Factory.
  bool operator==(const Cat& o) const { return kind == o.kind && (kind != Factory || index == o.index); }
  // "All", "Fav", "Recent", "User", "Factory(3)": used in widget ids.
  std::string debug() const;
};

struct Entry {
  std::string name;
  std::string about;
  std::string category;
  std::string tags;  // joined with one blank
  std::string hay;   // lower-cased search text
  uint32_t table = 0;
  bool user = false;
};

// What `shown` was computed for.
struct FilterKey {
  Cat cat;
  std::string query;
  size_t favs = 0;
  size_t version = 0;  // rows x 1000 + recents
  bool operator==(const FilterKey&) const = default;
};

struct Audition {
  std::string name;
  double at = 0;  // earliest send time, seconds
};

struct Browser {
  std::optional<size_t> selected;
  Cat cat;
  std::optional<FilterKey> key;
  std::vector<Entry> rows;
  std::string query;
  std::vector<size_t> shown;
  std::vector<std::pair<std::string, size_t>> tags_top;
  std::vector<std::string> favs;
  std::vector<std::string> recents;
  std::optional<std::string> last_tracked;
  std::optional<Audition> audition;
  float scroll = 0;
  bool built = false;
  bool favs_asked = false;
  bool recents_read = false;
  bool previewing = false;
  bool audition_off = false;
  bool audition_busy = false;
  bool focus_search = false;
  // Star clicks made while the favourites request is out, replayed over its reply so that a
  // change made after the request is not undone by the older list.
  std::vector<std::pair<std::string, bool>> fav_edits;
  bool favs_waiting = false;

  // Rows from the factory list and the user presets of kind "ulvo" (read from the settings folder).
  void build();
  // The same from given lists.
  void build_from(std::span<const dsp::ulvo::presets::Preset> factory, std::span<const fx_presets::UserPreset> user);
  // Recomputes `shown`, `tags_top` and the selection when the filter key changed.
  void refilter();
  // The number shown beside a section.
  size_t count(const Cat& c) const;
  bool is_fav(std::string_view name) const;
};

// The osc1 table of a parameter map: "osc1_table" truncated toward zero; 0 when absent, negative or
// not a number.
uint32_t table_of(const dsp::ParamMap& params);
// The query's words: split on Unicode white space, each lower-cased.
std::vector<std::string> words_of(std::string_view query);

}  // namespace plenvor::panels::ulvo::browser
