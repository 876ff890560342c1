/*
 * Narrows a list of JSON kit entries to one tab and a set of search words. filter_entries calls
 * passes on each entry, and passes reads the loosely typed fields through entry_text and
 * entry_tags, which give empty results for a missing or wrongly typed field. The words are
 * expected as query_words makes them, lower-cased and free of white space, because passes
 * lower-cases only the entry's side. The views the readers return point into the JSON value and
 * must not outlive it.
 */
#include "tonnell/filter.h"

#include <algorithm>

#include "text/case.h"

namespace plenvor::panels::tonnell {

std::optional<std::string_view> text_of(const json::Value& v) {
  if (!v.is_string()) return std::nullopt;
  // Taken by reference: a copied string would die at the return and leave the view dangling.
  return std::string_view(v.get_ref<const std::string&>());
}

std::string_view entry_text(const json::Value& entry, std::string_view key) {
  if (!entry.is_object()) return {};
  const auto it = entry.find(key);
  return it == entry.end() ? std::string_view() : text_of(*it).value_or(std::string_view());
}

std::vector<std::string_view> entry_tags(const json::Value& entry) {
  std::vector<std::string_view> tags;
  if (!entry.is_object()) return tags;
  const auto it = entry.find("tags");
  if (it == entry.end() || !it->is_array()) return tags;
  for (const json::Value& t : *it)
    if (const auto s = text_of(t)) tags.push_back(*s);
  return tags;
}

std::vector<std::string> query_words(std::string_view search) {
  std::vector<std::string> words;
  const std::string lower = text::to_lower(search);
  std::string word;
  for (const char c : lower) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

// `tab` indexes TAB_KEYS unchecked, so it must be below TAB_COUNT.
bool passes(const json::Value& entry, size_t tab, const std::vector<std::string>& words) {
  const std::string_view key = TAB_KEYS[tab];
  const std::string category = text::to_lower(entry_text(entry, "category"));
  if (key == "user") {
    const auto it = entry.is_object() ? entry.find("user") : entry.end();
    // Only a boolean true counts as a user kit; a missing flag or the text "true" fails.
    if (!entry.is_object() || it == entry.end() || !it->is_boolean() || !it->get<bool>()) return false;
  } else if (key != "all" && category != key) {
    return false;
  }
  std::string tags;
  for (const std::string_view t : entry_tags(entry)) tags += (tags.empty() ? "" : " ") + std::string(t);
  // The spaces between fields keep a word without white space from matching across two of them.
  const std::string haystack = text::to_lower(std::string(entry_text(entry, "name")) + " " + category + " " + tags +
                                              " " + std::string(entry_text(entry, "about")));
  // With no words all_of is true, so an empty search keeps all of the tab's entries.
  return std::all_of(words.begin(), words.end(),
                     [&](const std::string& w) { return w.empty() || haystack.find(w) != std::string::npos; });
}

void filter_entries(std::vector<json::Value>& entries, size_t tab, const std::vector<std::string>& words) {
  std::erase_if(entries, [&](const json::Value& e) { return !passes(e, tab, words); });
}

}  // namespace plenvor::panels::tonnell
